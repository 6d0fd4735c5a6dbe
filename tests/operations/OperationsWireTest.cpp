// The device commands over a real wire: libpcap on a veth pair (in the test
// process or through the raw-frame helper), the plcsim
// program on the far end in a namespace of its own, the protocol clock
// scaled so that the pauses of the sequences pass in a hundredth of their
// time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CliCommands.h"
#include "DeviceModel.h"
#include "PcapBackend.h"
#include "ScaledClock.h"
#include "TestNetwork.h"
#include "Transport.h"
#include "WireBackends.h"

namespace ambrel {
namespace {

constexpr const char* kStationPassword = "ABCD-EFGH-IJKL-MNOP";
constexpr const char* kNewPassword = "QRST-UVWX-YZAB-CDEF";

// Parameterised by the generation id written into the network file and by the wire backend; each
// instance gets its own veth pair, simulator process and file prefix.
class OperationsWireTest
    : public ::testing::TestWithParam<std::tuple<const char*, test::WireBackend>> {
protected:
    void SetUp() override {
        AMBREL_REQUIRE_PRIVATE_NETWORK();
        ResetDeviceModel();
        // The static counter gives every test in the process different interface names and file
        // names.
        static int counter = 0;
        const int n = counter++;
        adapter_ = "opspc" + std::to_string(n);
        const std::string peer = "opsplc" + std::to_string(n);
        ASSERT_TRUE(test::CreateVethPair(adapter_, peer) && host_.Create(peer));
        // The process id and counter keep the files of separate test processes apart.
        files_ = "/tmp/ambrel-ops-wire-" + std::to_string(getpid()) + "-" + std::to_string(n);
        // Backups of upgraded blocks go beside the test's files.
        setenv("XDG_DATA_HOME", (files_ + ".data").c_str(), 1);
    }
    void TearDown() override {
        host_.Stop();
        // Removes the simulator's network and log files and the firmware and block files the tests
        // write; the data directory is removed separately because it holds the backups.
        for (const char* suffix : {".net", ".log", ".nvm", ".pib"}) {
            std::remove((files_ + suffix).c_str());
        }
        std::filesystem::remove_all(files_ + ".data");
        unsetenv("XDG_DATA_HOME");
        ResetDeviceModel();
    }

    // Starts the simulator with the device of the parameter's generation as
    // the local device, a station in the same network and a new device.
    void StartNetwork(const std::string& extra = {}, const std::string& localSettings = {}) {
        // The parameter's id goes to the local device; localSettings is written inside the local
        // device's entry before its network name, and extra is appended after the last station,
        // which is where the fault lines go.
        std::ofstream(files_ + ".net") << "local 02:00:00:00:00:01\n    id " << Generation() << "\n"
                                       << localSettings
                                       << "    network-name HomeNet\n"
                                          "    upgrade-version PLCSIM-FW-2.0.0\n"
                                          "station 02:00:00:00:10:01\n    network-name HomeNet\n"
                                          "    password "
                                       << kStationPassword
                                       << "\nstation 02:00:00:00:10:02\n    id 0x20\n"
                                          "    password "
                                       << kNewPassword << "\n"
                                       << extra;
        // The peer name is rebuilt from the adapter's number: adapter "opspc3" gives substr(5) "3"
        // and so "opsplc3", the name SetUp gave the far end.
        ASSERT_TRUE(
            host_.Start({test::BuiltProgram("plcsim"), "--interface", "opsplc" + adapter_.substr(5),
                         "--network", files_ + ".net", "--log", files_ + ".log"}));
        // Until it answers.
        for (int i = 0; i < 50 && Log().empty(); ++i) {
            // Each poll runs the network command and waits 20 ms, at most 50 times, until the
            // simulator has logged something.
            Run({"network"});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_FALSE(Log().empty()) << "plcsim did not answer";
        // Truncating the log drops the polling requests, so each test sees only its own.
        std::ofstream(files_ + ".log", std::ios::trunc).close();
    }

    // Every command gets the test's interface appended, emptied output streams and a reset model,
    // so no state carries from one command to the next; the CLI's exit code is returned.
    int Run(std::vector<std::string> args) {
        args.push_back("--interface");
        args.push_back(adapter_);
        out_.str("");
        err_.str("");
        CliEnvironment environment;
        environment.backend = &backend_.Backend();
        ResetDeviceModel();
        return RunCli(args, out_, err_, environment);
    }

    std::vector<std::string> LogLines() {
        std::ifstream in(files_ + ".log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string Log() {
        std::string all;
        for (const auto& line : LogLines())
            all += line + "\n";
        return all;
    }
    // The requests logged, without the discovery ones (A000, A038), with
    // runs of the same request folded into "A020 x16".
    std::vector<std::string> Requests() {
        std::vector<std::string> folded;
        std::string last;
        int run = 0;
        auto flush = [&] {
            if (run > 0)
                folded.push_back(run == 1 ? last : last + " x" + std::to_string(run));
        };
        // Each log line is read as a time and then a type; only the type is compared and folded,
        // the same way the simulated fixture folds its records.
        for (const auto& line : LogLines()) {
            std::istringstream words(line);
            std::string time, type;
            words >> time >> type;
            if (type == "A000" || type == "A038")
                continue;
            if (type == last) {
                ++run;
                continue;
            }
            flush();
            last = type;
            run = 1;
        }
        flush();
        return folded;
    }
    // "2" selects the first generation and "0x21" the second, as in the instantiation below.
    static std::string Generation() { return std::get<0>(GetParam()); }
    bool First() const { return Generation() == "2"; }

    std::string adapter_;
    std::string files_;
    test::PeerHost host_;
    test::ScaledClock clock_{100};
    std::ostringstream out_;
    std::ostringstream err_;
    // Built from the second element of the test parameter, so the backend is chosen before SetUp
    // runs.
    test::WireBackendHolder backend_{std::get<1>(GetParam())};
};

TEST_P(OperationsWireTest, EverySequenceRunsAndTheFramesArriveInOrder) {
    StartNetwork();
    const std::string remote = std::string("02:00:00:00:10:01=") + kStationPassword;
    // The chunked read that each command below makes first: 16 chunks in the first generation, 7
    // in the second.
    const std::string read = First() ? "A024 x16" : "A0B0/00 x7";
    // 10000 bytes of firmware for the upgrade step; the block file it also needs comes from the
    // read below.
    std::ofstream(files_ + ".nvm") << std::string(10000, 'F');
    ASSERT_EQ(Run({"pib", "read", files_ + ".pib"}), 0) << err_.str();
    std::ofstream(files_ + ".log", std::ios::trunc).close();

    struct Step {
        std::vector<std::string> args;
        const char* output;
        std::vector<std::string> requests;
    };
    const std::vector<Step> steps = {
        {{"set-network", "FamilyNet", "--all", "--remote", remote},
         "was handed the key",
         {"A050 x2"}},
        {{"add-device", kNewPassword}, "02:00:00:00:10:02 joined", {read, "A050 x4"}},
        {{"qos", "set", "--preset", "1"},
         "preset 1",
         First() ? std::vector<std::string>{read, "A020 x16", "A028"}
                 : std::vector<std::string>{read, "A0B0/10", "A0B0/11 x7", "A0B0/12"}},
        {{"qos", "show"}, "mode:            preset 1", {read}},
        {{"network", "--name", "FamilyNet"}, "the network named \"FamilyNet\"", {read}},
        // The block is read for the backup, then by the upgrade itself.
        {{"upgrade", files_ + ".nvm", files_ + ".pib"},
         "restored its factory defaults",
         First() ? std::vector<std::string>{"A024 x32", "A020 x26", "A080", "A07C"}
                 : std::vector<std::string>{"A0B0/00 x14", "A0B0/10", "A0B0/11 x15", "A0B0/12",
                                            "A07C"}},
    };
    // Each step starts on an empty log, so the folded requests compared are exactly those of that
    // one command.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.args[0]);
        std::ofstream(files_ + ".log", std::ios::trunc).close();
        EXPECT_EQ(Run(step.args), 0) << err_.str();
        EXPECT_NE(out_.str().find(step.output), std::string::npos) << out_.str();
        EXPECT_EQ(Requests(), step.requests) << Log();
    }
}

TEST_P(OperationsWireTest, RefusalsFromTheDeviceEndTheCommandWithFailure) {
    struct Case {
        const char* fault;
        std::vector<std::string> args;
    };
    // The qos case carries a fault for both read types, so it fails whichever generation the
    // parameter picks.
    const Case cases[] = {
        {"fault wrong-status type=0xA050 count=1", {"set-network", "FamilyNet"}},
        {"fault wrong-offset type=0xA024\nfault wrong-offset type=0xA0B0", {"qos", "show"}},
        {"fault silent", {"restart"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The simulator is restarted so that each case's fault is read from a freshly written
        // network file.
        host_.Stop();
        StartNetwork(std::string(c.fault) + "\n");
        EXPECT_NE(Run(c.args), 0);
        EXPECT_FALSE(err_.str().empty());
    }
}

TEST_P(OperationsWireTest, ABlockOfWholeChunksIsReadToItsEnd) {
    // 2800 bytes: two whole chunks of the second generation, whose device
    // answers the third read with none.
    StartNetwork({}, "    pib-length 2800\n");
    // In the first generation 2800 bytes are 2×1024 plus 752, which is three reads; in the second
    // they are 2×1400 plus the empty answer, also three.
    ASSERT_EQ(Run({"pib", "read", files_ + ".pib"}), 0) << err_.str();
    std::ifstream block(files_ + ".pib", std::ios::binary | std::ios::ate);
    EXPECT_EQ(block.tellg(), 2800);
    EXPECT_EQ(Requests(), std::vector<std::string>{First() ? "A024 x3" : "A0B0/00 x3"}) << Log();
}

// Frames of another protocol and management messages of another type arrive
// ahead of every confirmation: each wait still takes its confirmation, and
// no request is sent twice.
TEST_P(OperationsWireTest, StrayFramesAheadOfEachConfirmationChangeNothing) {
    StartNetwork("fault stray\n");
    ASSERT_EQ(Run({"pib", "read", files_ + ".pib"}), 0) << err_.str();
    // The request counts equal those of an undisturbed read, which shows that no request was
    // repeated because of a stray frame.
    EXPECT_EQ(Requests(), std::vector<std::string>{First() ? "A024 x16" : "A0B0/00 x7"}) << Log();
    EXPECT_NE(Log().find("[fault stray]"), std::string::npos) << Log();
    // scan is run as well, so discovery must still find the station while stray frames arrive.
    ASSERT_EQ(Run({"scan"}), 0) << err_.str();
    EXPECT_NE(out_.str().find("02:00:00:00:10:01"), std::string::npos) << out_.str();
}

INSTANTIATE_TEST_SUITE_P(
    Generations, OperationsWireTest,
    ::testing::Combine(::testing::Values("2", "0x21"),
                       ::testing::Values(test::WireBackend::Direct, test::WireBackend::Helper)),
    [](const auto& info) {
        // Test names join "First" or "Second" with the backend's name.
        return std::string(std::get<0>(info.param) == std::string("2") ? "First" : "Second") +
               test::WireBackendName(std::get<1>(info.param));
    });

}  // namespace
}  // namespace ambrel
