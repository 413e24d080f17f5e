/*
 * Drives a kdialog progress window as a state machine: step_ tells what is awaited, running_ holds
 * the program that will answer, and advance() moves on once that program has ended. The
 * constructor starts the first program; after that progress happens only inside poll() or, once
 * the load has ended, close(), so one of them has to be called repeatedly. The reference kdialog
 * prints is checked before it becomes an argument of dbus-send, and the process behind it is kept
 * in helper_ only if it proves to be a child. end() and the destructor drop the running program
 * and kill that helper.
 */
#include "ui/kdialog_progress.h"

#include <cerrno>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <string_view>

#include "glow/endings.h"
#include "glow/modal.h"
#include "glow/transients.h"

namespace {

// Ends in a dot because call() appends the bare method name.
constexpr const char* kInterface = "org.kde.kdialog.ProgressDialog.";

// How often the window is asked whether it was cancelled.
constexpr auto kAskInterval = std::chrono::milliseconds(200);
// kdialog takes well under a second to start; past this it is given up (the
// load goes on without a window).
constexpr auto kStartLimit = std::chrono::seconds(10);
// How long a window asked to close may take before its helper is killed.
constexpr auto kCloseLimit = std::chrono::seconds(1);
// How often to look for the helper's window until it is found.
constexpr auto kAttachInterval = std::chrono::milliseconds(50);

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBusName(std::string_view name) {
    // A bus name is at most 255 bytes long.
    constexpr std::size_t kLongest = 255;
    if (name.empty() || name.size() > kLongest) {
        return false;
    }
    std::size_t elements = 0;
    // Running while start <= size gives a trailing dot one more, empty element, which is refused:
    // "a." yields "a", then "" at start 2. "org.kde.kdialog-1234" yields three elements and leaves
    // start one past the size, which ends the loop.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t dot = std::min(name.find('.', start), name.size());
        const std::string_view element = name.substr(start, dot - start);
        if (element.empty() || isDigit(element.front())) {
            return false;
        }
        for (const char c : element) {
            if (!isLetter(c) && !isDigit(c) && c != '_' && c != '-') {
                return false;
            }
        }
        ++elements;
        start = dot + 1;
    }
    return elements >= 2;
}

