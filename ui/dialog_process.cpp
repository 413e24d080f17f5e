#include "ui/dialog_process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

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

} // namespace

DialogRun runDialogProgram(const std::vector<std::string>& arguments, std::string& output) {
    std::vector<char*> env = childEnvironment();
    std::vector<char*> args;
    for (const std::string& argument : arguments) {
        args.push_back(const_cast<char*>(argument.c_str()));
    }
    args.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return DialogRun::Cancelled;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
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
