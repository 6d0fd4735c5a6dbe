/*
 * Runs each worker routine (factory reset, network name, join, QoS read, restart, upgrade) against
 * the simulated network of OperationsTest and checks what it leaves behind. A test first builds
 * the device model: Attach adds the local device, AddStation adds remote ones, FindLocal runs
 * before routines that take the local device as found, and List appends device-list entries with
 * their answered and password flags. After the routine runs with kWindow, the test reads the one
 * report caught by sink_, the simulated devices' keys and counters, the requests logged and the
 * pauses clock_ recorded. Looping tests clear sink_ and call ResetDeviceModel before each case,
 * and UpgradeTest repeats the upgrade tests for both generations.
 */
#include "WorkerRoutines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "ByteCursor.h"
#include "OperationsFixture.h"
#include "ParameterBlock.h"
#include "QosPacking.h"

namespace ambrel::test {
namespace {

using plcsim::FaultKind;

constexpr const char* kPassword = "ABCD-EFGH-IJKL-MNOP";
// The tests only compare it with the window named in each report.
WindowHandle const kWindow = reinterpret_cast<WindowHandle>(0x1234);

class WorkerRoutinesTest : public OperationsTest {
protected:
    // Fails unless exactly one report arrived, sent to kWindow with this message and wParam and an
    // lParam of 0.
    void Expect(ResultMessage message, WParam wParam) {
        ASSERT_EQ(sink_.entries.size(), 1u) << "one report, exactly";
        EXPECT_EQ(sink_.entries[0].window, kWindow);
        EXPECT_EQ(sink_.entries[0].message, message);
        EXPECT_EQ(sink_.entries[0].wParam, wParam);
        EXPECT_EQ(sink_.entries[0].lParam, 0);
    }
    // A remote device in the device list, marked or not.
    void List(const MacAddress& mac, const char* password, bool answered, bool passwordOk) {
        // Appends at index count, so calls fill the list in order and Model().deviceList.count
        // grows by one each time.
        DeviceRecord& entry = Model().deviceList.records[Model().deviceList.count++];
        entry.mac = mac;
        SetFieldText(entry.password, password);
        entry.answered = answered;
        entry.passwordOk = passwordOk;
    }
    RecordingSink sink_;
};

TEST_F(WorkerRoutinesTest, FactoryResetLocalReportsTheOutcome) {
    Attach(Device(kLocalMac, kFirstGenerationId, "HomeNet"));
    FactoryResetLocalThread(kWindow);
    Expect(ResultMessage::DeviceOpDone, kReportSuccess);
    EXPECT_EQ(Local().NetworkKey(), kDefaultNetworkKey);
}

TEST_F(WorkerRoutinesTest, FactoryResetLocalWithoutDeviceFailsAfterFourScans) {
    FactoryResetLocalThread(kWindow);
    Expect(ResultMessage::DeviceOpDone, kReportFailure);
    EXPECT_FALSE(Model().localFound);
    // Four 2000 ms pauses for the four empty scans; the closing 4000 ms one appears whether or not
    // a device was found, as EachRoutinePausesExactlyAsLongAsItShould shows.
    EXPECT_EQ(clock_.Pauses(), (std::vector<uint32_t>{2000, 2000, 2000, 2000, 4000}));
}

TEST_F(WorkerRoutinesTest, FactoryResetAllResetsMarkedDevicesThenTheLocalOne) {
    struct Case {
        const char* what;
        bool secondAnswers;
        WParam expected;
    };
    const Case cases[] = {{"all answer", true, kReportSuccess},
                          {"a marked device is silent", false, kReportFailure}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink_.entries.clear();
        ResetDeviceModel();
        Attach(Device(kLocalMac, kFirstGenerationId, "HomeNet"));
        Net().AddStation(Device(StationMac(1), kFirstGenerationId, "HomeNet"));
        // With "Elsewhere" as its network the second station is the silent marked device, and the
        // routine then reports failure.
        Net().AddStation(Device(StationMac(2), kFirstGenerationId,
                                c.secondAnswers ? std::optional<std::string>("HomeNet")
                                                : std::optional<std::string>("Elsewhere")));
        Net().AddStation(Device(StationMac(3), kFirstGenerationId, "HomeNet"));
        FindLocal();
        List(StationMac(1), kPassword, true, true);
        List(StationMac(2), kPassword, true, true);
        List(StationMac(3), kPassword, false, true);  // did not answer: left out
        FactoryResetAllThread(kWindow);
        Expect(ResultMessage::DeviceOpDone, c.expected);
        // Station(i) counts from 0 in the order added: Station(0) is StationMac(1), Station(2) is
        // the unanswered StationMac(3).
        EXPECT_EQ(Station(0).counters.factoryResets, 1u);
        EXPECT_EQ(Station(2).counters.factoryResets, 0u);
        EXPECT_EQ(Local().counters.factoryResets, 1u);
        EXPECT_EQ(Log().back().destination, kLocalMac) << "the local device comes last";
    }
}

TEST_F(WorkerRoutinesTest, SetNetworkLocalReportsWhetherTheKeyWasTaken) {
    Attach(Device(kLocalMac, kSecondGenerationId));
    FindLocal();
    SetFieldText(Model().keyRequest.networkName, "FamilyNet");
    SetNetworkLocalThread(kWindow);
    Expect(ResultMessage::DeviceOpDone, kReportSuccess);
    EXPECT_EQ(Local().NetworkKey(), DeriveNetworkKey("FamilyNet"));

    sink_.entries.clear();
    // With requests of type 0xA050 dropped, the same routine reports failure.
    Net().faults.Add(FaultOf(FaultKind::Drop, 0xA050));
    SetNetworkLocalThread(kWindow);
    Expect(ResultMessage::DeviceOpDone, kReportFailure);
}

TEST_F(WorkerRoutinesTest, SetNetworkAllHandsTheNewKeyToMarkedDevices) {
    Attach(Device(kLocalMac, kFirstGenerationId, "HomeNet"));
    Net().AddStation(Device(StationMac(1), kSecondGenerationId, "HomeNet", kPassword));
    Net().AddStation(Device(StationMac(2), kFirstGenerationId, "HomeNet", "QRST-UVWX-YZAB-CDEF"));
    Net().AddStation(Device(StationMac(3), kFirstGenerationId, "HomeNet", kPassword));
    FindLocal();
    List(StationMac(1), kPassword, true, true);
    List(StationMac(2), kPassword, true, true);   // remembered password is wrong
    List(StationMac(3), kPassword, true, false);  // password not accepted: left out
    SetFieldText(Model().keyRequest.networkName, "FamilyNet");

    SetNetworkAllThread(kWindow);
    // The remote devices' answers are not examined.
    Expect(ResultMessage::DeviceOpDone, kReportSuccess);
    const Key16 family = DeriveNetworkKey("FamilyNet");
    EXPECT_EQ(Local().NetworkKey(), family);
    EXPECT_EQ(Station(0).NetworkKey(), family);
    // StationMac(2) keeps its key because the remembered password is not its own.
    EXPECT_NE(Station(1).NetworkKey(), family);
    EXPECT_NE(Station(2).NetworkKey(), family);
    // Three 0xA050 requests: the local device and the two marked stations; StationMac(3) gets
    // none.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"A050 x3"}));
}

TEST_F(WorkerRoutinesTest, SetNetworkAllStopsWhenTheLocalDeviceRefuses) {
    Attach(Device(kLocalMac, kFirstGenerationId, "HomeNet"));
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, "HomeNet", kPassword));
    FindLocal();
    List(StationMac(1), kPassword, true, true);
    Net().faults.Add(FaultOf(FaultKind::WrongStatus, 0xA050));
    SetFieldText(Model().keyRequest.networkName, "FamilyNet");
    SetNetworkAllThread(kWindow);
    Expect(ResultMessage::DeviceOpDone, kReportFailure);
    // Only the request to the local device was sent; the refusal stops the routine before the
    // station.
    EXPECT_EQ(Log().size(), 1u);
}

