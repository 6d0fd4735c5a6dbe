/*
 * Starts the raw-frame helper with posix_spawn over a Unix socket pair and talks to it by request
 * and reply, while frames and failure notices for open handles arrive unasked on the same socket.
 * Call sends one encoded request and reads until a reply shows up, and TakeMessages sorts what
 * arrives: frames into per-handle queues, failures into flags, everything else into replies_. Pump
 * does the same sorting without sending or waiting. A malformed message, broken stream, closed
 * socket or timeout clears alive_ for good, after which Call and Pump fail at once; Start also
 * checks the protocol version with a Hello before handing the connection out.
 */
#include "HelperProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ambrel {

namespace {

// The helper answers at once; a reply that takes longer means it is stuck.
constexpr int kReplyTimeoutMs = 10000;

// Owns a descriptor and closes it at scope end unless Release hands it on, so every early return
// in Start closes both socket ends.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

std::shared_ptr<HelperConnection> HelperConnection::Start(const std::string& path,
                                                          HelperProblem& problem,
                                                          std::string& detail) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        problem = HelperProblem::Broken;
        detail = std::string("no socket pair: ") + std::strerror(errno);
        return nullptr;
    }
    Descriptor ours(pair[0]);
    // The child's end is moved above the helper's socket number, so that
    // the dup2 below always makes a fresh descriptor without close-on-exec.
    Descriptor theirs(fcntl(pair[1], F_DUPFD_CLOEXEC, frames::kHelperSocket + 1));
    // Only the duplicate is needed from here on.
    close(pair[1]);
    if (theirs.Get() < 0) {
        problem = HelperProblem::Broken;
        detail = std::string("no descriptor: ") + std::strerror(errno);
        return nullptr;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), frames::kHelperSocket);
    std::string program = path;
    char* argv[] = {program.data(), nullptr};
    // The helper starts with an empty environment, inheriting none of this process's variables.
    char* envp[] = {nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // EACCES or EPERM mean the user may not run the file, ENOENT that it is absent; any other
        // error counts as broken.
        problem = spawned == EACCES || spawned == EPERM ? HelperProblem::NotAllowed
                  : spawned == ENOENT                   ? HelperProblem::Missing
                                                        : HelperProblem::Broken;
        detail = std::strerror(spawned);
        return nullptr;
    }

    // The connection now owns our end. Our copy of the helper's end closes when theirs leaves
    // scope, so once the helper exits no other copy keeps the socket open and reads see end of
    // stream.
    std::shared_ptr<HelperConnection> connection(new HelperConnection(ours.Release(), pid));
    auto hello = connection->Call(frames::Hello{frames::kProtocolVersion});
    auto* reply = hello ? std::get_if<frames::HelloReply>(&*hello) : nullptr;
    // On a wrong or missing answer the connection is dropped, and its destructor closes the socket
    // and reaps the child.
    if (reply == nullptr || reply->version != frames::kProtocolVersion) {
        problem = HelperProblem::Broken;
        detail = reply != nullptr ? "it speaks message protocol " + std::to_string(reply->version)
                                  : std::string("it did not answer");
        return nullptr;
    }
    problem = HelperProblem::None;
    return connection;
}

HelperConnection::HelperConnection(int socket, pid_t pid) : socket_(socket), pid_(pid) {
    // Non-blocking, so send and recv never stall; all waiting goes through poll with the reply
    // timeout.
    fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);
}

