// ambrel-cli watch as a program against the plcsim program on a veth pair:
// a rate that changes between scans ends up in the Prometheus text file, and
// Ctrl-C ends the watch at once, cleanly.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestNetwork.h"

// The test's environment, handed on unchanged to the spawned shell by posix_spawn.
extern char** environ;

namespace ambrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WatchWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        AMBREL_REQUIRE_PRIVATE_NETWORK();
        // watchpc0 is the cli's end of the pair and watchplc0 the simulator's.
        ASSERT_TRUE(test::CreateVethPair("watchpc0", "watchplc0") && host_.Create("watchplc0"));
        // The process id keeps file names apart when several test processes run at once.
        files_ = "/tmp/ambrel-watch-wire-" + std::to_string(getpid());
        // The network file: the local device and one station whose rate steps through 80, 120 and
        // 150.
        std::ofstream(files_ + ".net") << "local 02:00:00:00:66:01\n"
                                          "station 02:00:00:00:66:02\n    rate 80 120 150\n";
        ASSERT_TRUE(host_.Start({test::BuiltProgram("plcsim"), "--interface", "watchplc0",
                                 "--network", files_ + ".net"}));
        // Gives plcsim time to come up on its interface before the first request.
        std::this_thread::sleep_for(300ms);
    }
    void TearDown() override {
        host_.Stop();
        for (const char* suffix : {".net", ".prom", ".out"})
            std::remove((files_ + suffix).c_str());
    }
    // Starts ambrel-cli with `args`, its output in files_.out.
    pid_t Start(const std::vector<std::string>& args) {
        // sh -c runs exec with $0 as the cli path and $@ as the arguments, so the shell is
        // replaced and pid is the cli's own, which lets kill() reach it directly; both output
        // streams go to files_.out.
        std::vector<std::string> argv{"/bin/sh", "-c",
                                      "exec \"$0\" \"$@\" >" + files_ + ".out 2>&1",
                                      test::BuiltProgram("ambrel-cli")};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> pointers;
        for (auto& arg : argv)
            pointers.push_back(arg.data());
        // posix_spawn needs a null-terminated argv; the pointers refer into argv, which outlives
        // the call.
        pointers.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, pointers.data(), environ), 0);
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal gives -1, so a test expecting 0 needs a normal exit.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const char* suffix) {
        std::ifstream in(files_ + suffix);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    test::PeerHost host_;
    std::string files_;
};

TEST_F(WatchWireTest, ThreeScansLeaveTheLastRateInTheTextFile) {
    const pid_t pid = Start({"watch", "--count", "3", "--interval", "2", "--interface", "watchpc0",
                             "--textfile", files_ + ".prom"});
    ASSERT_EQ(Wait(pid), 0) << Read(".out");
    const std::string out = Read(".out");
    for (const char* rate : {"80 Mbps", "120 Mbps", "150 Mbps"})
        EXPECT_NE(out.find(rate), std::string::npos) << out;
    const std::string metrics = Read(".prom");
    EXPECT_NE(metrics.find("ambrel_station_rate_mbps{mac=\"02:00:00:00:66:02\"} 150\n"),
              std::string::npos)
        << metrics;
}

TEST_F(WatchWireTest, CtrlCEndsTheWatchWithTheFileWhole) {
    const pid_t pid = Start(
        {"watch", "--interval", "2", "--interface", "watchpc0", "--textfile", files_ + ".prom"});
    // Up to 100 polls of 50 ms, 5 s in all, for the first text file to appear.
    for (int i = 0; i < 100 && !fs::exists(files_ + ".prom"); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(fs::exists(files_ + ".prom")) << Read(".out");
    const auto start = std::chrono::steady_clock::now();
    kill(pid, SIGINT);
    EXPECT_EQ(Wait(pid), 0) << Read(".out");
    // Under 2 s although the interval is 2 s, so SIGINT does not wait out the pause.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_NE(Read(".prom").find("ambrel_scan_success 1\n"), std::string::npos);
    // No entry in /tmp may start with the dotted temporary name of the text file.
    for (const auto& entry : fs::directory_iterator("/tmp")) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(
            ".ambrel-watch-wire-" + std::to_string(getpid()) + ".prom"))
            << entry.path();
    }
}

}  // namespace
}  // namespace ambrel
