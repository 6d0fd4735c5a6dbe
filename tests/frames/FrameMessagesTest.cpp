// The raw-frame helper's messages: what is built, and what either side
// refuses to read.

#include <gtest/gtest.h>

#include "FrameMessages.h"

namespace ambrel::frames {
namespace {

// Drops the length prefix. As the first check shows, that prefix is the body length in
// little-endian bytes: {2, 0, 0, 0} before a two-byte body.
std::vector<uint8_t> Body(const std::vector<uint8_t>& message) {
    return {message.begin() + kLengthPrefix, message.end()};
}

TEST(FrameMessagesTest, RequestsAreBuiltByteForByteAndReadBack) {
    // Open is kind 0x03 followed by its index, 7, in one byte. Hello is kind 0x01 with a version
    // two bytes wide.
    EXPECT_EQ(Encode(Request{Open{7}}), (std::vector<uint8_t>{2, 0, 0, 0, 0x03, 7}));
    EXPECT_EQ(Encode(Request{Hello{kProtocolVersion}}),
              (std::vector<uint8_t>{3, 0, 0, 0, 0x01, 1, 0}));

    const std::vector<uint8_t> frame(60, 0xAB);
    // A Send is only read back here, checking that the handle and all 60 frame bytes survive.
    auto send = ParseRequest(Body(Encode(Request{Send{3, frame}})));
    ASSERT_TRUE(send && std::holds_alternative<Send>(*send));
    EXPECT_EQ(std::get<Send>(*send).handle, 3);
    EXPECT_EQ(std::get<Send>(*send).frame, frame);
}

TEST(FrameMessagesTest, RepliesRoundTrip) {
    // Each device carries a name and a six-byte MAC.
    Devices listed{{{"eth0", {0x02, 0, 0, 0, 0, 1}}, {"enp3s0", {0x02, 0, 0, 0, 0, 2}}}};
    auto devices = ParseReply(Body(Encode(Reply{listed})));
    ASSERT_TRUE(devices && std::holds_alternative<Devices>(*devices));
    ASSERT_EQ(std::get<Devices>(*devices).devices.size(), 2u);
    EXPECT_EQ(std::get<Devices>(*devices).devices[1].name, "enp3s0");
    EXPECT_EQ(std::get<Devices>(*devices).devices[1].mac[5], 2);

    auto refused = ParseReply(Body(Encode(Reply{Refused{Reason::EtherType, "no"}})));
    ASSERT_TRUE(refused && std::holds_alternative<Refused>(*refused));
    EXPECT_EQ(std::get<Refused>(*refused).reason, Reason::EtherType);

    // A jumbo frame is forwarded cut to what a receive buffer holds.
    auto frame = ParseReply(Body(Encode(Reply{Frame{1, std::vector<uint8_t>(9000, 1)}})));
    ASSERT_TRUE(frame && std::holds_alternative<Frame>(*frame));
    EXPECT_EQ(std::get<Frame>(*frame).bytes.size(), kMaxCapturedFrame);
}

// Reply kinds here have the high bit set (0x82, 0x84, 0x85) and request kinds do not. Each parser
// therefore refuses the other side's kinds as well as short or overlong bodies.
TEST(FrameMessagesTest, BodiesThatDoNotHoldExactlyTheirKindAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        bool request;
    };
    // A device list is laid out as 0x82, a count, then for each device a name length, the name and
    // six MAC bytes. A refusal is 0x85, a reason, a text length and the text.
    const Case cases[] = {
        {"empty body", {}, true},
        {"unknown kind", {0x7F}, true},
        {"a reply's kind as a request", {0x84}, true},
        {"open without its index", {0x03}, true},
        {"hello cut short", {0x01, 1}, true},
        {"close with a byte too many", {0x06, 1, 0}, true},
        {"send without a handle", {0x05}, true},
        {"device list with bytes to spare", {0x82, 0, 1}, false},
        {"device list cut inside a name", {0x82, 1, 4, 'e', 't'}, false},
        {"device with an empty name", {0x82, 1, 0, 1, 2, 3, 4, 5, 6}, false},
        {"refusal with an unknown reason", {0x85, 99, 0}, false},
        {"refusal text longer than the body", {0x85, 1, 5, 'a'}, false},
        {"a request's kind as a reply", {0x03, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.request) {
            EXPECT_FALSE(ParseRequest(c.body).has_value());
        } else {
            EXPECT_FALSE(ParseReply(c.body).has_value());
        }
    }
    // A device list of more than 64 entries exceeds what the helper sends.
    std::vector<uint8_t> crowded{0x82, 65};
    for (int i = 0; i < 65; ++i)
        crowded.insert(crowded.end(), {1, 'e', 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(ParseReply(crowded).has_value());
}

TEST(FrameMessagesTest, StreamHandsOutWholeMessagesAndStopsAtAnUntrustedLength) {
    MessageStream stream;
    auto first = Encode(Request{Open{1}});
    auto second = Encode(Request{Close{2}});
    std::vector<uint8_t> both = first;
    both.insert(both.end(), second.begin(), second.end());

    // Arriving a byte at a time, each message comes out whole and once.
    std::vector<std::vector<uint8_t>> bodies;
    // Next is drained after every single byte, so a message must not come out before its last byte
    // arrives, nor come out twice.
    for (uint8_t byte : both) {
        stream.Append(std::span<const uint8_t>(&byte, 1));
        while (auto body = stream.Next())
            bodies.push_back(*body);
    }
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], Body(first));
    EXPECT_EQ(bodies[1], Body(second));
    EXPECT_EQ(stream.Buffered(), 0u);

    // The lengths are zero, one over kMaxMessageBody and the largest a prefix can hold. In every
    // case the stream must mark itself Broken at once rather than wait for more bytes.
    for (uint32_t length : {0u, static_cast<uint32_t>(kMaxMessageBody + 1), 0xFFFFFFFFu}) {
        MessageStream broken;
        const std::vector<uint8_t> prefix{
            static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
            static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24), 0x02};
        broken.Append(prefix);
        EXPECT_FALSE(broken.Next().has_value());
        EXPECT_TRUE(broken.Broken()) << length;
    }
}

}  // namespace
}  // namespace ambrel::frames
