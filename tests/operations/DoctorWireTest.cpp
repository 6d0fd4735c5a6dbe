// ambrel-cli doctor in a network namespace of its own, with the test's
// sysfs: a veth with plcsim behind it (answers), one with nothing behind it
// (silent), one that is down (no probe).

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "CliCommands.h"
#include "DeviceModel.h"
#include "PcapBackend.h"
#include "TestNetwork.h"

namespace ambrel {
namespace {

using nlohmann::json;

class DoctorWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        AMBREL_REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(test::MountOwnSysfs());
        // plcsim runs behind docA0's peer end, so a probe on docA0 gets an answer.
        ASSERT_TRUE(test::CreateVethPair("docA0", "docA0p") && host_.Create("docA0p"));
        ASSERT_TRUE(test::CreateVethPair("docB0", "docB0p"));
        // docB0's peer is up with nothing behind it, so a probe there goes unanswered.
        ASSERT_TRUE(test::Run("ip link set docB0p up"));
        // A docC0 left from an earlier run is deleted first, and the result is ignored because
        // there is usually none; docC0 is never set up here, so it stays down.
        test::Run("ip link del docC0");
        ASSERT_TRUE(test::Run("ip link add docC0 type veth peer name docC0p"));
        network_ = "/tmp/ambrel-doctor-" + std::to_string(getpid()) + ".net";
        // The network file names plcsim's local device, whose MAC the report must show behind
        // docA0.
        std::ofstream(network_) << "local 02:00:00:00:77:01\n";
        ASSERT_TRUE(host_.Start(
            {test::BuiltProgram("plcsim"), "--interface", "docA0p", "--network", network_}));
        // Gives plcsim time to start answering before any probe is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    void TearDown() override {
        host_.Stop();
        std::remove(network_.c_str());
        // Deleting one end of a veth pair removes both ends.
        test::Run("ip link del docB0");
        test::Run("ip link del docC0");
        ResetDeviceModel();
    }
    // Uses the real pcap backend, puts doctor first and --json last, and checks the exit code,
    // printing both outputs on a mismatch, before parsing the report.
    json Doctor(std::vector<std::string> args, int expectedExit) {
        std::ostringstream out;
        std::ostringstream err;
        CliEnvironment environment;
        environment.backend = &PcapCaptureBackend();
        ResetDeviceModel();
        args.insert(args.begin(), "doctor");
        args.push_back("--json");
        EXPECT_EQ(RunCli(args, out, err, environment), expectedExit) << out.str() << err.str();
        return json::parse(out.str());
    }
    // Finds an interface's entry by name; if it is absent, records a failure and returns an empty
    // object so the test goes on.
    static json Interface(const json& report, const std::string& name) {
        for (const json& entry : report["interfaces"]) {
            if (entry["name"] == name)
                return entry;
        }
        ADD_FAILURE() << name << " not listed";
        return json::object();
    }

    test::PeerHost host_;
    std::string network_;
};

TEST_F(DoctorWireTest, NamedInterfacesAreProbedWhenUpAndTheVerdictFollows) {
    const json report =
        Doctor({"--interface", "docA0", "--interface", "docB0", "--interface", "docC0"}, 0);
    struct Case {
        const char* name;
        bool used;
        bool up;
        bool sent;
        json device;
    };
    // docC0 is named but down, so it is neither used nor probed; docB0 is probed, but nothing
    // answers.
    const Case cases[] = {
        {"docA0", true, true, true, "02:00:00:00:77:01"},
        {"docB0", true, true, true, nullptr},
        {"docC0", false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json entry = Interface(report, c.name);
        EXPECT_EQ(entry["kind"], "veth");
        EXPECT_EQ(entry["physical"], false);
        EXPECT_EQ(entry["used"], c.used);
        EXPECT_EQ(entry["up"], c.up);
        EXPECT_EQ(entry["probe"]["sent"], c.sent);
        EXPECT_EQ(entry["probe"]["device"], c.device);
    }
    EXPECT_EQ(Interface(report, "docC0")["probe"]["reason"], "down");
    // lo is listed but not probed.
    EXPECT_EQ(Interface(report, "lo")["probe"]["sent"], false);
    EXPECT_EQ(report["verdict"]["cause"], "ok");
}

TEST_F(DoctorWireTest, ADeviceBehindAnInterfaceLeftOutIsPointedAt) {
    // With no interface named the run exits 1: docA0 is probed and its device found, yet it is not
    // used, and the verdict tells the user to name it.
    const json report = Doctor({}, 1);
    EXPECT_EQ(Interface(report, "docA0")["used"], false);
    EXPECT_EQ(Interface(report, "docA0")["probe"]["device"], "02:00:00:00:77:01");
    EXPECT_EQ(report["verdict"]["cause"], "unused-interface");
    const std::string text = report["verdict"]["text"];
    EXPECT_NE(text.find("--interface docA0"), std::string::npos) << text;
}

}  // namespace
}  // namespace ambrel
