#include "ui/file_dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
// so nothing the user types can change what is executed. The only variable
// argument is the folder the dialog opens in.
enum class Dialog { Zenity, Kdialog };

// The user's home folder, the dialog's first folder (without one, GTK's
// dialog opens on its list of recent files). Only an absolute path to a
// folder is used, so HOME can never read as an option.
std::string startFolder() {
    const char* home = std::getenv("HOME");
    struct stat info;
    if (home == nullptr || home[0] != '/' || stat(home, &info) != 0 || !S_ISDIR(info.st_mode)) {
        return "";
    }
    std::string folder(home);
    // A trailing slash opens the folder itself rather than selecting it in its parent.
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::vector<std::string> dialogArgs(Dialog dialog, const std::string& folder) {
    std::vector<std::string> args;
    if (dialog == Dialog::Zenity) {
        args = {"zenity", "--file-selection"};
        if (!folder.empty()) {
            args.push_back("--filename=" + folder);
        }
    } else {
        args = {"kdialog", "--getopenfilename"};
        if (!folder.empty()) {
            args.push_back(folder);
        }
    }
    return args;
}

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
DialogRun runDialog(const std::vector<std::string>& arguments, const std::vector<char*>& env,
                    std::string& output) {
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

} // namespace

std::string chooseImageFile() {
    std::vector<char*> env = childEnvironment();
    const std::string folder = startFolder();
    for (const Dialog dialog : {Dialog::Zenity, Dialog::Kdialog}) {
        std::string output;
        const DialogRun run = runDialog(dialogArgs(dialog, folder), env, output);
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