TEST_F(WorkerRoutinesTest, JoinRoutinesReportToTheAddDeviceDialog) {
    Attach(Device(kLocalMac, kFirstGenerationId, "HomeNet"));
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, std::nullopt, kPassword));
    FindLocal();
    // Copies the local device's key into the model; the joins hand this key to the station.
    Model().localDevice.networkKey = Local().NetworkKey();

    // Listed with passwordOk false, yet the listed join still succeeds.
    List(StationMac(1), kPassword, true, false);
    Model().selectedDevice = 0;
    JoinListedDeviceThread(kWindow);
    Expect(ResultMessage::AddDeviceDone, kReportSuccess);
    EXPECT_EQ(Station(0).NetworkKey(), Local().NetworkKey());

    sink_.entries.clear();
    // Back on the default key so that the password join has something to change.
    Station(0).SetNetworkKey(kDefaultNetworkKey);
    SetFieldText(Model().keyRequest.password, kPassword);
    Model().setKeyByPassword = 1;
    JoinNewDeviceThread(kWindow);
    Expect(ResultMessage::AddDeviceDone, kReportSuccess);
    EXPECT_EQ(Station(0).NetworkKey(), Local().NetworkKey());

    sink_.entries.clear();
    // This runs after the successful password join, so the station already holds the local key;
    // the wrong password alone makes it fail.
    SetFieldText(Model().keyRequest.password, "ZZZZ-ZZZZ-ZZZZ-ZZZZ");
    JoinNewDeviceThread(kWindow);
    Expect(ResultMessage::AddDeviceDone, kReportFailure);
}

