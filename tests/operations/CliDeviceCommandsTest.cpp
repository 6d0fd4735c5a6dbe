/*
 * Runs ambrel-cli in-process through the CliTest fixture against a simulated powerline network
 * whose local device, in "HomeNet", is attached before each test. Run clears out_ and err_, resets
 * the device model and returns the exit code, while the network and its stations persist across
 * the runs of one test. That makes the order of each case table matter, since a case can depend on
 * what an earlier command changed. Exit code 2 marks a rejected command line and 1 a failure met
 * while talking to devices.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "CliFixture.h"
#include "QosPacking.h"

namespace ambrel::test {
namespace {

namespace fs = std::filesystem;

// Device password given to station 1, used in --remote values and in the add-device and join
// cases.
constexpr const char* kPassword = "ABCD-EFGH-IJKL-MNOP";

class CliDeviceCommandsTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // Attached only after CliTest::SetUp, which prepares the network and the CLI environment.
        Attach(Device(kLocalMac, kSecondGenerationId, "HomeNet"));
    }
};

TEST_F(CliDeviceCommandsTest, CommandsRunAgainstTheSimulatedNetwork) {
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, "HomeNet", kPassword));
    // Station 2 is in no network and has its own password, so only the add-device case brings it
    // in.
    Net().AddStation(
        Device(StationMac(2), kFirstGenerationId, std::nullopt, "QRST-UVWX-YZAB-CDEF"));
    // A --remote value has the form MAC=password.
    const std::string remote = FormatMac(StationMac(1)) + "=" + kPassword;
    struct Case {
        std::vector<std::string> args;
        const char* output;
    };
    // The cases build on one another: "network --name FamilyNet" passes only after set-network,
    // and the second "qos show" expects the vlan map of preset 2.
    const Case cases[] = {
        {{"network", "--name", "HomeNet"}, "the network named \"HomeNet\""},
        {{"qos", "show"}, "base priorities: 0,1,2,3"},
        {{"qos", "set", "--preset", "2"}, "mode:            preset 2"},
        {{"qos", "show"}, "vlan map:        2,0,0,1,2,2,3,3"},
        {{"qos", "set", "--tos", "on", "--tos-map", "3,3,3,3,0,0,0,0"}, "mode:            custom"},
        {{"qos", "show"}, "tos map:         3,3,3,3,0,0,0,0"},
        {{"set-network", "FamilyNet", "--all", "--remote", remote}, "was handed the key"},
        {{"network", "--name", "FamilyNet"}, "the network named \"FamilyNet\""},
        {{"add-device", "QRST-UVWX-YZAB-CDEF"}, "02:00:00:00:10:02 joined the network"},
        {{"pib", "read", Path("block.pib")}, "saved 9040 bytes"},
        {{"restart"}, "is restarting"},
        {{"reset", "--all", "--remote", remote},
         "factory defaults restored on 02:00:00:00:00:01 and "
         "02:00:00:00:10:01"},
        {{"network"}, "default network"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        // The trace names the whole command, so a failure shows which case broke.
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(c.args), 0) << err_.str();
        // out_ holds only this run's output because Run clears it.
        EXPECT_NE(out_.str().find(c.output), std::string::npos) << out_.str();
    }
    // Station(1) is the second station added, the one add-device brought in after set-network. The
    // reset only covers the local device and station 1, so this station keeps the FamilyNet key.
    EXPECT_EQ(Station(1).NetworkKey(), DeriveNetworkKey("FamilyNet"));
    std::ifstream saved(Path("block.pib"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(saved)), {});
    // The file on disk must match the byte count the pib read reported.
    EXPECT_EQ(bytes.size(), 9040u);
}

// A firmware text holding a quote, a backslash, a bell and the start of a
// terminal escape sequence: the JSON stays valid and the text for people
// shows none of the raw control characters.
TEST_F(CliDeviceCommandsTest, ScanAsTextAndAsJson) {
    auto odd = Device(StationMac(1), kFirstGenerationId, "HomeNet");
    odd.firmwareVersion = "FW \"2\" C:\\a\x07\x1B[2J";
    odd.rateMbps = 120;
    Net().AddStation(odd);
    auto silent = Device(StationMac(2), kFirstGenerationId, "HomeNet");
    // A station that gives no version shows as "(did not answer)" and gets no chip or firmware in
    // the JSON.
    silent.answersVersion = false;
    silent.rateMbps = 40;
    Net().AddStation(silent);

    ASSERT_EQ(Run({"scan"}), 0) << err_.str();
    // In the text output the bell and escape become \x07 and \x1B, while the quote and the
    // backslash stay as they are.
    EXPECT_EQ(out_.str(),
              "Local device\n"
              "  adapter:    eth0\n"
              "  MAC:        02:00:00:00:00:01\n"
              "  chip:       200B\n"
              "  generation: second\n"
              "  firmware:   PLCSIM-FW-1.0.0\n"
              "Stations: 2\n"
              "  02:00:00:00:10:01  rate 120 Mbps  chip INT6300  firmware "
              "FW \"2\" C:\\a\\x07\\x1B[2J\n"
              "  02:00:00:00:10:02  rate 40 Mbps  (did not answer)\n");

    ASSERT_EQ(Run({"scan", "--json"}), 0) << err_.str();
    const auto json = nlohmann::json::parse(out_.str());  // throws when not valid JSON
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "local": {"adapter": "eth0", "mac": "02:00:00:00:00:01", "chip": "200B",
                  "deviceId": 33, "generation": "second", "firmware": "PLCSIM-FW-1.0.0"},
        "network": "other", "networkName": null,
        "stations": [
            {"mac": "02:00:00:00:10:01", "rate": 120, "answered": true, "chip": "INT6300",
             "deviceId": 2, "firmware": "FW \"2\" C:\\a\u0007\u001B[2J"},
            {"mac": "02:00:00:00:10:02", "rate": 40, "answered": false}]})"));
    // The decoded JSON string equals the raw firmware bytes, so the escaping loses nothing.
    EXPECT_EQ(json["stations"][0]["firmware"], "FW \"2\" C:\\a\x07\x1B[2J");
}

// The commands that need no powerline device: the adapters, and the keys.
TEST_F(CliDeviceCommandsTest, AdaptersAndKeys) {
    backend_.AddAdapter("eth1", MacAddress{0x02, 0xAA, 0x00, 0x00, 0x00, 0x11});
    // Two wired adapters of the machine, both up.
    environment_.namedInterfaces.clear();
    // The lambda reports any name as up, so the listed adapters depend only on the backend's
    // adapters.
    environment_.interfaceFacts = [](const std::string& name) {
        return InterfaceFacts{name, true, true, true, InterfaceKind::Physical, ""};
    };
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* out;
        const char* err;
    };
    // A password derived from a MAC with separators and from bare hex must match. Output and
    // errors are compared whole, so any change to a message breaks these cases.
    const Case cases[] = {
        {{"adapters"}, 0, "0  eth0  02:AA:00:00:00:10\n1  eth1  02:AA:00:00:00:11\n", ""},
        {{"adapters", "--interface", "eth1"}, 0, "0  eth1  02:AA:00:00:00:11\n", ""},
        {{"key", "device", kPassword}, 0, "D98E4C62750628164864624B0EC1EA02\n", ""},
        {{"key", "password", "00:B0:52:12:34:56"}, 0, "UWUI-UAOQ-VLLM-KHPD\n", ""},
        {{"key", "password", "00b052123456"}, 0, "UWUI-UAOQ-VLLM-KHPD\n", ""},
        {{"key", "password", "00:B0:52:12:34"},
         2,
         "",
         "ambrel-cli: \"00:B0:52:12:34\" is not a MAC address (12 hexadecimal digits, optionally "
         "separated by ':' or '-')\n"},
        {{"key", "device"},
         2,
         "",
         "ambrel-cli: key needs a kind (network, device or password) and one value\n"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& arg : c.args)
            line += arg + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(Run(c.args), c.code);
        EXPECT_EQ(out_.str(), c.out);
        EXPECT_EQ(err_.str(), c.err);
    }
}

TEST_F(CliDeviceCommandsTest, JoinChecksThatTheDeviceShowedUp) {
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, std::nullopt, kPassword));
    // A wrong password fails with exit 1 once the device does not show up.
    EXPECT_EQ(Run({"join", FormatMac(StationMac(1)), "ZZZZ-ZZZZ-ZZZZ-ZZZZ"}), 1);
    EXPECT_NE(err_.str().find("check its password"), std::string::npos);
    EXPECT_EQ(Run({"join", FormatMac(StationMac(1)), kPassword}), 0) << err_.str();
    // After a join with the right password, the station holds the local device's network key.
    EXPECT_EQ(Station(0).NetworkKey(), Local().NetworkKey());
}

TEST_F(CliDeviceCommandsTest, UpgradeSendsTheFilesThenRestoresFactoryDefaults) {
    std::ofstream(Path("fw.nvm"), std::ios::binary) << std::string(3000, 'F');
    // The parameter block carries the local device's access key and is 9040 bytes long.
    auto block = plcsim::MakeDefaultBlock(plcsim::Generation::Second, 9040, StationMac(9),
                                          Local().DeviceAccessKey(), kDefaultNetworkKey);
    std::ofstream(Path("p.pib"), std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()),
               static_cast<std::streamsize>(block.size()));
    EXPECT_EQ(Run({"upgrade", Path("fw.nvm"), Path("p.pib")}), 0) << err_.str();
    EXPECT_NE(out_.str().find("restored its factory defaults"), std::string::npos);
    EXPECT_EQ(Local().WrittenFirmware().size(), 3000u);
    EXPECT_EQ(Local().counters.factoryResets, 1u);

    // This case runs after a successful upgrade, and the exact error text is checked.
    EXPECT_EQ(Run({"upgrade", Path("fw.nvm"), Path("missing.pib")}), 1);
    EXPECT_EQ(err_.str(), "ambrel-cli: the parameter file cannot be opened for reading\n");
}

TEST_F(CliDeviceCommandsTest, FailuresExitNonZeroWithAReason) {
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    };
    // Cases with exit 2 are refused while the options are read. The last two cases fail against
    // the network: station 10:07 was never added, and no station holds kPassword.
    const Case cases[] = {
        {{"set-network", "abc"}, 2, "4 to 23 bytes"},
        {{"set-network", "FamilyNet", "--remote", "02:00:00:00:10:01=ABCD-EFGH-IJKL-MNOP"},
         2,
         "--remote goes with --all"},
        {{"add-device", "ABCD-EFGH-IJKL-MNO"}, 2, "is not a device password"},
        {{"qos", "set", "--preset", "1", "--vlan", "on"}, 2, "--preset goes with none"},
        {{"qos", "set", "--vlan-map", "1,2,3"}, 2, "eight priorities"},
        {{"qos", "set"}, 2, "needs --preset N or"},
        {{"scan", "--all"}, 2, "takes none of"},
        {{"reset", "--all", "--remote", "02:00:00:00:10:07=ABCD-EFGH-IJKL-MNOP"},
         1,
         "is not in the local device's network"},
        {{"add-device", kPassword}, 1, "no device with this password joined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(Run(c.args), c.code);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
}

TEST_F(CliDeviceCommandsTest, MissingLocalDeviceIsReported) {
    // A Silent fault makes the local device unreachable, so every command that needs it exits 1.
    Net().faults.Add(plcsim::Fault{plcsim::FaultKind::Silent, {}, {}, 0});
    for (std::vector<std::string> args :
         {std::vector<std::string>{"qos", "show"}, {"reset"}, {"set-network", "FamilyNet"}}) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(Run(args), 1);
        EXPECT_NE(err_.str().find("no powerline device found"), std::string::npos) << err_.str();
    }
}

}  // namespace
}  // namespace ambrel::test
