#pragma once
// Starting a helper program (ffmpeg, a dialog program) with a fixed argument
// vector, executed directly and never through a shell, so that no path or
// text given to it can change what runs.

#include <string>
#include <sys/types.h>
#include <vector>

// What becomes the child's standard input, output and error: our file
// descriptors, which must close on exec (the copies the child gets do not);
// -1 leaves ours.
struct ChildStreams {
    int input = -1;
    int output = -1;
    int error = -1;
};

// Starts `arguments` (the first a path, or a name looked up on PATH when
// `searchPath`) with the environment `environment` (null: ours). 0 with the
// child's id in `pid`, or the errno of the failure.
int startChildProgram(const std::vector<std::string>& arguments, const ChildStreams& streams,
                      char* const* environment, bool searchPath, pid_t& pid);