bool isObjectPath(std::string_view path) {
    if (path == "/") {
        return true;
    }
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') {
        return false;
    }
    for (std::size_t i = 1; i < path.size(); ++i) {
        const char c = path[i];
        const bool separator = c == '/';
        // A slash is refused only right after another: "/a//b" fails at index 3. Starting at 1
        // keeps path[i - 1] in range.
        if (separator ? path[i - 1] == '/' : !(isLetter(c) || isDigit(c) || c == '_')) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> kdialogProgressArgs(const std::string& title, const std::string& text) {
    return {"kdialog", "--title", title, "--progressbar", text, "0"};
}

std::vector<std::string> dbusCallArgs(const std::string& destination, const std::string& path,
                                      const std::string& method,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {
        "dbus-send", "--session", "--print-reply", "--dest=" + destination, path, method};
    args.insert(args.end(), arguments.begin(), arguments.end());
    return args;
}

std::optional<KdialogReference> parseKdialogReference(const std::string& output) {
    std::string_view text(output);
    if (!text.empty() && text.back() == '\n') {
        text.remove_suffix(1);
    }
    // Split at the first space only; a further space or a leftover newline stays in one of the
    // parts and fails its check below.
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view service = text.substr(0, space);
    const std::string_view path = text.substr(space + 1);
    if (!isBusName(service) || !isObjectPath(path)) {
        return std::nullopt;
    }
    return KdialogReference{std::string(service), std::string(path)};
}

std::optional<std::string> dbusReplyValue(const std::string& output, const std::string& type) {
    // The first line names the reply; each value follows on a line of its
    // own, indented, after its type.
    std::size_t start = output.find('\n');
    while (start != std::string::npos && start + 1 < output.size()) {
        ++start;
        const std::size_t stop = std::min(output.find('\n', start), output.size());
        std::string_view line = std::string_view(output).substr(start, stop - start);
        line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
        // The space after the type keeps "uint" from matching a "uint32" line, and the size test
        // keeps line[type.size()] in range.
        if (line.size() > type.size() && line.starts_with(type) && line[type.size()] == ' ') {
            return std::string(line.substr(type.size() + 1));
        }
        start = stop;
    }
    return std::nullopt;
}

KdialogProgress::KdialogProgress(const std::string& title, const std::string& text)
    : title_(title), text_(text) {
    running_ = std::make_unique<DialogProcess>(dbusCallArgs(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"));
    owner_ = glow::dialogOwnerWindow();
}

// Valid at whatever step the object is destroyed: each of the three calls does nothing when it has
// nothing to end.
KdialogProgress::~KdialogProgress() {
    running_.reset();
    endStart();
    killHelper();
}

// Replacing running_ destroys the program before it, killing it if it still runs, so at most one
// call is under way and an unanswered one is dropped.
void KdialogProgress::call(const std::string& method, const std::vector<std::string>& arguments) {
    running_ = std::make_unique<DialogProcess>(
        dbusCallArgs(reference_.service, reference_.path, kInterface + method, arguments));
}

void KdialogProgress::endStart() {
    // The saved setting doubles as the flag that it is still to be restored, so a second call
    // changes nothing.
    if (savedSubreaper_ >= 0) {
        prctl(PR_SET_CHILD_SUBREAPER, static_cast<unsigned long>(savedSubreaper_));
        savedSubreaper_ = -1;
    }
}

std::optional<ProgressEnd> KdialogProgress::end(ProgressEnd how) {
    running_.reset();
    killHelper();
    step_ = Step::Ended;
    return how;
}

void KdialogProgress::adoptHelper(const std::string& reply) {
    const std::optional<std::string> value = dbusReplyValue(reply, "uint32");
    pid_t pid = 0;
    // A number too large for pid_t, such as 4294967295, is reported as an error by from_chars.
    // Zero and negative ids are refused because kill() would take them as process groups.
    if (!value ||
        std::from_chars(value->data(), value->data() + value->size(), pid).ec != std::errc{} ||
        pid <= 0) {
        return;
    }
    // Taken only when it is a child of ours (not yet waited for, so its
    // process id is not free to be reused): then our sub-reaper setting
    // worked.
    siginfo_t info{};
    // WNOWAIT leaves an ended child to be reaped later, and WNOHANG makes a running one succeed at
    // once; a process that is not our child fails here. helper_ then stays -1, and the window is
    // used without being attached or killed by us.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return;
    }
    helper_ = pid;
    glow::registerChildProgram(helper_);
    attached_ = owner_ == 0;
    nextLook_ = Clock::now();
}

void KdialogProgress::killHelper() {
    if (helper_ > 0) {
        kill(helper_, SIGKILL);
        // Retried when a signal interrupts it, so that the helper is reaped before its id is
        // forgotten.
        while (waitpid(helper_, nullptr, 0) < 0 && errno == EINTR) {
        }
        glow::forgetChildProgram(helper_);
        helper_ = -1;
    }
}

std::optional<ProgressEnd> KdialogProgress::poll() {
    return advance();
}

std::optional<ProgressEnd> KdialogProgress::advance() {
    const Clock::time_point now = Clock::now();
    if (helper_ > 0 && !attached_ && now >= nextLook_) {
        attached_ = glow::keepAboveOwner(helper_, owner_);
        nextLook_ += kAttachInterval;
    }
    // Between two questions no program runs. This case, Reaping and Ended return before running_
    // is used below; the remaining steps have it set.
    if (step_ == Step::Shown && !running_) {
        if (now >= nextAsk_) {
            call("wasCancelled");
        }
        return std::nullopt;
    }
    if (step_ == Step::Reaping) {
        // The helper ends once its window has closed.
        if (helper_ > 0) {
            const pid_t done = waitpid(helper_, nullptr, WNOHANG);
            // Zero means the helper still runs. Another error counts as gone, and clearing helper_
            // keeps killHelper() from signalling an id that may since belong to another process.
            if (done == 0 || (done < 0 && errno == EINTR)) {
                return std::nullopt;
            }
            glow::forgetChildProgram(helper_);
            helper_ = -1;
        }
        step_ = Step::Ended;
        return std::nullopt;
    }
    if (step_ == Step::Ended) {
        return std::nullopt;
    }
    const std::optional<DialogRun> run = running_->poll();
    if (!run) {
        if (step_ == Step::Starting && now >= startLimit_) {
            endStart();
            return end(ProgressEnd::NotShown);
        }
        return std::nullopt;
    }
    switch (step_) {
    case Step::Probing: {
        if (*run != DialogRun::Chosen) {
            return end(ProgressEnd::NotShown);
        }
        int subreaper = 0;
        // The old setting is read before it is changed, and the new one is in place before kdialog
        // starts, because a helper is handed to the sub-reaper at the moment its parent exits.
        prctl(PR_GET_CHILD_SUBREAPER, &subreaper);
        savedSubreaper_ = subreaper;
        prctl(PR_SET_CHILD_SUBREAPER, 1UL);
        running_ = std::make_unique<DialogProcess>(kdialogProgressArgs(title_, text_));
        startLimit_ = now + kStartLimit;
        step_ = Step::Starting;
        return std::nullopt;
    }
    case Step::Starting: {
        // kdialog has ended, so its orphan has already been handed over and the setting can go
        // back, whether or not the start succeeded.
        endStart();
        const std::optional<KdialogReference> reference =
            *run == DialogRun::Chosen ? parseKdialogReference(running_->output()) : std::nullopt;
        if (!reference) {
            return end(ProgressEnd::NotShown);
        }
        reference_ = *reference;
        running_ = std::make_unique<DialogProcess>(dbusCallArgs(
            "org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.GetConnectionUnixProcessID", {"string:" + reference_.service}));
        step_ = Step::AskingProcess;
        return std::nullopt;
    }
    case Step::AskingProcess:
        // A failed answer does not end the window; it only leaves it without a known helper.
        if (*run == DialogRun::Chosen) {
            adoptHelper(running_->output());
        }
        // A close() made during Starting or this step has only set closing_; it is carried out
        // here, in place of showing the button.
        if (closing_) {
            call("close");
            step_ = Step::Closing;
        } else {
            call("showCancelButton", {"boolean:true"});
            step_ = Step::ShowingCancel;
        }
        return std::nullopt;
    case Step::ShowingCancel:
        if (*run != DialogRun::Chosen) {
            return end(ProgressEnd::NotShown);
        }
        running_.reset();
        nextAsk_ = now + kAskInterval;
        step_ = Step::Shown;
        return std::nullopt;
    case Step::Shown:
        if (*run == DialogRun::NotFound) {
            // dbus-send has gone: the window can no longer be asked.
            return end(ProgressEnd::NotShown);
        }
        // Only an exact "false" keeps the window going: a reply without a boolean line gives
        // nullopt, which also differs from "false".
        if (*run == DialogRun::Cancelled ||
            dbusReplyValue(running_->output(), "boolean") != "false") {
            return end(ProgressEnd::Cancelled);
        }
        running_.reset();
        // Counted from the answer, not the question: an answer seen at 1000 ms puts the next
        // question at 1200 ms at the earliest.
        nextAsk_ = now + kAskInterval;
        return std::nullopt;
    case Step::Closing:
        // Whatever the answer: the helper is waited for, then killed.
        running_.reset();
        step_ = Step::Reaping;
        return std::nullopt;
    case Step::Reaping:
    case Step::Ended:
        break;
    }
    return std::nullopt;
}

bool KdialogProgress::close() {
    const Clock::time_point now = Clock::now();
    // Only the first call sets the limit and picks the way to close; later calls just check the
    // limit and advance.
    if (!closing_) {
        closing_ = true;
        closeLimit_ = now + kCloseLimit;
        switch (step_) {
        case Step::Probing:
            // Nothing is shown yet.
            end(ProgressEnd::NotShown);
            break;
        case Step::Starting:
            // Its reference is needed to close what it shows.
            closeLimit_ = std::max(closeLimit_, startLimit_);
            break;
        case Step::ShowingCancel:
        case Step::Shown:
            call("close");
            step_ = Step::Closing;
            break;
        // advance() sees closing_ when the bus has answered, so nothing is sent yet.
        case Step::AskingProcess:
        case Step::Closing:
        case Step::Reaping:
        case Step::Ended:
            break;
        }
    }
    if (step_ != Step::Ended && now >= closeLimit_) {
        // The limit can pass while kdialog is still starting, so the sub-reaper setting is
        // restored here too.
        endStart();
        end(ProgressEnd::NotShown);
    }
    if (step_ != Step::Ended) {
        advance();
    }
    return step_ == Step::Ended;
}