HelperConnection::~HelperConnection() {
    // The helper ends when its socket closes.
    close(socket_);
    int status = 0;
    // Waits for the helper to exit after the socket closes, retrying when a signal interrupts.
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

bool HelperConnection::SendAll(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        const ssize_t sent = send(socket_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The helper is writing frames to us while we write to it:
                // take them in so that neither side waits on the other.
                pollfd fd{socket_, POLLOUT | POLLIN, 0};
                // Nothing ready within the timeout, or a poll failure, ends the send as failed.
                if (poll(&fd, 1, kReplyTimeoutMs) <= 0)
                    return false;
                if ((fd.revents & POLLIN) && !ReadSome(false))
                    return false;
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

bool HelperConnection::ReadSome(bool wait) {
    if (wait) {
        pollfd fd{socket_, POLLIN, 0};
        int ready;
        // A timeout or poll error means the helper did not answer.
        while ((ready = poll(&fd, 1, kReplyTimeoutMs)) < 0 && errno == EINTR) {
        }
        if (ready <= 0)
            return false;
    }
    std::array<uint8_t, 16384> buffer;  // filled by recv: no need to clear it on every poll
    for (;;) {
        const ssize_t got = recv(socket_, buffer.data(), buffer.size(), 0);
        // Zero bytes means the helper closed its end.
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN means everything queued has been read, which is success; other errors are
            // not.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        stream_.Append(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(got)));
        // A short read means the socket is drained for now; a full buffer loops to read more.
        if (static_cast<size_t>(got) < buffer.size())
            return true;
    }
}

std::optional<frames::Reply> HelperConnection::TakeMessages() {
    while (auto body = stream_.Next()) {
        // Next yields complete message bodies only; a partial message stays in stream_ until the
        // rest arrives.
        auto reply = frames::ParseReply(*body);
        if (!reply) {
            alive_ = false;
            return std::nullopt;
        }
        if (auto* frame = std::get_if<frames::Frame>(&*reply)) {
            const size_t slot = frame->handle % kSlots;
            // Each slot holds at most kMaxKeptBytes of queued frames; a frame that would pass that
            // budget is dropped while the queued ones stay.
            if (keptBytes_[slot] + frame->bytes.size() <= kMaxKeptBytes) {
                keptBytes_[slot] += frame->bytes.size();
                frames_[slot].push_back(std::move(frame->bytes));
            }
        } else if (auto* failed = std::get_if<frames::Failed>(&*reply)) {
            failed_[failed->handle % kSlots] = true;
        } else {
            replies_.push_back(std::move(*reply));
        }
    }
    // Checked after the loop so that the good messages before the break are still sorted.
    if (stream_.Broken())
        alive_ = false;
    if (replies_.empty())
        return std::nullopt;
    // Returns the oldest reply; any further reply stays queued and makes the next Call refuse.
    frames::Reply first = std::move(replies_.front());
    replies_.pop_front();
    return first;
}

bool HelperConnection::Pump() {
    if (!alive_)
        return false;
    if (!ReadSome(false))
        alive_ = false;
    // Replies only come to calls; one found here would be out of order.
    if (TakeMessages())
        alive_ = false;
    return alive_;
}

std::optional<frames::Reply> HelperConnection::Call(const frames::Request& request) {
    // A reply still queued would be taken as the answer to this request, so the call is refused.
    if (!alive_ || !replies_.empty())
        return std::nullopt;
    if (!SendAll(frames::Encode(request))) {
        alive_ = false;
        return std::nullopt;
    }
    for (;;) {
        // Earlier reads may already hold the reply, so the buffered messages are sorted before
        // waiting for more.
        if (auto reply = TakeMessages())
            return reply;
        if (!alive_ || !ReadSome(true)) {
            alive_ = false;
            return std::nullopt;
        }
    }
}

std::optional<std::vector<uint8_t>> HelperConnection::TakeFrame(uint8_t handle) {
    const size_t slot = handle % kSlots;
    if (frames_[slot].empty())
        return std::nullopt;
    std::vector<uint8_t> frame = std::move(frames_[slot].front());
    frames_[slot].pop_front();
    // Keeps the slot's byte count in step with its queue, freeing budget for new frames.
    keptBytes_[slot] -= frame.size();
    return frame;
}

void HelperConnection::Forget(uint8_t handle) {
    const size_t slot = handle % kSlots;
    frames_[slot].clear();
    keptBytes_[slot] = 0;
    failed_[slot] = false;
}

}  // namespace ambrel
