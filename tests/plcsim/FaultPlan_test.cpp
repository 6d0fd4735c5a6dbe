// Injected faults: what reaches the program instead of the confirmation.

#include "FaultPlan.h"

#include <gtest/gtest.h>

#include "Frames.h"

namespace plcsim::testing {
namespace {

std::vector<uint8_t> VersionRequest() {
    return Header(kLocalMac, 0xA000);
}
std::vector<uint8_t> ResetRequest() {
    return Header(kLocalMac, 0xA07C);
}
std::vector<uint8_t> ReadRequest() {
    // The read starts at offset 2048, the value the offset checks compare against at byte 28 of
    // the confirmation.
    return ReadChunkRequest(2048, 1024);
}
std::vector<uint8_t> StartRequest() {
    // The 4000-byte block is built once and reused by every call; transaction 0xCAFE0001 is what
    // the WrongTransaction check looks for at byte 37.
    static const std::vector<uint8_t> block(4000, 0x11);
    return StartWriteRequest(0xCAFE0001, {{ambrel::kModuleParameterBlock, block}});
}

// replies is the expected number of frames sent back and delayMs the delay expected on the first
// of them; localId picks the device generation of the bench.
struct FaultCase {
    const char* name;
    Fault fault;
    uint8_t localId;
    std::vector<uint8_t> (*request)();
    size_t replies;
    uint32_t delayMs;
    // Checks the first reply; nullptr when nothing beyond count and delay.
    void (*check)(const std::vector<uint8_t>& frame);
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, AltersTheConfirmationOfTheNextMatchingRequestOnly) {
    const FaultCase& c = GetParam();
    Bench bench(c.localId);
    Fault fault = c.fault;
    // Whatever count the case gives, remaining is forced to one, so the second request below must
    // find the fault spent.
    fault.remaining = 1;
    bench.network.faults.Add(fault);

    auto faulty = bench.Send(c.request());
    ASSERT_EQ(faulty.size(), c.replies);
    if (!faulty.empty()) {
        EXPECT_EQ(faulty[0].delayMs, c.delayMs);
    }
    // A Duplicate fault sends the same confirmation twice, so both frames must be byte-for-byte
    // equal.
    if (c.replies == 2) {
        EXPECT_EQ(faulty[0].frame, faulty[1].frame);
    }
    if (c.check != nullptr && !faulty.empty())
        c.check(faulty[0].frame);

    // Spent: the next request is answered normally.
    auto normal = bench.Send(c.request());
    ASSERT_EQ(normal.size(), 1u);
    EXPECT_EQ(normal[0].delayMs, 0u);
    // Bytes 17 to 19 are the ones the CorruptVendor case expects to be changed; a normal
    // confirmation carries 00 B0 52 there.
    EXPECT_EQ(BytesAt(normal[0].frame, 17, 3), (std::vector<uint8_t>{0x00, 0xB0, 0x52}));
}

// WrongStatusOfModuleOperation has no request type, so it matches the start request on the
// second-generation device; its status is read as 16 bits at byte 20, where first-generation cases
// read 8 bits.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"Drop", {FaultKind::Drop, 0xA000}, 2, VersionRequest, 0, 0, nullptr},
        FaultCase{"Delay", {FaultKind::Delay, 0xA000, {}, 250}, 2, VersionRequest, 1, 250, nullptr},
        FaultCase{"Duplicate", {FaultKind::Duplicate, 0xA000}, 2, VersionRequest, 2, 0, nullptr},
        FaultCase{"CorruptVendor",
                  {FaultKind::CorruptVendor, 0xA000},
                  2,
                  VersionRequest,
                  1,
                  0,
                  [](const std::vector<uint8_t>& f) {
                      EXPECT_NE(BytesAt(f, 17, 3), (std::vector<uint8_t>{0x00, 0xB0, 0x52}));
                      EXPECT_EQ(Le16(f, 15), 0xA001);
                  }},
        FaultCase{"WrongStatus",
                  {FaultKind::WrongStatus, 0xA07C},
                  2,
                  ResetRequest,
                  1,
                  0,
                  [](const std::vector<uint8_t>& f) { EXPECT_NE(U8(f, 20), 0); }},
        FaultCase{"WrongStatusOfModuleOperation",
                  {FaultKind::WrongStatus},
                  0x21,
                  StartRequest,
                  1,
                  0,
                  [](const std::vector<uint8_t>& f) { EXPECT_NE(Le16(f, 20), 0); }},
        FaultCase{"WrongOffset",
                  {FaultKind::WrongOffset, 0xA024},
                  2,
                  ReadRequest,
                  1,
                  0,
                  [](const std::vector<uint8_t>& f) {
                      EXPECT_EQ(U8(f, 20), 0);
                      EXPECT_NE(Le32(f, 28), 2048u);
                  }},
        FaultCase{"WrongTransaction",
                  {FaultKind::WrongTransaction, 0xA0B0},
                  0x21,
                  StartRequest,
                  1,
                  0,
                  [](const std::vector<uint8_t>& f) {
                      EXPECT_EQ(Le16(f, 20), 0);
                      EXPECT_NE(Le32(f, 37), 0xCAFE0001u);
                  }},
        FaultCase{"Silent", {FaultKind::Silent}, 2, VersionRequest, 0, 0, nullptr},
        FaultCase{"Stray",
                  {FaultKind::Stray, 0xA000},
                  2,
                  VersionRequest,
                  3,
                  0,
                  [](const std::vector<uint8_t>& f) {
                      EXPECT_EQ(ambrel::ByteReader(f).Be16(12), 0x887B);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// Ahead of the confirmation, from the device to the host: a frame of
// another protocol, then a management message of another type.
TEST(FaultPlan, StrayFramesGoAheadOfTheConfirmation) {
    // Both device identifiers get the same stray frames in the same order.
    for (uint8_t id : {uint8_t{2}, uint8_t{0x21}}) {
        SCOPED_TRACE(int(id));
        Bench bench(id);
        bench.network.faults.Add({FaultKind::Stray, 0xA038});
        auto replies = bench.Send(Header(kLocalMac, 0xA038));
        ASSERT_EQ(replies.size(), 3u);
        struct Expected {
            uint16_t etherType;
            uint16_t type;
        };
        // First comes a frame with ether type 0x887B, then a 0x88E1 message of type 0xA03A, and
        // only then the 0x88E1 confirmation of type 0xA039.
        const Expected expected[] = {{0x887B, 0xA039}, {0x88E1, 0xA03A}, {0x88E1, 0xA039}};
        for (size_t i = 0; i < 3; ++i) {
            const auto& frame = replies[i].frame;
            EXPECT_EQ(MacAt(frame, 0), kHostMac);
            EXPECT_EQ(MacAt(frame, 6), kLocalMac);
            EXPECT_EQ(ambrel::ByteReader(frame).Be16(12), expected[i].etherType) << i;
            EXPECT_EQ(Le16(frame, 15), expected[i].type) << i;
            // Every frame, stray ones included, is at least 60 bytes long.
            EXPECT_GE(frame.size(), 60u);
        }
        EXPECT_EQ(U8(replies[2].frame, 20), 1) << "the confirmation itself is whole";
        // Added without a count, the fault lasts, so the next request gets the three frames again.
        EXPECT_EQ(bench.Send(Header(kLocalMac, 0xA038)).size(), 3u) << "no count: lasts";
    }
}

TEST(FaultPlan, FaultForOneTypeLeavesOtherTypesAlone) {
    Bench bench;
    bench.network.faults.Add({FaultKind::Drop, 0xA038});
    EXPECT_EQ(bench.Send(VersionRequest()).size(), 1u);
    EXPECT_TRUE(bench.Send(Header(kLocalMac, 0xA038)).empty());
    EXPECT_TRUE(bench.Send(Header(kLocalMac, 0xA038)).empty()) << "no count: lasts";
}

TEST(FaultPlan, FaultThatCannotApplyIsNotSpent) {
    Bench bench;
    // The version request has no offset to alter, so this count-one WrongOffset fault is not spent
    // on it and the following read gets the wrong offset.
    bench.network.faults.Add({FaultKind::WrongOffset, std::nullopt, 1u});
    auto version = bench.Send(VersionRequest());
    ASSERT_EQ(version.size(), 1u);
    auto read = bench.Ask(ReadRequest());
    EXPECT_NE(Le32(read, 28), 2048u);
}

// `after` lets requests through before the fault starts; only requests the
// fault could alter count, and a count starts after the skipped ones.
TEST(FaultPlan, AfterLetsTheFirstMatchingRequestsThrough) {
    Bench bench;
    // With after=2, the version request is ignored because it has no offset, reads one and two
    // pass, read three is altered, and with the count of one spent, read four is normal.
    bench.network.faults.Add({FaultKind::WrongOffset, std::nullopt, 1u, 0, 2});
    const auto offsetOf = [&bench] { return Le32(bench.Ask(ReadRequest()), 28); };
    ASSERT_EQ(bench.Send(VersionRequest()).size(), 1u);  // no offset: not counted
    EXPECT_EQ(offsetOf(), 2048u);
    EXPECT_EQ(offsetOf(), 2048u);
    EXPECT_NE(offsetOf(), 2048u) << "the third read is the first one altered";
    EXPECT_EQ(offsetOf(), 2048u) << "count=1: spent";

    Bench quiet;
    // With after=1 the reset request gets its reply, the first version request gets none, and the
    // count of one is then spent.
    quiet.network.faults.Add({FaultKind::Silent, std::nullopt, 1u, 0, 1});
    EXPECT_EQ(quiet.Send(ResetRequest()).size(), 1u);
    EXPECT_TRUE(quiet.Send(VersionRequest()).empty());
    EXPECT_EQ(quiet.Send(VersionRequest()).size(), 1u);
}

TEST(FaultPlan, DroppedConfirmationStillTakesEffectButSilenceDoesNot) {
    const auto key = ambrel::DeriveNetworkKey("FaultNet");
    auto request = SetKeyRequest(kLocalMac, key, true, kLocalMac, {});
    // Drop loses only the confirmation, so the device still holds the new key; Silent means the
    // device never acted, so the key is unchanged.
    for (FaultKind kind : {FaultKind::Drop, FaultKind::Silent}) {
        Bench bench;
        bench.network.faults.Add({kind});
        EXPECT_TRUE(bench.Send(request).empty());
        EXPECT_EQ(bench.network.Local().NetworkKey() == key, kind == FaultKind::Drop)
            << FaultKindName(kind);
    }
}

TEST(FaultPlan, LogNamesTheAppliedFault) {
    Bench bench;
    bench.network.faults.Add({FaultKind::Delay, 0xA000, {}, 100});
    bench.Send(VersionRequest());
    ASSERT_EQ(bench.responder.Log().size(), 1u);
    // The applied fault is named in the summary of the single log record, here as "fault delay".
    EXPECT_NE(bench.responder.Log()[0].summary.find("fault delay"), std::string::npos);
}

}  // namespace
}  // namespace plcsim::testing
