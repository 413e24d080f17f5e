/*
 * Turns the arguments into a null-ended pointer array and the wanted streams into a list of
 * descriptor copies, then hands both to posix_spawn or posix_spawnp and passes its status back.
 */
#include "record/child_program.h"

#include <spawn.h>
#include <unistd.h>

extern char** environ;

int startChildProgram(const std::vector<std::string>& arguments, const ChildStreams& streams,
                      char* const* environment, bool searchPath, pid_t& pid) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        // The cast only meets posix_spawn's signature; the strings stay owned by `arguments`,
        // which outlives the call.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int targets[] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    const int sources[] = {streams.input, streams.output, streams.error};
    for (int i = 0; i < 3; ++i) {
        if (sources[i] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]);
        }
    }
    char* const* env = environment != nullptr ? environment : environ;
    const int status = searchPath ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env)
                                  : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    // The spawn calls return the error number itself, so errno is not consulted.
    if (status != 0) {
        pid = -1;
    }
    return status;
}
