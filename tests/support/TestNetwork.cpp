/*
 * Test-host plumbing built on Linux namespaces and shell commands. Run wraps std::system and
 * counts a command as done only when it exits 0, and every other helper drives the ip tool through
 * it. EnterPrivateNetwork and MountOwnSysfs do their setup once per process in a function-local
 * static, so later calls return the first outcome without repeating unshare. A PeerHost is used as
 * Create, then Start, then Stop; its destructor stops the program and deletes the named namespace.
 */
#include "TestNetwork.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace ambrel::test {

std::optional<std::string> EnterPrivateNetwork() {
    // The lambda runs only on the first call, and a failure reason is cached as well, so a later
    // call never retries.
    static std::optional<std::string> outcome = []() -> std::optional<std::string> {
        if (geteuid() != 0)
            return "network tests need root (they create network namespaces)";
        // unshare moves only the calling thread, which is why this must run before any thread
        // starts; threads created afterwards start in the new namespace.
        if (unshare(CLONE_NEWNET) != 0)
            return "cannot create a network namespace (unshare failed)";
        if (!Run("ip link set lo up"))
            return "cannot bring up loopback in the test namespace";
        return std::nullopt;
    }();
    return outcome;
}

bool MountOwnSysfs() {
    static const bool mounted = [] {
        if (unshare(CLONE_NEWNS) != 0)
            return false;
        // Keep the new mounts out of the machine's namespace.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        // The old /sys describes the machine's network namespace; it is detached lazily, and a
        // failure here is not checked.
        umount2("/sys", MNT_DETACH);
        return mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
    }();
    return mounted;
}

bool Run(const std::string& command) {
    int status = std::system((command + " >/dev/null 2>&1").c_str());
    // A status of -1 means no shell could be started; a command killed by a signal is not
    // WIFEXITED and also counts as a failure.
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool CreateVethPair(const std::string& hostEnd, const std::string& peerEnd,
                    const std::string& hostAddress) {
    // Any interface left with this name by an earlier run is deleted first, so the add below can
    // succeed; the delete's own failure is ignored.
    Run("ip link del " + hostEnd);
    if (!Run("ip link add " + hostEnd + " type veth peer name " + peerEnd))
        return false;
    if (!hostAddress.empty() && !Run("ip addr add " + hostAddress + " dev " + hostEnd)) {
        return false;
    }
    return Run("ip link set " + hostEnd + " up");
}

PeerHost::~PeerHost() {
    Stop();
    if (!namespace_.empty())
        Run("ip netns del " + namespace_);
}

bool PeerHost::Create(const std::string& peerEnd, const std::string& peerAddress) {
    static std::atomic<int> counter{0};
    // The pid and a per-process counter keep names apart across concurrent test processes and
    // across hosts of one process, e.g. ambrel-test-1234-0, then ambrel-test-1234-1.
    namespace_ = "ambrel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    Run("ip netns del " + namespace_);
    if (!Run("ip netns add " + namespace_))
        return false;
    const std::string inside = "ip netns exec " + namespace_ + " ";
    if (!Run("ip link set " + peerEnd + " netns " + namespace_))
        return false;
    if (!Run(inside + "ip link set lo up"))
        return false;
    if (!peerAddress.empty() && !Run(inside + "ip addr add " + peerAddress + " dev " + peerEnd)) {
        return false;
    }
    return Run(inside + "ip link set " + peerEnd + " up");
}

bool PeerHost::Start(const std::vector<std::string>& argv) {
    // The program runs behind "ip netns exec <namespace>", and posix_spawnp looks up ip on PATH.
    std::vector<std::string> full{"ip", "netns", "exec", namespace_};
    full.insert(full.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    // The pointers point into `full`, which stays alive until the spawn call returns.
    for (auto& arg : full)
        args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, "ip", nullptr, nullptr, args.data(), environ) != 0) {
        pid_ = -1;
        return false;
    }
    return true;
}

void PeerHost::Stop() {
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    // Polls up to 100 times, 10 ms apart (about one second), before escalating to SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    // A blocking wait reaps the killed process so that no zombie remains.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::string BuiltProgram(const std::string& name) {
    // AMBREL_BINARY_DIR comes from the build as a compile definition.
    return std::string(AMBREL_BINARY_DIR) + "/" + name;
}

}  // namespace ambrel::test
