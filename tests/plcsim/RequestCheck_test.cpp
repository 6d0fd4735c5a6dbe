// What the simulated devices check before they act on a request: the
// message version, a frame length the program's generations send, and the
// operation count and length of a module operation.

#include <gtest/gtest.h>

#include <functional>

#include "Frames.h"

namespace plcsim::testing {
namespace {

struct CheckCase {
    const char* name;
    uint8_t deviceId;
    std::function<std::vector<uint8_t>()> request;
    int status;          // -1: ignored, no confirmation
    const char* logged;  // part of the log line
};

// Overwrites byte 14, which the MessageVersion1 case shows the device reads as the message
// version. The frame is taken by value, so the caller's built frame is changed and returned.
std::vector<uint8_t> WithVersion(std::vector<uint8_t> frame, uint8_t version) {
    frame[14] = version;
    return frame;
}

// Starts from a valid module read of offset 0 and length 1400, then overwrites the operation count
// at byte 24 and the little-endian operation length at bytes 27 and 28. Each case varies only
// these two fields, and count 1 with length 18 is the accepted form.
std::vector<uint8_t> ModuleRead(uint8_t count, uint16_t length) {
    auto frame = ModuleReadRequest(0, 1400);
    frame[24] = count;
    ambrel::ByteWriter(frame).Le16(27, length);
    return frame;
}

// A 100-byte write payload; the expected log text of the cut case shows that a write chunk
// carrying it makes a 132-byte frame.
const std::vector<uint8_t> kChunk(100, 0x5A);

class RequestCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RequestCheckTest, InvalidRequestsAreIgnoredOrRefusedAndLogged) {
    const CheckCase& c = GetParam();
    Bench bench(c.deviceId);
    auto replies = bench.Send(c.request());
    // Ignored and refused requests alike must leave exactly one log entry, so a device that drops
    // a frame without logging it fails here.
    ASSERT_EQ(bench.responder.Log().size(), 1u);
    EXPECT_NE(bench.responder.Log()[0].summary.find(c.logged), std::string::npos)
        << bench.responder.Log()[0].summary;
    // A negative status means silence: no confirmation at all may come back.
    if (c.status < 0) {
        EXPECT_TRUE(replies.empty());
        return;
    }
    ASSERT_EQ(replies.size(), 1u);
    // Otherwise byte 20 of the single confirmation carries the status, 0 for accepted and 1 for
    // the refused module operations.
    EXPECT_EQ(U8(replies[0].frame, 20), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Responder, RequestCheckTest,
    ::testing::Values(
        // Lengths: the first generation's (header and payload, at least 64)
        // or the second's 1448, whichever device answers.
        CheckCase{"Short", 2, [] { return Header(kLocalMac, 0xA000, 64); }, 0, "version"},
        CheckCase{"SecondGenerationLength", 2, [] { return Header(kLocalMac, 0xA000, 1448); }, 0,
                  "version"},
        CheckCase{"ShortToSecondGeneration", 0x21, [] { return Header(kLocalMac, 0xA07C, 64); }, 0,
                  "factory defaults"},
        CheckCase{"Padded", 2, [] { return Header(kLocalMac, 0xA000, 60); }, -1,
                  "frame of 60 bytes, not 64 or 1448"},
        CheckCase{"TooLong", 0x21, [] { return Header(kLocalMac, 0xA07C, 100); }, -1,
                  "frame of 100 bytes"},
        CheckCase{"WriteChunkOfItsLength", 2, [] { return WriteChunkRequest(2, 0, kChunk); }, 0,
                  ""},
        CheckCase{"WriteChunkCut", 2,
                  [] {
                      auto frame = WriteChunkRequest(2, 0, kChunk);
                      // Cutting the 132-byte request to 120 bytes gives a length neither
                      // generation sends, so the frame is ignored rather than refused.
                      frame.resize(120);
                      return frame;
                  },
                  -1, "frame of 120 bytes, not 132 or 1448"},
        CheckCase{"ModuleOperationInAShortFrame", 0x21, [] { return ModuleRequest(0x00, 64); }, -1,
                  "frame of 64 bytes, not 1448"},
        // The message version.
        CheckCase{"MessageVersion1", 2, [] { return WithVersion(Header(kLocalMac, 0xA000), 1); },
                  -1, "message version 1"},
        // Module operation: one operation, with the length of its kind.
        CheckCase{"ModuleReadValid", 0x21, [] { return ModuleRead(1, 18); }, 0, "read offset 0"},
        CheckCase{"TwoOperations", 0x21, [] { return ModuleRead(2, 18); }, 1, "count 2"},
        CheckCase{"NoOperation", 0x21, [] { return ModuleRead(0, 18); }, 1, "count 0"},
        CheckCase{"ReadLengthWrong", 0x21, [] { return ModuleRead(1, 17); }, 1, "length 17"},
        CheckCase{"WriteLengthWrong", 0x21,
                  [] {
                      auto frame =
                          ModuleWriteRequest(1, 0, ambrel::kModuleParameterBlock, 0, kChunk);
                      // Declares 122 bytes (the 100-byte chunk plus 22) as the operation length,
                      // which the device refuses with status 1 and logs as "length 122".
                      ambrel::ByteWriter(frame).Le16(27, 100 + 22);
                      return frame;
                  },
                  1, "length 122"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plcsim::testing
