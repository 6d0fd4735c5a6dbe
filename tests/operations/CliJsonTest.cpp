// The --json output of the read-only commands: each command's shape is kept
// in a golden file (documented in docs/cli-json.md); the output is parsed
// back and compared with it.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "CliFixture.h"

namespace ambrel::test {
namespace {

using nlohmann::json;

// Reads a golden file from AMBREL_GOLDEN_DIR and parses it; a missing or malformed file makes
// json::parse throw, so the test fails instead of comparing against nothing.
json Golden(const std::string& name) {
    std::ifstream in(std::string(AMBREL_GOLDEN_DIR) + "/" + name);
    return json::parse(in);
}

class CliJsonTest : public CliTest {
protected:
    // Every golden file is written against this network: a second-generation local device and two
    // first-generation stations at 87 and 12 Mbps. The second station does not answer the version
    // request, so its entry shows how an unanswered field is printed.
    void SetUp() override {
        CliTest::SetUp();
        Attach(Device(kLocalMac, kSecondGenerationId));
        auto station = Device(StationMac(1), kFirstGenerationId);
        station.rateMbps = 87;
        Net().AddStation(station);
        auto silent = Device(StationMac(2), kFirstGenerationId);
        silent.rateMbps = 12;
        silent.answersVersion = false;
        Net().AddStation(silent);
    }
    // Appends --json, expects exit code 0 and shows the error output if not, then parses standard
    // output; output that is not JSON throws and fails the test.
    json RunJson(std::vector<std::string> args) {
        args.push_back("--json");
        EXPECT_EQ(Run(args), 0) << err_.str();
        return json::parse(out_.str());
    }
};

TEST_F(CliJsonTest, EveryReadOnlyCommandKeepsItsShape) {
    struct Case {
        std::vector<std::string> args;
        const char* golden;
    };
    const Case cases[] = {
        {{"adapters"}, "adapters.json"},
        {{"scan"}, "scan.json"},
        {{"network"}, "network.json"},
        {{"qos", "show"}, "qos-show.json"},
    };
    // Comparing parsed values ignores whitespace and key order, so only the shape and the values
    // are held fixed; SCOPED_TRACE names the golden file of a failing command.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        EXPECT_EQ(RunJson(c.args), Golden(c.golden));
    }
}

// A machine of four interfaces, of which the fake backend captures on eth0.
InterfaceFacts MachineInterface(const std::string& name) {
    // Starts from an interface that is up with carrier, not physical, of the virtual kind; each
    // branch overrides only what differs.
    InterfaceFacts facts{name, true, true, false, InterfaceKind::Virtual, ""};
    if (name == "lo") {
        facts.kind = InterfaceKind::Loopback;
    } else if (name == "eth0" || name == "eth1") {
        facts.kind = InterfaceKind::Physical;
        facts.physical = true;
        // Of the two wired ports only eth0 is up with carrier, so the doctor sees one live cable
        // and one idle port.
        facts.up = facts.carrier = name == "eth0";
    } else {
        facts.kind = InterfaceKind::Veth;
        facts.bridge = "docker0";
    }
    return facts;
}

TEST_F(CliJsonTest, DoctorKeepsItsShape) {
    // With no named interfaces the doctor looks at every listed one, in the order listed here,
    // which is the order the golden file holds.
    environment_.namedInterfaces.clear();
    environment_.interfaceFacts = MachineInterface;
    environment_.listInterfaces = [] {
        return std::vector<std::string>{"lo", "eth0", "veth9", "eth1"};
    };
    EXPECT_EQ(RunJson({"doctor"}), Golden("doctor.json"));
}

TEST_F(CliJsonTest, ScanTellsWhichNetworkTheLocalDeviceIsIn) {
    struct Case {
        std::optional<std::string> deviceNetwork;  // none: the default network
        std::vector<std::string> args;
        json network;
        json networkName;
    };
    const Case cases[] = {
        {std::nullopt, {"scan"}, "default", "HomePlugAV"},
        {"HomeNet", {"scan", "--name", "HomeNet"}, "named", "HomeNet"},
        {"HomeNet", {"scan"}, "other", nullptr},
        {"HomeNet", {"scan", "--name", "Elsewhere"}, "other", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // The local device's key decides which network it is in: derived from the case's name, or
        // the default key when the case gives none.
        Local().SetNetworkKey(c.deviceNetwork ? DeriveNetworkKey(*c.deviceNetwork)
                                              : kDefaultNetworkKey);
        const json scan = RunJson(c.args);
        EXPECT_EQ(scan["network"], c.network);
        EXPECT_EQ(scan["networkName"], c.networkName);
        // The text says so in one line, and only on the default network.
        EXPECT_EQ(Run(c.args), 0);
        // The set-network hint must appear exactly when the device sits on the default network.
        EXPECT_EQ(out_.str().find("ambrel-cli set-network NAME") != std::string::npos,
                  !c.deviceNetwork)
            << out_.str();
    }
}

TEST_F(CliJsonTest, TextThatIsNotUtf8IsReplacedNotRefused) {
    auto odd = Device(StationMac(3), kFirstGenerationId);
    odd.firmwareVersion = "FW-\xFF\xFE";
    Net().AddStation(odd);
    const json scan = RunJson({"scan"});
    // Each of the two bytes that are not UTF-8 gives its own replacement sequence, and the scan
    // still exits 0.
    EXPECT_EQ(scan["stations"][2]["firmware"], "FW-\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace ambrel::test
