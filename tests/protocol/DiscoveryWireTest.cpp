// Discovery over a real wire: libpcap on veth pairs, in the test process or
// through the raw-frame helper, with the simulator program on the far ends
// in namespaces of their own.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "DeviceModel.h"
#include "Discovery.h"
#include "PcapBackend.h"
#include "TestNetwork.h"
#include "Transport.h"
#include "WireBackends.h"

namespace ambrel {
namespace {

// One adapter of the PC with, optionally, a simulated powerline network
// behind it.
class WiredNetwork {
public:
    // `description` is a network file; empty: nothing answers on this wire.
    explicit WiredNetwork(const std::string& description) {
        // A static counter gives each wire distinct names (pc0/plc0, pc1/plc1, and so on), so
        // several wires can exist in one test.
        static int counter = 0;
        const int n = counter++;
        adapter_ = "pc" + std::to_string(n);
        const std::string peer = "plc" + std::to_string(n);
        // The peer end goes into a host of its own; ok_ stays false if either step fails.
        ok_ = test::CreateVethPair(adapter_, peer) && host_.Create(peer);
        // An empty description leaves the far end without a simulator: the adapter exists but
        // nothing answers on it.
        if (!ok_ || description.empty())
            return;
        // Files are named per process and per wire, so parallel runs and several wires never share
        // them.
        file_ = "/tmp/ambrel-wire-test-" + std::to_string(getpid()) + "-" + std::to_string(n);
        std::ofstream(file_ + ".net") << description;
        // The simulator runs in the peer host on the peer end, reading the network file and
        // writing its log next to it.
        ok_ = host_.Start({test::BuiltProgram("plcsim"), "--interface", peer, "--network",
                           file_ + ".net", "--log", file_ + ".log"});
    }
    ~WiredNetwork() {
        // Stops the simulator before its files are removed.
        host_.Stop();
        if (!file_.empty()) {
            std::remove((file_ + ".net").c_str());
            std::remove((file_ + ".log").c_str());
        }
    }
    bool Ok() const { return ok_; }
    const std::string& Adapter() const { return adapter_; }
    // Reads the whole simulator log; a file that cannot be opened gives an empty string.
    std::string Log() const {
        std::ifstream in(file_ + ".log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string adapter_;
    std::string file_;
    test::PeerHost host_;
    bool ok_ = false;
};

// Local id 2 and station id 1 show up as the chip labels INT6300 and INT6000. The third station
// has answers-version no, so it is listed but never answers a version request.
constexpr const char* kFirstGeneration = R"(
local 00:B0:52:30:00:01
    id 2
    firmware LOCAL-FIRST
station 00:B0:52:30:00:02
    id 1
    firmware REMOTE-A
    rate 120
station 00:B0:52:30:00:03
    rate 40
    answers-version no
)";

class DiscoveryWireTest : public ::testing::TestWithParam<test::WireBackend> {
protected:
    // Resets the shared device model and routes capture through this test's backend. TearDown
    // undoes both, closing every adapter and clearing the backend.
    void SetUp() override {
        AMBREL_REQUIRE_PRIVATE_NETWORK();
        ResetDeviceModel();
        SetCaptureBackend(&backend_.Backend());
    }
    void TearDown() override {
        CloseAdapters();
        SetCaptureBackend(nullptr);
    }
    DeviceModel& Model() { return TheDeviceModel(); }
    // A fixed 300 ms pause so the simulators are listening before the first request goes out.
    static void LetSimulatorsStart() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    // Each test instance owns the backend chosen by its parameter.
    test::WireBackendHolder backend_{GetParam()};
};

TEST_P(DiscoveryWireTest, FirstGenerationDeviceAndItsStations) {
    WiredNetwork wire(kFirstGeneration);
    ASSERT_TRUE(wire.Ok());
    LetSimulatorsStart();

    ASSERT_TRUE(ScanForLocalDevice());
    EXPECT_EQ(AdapterName(Model().selectedAdapter), wire.Adapter());
    EXPECT_EQ(FormatMac(Model().localDevice.mac), "00:B0:52:30:00:01");
    EXPECT_EQ(FieldText(Model().localDevice.chipLabel), "INT6300");
    EXPECT_EQ(FieldText(Model().localDevice.firmwareVersion), "LOCAL-FIRST");
    // A local device with id 2 leaves secondGeneration at 0.
    EXPECT_EQ(Model().secondGeneration, 0u);

    ASSERT_TRUE(QueryNetworkInfo(Model().localDevice.mac));
    QueryStationVersions();
    const DeviceTable& stations = Model().stationTable;
    ASSERT_EQ(stations.count, 2);
    EXPECT_EQ(FormatMac(stations.records[0].mac), "00:B0:52:30:00:02");
    EXPECT_EQ(stations.records[0].rate, 120);
    EXPECT_EQ(stations.records[0].answered, 1);
    EXPECT_EQ(FieldText(stations.records[0].chipLabel), "INT6000");
    EXPECT_EQ(FieldText(stations.records[0].firmwareVersion), "REMOTE-A");
    EXPECT_EQ(stations.records[1].rate, 40);
    // The silent station is still in the table from the network information, with its rate, but
    // answered stays 0.
    EXPECT_EQ(stations.records[1].answered, 0) << "a station that does not answer";
}

TEST_P(DiscoveryWireTest, SecondGenerationDeviceIsSentLongFrames) {
    WiredNetwork wire(R"(
local 00:B0:52:31:00:01
    id 0x21
station 00:B0:52:31:00:02
    id 0x20
)");
    ASSERT_TRUE(wire.Ok());
    LetSimulatorsStart();
    ASSERT_TRUE(ScanForLocalDevice());
    // Id 0x21 marks the local device as second generation.
    EXPECT_EQ(Model().secondGeneration, 1u);
    EXPECT_EQ(FieldText(Model().localDevice.chipLabel), "200B");
    ASSERT_TRUE(QueryNetworkInfo(Model().localDevice.mac));
    QueryStationVersions();
    ASSERT_EQ(Model().stationTable.count, 1);
    EXPECT_EQ(FieldText(Model().stationTable.records[0].chipLabel), "500A");
}

TEST_P(DiscoveryWireTest, OfTwoAdaptersWithDevicesTheLowerWins) {
    WiredNetwork first("local 00:B0:52:32:00:01\n");
    WiredNetwork second("local 00:B0:52:33:00:01\n");
    WiredNetwork empty("");
    ASSERT_TRUE(first.Ok() && second.Ok() && empty.Ok());
    LetSimulatorsStart();
    ASSERT_TRUE(ScanForLocalDevice());
    // All three adapters are counted, including the one with nothing behind it.
    ASSERT_EQ(Model().adapterCount, 3);
    // Whatever order the capture library lists them in, the first adapter
    // with a device behind it is the one kept.
    int firstWithDevice = AdapterName(0) == empty.Adapter() ? 1 : 0;
    // Only the empty wire is skipped, since both other wires answer. The choice moves to index 1
    // only when the empty wire is listed at index 0.
    EXPECT_EQ(Model().selectedAdapter, firstWithDevice);
    const std::string expected =
        AdapterName(firstWithDevice) == first.Adapter() ? "00:B0:52:32:00:01" : "00:B0:52:33:00:01";
    EXPECT_EQ(FormatMac(Model().localDevice.mac), expected);
}

TEST_P(DiscoveryWireTest, AnAdapterWithoutDeviceFindsNothing) {
    WiredNetwork empty("");
    ASSERT_TRUE(empty.Ok());
    EXPECT_FALSE(ScanForLocalDevice());
    // One adapter is counted, and selectedAdapter stays 0 when nothing answers.
    EXPECT_EQ(Model().adapterCount, 1);
    EXPECT_EQ(Model().selectedAdapter, 0);
}

TEST_P(DiscoveryWireTest, StationTablesOfZeroAndOfMoreThan32) {
    std::string crowded = "local 00:B0:52:34:00:01\n";
    for (int i = 1; i <= 40; ++i) {
        char line[64];
        // The last MAC byte runs from 01 to 28 hex and the rate equals the station number, so
        // record k holds rate k + 1.
        std::snprintf(line, sizeof line, "station 00:B0:52:34:01:%02X\n    rate %d\n", i, i);
        crowded += line;
    }
    WiredNetwork wire(crowded);
    ASSERT_TRUE(wire.Ok());
    LetSimulatorsStart();
    ASSERT_TRUE(ScanForLocalDevice());
    ASSERT_TRUE(QueryNetworkInfo(Model().localDevice.mac));
    // All 40 stations are reported, but the table holds 32; record 31 has rate 32, so the first 32
    // are kept in their order.
    ASSERT_EQ(Model().stationTable.count, 32);
    EXPECT_EQ(Model().stationTable.records[31].rate, 32);

    WiredNetwork lonely("local 00:B0:52:35:00:01\n");
    ASSERT_TRUE(lonely.Ok());
    LetSimulatorsStart();
    // Reset before the second scan so the first table does not carry over. Both wires now answer,
    // so either network may be found.
    ResetDeviceModel();
    ASSERT_TRUE(ScanForLocalDevice());
    ASSERT_TRUE(QueryNetworkInfo(Model().localDevice.mac));
    // Whichever of the two networks was found, the table matches it.
    EXPECT_EQ(Model().stationTable.count,
              FormatMac(Model().localDevice.mac) == "00:B0:52:35:00:01" ? 0 : 32);
}

TEST_P(DiscoveryWireTest, InjectedFaults) {
    struct Case {
        const char* fault;
        bool found;
        const char* why;
    };
    const Case cases[] = {
        {"fault drop type=0xA000 count=1", false, "the probe's answer is lost"},
        {"fault drop type=0xA000 count=1\nfault drop type=0xA000 count=1", false, "both lost"},
        {"fault delay type=0xA000 ms=40", true, "late, but within the 100 ms wait"},
        {"fault delay type=0xA000 ms=250", false, "later than the wait"},
        {"fault duplicate type=0xA000", true, "a second copy changes nothing"},
        {"fault corrupt type=0xA000", false, "arrives, but the parser refuses it"},
        {"fault silent", false, "the device has gone quiet"},
    };
    for (const Case& c : cases) {
        // Each fault line is appended to the network file of a fresh wire, which is torn down at
        // the end of its iteration.
        WiredNetwork wire(std::string("local 00:B0:52:36:00:01\n") + c.fault + "\n");
        ASSERT_TRUE(wire.Ok());
        LetSimulatorsStart();
        ResetDeviceModel();
        EXPECT_EQ(ScanForLocalDevice(), c.found) << c.fault << ": " << c.why;
        // Closes the adapters so the next iteration starts with none open.
        CloseAdapters();
    }
}

TEST_P(DiscoveryWireTest, SimulatorLogsTheRequestsInOrder) {
    WiredNetwork wire(kFirstGeneration);
    ASSERT_TRUE(wire.Ok());
    LetSimulatorsStart();
    ASSERT_TRUE(ScanForLocalDevice());
    ASSERT_TRUE(QueryNetworkInfo(Model().localDevice.mac));
    QueryStationVersions();
    // Gives the simulator 100 ms to write its last log lines before the file is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Each log line: time, type, dst=..., src=..., summary.
    std::vector<std::string> requests;
    std::istringstream lines(wire.Log());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string time, type, destination;
        // Only the first three words are read. The time is dropped, and the type with its dst=
        // field forms the compared string.
        words >> time >> type >> destination;
        requests.push_back(type + " " + destination);
    }
    // Two versions to the management address, the network information, one
    // version per station in table order.
    const std::vector<std::string> expected{
        "A000 dst=00:B0:52:00:00:01", "A000 dst=00:B0:52:00:00:01", "A038 dst=00:B0:52:30:00:01",
        "A000 dst=00:B0:52:30:00:02", "A000 dst=00:B0:52:30:00:03"};
    EXPECT_EQ(requests, expected);
}

// Each test runs once per backend and is named after that backend.
INSTANTIATE_TEST_SUITE_P(Backends, DiscoveryWireTest,
                         ::testing::Values(test::WireBackend::Direct, test::WireBackend::Helper),
                         [](const auto& info) { return test::WireBackendName(info.param); });

}  // namespace
}  // namespace ambrel
