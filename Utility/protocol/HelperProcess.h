#pragma once

// A running raw-frame helper (ambrel-frames) and the socket to it. Requests
// are answered in order; frames that the helper forwards meanwhile are kept
// per handle until the transport polls for them.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FrameMessages.h"

namespace ambrel {

// Why no helper could be had.
enum class HelperProblem {
    None,
    NotAllowed,  // the program may not be run by this user (not in its group)
    Missing,     // there is no such program
    Broken,      // it started but does not speak the protocol, or died
};

class HelperConnection {
public:
    // Starts the helper at `path` with an empty environment and greets it.
    // On failure returns nullptr and says why.
    static std::shared_ptr<HelperConnection> Start(const std::string& path, HelperProblem& problem,
                                                   std::string& detail);
    ~HelperConnection();
    HelperConnection(const HelperConnection&) = delete;
    HelperConnection& operator=(const HelperConnection&) = delete;

    // All calls below take this lock for their whole length.
    std::mutex& Mutex() { return mutex_; }

    // Sends one request and waits for its reply; frames that arrive first
    // are kept. nullopt when the helper has gone or answered nonsense.
    std::optional<frames::Reply> Call(const frames::Request& request);
    // Reads, without waiting, what the helper has forwarded. False when the
    // helper has gone.
    bool Pump();
    bool Alive() const { return alive_; }

    // The oldest frame kept for the handle.
    std::optional<std::vector<uint8_t>> TakeFrame(uint8_t handle);
    bool Failed(uint8_t handle) const { return failed_[handle % kSlots]; }
    void Forget(uint8_t handle);

private:
    static constexpr size_t kSlots = 16;
    // Frames not polled yet are dropped beyond this many bytes per handle,
    // as a full capture buffer drops them.
    static constexpr size_t kMaxKeptBytes = 1 << 20;

    HelperConnection(int socket, pid_t pid);
    bool SendAll(const std::vector<uint8_t>& bytes);
    // Reads once; false when the helper has gone. With `wait`, waits up to
    // the reply timeout for something to read.
    bool ReadSome(bool wait);
    // Takes forwarded frames out of the stream; returns the first reply.
    std::optional<frames::Reply> TakeMessages();

    int socket_;
    pid_t pid_;
    bool alive_ = true;
    std::mutex mutex_;
    frames::MessageStream stream_;
    std::deque<frames::Reply> replies_;
    std::array<std::deque<std::vector<uint8_t>>, kSlots> frames_{};
    std::array<size_t, kSlots> keptBytes_{};
    std::array<bool, kSlots> failed_{};
};

}  // namespace ambrel
