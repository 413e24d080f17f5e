/*
 * Turns text into quoted form that fits on one line, and cuts such a line back into tokens. The
 * quoting side escapes control bytes, backslashes and double quotes; the tokenizer undoes exactly
 * those escapes and rejects others, so quoted text comes back byte for byte. The functions share
 * no state, and one helper escapes control bytes for both file text and messages.
 */
#include "record/session_tokens.h"

#include <cstdio>

#include "record/session.h"

namespace {

// A control byte as \xHH, any other byte as it is: the text stays on its line.
void appendPrintable(std::string& out, char ch) {
    // Where char is signed, UTF-8 bytes would be negative and pass the test below 0x20, so the
    // comparison is made unsigned.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7f) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        out += escaped;
    } else {
        out += ch;
    }
}

// Takes either case, though appendPrintable writes lower case; -1 marks a character that is no
// digit.
int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

} // namespace

// A line break between a and b gives "a\x0ab", quotes included.
std::string quoteSessionText(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        if (ch == '\\' || ch == '"') {
            out += '\\';
        }
        appendPrintable(out, ch);
    }
    return out + "\"";
}

bool tokenizeSessionLine(std::string_view line, std::vector<SessionToken>& tokens,
                         std::string& error) {
    // On failure the tokens before the fault stay in the list; a blank line succeeds with none.
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        SessionToken token;
        if (line[i] == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char ch = line[i++];
                if (ch == '"') {
                    closed = true;
                    break;
                }
                if (ch != '\\') {
                    if (static_cast<unsigned char>(ch) < 0x20) {
                        error = "control byte inside quoted text";
                        return false;
                    }
                    token.text += ch;
                    continue;
                }
                // A backslash ending the line leaves `closed` false, so it is reported as a
                // missing closing quote.
                if (i >= line.size()) {
                    break;
                }
                const char escaped = line[i++];
                if (escaped == '\\' || escaped == '"') {
                    token.text += escaped;
                } else if (escaped == 'x' && i + 1 < line.size() && hexDigit(line[i]) >= 0 &&
                           hexDigit(line[i + 1]) >= 0) {
                    // For \x0a the digits give 0 * 16 + 10 = 10, a line feed.
                    token.text += static_cast<char>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
                    i += 2;
                } else {
                    error = "unknown escape in quoted text";
                    return false;
                }
            }
            if (!closed) {
                error = "quoted text without its closing quote";
                return false;
            }
            if (i < line.size() && line[i] != ' ') {
                error = "no space after quoted text";
                return false;
            }
        } else {
            // A double quote after the first character of a bare word is ordinary text.
            while (i < line.size() && line[i] != ' ') {
                const auto byte = static_cast<unsigned char>(line[i]);
                if (byte < 0x21 || byte >= 0x7f) {
                    char text[48];
                    std::snprintf(text, sizeof text, "unexpected byte 0x%02x", byte);
                    error = text;
                    return false;
                }
                token.text += line[i++];
            }
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Backslashes stay single here, so the result is for display and cannot be reliably unescaped.
std::string printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        appendPrintable(out, ch);
    }
    return out;
}
