/*
 * Drives the key operations against the simulated network: joining the local device to a named
 * network, pairing a new device by its password, handing the key to a listed device, factory
 * resets and restarts. Every test runs once for each device generation, chosen by the test
 * parameter. Each test fills the shared device model, calls one operation and checks the simulated
 * devices' keys, the model, the frames sent on eth0, the request log and the pauses the clock
 * recorded. Start must run before an operation, since it finds the local device and puts its key
 * into the model. Looping cases reset the progress observer and the device model so no state
 * passes between them.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ByteCursor.h"
#include "DeviceOperations.h"
#include "NetworkKeyOperations.h"
#include "OperationsFixture.h"

namespace ambrel::test {
namespace {

using plcsim::FaultKind;

constexpr const char* kNewPassword = "ABCD-EFGH-IJKL-MNOP";
constexpr const char* kOtherPassword = "QRST-UVWX-YZAB-CDEF";

class KeyOperationsTest : public OperationsTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        // Every test starts with the local device on HomeNet, of the generation the parameter
        // names.
        Attach(Device(kLocalMac, GetParam(), "HomeNet"));
    }
    void Start() {
        FindLocal();
        // Puts the device's current key into the model, as reading its parameter block would.
        Model().localDevice.networkKey = Local().NetworkKey();  // as read from its block
    }
    // The set-key requests sent, as the devices received them.
    std::vector<ByteReader> SetKeyFrames() {
        // Keeps only the frames whose little-endian 16-bit value at offset 15 is 0xA050. The
        // frames stay in frames_ until the next call clears it.
        frames_.clear();
        for (auto& frame : backend_.SentFrames("eth0")) {
            if (ByteReader(frame).Le16(15) == 0xA050)
                frames_.push_back(frame);
        }
        std::vector<ByteReader> readers;
        for (auto& frame : frames_)
            readers.emplace_back(frame);
        return readers;
    }
    // A frame too short for 16 bytes at that offset gives a zero-filled key, so the comparison
    // that follows reports the mismatch instead of crashing.
    static Key16 KeyAt(const ByteReader& frame, size_t at) {
        Key16 key{};
        auto bytes = frame.Bytes(at, 16);
        if (bytes)
            std::copy(bytes->begin(), bytes->end(), key.begin());
        return key;
    }
    // Likewise, a frame too short for six bytes gives a zero-filled MAC.
    static MacAddress MacAt(const ByteReader& frame, size_t at) {
        MacAddress mac{};
        auto bytes = frame.Bytes(at, 6);
        if (bytes)
            std::copy(bytes->begin(), bytes->end(), mac.begin());
        return mac;
    }
    // Chooses the by-password form over the local form, in the model fields the pairing operation
    // reads.
    void StartPairing(const char* password) {
        SetFieldText(Model().keyRequest.password, password);
        Model().setKeyByPassword = 1;
        Model().setKeyLocal = 0;
    }

    std::vector<std::vector<uint8_t>> frames_;
};

TEST_P(KeyOperationsTest, LocalDeviceJoinsTheNamedNetworkInTheLocalForm) {
    Start();
    SetFieldText(Model().keyRequest.networkName, "FamilyNet");
    ASSERT_TRUE(JoinLocalToNetwork(kLocalMac));

    const Key16 expected = DeriveNetworkKey("FamilyNet");
    EXPECT_EQ(Local().NetworkKey(), expected);
    EXPECT_EQ(Model().localDevice.networkKey, expected);
    EXPECT_EQ(FieldText(Model().localDevice.networkName), "FamilyNet");
    // Joining by name sends one set-key frame in the local form: byte 37 is 0x0F, the MAC at 38 is
    // the local device's, and the key field at 44 is zero.
    auto frames = SetKeyFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].U8(37), 0x0F);
    EXPECT_EQ(MacAt(frames[0], 38), kLocalMac);
    EXPECT_EQ(KeyAt(frames[0], 44), Key16{});
}

TEST_P(KeyOperationsTest, RefusedSetKeyLeavesTheModelAlone) {
    Start();
    const Key16 before = Model().localDevice.networkKey;
    // A wrong status on the set-key confirmation must make the join fail and leave the earlier key
    // in the model.
    Net().faults.Add(FaultOf(FaultKind::WrongStatus, 0xA050));
    SetFieldText(Model().keyRequest.networkName, "FamilyNet");
    EXPECT_FALSE(JoinLocalToNetwork(kLocalMac));
    EXPECT_EQ(Model().localDevice.networkKey, before);
}

TEST_P(KeyOperationsTest, NewDeviceJoinsByItsPassword) {
    // Only the first station owns the password being paired, so the second must stay on the
    // default key.
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, std::nullopt, kNewPassword));
    Net().AddStation(Device(StationMac(2), kSecondGenerationId, std::nullopt, kOtherPassword));
    Start();
    StartPairing(kNewPassword);
    const Key16 home = Local().NetworkKey();

    ASSERT_TRUE(AddDeviceByPassword(kLocalMac));
    EXPECT_EQ(Model().addedDeviceMac, StationMac(1));
    EXPECT_EQ(Station(0).NetworkKey(), home);
    EXPECT_EQ(Station(1).NetworkKey(), kDefaultNetworkKey) << "other password, not paired";
    EXPECT_EQ(Local().NetworkKey(), home);
    EXPECT_EQ(Model().keyRequest.key, home);

    // Four set-key frames, two before A038 and two after: the broadcast, the local device
    // following to the temporary network, its return home, and the hand-over to the new device.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"A050 x2", "A038", "A050 x2"}));
    auto frames = SetKeyFrames();
    ASSERT_EQ(frames.size(), 4u);
    // The temporary key is taken from the broadcast and must differ from both the home key and the
    // default key.
    const Key16 temporary = KeyAt(frames[0], 21);
    EXPECT_NE(temporary, home);
    EXPECT_NE(temporary, kDefaultNetworkKey);
    EXPECT_EQ(MacAt(frames[0], 38), kBroadcastMac);
    EXPECT_EQ(KeyAt(frames[0], 44), DeriveDeviceKey(kNewPassword));
    EXPECT_EQ(KeyAt(frames[1], 21), temporary);  // the local device follows
    EXPECT_EQ(frames[1].U8(37), 0x0F);
    EXPECT_EQ(KeyAt(frames[2], 21), home);  // and goes back
    EXPECT_EQ(KeyAt(frames[3], 21), home);  // the new device gets the home key
    EXPECT_EQ(MacAt(frames[3], 38), StationMac(1));
    EXPECT_EQ(KeyAt(frames[3], 44), DeriveDeviceKey(kNewPassword));
    EXPECT_EQ(clock_.Pauses(), (std::vector<uint32_t>{
                                   1000,   // the broadcast's confirmation
                                   1000,   // before the temporary network
                                   20,     // the local form's wait
                                   1000,   // its confirmation
                                   10000,  // the temporary network settles
                                   4000,   // before going back
                                   20,     // the local form's wait
                                   1000,   // its confirmation
                                   12000,  // back home, before the hand-over
                                   1000,   // the hand-over's confirmation
                                   3000,   // after the hand-over
                               }));
}

TEST_P(KeyOperationsTest, PairingRestoresTheLocalNetworkUnlessExactlyOneDeviceAnswers) {
    // Up to the temporary network: the broadcast's confirmation, the pause
    // before the local device follows, its wait and its confirmation.
    const std::vector<uint32_t> joined = {1000, 1000, 20, 1000};
    // The restore steps: a pause, then the local form with its wait and its
    // confirmation.
    const std::vector<uint32_t> restore = {4000, 20, 1000};
    // Joins a case's pause sequences in order.
    const auto concat = [](std::vector<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* what;
        std::vector<const char*> stationPasswords;
        bool temporaryJoinRefused;
        std::vector<std::string> requests;
        std::vector<uint32_t> pauses;
    };
    // When no device or more than one owns the password, the flow stops after the temporary
    // network has settled (10000) and restores; when the local device refuses to follow, there is
    // no settle pause and the restore comes straight after. Either way the local device and the
    // model end on the home key.
    const Case cases[] = {
        {"no device owns the password",
         {kOtherPassword},
         false,
         {"A050 x2", "A038", "A050"},
         concat({joined, {10000}, restore})},
        {"two devices own the password",
         {kNewPassword, kNewPassword},
         false,
         {"A050 x2", "A038", "A050"},
         concat({joined, {10000}, restore})},
        {"the local device refuses the temporary network",
         {kNewPassword},
         true,
         {"A050 x3"},
         concat({joined, restore})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Re-attaching gives each case a fresh local device on HomeNet.
        Attach(Device(kLocalMac, GetParam(), "HomeNet"));
        uint8_t n = 1;
        for (const char* password : c.stationPasswords) {
            // Station MACs are numbered from 1 in the order the passwords are listed.
            Net().AddStation(Device(StationMac(n++), kFirstGenerationId, std::nullopt, password));
        }
        Start();
        StartPairing(kNewPassword);
        const Key16 home = Local().NetworkKey();
        // The fault is tied to the step of joining the temporary network, so the broadcast before
        // it goes through.
        if (c.temporaryJoinRefused)
            AddFaultAt(Step::JoiningTemporaryNetwork, 0, FaultOf(FaultKind::WrongStatus, 0xA050));

        EXPECT_FALSE(AddDeviceByPassword(kLocalMac));
        EXPECT_EQ(Local().NetworkKey(), home);
        EXPECT_EQ(Model().keyRequest.key, home);
        EXPECT_EQ(Requests(), c.requests);
        EXPECT_EQ(clock_.Pauses(), c.pauses);
        // Clearing the observer and the model keeps this case from leaking into the next.
        SetProgressObserver({});
        ResetDeviceModel();
    }
}

TEST_P(KeyOperationsTest, PairingFailsAtOnceWhenTheBroadcastIsRefused) {
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, std::nullopt, kNewPassword));
    Start();
    StartPairing(kNewPassword);
    // With the broadcast refused nothing follows: no temporary network and no restore.
    Net().faults.Add(FaultOf(FaultKind::WrongStatus, 0xA050));
    EXPECT_FALSE(AddDeviceByPassword(kLocalMac));
    EXPECT_EQ(Requests(), std::vector<std::string>{"A050"});
}

TEST_P(KeyOperationsTest, NothingIsSentWithoutWhatTheRequestNeeds) {
    Start();
    // Pairing without the local network's key could not put the device back.
    Model().localDevice.networkKey = Key16{};
    StartPairing(kNewPassword);
    EXPECT_FALSE(AddDeviceByPassword(kLocalMac));
    // The list form without a listed device would send the key to nobody.
    Model().localDevice.networkKey = Local().NetworkKey();
    Model().setKeyByPassword = 0;
    Model().selectedDevice = -1;
    // With selectedDevice at -1 the list form must refuse.
    EXPECT_FALSE(SetKey(kLocalMac));
    // An empty log shows that both refusals came before any request was sent.
    EXPECT_TRUE(Log().empty());
}

TEST_P(KeyOperationsTest, ListFormHandsTheLocalKeyToTheSelectedDevice) {
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, std::nullopt, kNewPassword));
    Start();
    // One listed record carrying the station's MAC and password is selected, in neither the local
    // form nor the by-password form.
    Model().deviceList.count = 1;
    Model().deviceList.records[0].mac = StationMac(1);
    SetFieldText(Model().deviceList.records[0].password, kNewPassword);
    Model().selectedDevice = 0;
    Model().setKeyLocal = 0;
    Model().setKeyByPassword = 0;
    ASSERT_TRUE(SetKey(kLocalMac));
    EXPECT_EQ(Station(0).NetworkKey(), Local().NetworkKey());
}

TEST_P(KeyOperationsTest, ResetsAndRestartReachTheDevice) {
    Net().AddStation(Device(StationMac(1), kFirstGenerationId, "HomeNet"));
    Start();
    // Resetting a station counts on that station; resetting the local device puts it back on the
    // default key.
    EXPECT_TRUE(RestoreFactoryDefaults(StationMac(1)));
    EXPECT_EQ(Station(0).counters.factoryResets, 1u);
    EXPECT_TRUE(RestoreFactoryDefaults(kLocalMac));
    EXPECT_EQ(Local().NetworkKey(), kDefaultNetworkKey);
    EXPECT_TRUE(RestartDevice(kLocalMac));
    EXPECT_EQ(Local().counters.restarts, 1u);
    // Two resets and then one restart, in that order.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"A07C x2", "A01C"}));
}

// Unlike the other requests, the restart's confirmation is not handed to the
// confirmation parser; RestartDevice reports success, on purpose, exactly
// when the device confirms with our vendor identifier and status 0, so that
// a restart the device took is not reported as a failure.
TEST_P(KeyOperationsTest, RestartDeviceSucceedsOnlyWhenTheDeviceConfirmsIt) {
    struct Case {
        const char* what;
        std::optional<FaultKind> fault;
        bool confirmed;
    };
    const Case cases[] = {
        {"confirmed with status 0", std::nullopt, true},
        {"confirmed with a failure status", FaultKind::WrongStatus, false},
        {"confirmed by another vendor", FaultKind::CorruptVendor, false},
        {"confirmation lost", FaultKind::Drop, false},
    };
    // Start runs once; faults are cleared after each case so each restart meets only its own
    // fault.
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault)
            Net().faults.Add(FaultOf(*c.fault, 0xA01C));
        EXPECT_EQ(RestartDevice(kLocalMac), c.confirmed);
        Net().faults.Clear();
    }
}

// Runs every test once per generation, named First and Second.
INSTANTIATE_TEST_SUITE_P(Generations, KeyOperationsTest,
                         ::testing::Values(kFirstGenerationId, kSecondGenerationId),
                         [](const auto& info) {
                             return std::string(info.param == kFirstGenerationId ? "First"
                                                                                 : "Second");
                         });

}  // namespace
}  // namespace ambrel::test
