#include "ui/dialog_process.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string_view>

#include "base/message.h"
#include "glow/endings.h"
#include "glow/transients.h"
#include "record/child_program.h"
#include "record/session.h"

extern char** environ;

namespace {

// Without these, GTK fills standard error with dconf and accessibility-bus
// warnings on machines that run no session bus.
constexpr const char* dialogEnvironment[] = {"GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1"};

std::vector<char*> childEnvironment() {
    std::vector<char*> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool overridden = false;
        for (const char* setting : dialogEnvironment) {
            const std::string_view s(setting);
            const std::string_view key = s.substr(0, s.find('=') + 1);
            overridden = overridden || text.starts_with(key);
        }
        if (!overridden) {
            env.push_back(*entry);
        }
    }
    for (const char* setting : dialogEnvironment) {
        env.push_back(const_cast<char*>(setting));
    }
    env.push_back(nullptr);
    return env;
}

// zenity and kdialog exit with 1 when the user cancels or closes the dialog;
// any other status but 0, or a signal, is a failure.
constexpr int cancelStatus = 1;

// The answer is a path: with its newline, at most PATH_MAX bytes. Warnings
// are kept up to the other bound for a failure's report, the rest dropped.
constexpr std::size_t kMostAnswerBytes = PATH_MAX;
constexpr std::size_t kMostWarningBytes = 4096;
constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kMostReadAPoll = 1 << 16;

// How often to look for the dialog's window until it is found (milliseconds).
constexpr long attachIntervalMs = 50;

long nowMs() {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
}

// Both ends close on exec; `nonBlocking` is our end (0 read end, 1 write end).
bool openPipe(int fds[2], int nonBlocking) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    const int ours = fds[nonBlocking];
    return fcntl(ours, F_SETFL, fcntl(ours, F_GETFL) | O_NONBLOCK) == 0;
}

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

// Appends what can be read now, up to `most` bytes of `text` in all: past
// them what is read is dropped. At most kMostReadAPoll bytes a call, so that
// a program that writes without end cannot hold the event loop. True when
// more came than `most` allows.
bool drainInto(int fd, std::string& text, std::size_t most) {
    char buffer[kReadChunk];
    bool over = false;
    for (std::size_t read = 0; read < kMostReadAPoll;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        const std::size_t got = static_cast<std::size_t>(n);
        const std::size_t room = most - std::min(most, text.size());
        text.append(buffer, std::min(room, got));
        over = over || got > room;
        read += got;
    }
    return over;
}

} // namespace

DialogProcess::DialogProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> env = childEnvironment();
    // Standard output carries the answer; standard error collects the dialog
    // program's warnings, shown only when it fails. Our ends never block.
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (!openPipe(in, 1) || !openPipe(out, 0) || !openPipe(err, 0)) {
        for (int* fds : {in, out, err}) {
            closeIfOpen(fds[0]);
            closeIfOpen(fds[1]);
        }
        result_ = DialogRun::Cancelled;
        return;
    }
    const int spawnError =
        startChildProgram(arguments, ChildStreams{in[0], out[1], err[1]}, env.data(), true, pid_);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (spawnError != 0) {
        result_ = DialogRun::NotFound;
        return;
    }
    program_ = arguments.empty() ? std::string() : arguments.front();
    glow::registerChildProgram(pid_);
    owner_ = glow::dialogOwnerWindow();
    attached_ = owner_ == 0;
    nextLookMs_ = nowMs();
}

DialogProcess::~DialogProcess() {
    endProgram();
    closeIfOpen(input_);
    closeIfOpen(out_);
    closeIfOpen(err_);
}

void DialogProcess::endProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        glow::forgetChildProgram(pid_);
        pid_ = -1;
    }
}

void DialogProcess::drain() {
    if (err_ >= 0) {
        drainInto(err_, warnings_, kMostWarningBytes);
    }
    if (out_ >= 0 && drainInto(out_, output_, kMostAnswerBytes) && !refused_) {
        refused_ = true;
        tellUser(printable(program_) + " printed more than a path can hold (" +
                 std::to_string(kMostAnswerBytes) + " bytes); it was ended and its answer refused");
    }
}

std::optional<DialogRun> DialogProcess::poll() {
    if (result_) {
        return result_;
    }
    if (!attached_ && nowMs() >= nextLookMs_) {
        attached_ = glow::keepAboveOwner(pid_, owner_);
        nextLookMs_ += attachIntervalMs;
    }
    drain();
    if (refused_) {
        endProgram();
        output_.clear();
        result_ = DialogRun::Cancelled;
        return result_;
    }
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) {
        return std::nullopt;
    }
    glow::forgetChildProgram(pid_);
    pid_ = -1;
    closeIfOpen(input_);
    if (done < 0) {
        // The child can no longer be waited for.
        result_ = DialogRun::Cancelled;
        return result_;
    }
    // What it wrote just before it exited.
    drain();
    if (refused_) {
        output_.clear();
        result_ = DialogRun::Cancelled;
        return result_;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result_ = DialogRun::Chosen;
    } else {
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == cancelStatus)) {
            std::fwrite(warnings_.data(), 1, warnings_.size(), stderr);
        }
        result_ = DialogRun::Cancelled;
    }
    return result_;
}
