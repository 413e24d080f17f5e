#include "ui/dialog_process.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

#include "glow/endings.h"
#include "glow/transients.h"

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

// Appends whatever can be read now.
void drainInto(int fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return;
        }
    }
}

} // namespace

DialogProcess::DialogProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> env = childEnvironment();
    std::vector<char*> args;
    for (const std::string& argument : arguments) {
        args.push_back(const_cast<char*>(argument.c_str()));
    }
    args.push_back(nullptr);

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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const int spawnError = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    out_ = out[0];
    err_ = err[0];
    if (spawnError != 0) {
        pid_ = -1;
        result_ = DialogRun::NotFound;
        return;
    }
    glow::registerChildProgram(pid_);
    owner_ = glow::dialogOwnerWindow();
    attached_ = owner_ == 0;
    nextLookMs_ = nowMs();
}

DialogProcess::~DialogProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        glow::forgetChildProgram(pid_);
    }
    closeIfOpen(input_);
    closeIfOpen(out_);
    closeIfOpen(err_);
}

void DialogProcess::drain() {
    if (out_ >= 0) {
        drainInto(out_, output_);
    }
    if (err_ >= 0) {
        drainInto(err_, warnings_);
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
