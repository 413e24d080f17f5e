#include "app/command_line.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>

#include "app/command_line_options.h"

namespace {

constexpr const char* kHelpIntroduction =
    "Usage: veldrune [OPTION]...\n"
    "Real-time cloth simulator: a cloth pinned at two corners falls onto a ball\n"
    "and moves in the forces and winds you create from the \"Cloth Controls\" window.\n";

constexpr const char* kHelpEnd =
    "Veldrune's options that take a value take it as the next argument or after\n"
    "'=' (--fps=30). Any other argument is refused with exit status 2.\n"
    "\n"
    "The default texture, 20-carpet-texture.jpg, is read from the working folder,\n"
    "or from Veldrune's data folder when the working folder has none.\n"
    "\n"
    "VELDRUNE_SIMD=plain|sse2|avx2|avx512 picks the instruction set of the physics\n"
    "(every choice gives the same motion); unset, the fastest this processor runs.\n"
    "An unknown value, or one this processor lacks, stops the program with status 2.\n"
    "\n"
    "Exit status: 0 done; 1 a replay differed from its recording, or the X server\n"
    "was lost; 2 a refused command line, environment or file; 3 a replay ended\n"
    "before its last frame; 8 a replay's frames or video could not be written.\n"
    "See veldrune(1) for the windows and their controls.\n";

// Where an option's help begins on its line.
constexpr std::size_t kHelpColumn = 21;
constexpr std::size_t kHelpIndent = 2;

// One section of the help: each option of it, then its lines of help.
void printOptions(std::FILE* out, bool glut) {
    for (const ProgramOption& option : programOptions()) {
        if (option.glut != glut) {
            continue;
        }
        std::string line(kHelpIndent, ' ');
        line += option.name;
        if (option.value != nullptr) {
            line += std::string(" ") + option.value;
        }
        line.resize(std::max(line.size() + kHelpIndent, kHelpColumn), ' ');
        for (const char* text = option.help; *text != '\0'; ++text) {
            line += *text;
            if (*text == '\n') {
                line += std::string(kHelpColumn, ' ');
            }
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}

// X's smallest coordinate, the other end of kMaxGeometryValue.
constexpr long long kMinCoordinate = -kMaxGeometryValue - 1;

// Every run of digits in a -geometry value is at most kMaxGeometryValue.
// Checked before the parser sees it: its integers are int and wrap on
// longer numbers.
bool numbersInRange(const char* value) {
    const char* end = value + std::strlen(value);
    for (const char* p = value; p != end;) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        long long number = 0;
        const std::from_chars_result read = std::from_chars(p, end, number);
        if (read.ec != std::errc() || number > kMaxGeometryValue) {
            return false;
        }
        p = read.ptr;
    }
    return true;
}

int clampToCoordinates(long long position) {
    return static_cast<int>(std::clamp<long long>(position, kMinCoordinate, kMaxGeometryValue));
}

// One -geometry value into `request`, as X's parser reads it; false (and
// `request` unspecified) when it is malformed: unreadable, a size or a
// position with one of its numbers, a size of zero, or a number past X's
// coordinates.
bool readGeometry(const char* value, GeometryRequest& request) {
    if (!numbersInRange(value)) {
        return false;
    }
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    const int mask = XParseGeometry(value, &x, &y, &width, &height);
    const int sizeBits = mask & (WidthValue | HeightValue);
    const int positionBits = mask & (XValue | YValue);
    if (mask == NoValue || (sizeBits != 0 && sizeBits != (WidthValue | HeightValue)) ||
        (positionBits != 0 && positionBits != (XValue | YValue))) {
        return false;
    }
    request = GeometryRequest();
    request.size = sizeBits != 0;
    if (request.size && (width == 0 || height == 0)) {
        return false;
    }
    request.position = positionBits != 0;
    request.width = static_cast<int>(width);
    request.height = static_cast<int>(height);
    request.x = x;
    request.y = y;
    request.fromRight = (mask & XNegative) != 0;
    request.fromBottom = (mask & YNegative) != 0;
    return true;
}

} // namespace

CommandLineAction commandLineAction(int argc, const char* const* argv, std::string& refusal) {
    bool direct = false;
    bool indirect = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const NamedOption named = findOption(argument);
        const ProgramOption* option = named.option;
        if (option == nullptr) {
            const ProgramOption* nearest = nearestOption(argument);
            refusal = (argument.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") +
                      argument + "' (" +
                      (nearest != nullptr ? "did you mean " + std::string(nearest->name) + "?"
                                          : std::string("veldrune --help lists the options")) +
                      ")";
            return CommandLineAction::Refuse;
        }
        const std::string_view name = option->name;
        if (named.hasInlineValue && option->value == nullptr) {
            refusal = std::string(option->name) + " takes no value, not '" +
                      std::string(named.inlineValue) + "'";
            return CommandLineAction::Refuse;
        }
        if (name == "--help") {
            return CommandLineAction::PrintHelp;
        }
        if (name == "--version") {
            return CommandLineAction::PrintVersion;
        }
        direct = direct || name == "-direct";
        indirect = indirect || name == "-indirect";
        if (option->value == nullptr || named.hasInlineValue) {
            continue;
        }
        if (i + 1 >= argc) {
            refusal = std::string(option->name) + " needs a value";
            return CommandLineAction::Refuse;
        }
        ++i;
        GeometryRequest unused;
        if (name == "-geometry" && !readGeometry(argv[i], unused)) {
            refusal = "-geometry '" + std::string(argv[i]) +
                      "' is not WIDTHxHEIGHT, {+-}X{+-}Y or both, with sizes from 1 and numbers "
                      "up to " +
                      std::to_string(kMaxGeometryValue);
            return CommandLineAction::Refuse;
        }
    }
    // GLUT stops the program on this pair itself, after opening the display.
    if (direct && indirect) {
        refusal = "-direct and -indirect cannot go together";
        return CommandLineAction::Refuse;
    }
    return CommandLineAction::Run;
}

void printHelp(std::FILE* out) {
    std::fprintf(out, "%s\nVeldrune's own options:\n", kHelpIntroduction);
    printOptions(out, false);
    std::fputs("\nGLUT options it accepts:\n", out);
    printOptions(out, true);
    std::fputs(kHelpEnd, out);
}

void printVersion(std::FILE* out) {
    std::fprintf(out, "veldrune %s\n", VELDRUNE_VERSION);
}

GeometryRequest geometryRequest(int argc, const char* const* argv) {
    GeometryRequest request;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-geometry") != 0) {
            continue;
        }
        ++i;
        if (!readGeometry(argv[i], request)) {
            request = GeometryRequest();
        }
    }
    return request;
}

WindowPlacement mainWindowPlacement(const GeometryRequest& request, int screenWidth,
                                    int screenHeight) {
    WindowPlacement placement;
    if (request.size) {
        placement.width = request.width;
        placement.height = request.height;
    }
    if (request.position) {
        // A negative offset is X's "-0" or "-N": N pixels left of (above) the
        // screen's edge, counted from the window's far edge. Summed in 64
        // bits: each term may reach the ends of int.
        const long long x = request.fromRight
                                ? static_cast<long long>(screenWidth) + request.x - placement.width
                                : request.x;
        const long long y =
            request.fromBottom ? static_cast<long long>(screenHeight) + request.y - placement.height
                               : request.y;
        placement.x = clampToCoordinates(x);
        placement.y = clampToCoordinates(y);
        // A window manager keeps the far corner where it was asked for, and
        // puts its frame inside the screen rather than past its edge.
        using glow::GlowGravity;
        placement.gravity =
            request.fromRight
                ? (request.fromBottom ? GlowGravity::SouthEast : GlowGravity::NorthEast)
                : (request.fromBottom ? GlowGravity::SouthWest : GlowGravity::NorthWest);
    }
    return placement;
}