TEST_F(WorkerRoutinesTest, QosReadReportsItsThreeOutcomesAfterClosingTheWaitingBox) {
    std::vector<std::string> order;
    // Records each call, so a case proves the box was closed exactly once.
    SetWaitingBoxCloser([&] { order.push_back("box closed"); });
    struct Case {
        const char* what;
        bool device;
        bool readFails;
        WParam expected;
    };
    const Case cases[] = {{"read", true, false, kQosRead},
                          {"no local device", false, false, kQosNoLocalDevice},
                          {"read failed", true, true, kQosReadFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink_.entries.clear();
        order.clear();
        ResetDeviceModel();
        if (c.device) {
            Attach(Device(kLocalMac, kSecondGenerationId));
            if (c.readFails)
                Net().faults.Add(FaultOf(FaultKind::WrongOffset, 0xA0B0));
        } else {
            // An eth0 network with a Silent fault built with empty fields, which this case expects
            // to leave no local device.
            backend_.AttachNetwork("eth0", plcsim::Network(Device(kLocalMac, 2)))
                .faults.Add(plcsim::Fault{FaultKind::Silent, {}, {}, 0});
        }
        QosReadThread(kWindow);
        Expect(ResultMessage::QosReadDone, c.expected);
        EXPECT_EQ(order, std::vector<std::string>{"box closed"});
        if (c.expected == kQosRead) {
            // The model's QoS must equal the device's block unpacked with the second-generation
            // layout.
            auto expected = UnpackQos(Local().ParameterBlock(), kSecondGenerationLayout);
            EXPECT_EQ(Model().currentQos.vlanPriorityMap, expected->vlanPriorityMap);
        }
    }
    // The failure code reaches LParam as -1.
    EXPECT_EQ(static_cast<LParam>(kQosReadFailed), -1);
    // Drops the closer, whose lambda refers to order, a local that ends with this test.
    SetWaitingBoxCloser({});
}

TEST_F(WorkerRoutinesTest, RoutinesStartedTogetherRunOneAfterTheOther) {
    Attach(Device(kLocalMac, kFirstGenerationId));
    FindLocal();
    std::promise<void> reported;
    class Signal final : public ReportSink {
    public:
        explicit Signal(std::promise<void>& p) : p_(p) {}
        // set_value may run only once; a second report would throw.
        void Send(WindowHandle, ResultMessage, WParam, LParam) override { p_.set_value(); }
        std::promise<void>& p_;
    } signal(reported);
    SetReportSink(&signal);
    auto done = reported.get_future();
    std::thread worker;
    {
        // While this lock is held the worker must not report; 100 ms without a report shows it
        // waits.
        auto lock = LockDeviceOperations();  // another operation is running
        worker = std::thread([] { FactoryResetLocalThread(kWindow); });
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    }
    // The lock is released at the brace above, and the report must follow within 10 s.
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    worker.join();
    // signal ends with the test, so the sink goes back to sink_.
    SetReportSink(&sink_);
}

TEST_F(WorkerRoutinesTest, RestartLocalReportsNothingAndReturnsWhetherTheDeviceConfirmed) {
    Attach(Device(kLocalMac, kFirstGenerationId));
    EXPECT_TRUE(RestartLocalThread());
    EXPECT_TRUE(sink_.entries.empty());
    EXPECT_EQ(Local().counters.restarts, 1u);

    // With 0xA01C answered by a wrong status, the routine returns false and still reports nothing.
    Net().faults.Add(FaultOf(FaultKind::WrongStatus, 0xA01C));
    EXPECT_FALSE(RestartLocalThread());
    EXPECT_TRUE(sink_.entries.empty());
}

// The fixed pauses of each routine, in order, as the clock saw them (the
// 1 ms passes of the confirmation waits left out). A scan that finds the
// device pauses 20 ms after its version request; a set-key confirmation is
// held 1000 ms before it is accepted; the local form of set-key waits 20 ms
// before it listens.
TEST_F(WorkerRoutinesTest, EachRoutinePausesExactlyAsLongAsItShould) {
    struct Case {
        const char* what;
        bool localAnswers;
        std::function<void()> run;
        std::vector<uint32_t> pauses;
    };
    // Used for the pairing case; the same steps as the second join in
    // JoinRoutinesReportToTheAddDeviceDialog.
    const auto pairing = [this] {
        SetFieldText(Model().keyRequest.password, kPassword);
        Model().setKeyByPassword = 1;
        JoinNewDeviceThread(kWindow);
    };
    // Traced: reset local finds the device (20) and adds 4000; reset all pauses 100 twice for its
    // two marked devices; set network all pauses 20, 1000 and 12000, then the pair 1000, 8000
    // appears twice, matching the two marked devices.
    const Case cases[] = {
        {"reset local", true, [] { FactoryResetLocalThread(kWindow); }, {20, 4000}},
        {"reset local, no device in four scans",
         false,
         [] { FactoryResetLocalThread(kWindow); },
         {2000, 2000, 2000, 2000, 4000}},
        {"restart local", true, [] { RestartLocalThread(); }, {20, 4000}},
        {"restart local, no device in four scans",
         false,
         [] { RestartLocalThread(); },
         {2000, 2000, 2000, 2000, 4000}},
        {"reset two marked devices and the local one",
         true,
         [] { FactoryResetAllThread(kWindow); },
         {100, 100, 4000}},
        {"network name on the local device",
         true,
         [] { SetNetworkLocalThread(kWindow); },
         {20, 1000, 4000}},
        {"network name on the local and two marked devices",
         true,
         [] { SetNetworkAllThread(kWindow); },
         {20, 1000, 12000, 1000, 8000, 1000, 8000}},
        {"listed device joins",
         true,
         [this] {
             Model().setKeyByPassword = 0;
             Model().selectedDevice = 0;
             JoinListedDeviceThread(kWindow);
         },
         {1000, 5000}},
        {"new device joins by its password",
         true,
         pairing,
         {1000, 1000, 20, 1000, 10000, 4000, 20, 1000, 12000, 1000, 3000, 5000}},
        {"QoS read", true, [] { QosReadThread(kWindow); }, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sink_.entries.clear();
        ResetDeviceModel();
        Attach(Device(kLocalMac, kFirstGenerationId, "HomeNet"));
        Net().AddStation(Device(StationMac(1), kFirstGenerationId, std::nullopt, kPassword));
        // Owns another password: the pairing finds the first station alone.
        Net().AddStation(
            Device(StationMac(2), kFirstGenerationId, std::nullopt, "QRST-UVWX-YZAB-CDEF"));
        FindLocal();
        // The joins hand on the local key, so the model gets it before each case.
        Model().localDevice.networkKey = Local().NetworkKey();
        List(StationMac(1), kPassword, true, true);
        List(StationMac(2), kPassword, true, true);
        SetFieldText(Model().keyRequest.networkName, "FamilyNet");
        // The Silent fault with empty fields keeps the local device from answering any scan.
        if (!c.localAnswers)
            Net().faults.Add(plcsim::Fault{FaultKind::Silent, {}, {}, 0});
        c.run();
        EXPECT_EQ(clock_.Pauses(), c.pauses);
    }
}

// Upgrades, in both generations.
struct UpgradeCase {
    const char* name;
    uint8_t id;
    std::vector<std::string> sequence;  // after the block read
    // The module of each chunk written, in order, runs folded: "7002 x7".
    std::vector<std::string> modules;
};

class UpgradeTest : public WorkerRoutinesTest, public ::testing::WithParamInterface<UpgradeCase> {
protected:
    void SetUp() override {
        WorkerRoutinesTest::SetUp();
        auto config = Device(kLocalMac, GetParam().id, "HomeNet");
        // The simulated device reports this version once an upgrade completes, which the success
        // test checks.
        config.versionAfterUpgrade = "PLCSIM-FW-2.0.0";
        Attach(config);
        FindLocal();
        // A firmware that ends in a short chunk (and a partial word), and a
        // parameter file made for another device.
        Model().firmwareImage.resize(5001);
        // i * 7 truncated to a byte gives a repeating pattern, so chunks written in the wrong
        // place or order change WrittenFirmware.
        for (size_t i = 0; i < 5001; ++i)
            Model().firmwareImage[i] = static_cast<uint8_t>(i * 7);
        const bool first = GetParam().id == kFirstGenerationId;
        // Built for 02:EE:EE:EE:EE:EE, a MAC other than the device's; the success test expects
        // kLocalMac at bytes 12 to 17 of the written block.
        Model().pibFileImage = plcsim::MakeDefaultBlock(
            first ? plcsim::Generation::First : plcsim::Generation::Second, first ? 15560 : 9040,
            MacAddress{0x02, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, {}, kDefaultNetworkKey);
    }
    bool First() const { return GetParam().id == kFirstGenerationId; }
    // The module named by each write request sent, as sent: byte 20 of a
    // first-generation write chunk, bytes 38 and 39 of a second-generation
    // module write.
    std::vector<std::string> ModulesWritten() {
        std::vector<std::string> folded;
        std::string last;
        int run = 0;
        const auto flush = [&] {
            if (run > 0)
                folded.push_back(last + " x" + std::to_string(run));
        };
        // Frames are read in send order; other frames, and 0xA0B0 frames whose field at 25 is not
        // 0x11, are skipped.
        for (const auto& frame : backend_.SentFrames("eth0")) {
            const ByteReader in(frame);
            std::optional<uint16_t> module;
            if (in.Le16(15) == 0xA020)
                module = in.U8(20);
            else if (in.Le16(15) == 0xA0B0 && in.Le16(25) == 0x11)
                module = in.Le16(38);
            if (!module)
                continue;
            char text[8];
            // Module numbers are printed in upper-case hex, e.g. 0x7002 as 7002 and 1 as 1.
            std::snprintf(text, sizeof text, "%X", unsigned{*module});
            // A change of module closes the previous run: modules 1,1,1,2 fold to "1 x3", "2 x1",
            // and the last run is flushed after the loop.
            if (text != last) {
                flush();
                last = text;
                run = 0;
            }
            ++run;
        }
        flush();
        return folded;
    }
    std::vector<std::string> AfterRead() {
        auto all = Requests();
        // Drops the first request, the block read, so sequences start at the transfer.
        if (!all.empty())
            all.erase(all.begin());
        return all;
    }
};

TEST_P(UpgradeTest, DeviceEndsWithTheNewFirmwareAndTheFileUnderItsOwnMac) {
    UpgradeThread(kWindow);
    Expect(ResultMessage::UpgradeDone, kReportSuccess);
    EXPECT_FALSE(Model().upgradeRunning);
    EXPECT_EQ(Local().WrittenFirmware(), Model().firmwareImage);
    EXPECT_EQ(Local().FirmwareVersion(), "PLCSIM-FW-2.0.0");
    const auto& block = Local().ParameterBlock();
    // Bytes 12 to 17 hold the MAC, so at least 18 bytes are needed before std::equal reads them.
    ASSERT_GE(block.size(), 18u);
    EXPECT_TRUE(std::equal(kLocalMac.begin(), kLocalMac.end(), block.begin() + 12));
    if (First()) {
        EXPECT_TRUE(plcsim::BlockIsValid(block));
    }
    EXPECT_EQ(AfterRead(), GetParam().sequence);
    EXPECT_EQ(ModulesWritten(), GetParam().modules);
    // The only pause is one of 10000 ms.
    EXPECT_EQ(clock_.Pauses(), std::vector<uint32_t>{10000});
    // The transfer is back on the working copy.
    EXPECT_EQ(Model().transfer.buffer.data(), Model().pibImage.data());
}

// The Status page's timer reads the flag while the worker sets and clears it.
TEST_P(UpgradeTest, RunningFlagMayBeReadWhileTheUpgradeRuns) {
    std::atomic<bool> finished{false};
    std::thread worker([&finished] {
        UpgradeThread(kWindow);
        finished = true;
    });
    while (!finished) {
        // Any value other than 0 or 1 read while the worker runs fails the test.
        if (const uint32_t running = Model().upgradeRunning; running > 1)
            ADD_FAILURE() << "upgradeRunning " << running;
    }
    worker.join();
    Expect(ResultMessage::UpgradeDone, kReportSuccess);
    EXPECT_FALSE(Model().upgradeRunning);
}

TEST_P(UpgradeTest, FailedReadEndsTheUpgradeAtOnce) {
    // The first read fails: 0xA024 for the first generation, 0xA0B0 for the second.
    Net().faults.Add(FaultOf(FaultKind::WrongStatus, First() ? 0xA024 : 0xA0B0));
    UpgradeThread(kWindow);
    Expect(ResultMessage::UpgradeDone, kReportFailure);
    // No pause and one request logged: the routine stops after the failed read.
    EXPECT_TRUE(clock_.Pauses().empty());
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_FALSE(Model().upgradeRunning);
}

TEST_P(UpgradeTest, TransferRefusedHalfwayLeavesTheFirmwareInstalledBefore) {
    // A wrong status injected during Step::SendingFirmware; nothing may reach the written
    // firmware, and the version stays.
    AddFaultAt(Step::SendingFirmware, 2,
               FaultOf(FaultKind::WrongStatus, First() ? 0xA020 : 0xA0B0));
    UpgradeThread(kWindow);
    Expect(ResultMessage::UpgradeDone, kReportFailure);
    EXPECT_TRUE(Local().WrittenFirmware().empty());
    EXPECT_EQ(Local().FirmwareVersion(), "PLCSIM-FW-1.0.0");
    EXPECT_FALSE(Model().upgradeRunning);
}

TEST_P(UpgradeTest, ImagesThatCannotBeSentAreRefusedBeforeAnyRequest) {
    Model().pibFileImage.resize(17);  // no room for a MAC address
    UpgradeThread(kWindow);
    Expect(ResultMessage::UpgradeDone, kReportFailure);
    // A 17-byte parameter file is refused before any frame is logged.
    EXPECT_TRUE(Log().empty());
}

// The counts agree: 5 firmware and 16 parameter chunks make the 21 A020 requests, and 7 plus 4
// module writes make the 11 A0B0/11 ones; the name lambda gives each instance First or Second.
INSTANTIATE_TEST_SUITE_P(
    Generations, UpgradeTest,
    ::testing::Values(
        // The first generation sends the firmware (module 1) first, then the
        // parameter file (module 2).
        UpgradeCase{"First", kFirstGenerationId, {"A020 x21", "A080"}, {"1 x5", "2 x16"}},
        // The second announces and sends the parameter block (0x7002) first,
        // then the firmware (0x7001).
        UpgradeCase{"Second",
                    kSecondGenerationId,
                    {"A0B0/10", "A0B0/11 x11", "A0B0/12"},
                    {"7002 x7", "7001 x4"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ambrel::test
