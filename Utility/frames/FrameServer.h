#pragma once

// The raw-frame helper's side of the conversation: answers its parent's
// requests on one socket and forwards the frames that arrive on the devices
// it opened. Everything it is asked is checked before anything touches a
// device; see FrameMessages.h for the messages.

#include <poll.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FrameMessages.h"
#include "ManagementCapture.h"

namespace ambrel::frames {

class FrameServer {
public:
    explicit FrameServer(int socket);

    // Serves until the parent closes its end or the stream breaks; returns
    // the process exit code.
    int Run();

    // One request body, as Run takes it from the socket (for tests and the
    // fuzz target): the reply is queued for sending.
    void HandleBody(std::span<const uint8_t> body);
    std::span<const uint8_t> Outgoing() const { return outgoing_; }

private:
    static constexpr size_t kMaxHandles = 16;
    // Frames that the parent has not read yet are dropped beyond this, as a
    // full capture buffer drops them; replies are always kept.
    static constexpr size_t kMaxQueuedFrames = 1 << 20;

    struct OpenDevice {
        PcapHandlePtr handle;
        int selectable = -1;
        bool failed = false;
    };

    void Queue(const Reply& reply);
    void HandleOpen(const Open& request);
    void HandleSend(const Send& request);
    void HandleFilter(const Filter& request);
    void HandleClose(const Close& request);
    OpenDevice* Handle(uint8_t id);
    void ForwardFrames(uint8_t id);
    bool ReadRequests();
    bool WriteOutgoing();

    int socket_;
    MessageStream incoming_;
    std::vector<uint8_t> outgoing_;
    size_t written_ = 0;
    std::vector<Device> devices_;
    std::array<OpenDevice, kMaxHandles> open_{};
};

}  // namespace ambrel::frames
