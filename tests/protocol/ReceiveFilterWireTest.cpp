// The kernel receive filter that libpcap installs on each adapter, over a
// veth pair: a HomePlug AV frame (EtherType 0x887B) carrying the awaited
// type ends a wait, an IPv4 frame carrying the same bytes never reaches the
// program. The frames come from a raw socket on the pair's other end.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ByteCursor.h"
#include "DeviceModel.h"
#include "ManagementMessage.h"
#include "PcapBackend.h"
#include "RawSocket.h"
#include "TestNetwork.h"
#include "Transport.h"

namespace ambrel {
namespace {

constexpr const char* kAdapter = "pcfilter0";
constexpr const char* kPeer = "plcfilter0";
constexpr uint16_t kRequest = 0xA000;
constexpr uint16_t kTicks = 5;

// A broadcast frame of `etherType` whose bytes 15 and 16 hold the
// confirmation of kRequest, as a device would put them.
std::vector<uint8_t> FrameOf(uint16_t etherType, uint8_t mark) {
    std::vector<uint8_t> frame(60, 0);
    ByteWriter out(frame);
    out.Bytes(0, MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    out.Bytes(6, MacAddress{0x02, 0x00, 0x00, 0x00, 0x7E, 0x01});
    out.Be16(12, etherType);
    out.U8(14, 0);
    out.Le16(15, kRequest | 1);
    out.Bytes(17, kVendorId);
    out.U8(30, mark);
    return frame;
}

class ReceiveFilterWireTest : public ::testing::Test {
protected:
    void SetUp() override {
        AMBREL_REQUIRE_PRIVATE_NETWORK();
        ASSERT_TRUE(test::CreateVethPair(kAdapter, kPeer));
        ASSERT_TRUE(test::Run(std::string("ip link set ") + kPeer + " up"));
        ResetDeviceModel();
        SetCaptureBackend(&PcapCaptureBackend());
        // Only the adapter end is opened, as a PC's wired adapter would be.
        ASSERT_TRUE(EnumerateAdapters());
        bool opened = false;
        for (int i = 0; i < TheDeviceModel().adapterCount; ++i) {
            if (AdapterName(i) == kAdapter)
                opened = OpenAdapter(i);
        }
        ASSERT_TRUE(opened) << TheDeviceModel().captureError;
        std::string error;
        peer_ = plcsim::RawSocket::Open(kPeer, error);
        ASSERT_TRUE(peer_) << error;
    }
    void TearDown() override {
        CloseAdapters();
        SetCaptureBackend(nullptr);
        test::Run(std::string("ip link del ") + kAdapter + " 2>/dev/null");
    }

    std::optional<plcsim::RawSocket> peer_;
    FrameBuffer receive_{};
};

TEST_F(ReceiveFilterWireTest, OnlyManagementFramesEndAWait) {
    // The IPv4 frame goes first: had it passed, the wait would take it.
    ASSERT_TRUE(peer_->Send(FrameOf(0x0800, 0x44)));
    EXPECT_FALSE(WaitForConfirm(receive_, kRequest, kTicks)) << "IPv4 reached the program";

    ASSERT_TRUE(peer_->Send(FrameOf(0x887B, 0x7B)));
    ASSERT_TRUE(WaitForConfirm(receive_, kRequest, kTicks));
    EXPECT_EQ(ByteReader(receive_).Be16(12), 0x887B);
    EXPECT_EQ(receive_[30], 0x7B);
}

}  // namespace
}  // namespace ambrel
