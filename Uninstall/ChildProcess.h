#pragma once

// Running the package tools: a command run to its end with its output kept,
// and a command started in a session of its own that outlives its starter.

#include <string>
#include <vector>

namespace ambrel::uninstall {

struct CommandResult {
    bool started = false;  // false: the program could not be run at all
    int exitCode = -1;     // its exit status; -1 when a signal ended it
    std::string output;    // standard output and standard error, interleaved
};

// Runs `command` (searched on PATH) with standard input on /dev/null and
// waits for it to end.
CommandResult RunCommand(const std::vector<std::string>& command);

// True when `program` is an executable file in one of PATH's folders.
bool OnPath(const std::string& program);

// Starts `command` in a session of its own (no controlling terminal,
// standard streams on /dev/null) and returns without waiting; false when it
// could not be started.
bool StartDetached(const std::vector<std::string>& command);

}  // namespace ambrel::uninstall
