// Which device answers what, and the identity, network and key messages.

#include "Responder.h"

#include <gtest/gtest.h>

#include "DeviceBlock.h"
#include "Frames.h"
#include "NetworkFile.h"

namespace plcsim::testing {
namespace {

using ambrel::MacAddress;

// A key the test stations don't get by default, so a station given it sits outside the local
// device's network.
const ambrel::Key16 kOtherKey = ambrel::DeriveNetworkKey("SomeoneElsesNet");

// Each routing row sets the destination, source, EtherType, last vendor byte and request type, and
// says whether a confirmation comes back and which device sends it.
struct RouteCase {
    const char* name;
    MacAddress destination;
    MacAddress source;
    uint16_t etherType;
    uint8_t vendorLast;
    uint16_t type;
    bool answered;
    MacAddress answeredBy;
};

class RoutingTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RoutingTest, AnswersOnlyRequestsThatReachADevice) {
    const RouteCase& c = GetParam();
    Bench bench;
    // Station 2 shares the local network key, while kOtherKey puts station 3 in another network.
    bench.network.AddStation({.mac = Mac(2)});
    bench.network.AddStation({.mac = Mac(3), .networkKey = kOtherKey});

    auto request = Header(c.destination, c.type, 64, c.source);
    // The EtherType at bytes 12 and 13 is written big-endian, the order Ethernet uses, while the
    // request type at byte 15 is read little-endian below.
    ambrel::ByteWriter(request).Be16(12, c.etherType);
    // Byte 19 is the last of the three vendor bytes checked at bytes 17 to 19; changing 0x52 to
    // 0x53 makes the request foreign, and it is then ignored.
    ambrel::ByteWriter(request).U8(19, c.vendorLast);
    auto replies = bench.Send(request);

