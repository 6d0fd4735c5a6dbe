#pragma once

// The messages between a program and its raw-frame helper, ambrel-frames.
//
// The helper is the only program that holds the right to open capture
// devices. Its parent starts it with one end of a stream socket pair as
// descriptor 3 and talks to it in messages:
//
//   u32 length (little-endian, counts what follows: 1 to kMaxMessageBody)
//   u8  kind
//   ... body of the kind
//
// Requests (parent to helper), each answered by exactly one reply, in order:
//
//   Hello        u16 protocol version        -> Hello (the helper's version)
//   ListDevices  -                           -> Devices
//   Open         u8 device index             -> Opened
//   Filter       u8 handle                   -> Done
//   Send         u8 handle, frame bytes      -> Done
//   Close        u8 handle                   -> Done
//
// Replies (helper to parent):
//
//   Hello        u16 protocol version
//   Devices      u8 count, then per device: u8 name length, name, 6-byte MAC
//   Opened       u8 handle
//   Done         -
//   Refused      u8 reason, u8 text length, text
//
// And, between replies, as they arrive on an open device:
//
//   Frame        u8 handle, the captured frame (at most kMaxCapturedFrame bytes)
//   Failed       u8 handle, u8 text length, text: the device can no longer
//                be read; its handle stays open until it is closed
//
// The device index of Open refers to the helper's latest Devices reply, so a
// parent can only open what the helper itself listed. The helper installs
// the management-frame filter when it opens a device, and Filter installs
// that same fixed filter again: the parent never chooses a filter. Send
// takes only frames of EtherType 0x88E1 between kMinSentFrame and
// kMaxSentFrame bytes. A message the helper cannot parse is refused; one
// whose length cannot be trusted ends the helper, since nothing after it
// can be framed.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ambrel::frames {

inline constexpr uint16_t kProtocolVersion = 1;
inline constexpr int kHelperSocket = 3;

inline constexpr size_t kLengthPrefix = 4;
inline constexpr size_t kMinSentFrame = 14;
inline constexpr size_t kMaxSentFrame = 1514;
inline constexpr size_t kMaxCapturedFrame = 1518;
inline constexpr size_t kMaxDevices = 64;
inline constexpr size_t kMaxNameLength = 255;
inline constexpr size_t kMaxTextLength = 255;
inline constexpr uint16_t kAllowedEtherType = 0x88E1;
// Large enough for the longest message of any kind (a device list of
// kMaxDevices names), small enough that a length cannot make anyone
// allocate much.
inline constexpr size_t kMaxMessageBody = 1 + 1 + kMaxDevices * (1 + kMaxNameLength + 6);

enum class Kind : uint8_t {
    Hello = 0x01,
    ListDevices = 0x02,
    Open = 0x03,
    Filter = 0x04,
    Send = 0x05,
    Close = 0x06,

    HelloReply = 0x81,
    Devices = 0x82,
    Opened = 0x83,
    Done = 0x84,
    Refused = 0x85,
    Frame = 0x90,
    Failed = 0x91,
};

enum class Reason : uint8_t {
    Malformed = 1,         // a message that cannot be parsed
    UnknownDevice = 2,     // a device index outside the helper's list
    UnknownHandle = 3,     // a handle that is not open
    EtherType = 4,         // a frame that is not a management frame
    FrameLength = 5,       // a frame shorter or longer than Ethernet allows
    CaptureError = 6,      // the capture library failed
    PermissionDenied = 7,  // the helper lacks the right to open the device
    TooManyHandles = 8,
};

struct Device {
    std::string name;
    std::array<uint8_t, 6> mac{};
};

struct Hello {
    uint16_t version = 0;
};
struct ListDevices {};
struct Open {
    uint8_t device = 0;
};
struct Filter {
    uint8_t handle = 0;
};
struct Send {
    uint8_t handle = 0;
    std::vector<uint8_t> frame;
};
struct Close {
    uint8_t handle = 0;
};
using Request = std::variant<Hello, ListDevices, Open, Filter, Send, Close>;

struct HelloReply {
    uint16_t version = 0;
};
struct Devices {
    std::vector<Device> devices;
};
struct Opened {
    uint8_t handle = 0;
};
struct Done {};
struct Refused {
    Reason reason = Reason::Malformed;
    std::string text;
};
struct Frame {
    uint8_t handle = 0;
    std::vector<uint8_t> bytes;
};
struct Failed {
    uint8_t handle = 0;
    std::string text;
};
using Reply = std::variant<HelloReply, Devices, Opened, Done, Refused, Frame, Failed>;

// A whole message with its length prefix, ready to be written.
std::vector<uint8_t> Encode(const Request& request);
std::vector<uint8_t> Encode(const Reply& reply);

// What the front of a byte stream holds.
enum class Framing {
    Incomplete,  // more bytes are needed
    Complete,    // a whole message: its body is the bytes after the prefix
    Broken,      // a length of 0 or above kMaxMessageBody: nothing after it can be trusted
};
struct Framed {
    Framing framing = Framing::Incomplete;
    size_t bodyLength = 0;
};
Framed FrameAt(std::span<const uint8_t> stream);

// A message body (kind and what follows it), checked to the byte: a body
// shorter or longer than its kind requires, an unknown kind or a field out
// of range gives nullopt.
std::optional<Request> ParseRequest(std::span<const uint8_t> body);
std::optional<Reply> ParseReply(std::span<const uint8_t> body);

// Collects bytes from a stream socket and hands out whole message bodies.
class MessageStream {
public:
    void Append(std::span<const uint8_t> bytes);
    // The next whole body, or nullopt while it is incomplete. Broken() tells
    // whether the stream can no longer be framed.
    std::optional<std::vector<uint8_t>> Next();
    bool Broken() const { return broken_; }
    size_t Buffered() const { return buffer_.size() - start_; }

private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    bool broken_ = false;
};

}  // namespace ambrel::frames
