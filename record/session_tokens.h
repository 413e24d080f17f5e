#pragma once
// The session file's words: a line cut into tokens, quoted text read and
// written, and bytes made safe for a one-line message. Shared by the reader
// and the writer of the text form, so that both escape alike.

#include <string>
#include <string_view>
#include <vector>

// One token of a line; a token that began with a quote is unquoted.
struct SessionToken {
    std::string text;
    bool quoted = false;
};

// Cuts a line at its spaces; quoted text may hold spaces and escapes.
// False with the fault in `error`.
bool tokenizeSessionLine(std::string_view line, std::vector<SessionToken>& tokens,
                         std::string& error);
// Quoted text: backslash, double quote and control bytes escaped; other
// bytes (UTF-8 included) as they are.
std::string quoteSessionText(const std::string& text);