    if (!c.answered) {
        EXPECT_TRUE(replies.empty());
        return;
    }
    ASSERT_EQ(replies.size(), 1u);
    const auto& confirm = replies[0].frame;
    // The confirmation goes back to whoever asked and carries the answering device's MAC as its
    // source. For the management address, that device is the local one.
    EXPECT_EQ(MacAt(confirm, 0), c.source);
    EXPECT_EQ(MacAt(confirm, 6), c.answeredBy);
    // The confirmation type is the request type with bit 0 set, so 0xA000 is answered as 0xA001. A
    // request that already has bit 0 set, as in ConfirmationType, gets no answer.
    EXPECT_EQ(Le16(confirm, 15), c.type | 1);
    EXPECT_EQ(BytesAt(confirm, 17, 3), (std::vector<uint8_t>{0x00, 0xB0, 0x52}));
    // Every confirmation is at least 60 bytes long.
    EXPECT_GE(confirm.size(), 60u);
}

INSTANTIATE_TEST_SUITE_P(
    Responder, RoutingTest,
    ::testing::Values(
        RouteCase{"ManagementAddress", ambrel::kLocalManagementAddress, kHostMac, 0x88E1, 0x52,
                  0xA000, true, kLocalMac},
        RouteCase{"LocalMac", kLocalMac, kHostMac, 0x88E1, 0x52, 0xA000, true, kLocalMac},
        RouteCase{"StationInSameNetwork", Mac(2), kHostMac, 0x88E1, 0x52, 0xA000, true, Mac(2)},
        RouteCase{"StationInOtherNetwork", Mac(3), kHostMac, 0x88E1, 0x52, 0xA000, false, {}},
        RouteCase{"UnknownMac", Mac(9), kHostMac, 0x88E1, 0x52, 0xA000, false, {}},
        RouteCase{"OtherEtherType", kLocalMac, kHostMac, 0x887B, 0x52, 0xA000, false, {}},
        RouteCase{"OtherVendor", kLocalMac, kHostMac, 0x88E1, 0x53, 0xA000, false, {}},
        RouteCase{"FromSimulatedDevice", kLocalMac, Mac(2), 0x88E1, 0x52, 0xA000, false, {}},
        RouteCase{"ConfirmationType", kLocalMac, kHostMac, 0x88E1, 0x52, 0xA001, false, {}},
        RouteCase{"UnknownRequestType", kLocalMac, kHostMac, 0x88E1, 0x52, 0xA0FC, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    const char* name;
    uint8_t deviceId;
    size_t frameLength;
};

class VersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionTest, ReportsIdentifierAndTextInTheGenerationsFrameLength) {
    const VersionCase& c = GetParam();
    Bench bench(c.deviceId);
    auto confirm = bench.Ask(Header(ambrel::kLocalManagementAddress, 0xA000));
    // A first-generation confirmation is 151 bytes: status at byte 20, identifier at 21, text
    // length at 22 and a 128-byte text field from byte 23, so 23 + 128 = 151. A second-generation
    // confirmation is 1448 bytes.
    ASSERT_EQ(confirm.size(), c.frameLength);
    EXPECT_EQ(U8(confirm, 20), 0);
    EXPECT_EQ(U8(confirm, 21), c.deviceId);
    const std::string text = "PLCSIM-FW-1.0.0";
    EXPECT_EQ(U8(confirm, 22), text.size());
    auto field = BytesAt(confirm, 23, 128);
    EXPECT_EQ(std::string(field.begin(), field.begin() + text.size()), text);
    // The text is followed by a zero byte inside the 128-byte field.
    EXPECT_EQ(field[text.size()], 0);
}

INSTANTIATE_TEST_SUITE_P(Responder, VersionTest,
                         ::testing::Values(VersionCase{"FirstGeneration", 2, 151},
                                           VersionCase{"SecondGeneration", 0x21, 1448}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResponderVersion, StationConfiguredSilentDoesNotAnswerVersionButOtherRequests) {
    Bench bench;
    // answersVersion false mutes only the version request; the factory-defaults request 0xA07C to
    // the same station is still confirmed.
    bench.network.AddStation({.mac = Mac(2), .answersVersion = false});
    EXPECT_TRUE(bench.Send(Header(Mac(2), 0xA000)).empty());
    EXPECT_EQ(bench.Send(Header(Mac(2), 0xA07C)).size(), 1u);
}

TEST(ResponderNetworkInfo, ListsEveryStationSharingTheLocalKeyWithItsRate) {
    Bench bench;
    // Forty stations with rates 50 to 89, plus one in another network. All forty must be listed,
    // so the device side puts no cap of 32 on the list.
    for (uint8_t i = 0; i < 40; ++i) {
        bench.network.AddStation({.mac = Mac(i), .rateMbps = static_cast<uint8_t>(50 + i)});
    }
    bench.network.AddStation({.mac = Mac(200), .networkKey = kOtherKey});

    auto confirm = bench.Ask(Header(kLocalMac, 0xA038));
    ASSERT_EQ(U8(confirm, 38), 40);
    // Entries are 15 bytes each and start at byte 39, so 40 of them need 39 + 600 = 639 bytes.
    ASSERT_GE(confirm.size(), 39u + 40 * 15);
    for (uint8_t i = 0; i < 40; ++i) {
        size_t entry = 39 + i * 15u;
        EXPECT_EQ(MacAt(confirm, entry), Mac(i)) << "entry " << int(i);
        // The rate sits 13 bytes into an entry. Station 5, for example, has its rate at byte 39 +
        // 75 + 13 = 127, with value 55.
        EXPECT_EQ(U8(confirm, entry + 13), 50 + i) << "entry " << int(i);
    }
}

// Bytes 20 to 37: one network, its identifiers, the answering device's own
// station identifier and role, and the coordinator (the local device); the
// station entries carry the same station identifiers.
TEST(ResponderNetworkInfo, DescribesTheOneNetworkOfTheAnsweringDevice) {
    Bench bench;
    bench.network.AddStation({.mac = Mac(1)});
    bench.network.AddStation({.mac = Mac(2)});
    bench.network.AddStation({.mac = Mac(3), .networkKey = kOtherKey});
    // Each case names the asked device, its own station identifier and role, and the other
    // stations in their expected order with their identifiers.
    struct Case {
        MacAddress askedOf;
        uint8_t ownStationId;
        uint8_t role;
        std::vector<std::pair<MacAddress, uint8_t>> stations;
    };
    // Identifiers follow the order of the table: local 1, Mac(1) 2, Mac(2) 3. Asking Mac(2) lists
    // the local device and Mac(1) but never Mac(2) itself, and Mac(3), with the other key, never
    // appears.
    const Case cases[] = {
        {kLocalMac, 1, 2, {{Mac(1), 2}, {Mac(2), 3}}},
        {Mac(2), 3, 0, {{kLocalMac, 1}, {Mac(1), 2}}},
    };
    // Filled from the first answer, so the second answer must carry the same network identifier.
    std::vector<uint8_t> networkId;
    for (const Case& c : cases) {
        SCOPED_TRACE(ambrel::FormatMac(c.askedOf));
        auto confirm = bench.Ask(Header(c.askedOf, 0xA038));
        EXPECT_EQ(U8(confirm, 20), 1) << "one network";
        const auto id = BytesAt(confirm, 21, 7);
        EXPECT_NE(id, std::vector<uint8_t>(7, 0));
        EXPECT_EQ(id[6] & 0xF0, 0) << "security level and unused bits";
        if (networkId.empty())
            networkId = id;
        EXPECT_EQ(id, networkId) << "the same network seen from each member";
        // Byte 28 repeats the low four bits of the first identifier byte.
        EXPECT_EQ(U8(confirm, 28), id[0] & 0x0F);
        EXPECT_EQ(U8(confirm, 29), c.ownStationId);
        EXPECT_EQ(U8(confirm, 30), c.role);
        EXPECT_EQ(MacAt(confirm, 31), kLocalMac) << "the coordinator";
        EXPECT_EQ(U8(confirm, 37), 1) << "the coordinator's station identifier";
        ASSERT_EQ(U8(confirm, 38), c.stations.size());
        for (size_t k = 0; k < c.stations.size(); ++k) {
            EXPECT_EQ(MacAt(confirm, 39 + k * 15), c.stations[k].first);
            // The station identifier sits 6 bytes into each 15-byte entry, right after the MAC.
            EXPECT_EQ(U8(confirm, 39 + k * 15 + 6), c.stations[k].second);
        }
    }
}

TEST(ResponderNetworkInfo, RatesGivenInTurnChangeReportByReport) {
    Bench bench;
    // Each network-information report moves the rate on to the next of laterRates, and the last
    // value then stays. Four asks therefore give 80, 120, 150, 150.
    bench.network.AddStation({.mac = Mac(2), .rateMbps = 80, .laterRates = {120, 150}});
    std::vector<int> rates;
    for (int i = 0; i < 4; ++i)
        rates.push_back(U8(bench.Ask(Header(kLocalMac, 0xA038)), 39 + 13));
    EXPECT_EQ(rates, (std::vector<int>{80, 120, 150, 150}));

    // The same from a network file.
    NetworkFileError error;
    // The indented rate line lists 80 then 120, and each call to RateReported advances to the next
    // value.
    auto network = ParseNetworkDescription(
        "local 02:00:00:00:00:01\nstation 02:00:00:00:00:02\n    rate 80 120\n", error);
    ASSERT_TRUE(network) << error.Text("net");
    SimDevice& station = network->Stations()[0];
    EXPECT_EQ(station.RateMbps(), 80);
    station.RateReported();
    EXPECT_EQ(station.RateMbps(), 120);
}

TEST(ResponderNetworkInfo, ListsNoStationWhenNoneSharesTheKey) {
    Bench bench;
    bench.network.AddStation({.mac = Mac(2), .networkKey = kOtherKey});
    auto confirm = bench.Ask(Header(kLocalMac, 0xA038));
    // With the only station in another network, the station count at byte 38 is 0.
    EXPECT_EQ(U8(confirm, 38), 0);
}

// Set key: who takes the key for each form of the request.
struct SetKeyCase {
    const char* name;
    bool localForm;
    MacAddress target;
    bool rightAccessKey;  // the access key of station 2
    bool localTakes;
    bool station2Takes;
    bool station3Takes;
};

class SetKeyTest : public ::testing::TestWithParam<SetKeyCase> {};

TEST_P(SetKeyTest, OnlyTheAddressedOwnerOfTheAccessKeyTakesTheKey) {
    const SetKeyCase& c = GetParam();
    Bench bench;
    // Station 2 gets a password, so it owns an access key of its own. The wrong-key rows derive a
    // key from a different password instead.
    auto& station2 = bench.network.AddStation({.mac = Mac(2), .password = "AAAA-BBBB-CCCC-DDDD"});
    // Not in the local device's network: the sealed key reaches it anyway.
    auto& station3 = bench.network.AddStation({.mac = Mac(3), .networkKey = kOtherKey});
    const ambrel::Key16 newKey = ambrel::DeriveNetworkKey("NewNetwork");
    const ambrel::Key16 access = c.rightAccessKey ? station2.DeviceAccessKey()
                                                  : ambrel::DeriveDeviceKey("WRONG-PASS-WORD-XXXX");
    // Station 3's key is recorded so the check below can show it stayed the same.
    const auto before3 = station3.NetworkKey();

    auto confirm = bench.Ask(
        SetKeyRequest(ambrel::kLocalManagementAddress, newKey, c.localForm, c.target, access));

    EXPECT_EQ(U8(confirm, 20), 0) << "the relay always reports success";
    EXPECT_EQ(bench.network.Local().NetworkKey() == newKey, c.localTakes);
    EXPECT_EQ(station2.NetworkKey() == newKey, c.station2Takes);
    EXPECT_EQ(station3.NetworkKey(), c.station3Takes ? newKey : before3);
}

// The local form changes only the local device, whatever access key is sent. The other form
// changes only a station that is both addressed (directly or by broadcast) and the owner of the
// access key. Station 3 never takes the key.
INSTANTIATE_TEST_SUITE_P(
    Responder, SetKeyTest,
    ::testing::Values(SetKeyCase{"LocalForm", true, kLocalMac, false, true, false, false},
                      SetKeyCase{"PasswordFormRightKey", false, Mac(2), true, false, true, false},
                      SetKeyCase{"PasswordFormWrongKey", false, Mac(2), false, false, false, false},
                      SetKeyCase{"RightKeyOtherTarget", false, Mac(3), true, false, false, false},
                      SetKeyCase{"BroadcastReachesOwnerOnly", false, ambrel::kBroadcastMac, true,
                                 false, true, false},
                      SetKeyCase{"BroadcastWrongKey", false, ambrel::kBroadcastMac, false, false,
                                 false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResponderSetKey, BroadcastLeavesTheRelayingLocalDeviceAlone) {
    Bench bench;
    const auto newKey = ambrel::DeriveNetworkKey("NewNetwork");
    // Even with the local device's own access key, a broadcast of the non-local form leaves the
    // relaying local device on the default key.
    bench.Ask(SetKeyRequest(kLocalMac, newKey, false, ambrel::kBroadcastMac,
                            bench.network.Local().DeviceAccessKey()));
    EXPECT_EQ(bench.network.Local().NetworkKey(), ambrel::kDefaultNetworkKey);
}

TEST(ResponderSetKey, MalformedRequestIsRefusedAndChangesNothing) {
    Bench bench;
    auto request = SetKeyRequest(kLocalMac, kOtherKey, true, kLocalMac, {});
    // Zeroing byte 20 of a local-form request makes it malformed: the confirmation reports a
    // non-zero status and the key stays at its default.
    ambrel::ByteWriter(request).U8(20, 0);
    auto confirm = bench.Ask(request);
    EXPECT_NE(U8(confirm, 20), 0);
    EXPECT_EQ(bench.network.Local().NetworkKey(), ambrel::kDefaultNetworkKey);
}

TEST(ResponderSetKey, NewKeyReachesTheParameterBlockAndKeepsItValid) {
    // Ids 2 and 0x20 select different generations, whose parameter-block layouts put the network
    // key at different offsets.
    for (uint8_t id : {2, 0x20}) {
        Bench bench(id);
        const auto newKey = ambrel::DeriveNetworkKey("NewNetwork");
        bench.Ask(SetKeyRequest(kLocalMac, newKey, true, kLocalMac, {}));
        const auto& block = bench.network.Local().ParameterBlock();
        size_t field = LayoutOf(GenerationOf(id)).networkKey;
        EXPECT_EQ(BytesAt(block, field, 16), std::vector<uint8_t>(newKey.begin(), newKey.end()));
        // Validity of the whole block is checked only for id 2.
        if (id == 2) {
            EXPECT_TRUE(BlockIsValid(block));
        }
    }
}

TEST(ResponderFactoryDefaults, ReturnsTheAddressedDeviceToTheDefaultNetworkAndBlock) {
    Bench bench;
    auto& station = bench.network.AddStation({.mac = Mac(2)});
    const auto factoryBlock = station.ParameterBlock();
    const auto newKey = ambrel::DeriveNetworkKey("NewNetwork");
    // The local device and then station 2 are moved to the new key, so the reset below has a
    // change to undo.
    bench.Ask(SetKeyRequest(kLocalMac, newKey, true, kLocalMac, {}));
    bench.Ask(SetKeyRequest(kLocalMac, newKey, false, Mac(2), station.DeviceAccessKey()));
    ASSERT_EQ(station.NetworkKey(), newKey);

    // A factory-defaults request 0xA07C addressed to station 2 is answered as 0xA07D.
    auto confirm = bench.Ask(Header(Mac(2), 0xA07C));

    EXPECT_EQ(Le16(confirm, 15), 0xA07D);
    EXPECT_EQ(U8(confirm, 20), 0);
    EXPECT_EQ(station.NetworkKey(), ambrel::kDefaultNetworkKey);
    // The block returns byte for byte to the copy taken before any key change.
    EXPECT_EQ(station.ParameterBlock(), factoryBlock);
    EXPECT_EQ(station.counters.factoryResets, 1u);
    EXPECT_EQ(bench.network.Local().NetworkKey(), newKey) << "only the addressed device resets";
}

TEST(ResponderRestart, ConfirmsThenStaysSilentForTheConfiguredTime) {
    // With restartSilenceMs 500 and a restart at time 1000, requests up to 1499 go unanswered and
    // a request at 1500 is answered again.
    Network network({.mac = kLocalMac, .restartSilenceMs = 500});
    network.AddStation({.mac = Mac(2)});
    Responder responder(network);
    auto version = Header(kLocalMac, 0xA000);

    // Handle takes the current time in milliseconds as an argument, so the test controls the
    // clock.
    auto replies = responder.Handle(Header(kLocalMac, 0xA01C), 1000);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Le16(replies[0].frame, 15), 0xA01D);
    EXPECT_EQ(network.Local().counters.restarts, 1u);

    EXPECT_TRUE(responder.Handle(version, 1499).empty());
    // The silence covers stations too, since requests to them also go through the local device.
    EXPECT_TRUE(responder.Handle(Header(Mac(2), 0xA000), 1499).empty())
        << "stations are reached through the local device";
    EXPECT_EQ(responder.Handle(version, 1500).size(), 1u);
}

TEST(ResponderLog, RecordsEveryRequestWithItsAddressesAndOutcome) {
    Bench bench;
    bench.network.AddStation({.mac = Mac(3), .networkKey = kOtherKey});
    // Bench stamps log entries with nowMs.
    bench.nowMs = 4242;
    bench.Send(Header(ambrel::kLocalManagementAddress, 0xA000));
    bench.Send(ModuleReadRequest(0, 1400));
    // Mac(3) is in another network, so the request is not answered but is still logged, with
    // "another network" in the summary.
    bench.Send(Header(Mac(3), 0xA000));

    const auto& log = bench.responder.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].timeMs, 4242u);
    EXPECT_EQ(log[0].type, 0xA000);
    // Only module operations record an operation code; the module read logs 0x00.
    EXPECT_FALSE(log[0].operation.has_value());
    EXPECT_EQ(log[0].destination, ambrel::kLocalManagementAddress);
    EXPECT_EQ(log[0].source, kHostMac);
    EXPECT_EQ(log[1].operation, 0x00);
    EXPECT_NE(log[2].summary.find("another network"), std::string::npos) << log[2].summary;

    // A log line starts with the decimal time, the type in hex, then the dst= and src= MACs and a
    // space before the summary. Module requests show their operation after a slash, as in A0B0/00.
    EXPECT_EQ(
        FormatLogLine(log[0]).rfind("4242 A000 dst=00:B0:52:00:00:01 src=02:00:00:00:00:99 ", 0),
        0u)
        << FormatLogLine(log[0]);
    EXPECT_NE(FormatLogLine(log[1]).find(" A0B0/00 "), std::string::npos) << FormatLogLine(log[1]);
}

}  // namespace
}  // namespace plcsim::testing
