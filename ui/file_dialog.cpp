#include "ui/file_dialog.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <vector>

extern char** environ;

namespace {

// Each dialog is a fixed argument vector run directly, never through a shell,
// so nothing the user types can change what is executed.
constexpr const char* zenityArgs[] = {"zenity", "--file-selection", nullptr};
constexpr const char* kdialogArgs[] = {"kdialog", "--getopenfilename", nullptr};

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

enum class DialogRun { NotFound, Cancelled, Chosen };

// Runs one dialog program with its standard output on a pipe, reads that to
// the end and waits for the program to exit.
DialogRun runDialog(const char* const* args, const std::vector<char*>& env, std::string& output) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return DialogRun::Cancelled;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawnError =
        posix_spawnp(&pid, args[0], &actions, nullptr, const_cast<char* const*>(args), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawnError != 0) {
        close(fds[0]);
        return DialogRun::NotFound;
    }

    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return DialogRun::Cancelled;
        }
    }
    const bool chosen = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return chosen ? DialogRun::Chosen : DialogRun::Cancelled;
}

} // namespace

std::string chooseImageFile() {
    std::vector<char*> env = childEnvironment();
    for (const char* const* args : {zenityArgs, kdialogArgs}) {
        std::string output;
        const DialogRun run = runDialog(args, env, output);
        if (run == DialogRun::NotFound) {
            continue;
        }
        if (run == DialogRun::Cancelled) {
            return "";
        }
        if (!output.empty() && output.back() == '\n') {
            output.pop_back();
        }
        struct stat info;
        if (output.empty() || stat(output.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            return "";
        }
        return output;
    }
    std::fputs("Veldrune: no file dialog found; install the zenity package\n", stderr);
    return "";
}
