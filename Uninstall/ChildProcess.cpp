/*
 * Starts external programs with posix_spawn in two ways. RunCommand searches PATH, sends the
 * child's standard output and error into one close-on-exec pipe, reads the pipe to end of file and
 * then reaps the child. StartDetached spawns the child into a new session with all three standard
 * streams on /dev/null and does not wait. Both build their argument array with Arguments and use
 * SpawnSetup, which releases the spawn records when it goes out of scope. OnPath checks PATH's
 * folders for an executable regular file without running anything.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

// The current environment, passed unchanged to every child.
extern char** environ;

namespace ambrel::uninstall {

namespace {

// The pointers point into the strings of `command`, so the array is valid only while `command`
// lives unchanged. The final nullptr ends the list as spawn requires: {"ls", "-l"} gives three
// entries, the last one null.
std::vector<char*> Arguments(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// posix_spawn's attribute and file-action records, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Retries waitpid while a signal interrupts it. Any other error gives -1, and so does a child
// ended by a signal rather than by exit.
int WaitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& command) {
    CommandResult result;
    if (command.empty())
        return result;
    int pipeEnds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. Only the dup2 copies on descriptors 1 and 2
    // survive the exec, because dup2 does not carry the flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    SpawnSetup setup;
    // Standard input reads /dev/null, so a child never waits on a terminal. Standard output and
    // standard error share the write end, so their text arrives interleaved in one stream.
    posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&setup.actions, pipeEnds[1], 2);
    std::vector<char*> argv = Arguments(command);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    // The parent drops its write end whether or not the spawn worked. While it stayed open, read
    // would never see end of file.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return result;
    }
    // `started` turns true only after a successful spawn. On failure `exitCode` stays -1 and
    // `output` stays empty.
    result.started = true;
    char buffer[4096];
    // Reads until end of file and retries on EINTR. Any other read error ends the loop and keeps
    // what was read so far.
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) {
            result.output.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    // The child is reaped only after every holder of the pipe's write end has closed it.
    result.exitCode = WaitForExit(pid);
    return result;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // With PATH unset, /usr/bin and then /bin are searched. Empty entries, as in "a::b" or a
    // trailing colon, are skipped rather than taken as the current directory.
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty())
            continue;
        const std::string candidate = folder + "/" + program;
        struct stat status {};
        // The candidate must be a regular file that access() reports as executable, so a directory
        // with the program's name does not count.
        if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

bool StartDetached(const std::vector<std::string>& command) {
    if (command.empty())
        return false;
    SpawnSetup setup;
    // Descriptor 0 is opened read-only and descriptors 1 and 2 write-only on /dev/null, so the
    // child holds no terminal or pipe of its starter.
    for (int fd = 0; fd <= 2; ++fd) {
        posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null",
                                         fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    // POSIX_SPAWN_SETSID makes the child the leader of a new session, detached from the starter's
    // controlling terminal.
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv = Arguments(command);
    pid_t pid = 0;
    // posix_spawn does no PATH search, so argv[0] must be a path. Only the spawn's own result is
    // returned, and the child is never waited for.
    return posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ) == 0;
}

}  // namespace ambrel::uninstall
