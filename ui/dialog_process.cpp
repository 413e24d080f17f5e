#include "ui/dialog_process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string_view>

#include "glow/modal.h"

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

// How often to look for the dialog's window until it is found.
constexpr auto attachInterval = std::chrono::milliseconds(50);

// A pipe whose read end does not block; both ends close on exec.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;

    Pipe() = default;
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        closeWrite();
        if (readEnd >= 0) {
            close(readEnd);
        }
    }

    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        readEnd = fds[0];
        writeEnd = fds[1];
        return fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK) == 0;
    }
    void closeWrite() {
        if (writeEnd >= 0) {
            close(writeEnd);
            writeEnd = -1;
        }
    }
    // Appends whatever can be read now.
    void drainInto(std::string& text) const {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(readEnd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                return;
            }
        }
    }
};

} // namespace

DialogRun runDialogProgram(const std::vector<std::string>& arguments, std::string& output) {
    std::vector<char*> env = childEnvironment();
    std::vector<char*> args;
    for (const std::string& argument : arguments) {
        args.push_back(const_cast<char*>(argument.c_str()));
    }
    args.push_back(nullptr);

    // Standard output carries the answer; standard error collects the dialog
    // program's warnings, shown only when it fails. Our ends never block, so
    // the event loop turns while the dialog is open.
    Pipe out;
    Pipe err;
    if (!out.open() || !err.open()) {
        return DialogRun::Cancelled;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.writeEnd, STDERR_FILENO);
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    out.closeWrite();
    err.closeWrite();
    if (spawnError != 0) {
        return DialogRun::NotFound;
    }

    std::string warnings;
    int status = 0;
    bool lost = false; // the child can no longer be waited for
    // Until its window is on screen, now and then the dialog is made a
    // transient of the window the user clicked in.
    const unsigned long owner = glow::dialogOwnerWindow();
    bool attached = owner == 0;
    auto nextLook = std::chrono::steady_clock::now();
    glow::runModal(
        [&] {
            if (!attached && std::chrono::steady_clock::now() >= nextLook) {
                attached = glow::keepAboveOwner(pid, owner);
                nextLook += attachInterval;
            }
            out.drainInto(output);
            err.drainInto(warnings);
            const pid_t done = waitpid(pid, &status, WNOHANG);
            lost = done < 0 && errno != EINTR;
            return done == pid || lost;
        },
        false);
    if (lost) {
        return DialogRun::Cancelled;
    }
    // What it wrote just before it exited.
    out.drainInto(output);
    err.drainInto(warnings);

    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return DialogRun::Chosen;
    }
    if (!(WIFEXITED(status) && WEXITSTATUS(status) == cancelStatus)) {
        std::fwrite(warnings.data(), 1, warnings.size(), stderr);
    }
    return DialogRun::Cancelled;
}
