#pragma once
// Every option the program knows, written once: its name, its value, its
// help, and for a session option where its value goes and what it goes
// with. The help, the check of the command line and the session's plan all
// read this table.

#include <span>
#include <string>
#include <string_view>

#include "record/session_options.h"

// What an option is given with, or it is refused.
enum class OptionNeeds {
    Nothing,
    Replay,
    // --replay, and --frames or --video.
    ReplayOutput,
    // --record, --frames or --video.
    RecordOrOutput,
};

struct ProgramOption {
    const char* name;
    // The word for its value in the help ("FILE"); null when it takes none.
    const char* value;
    // Its lines of help, '\n' between them.
    const char* help;
    // GLUT's own: GLUT takes it out of the arguments when the toolkit
    // starts, and reads its value as the next argument only.
    bool glut;
    // A session option's value into the options (a flag's is empty); false
    // with the reason when the value is no good. Null for the options that
    // are no session's (--help, --version, GLUT's).
    bool (*apply)(SessionOptions& options, const std::string& value, std::string& error);
    OptionNeeds needs;
};

std::span<const ProgramOption> programOptions();

// The option an argument names, in GNU's forms: "--fps 30" and "--fps=30"
// (GLUT's options only in the first). `inlineValue` is what follows the '='
// (hasInlineValue says there was one). Null for no known option.
struct NamedOption {
    const ProgramOption* option = nullptr;
    bool hasInlineValue = false;
    std::string_view inlineValue;
};
NamedOption findOption(std::string_view argument);

// The known option nearest to `argument` (the part before any '='), when
// it lies within two edits: letters put in, left out, changed or two
// neighbours swapped. Null when none does; the first in the table of those
// nearest.
const ProgramOption* nearestOption(std::string_view argument);

// The edits between two words, as nearestOption counts them (the optimal
// string alignment distance).
std::size_t editDistance(std::string_view a, std::string_view b);
