/*
 * Serves the helper's side of the frame protocol on one non-blocking socket. Run polls the socket
 * and every open, unfailed capture device; ReadRequests feeds socket bytes into incoming_ and
 * hands each whole body to HandleBody; ForwardFrames turns captured frames into Frame messages.
 * Every reply and frame goes through Queue into the single outgoing_ buffer, which WriteOutgoing
 * drains from written_ and clears only once fully sent, so replies leave in the order of their
 * requests. devices_ holds the latest device list, which Open indexes, and open_ holds up to
 * kMaxHandles capture handles whose slot numbers are the handles sent to the parent.
 */
#include "FrameServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "ByteCursor.h"

namespace ambrel::frames {

namespace {

Refused Refusal(Reason reason, std::string text) {
    return Refused{reason, std::move(text)};
}

}  // namespace

FrameServer::FrameServer(int socket) : socket_(socket) {}

// Appends after anything still unsent; written_ is left alone, so a partly written buffer keeps
// its offset.
void FrameServer::Queue(const Reply& reply) {
    auto bytes = Encode(reply);
    outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
}

// Null both for an id of kMaxHandles (16) or more and for a free slot, so every handle-taking
// request answers UnknownHandle the same way.
FrameServer::OpenDevice* FrameServer::Handle(uint8_t id) {
    if (id >= kMaxHandles || !open_[id].handle)
        return nullptr;
    return &open_[id];
}

// Exactly one reply is queued per call, as the protocol requires: a refusal, a direct answer, or
// whatever the Handle* method queues.
void FrameServer::HandleBody(std::span<const uint8_t> body) {
    auto request = ParseRequest(body);
    if (!request) {
        Queue(Refusal(Reason::Malformed, "message cannot be parsed"));
        return;
    }
    if (std::holds_alternative<Hello>(*request)) {
        Queue(HelloReply{kProtocolVersion});
    } else if (std::holds_alternative<ListDevices>(*request)) {
        std::string error;
        auto devices = ListEthernetDevices(error);
        if (!devices) {
            Queue(Refusal(Reason::CaptureError, error));
            return;
        }
        // Cut to kMaxDevices (64) so the Devices reply fits within kMaxMessageBody and every index
        // fits Open's u8.
        if (devices->size() > kMaxDevices)
            devices->resize(kMaxDevices);
        // Only a successful listing replaces devices_; a failed one leaves the previous list, and
        // the indices Open accepts, in place.
        devices_ = std::move(*devices);
        Queue(Devices{devices_});
    } else if (auto* open = std::get_if<Open>(&*request)) {
        HandleOpen(*open);
    } else if (auto* filter = std::get_if<Filter>(&*request)) {
        HandleFilter(*filter);
    } else if (auto* send = std::get_if<Send>(&*request)) {
        HandleSend(*send);
    } else if (auto* close = std::get_if<Close>(&*request)) {
        HandleClose(*close);
    }
}

void FrameServer::HandleOpen(const Open& request) {
    // The index refers to devices_, so nothing can be opened before a ListDevices, and with an
    // empty list every index is refused.
    if (request.device >= devices_.size()) {
        Queue(Refusal(Reason::UnknownDevice, "no such device in the helper's list"));
        return;
    }
    // Takes the lowest free slot, and its number becomes the handle: with slots 0 and 2 in use,
    // the next Open gets 1.
    size_t slot = 0;
    while (slot < kMaxHandles && open_[slot].handle)
        ++slot;
    if (slot == kMaxHandles) {
        Queue(Refusal(Reason::TooManyHandles, "too many open devices"));
        return;
    }
    OpenResult opened = OpenManagementCapture(devices_[request.device].name);
    if (!opened.handle) {
        Queue(Refusal(opened.permissionDenied ? Reason::PermissionDenied : Reason::CaptureError,
                      opened.error));
        return;
    }
    std::string error;
    // If the filter fails, returning drops opened.handle, which closes the capture through
    // PcapCloser, and the slot stays free.
    if (!InstallManagementFilter(opened.handle.get(), error)) {
        Queue(Refusal(Reason::CaptureError, error));
        return;
    }
    OpenDevice& device = open_[slot];
    // selectable may be -1; Run then leaves this device out of its poll set.
    device.selectable = pcap_get_selectable_fd(opened.handle.get());
    device.failed = false;
    device.handle = std::move(opened.handle);
    Queue(Opened{static_cast<uint8_t>(slot)});
}

void FrameServer::HandleFilter(const Filter& request) {
    OpenDevice* device = Handle(request.handle);
    if (device == nullptr) {
        Queue(Refusal(Reason::UnknownHandle, "no such handle"));
        return;
    }
    std::string error;
    if (!InstallManagementFilter(device->handle.get(), error)) {
        Queue(Refusal(Reason::CaptureError, error));
        return;
    }
    Queue(Done{});
}

void FrameServer::HandleSend(const Send& request) {
    // Checked before the EtherType because the 14-byte minimum is what guarantees that bytes 12
    // and 13 exist to be read.
    if (request.frame.size() < kMinSentFrame || request.frame.size() > kMaxSentFrame) {
        Queue(Refusal(Reason::FrameLength, "frame length outside 14 to 1514 bytes"));
        return;
    }
    // The frame is checked before the handle, so an invalid frame is refused as such even on an
    // unknown handle.
    if (ByteReader(request.frame).Be16(12) != kAllowedEtherType) {
        Queue(Refusal(Reason::EtherType, "only frames of EtherType 0x88E1 are sent"));
        return;
    }
    OpenDevice* device = Handle(request.handle);
    if (device == nullptr) {
        Queue(Refusal(Reason::UnknownHandle, "no such handle"));
        return;
    }
    if (pcap_sendpacket(device->handle.get(), request.frame.data(),
                        static_cast<int>(request.frame.size())) != 0) {
        Queue(Refusal(Reason::CaptureError, pcap_geterr(device->handle.get())));
        return;
    }
    Queue(Done{});
}

void FrameServer::HandleClose(const Close& request) {
    OpenDevice* device = Handle(request.handle);
    if (device == nullptr) {
        Queue(Refusal(Reason::UnknownHandle, "no such handle"));
        return;
    }
    *device = OpenDevice{};
    Queue(Done{});
}

void FrameServer::ForwardFrames(uint8_t id) {
    // Carries the server and slot id through pcap's user pointer into a lambda that captures
    // nothing, as pcap needs a plain function pointer; it lives on the stack only for the
    // pcap_dispatch call.
    struct Target {
        FrameServer* server;
        uint8_t id;
    } target{this, id};
    auto callback = [](u_char* user, const pcap_pkthdr* header, const u_char* bytes) {
        auto* t = reinterpret_cast<Target*>(user);
        // Once unsent bytes in outgoing_, replies included, reach kMaxQueuedFrames (1 MiB),
        // further frames are dropped; replies never pass through this check.
        if (t->server->outgoing_.size() - t->server->written_ >= kMaxQueuedFrames)
            return;
        // Frames longer than kMaxCapturedFrame (1518) are cut to that length so the Frame message
        // stays within the protocol's bound.
        const size_t length = std::min<size_t>(header->caplen, kMaxCapturedFrame);
        t->server->Queue(Frame{t->id, std::vector<uint8_t>(bytes, bytes + length)});
    };
    OpenDevice& device = open_[id];
    // A count of -1 hands over every frame already buffered. On error the device is marked failed,
    // which keeps it out of later polls, and its handle stays open until Close.
    if (pcap_dispatch(device.handle.get(), -1, callback, reinterpret_cast<u_char*>(&target)) < 0) {
        device.failed = true;
        Queue(Failed{id, pcap_geterr(device.handle.get())});
    }
}

// False when the parent has gone or the stream can no longer be framed.
bool FrameServer::ReadRequests() {
    std::array<uint8_t, 8192> buffer{};
    for (;;) {
        // Reads until the socket would block, so one poll wake-up drains everything pending; a
        // result of 0 means the parent closed its end.
        const ssize_t got = read(socket_, buffer.data(), buffer.size());
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // Running dry is the normal way out and returns true; any other read error ends the
            // server.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        incoming_.Append(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
        // Bodies already framed are handled before the break check, so requests ahead of a bad
        // length still get their replies.
        while (auto body = incoming_.Next())
            HandleBody(*body);
        if (incoming_.Broken()) {
            // This refusal is queued and then flushed by Run's final WriteOutgoing before the
            // process exits.
            Queue(Refusal(Reason::Malformed, "message length out of range; closing"));
            return false;
        }
    }
}

// False when the parent has gone.
bool FrameServer::WriteOutgoing() {
    while (written_ < outgoing_.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE, so the loop
        // can report that the parent has gone.
        const ssize_t sent = send(socket_, outgoing_.data() + written_, outgoing_.size() - written_,
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            // A full socket returns true with written_ kept, and the rest goes out when poll next
            // reports POLLOUT.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        written_ += static_cast<size_t>(sent);
    }
    // Only a fully drained buffer is reset, so the offset stays valid while messages keep being
    // appended.
    outgoing_.clear();
    written_ = 0;
    return true;
}

int FrameServer::Run() {
    // Non-blocking mode is what lets ReadRequests and WriteOutgoing loop until EAGAIN without
    // stalling the loop.
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
    for (;;) {
        // The poll set is rebuilt on each pass, so opens, closes and failures take effect at once;
        // ids maps each poll entry after the first back to its open_ slot.
        std::array<pollfd, kMaxHandles + 1> fds{};
        std::array<uint8_t, kMaxHandles + 1> ids{};
        size_t count = 0;
        fds[count++] =
            pollfd{socket_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
        for (size_t id = 0; id < kMaxHandles; ++id) {
            if (open_[id].handle && !open_[id].failed && open_[id].selectable >= 0) {
                ids[count] = static_cast<uint8_t>(id);
                fds[count++] = pollfd{open_[id].selectable, POLLIN, 0};
            }
        }
        // With no timeout, the loop runs only on socket or device activity. An interrupted poll is
        // retried, and any other failure exits with 1.
        if (poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        // POLLHUP and POLLERR also go through ReadRequests, whose read then reports the closed or
        // failed socket.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!ReadRequests()) {
                WriteOutgoing();
                return 0;
            }
        }
        for (size_t i = 1; i < count; ++i) {
            if (fds[i].revents & (POLLIN | POLLERR))
                ForwardFrames(ids[i]);
        }
        if (!WriteOutgoing())
            return 0;
    }
}

}  // namespace ambrel::frames
