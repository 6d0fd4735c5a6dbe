/*
 * Implements the capture backend over a HelperConnection to the raw-frame helper: ListDevices and
 * Open send requests, and each HelperHandle sends Filter, Send and Close requests carrying the
 * handle id the helper gave back. Dispatch sends nothing; it pumps what the helper has already
 * forwarded and drains the frames queued for its id. The backend's mutex_ guards the connection
 * pointer, the device list and the problem fields, while the connection's own mutex serialises
 * calls on its socket; Open takes them in that order. Handles share their connection through
 * shared_ptr, so after a restart old handles stay on the dead connection and fail.
 */
#include "HelperBackend.h"

#include <algorithm>

#include "InterfaceMac.h"

namespace ambrel {

namespace {

// A reply that is neither the expected answer nor a refusal gets a generic text.
std::string RefusalText(const frames::Reply& reply) {
    if (auto* refused = std::get_if<frames::Refused>(&reply))
        return refused->text;
    return "unexpected answer from the raw-frame helper";
}

class HelperHandle final : public CaptureHandle {
public:
    HelperHandle(std::shared_ptr<HelperConnection> connection, uint8_t id)
        : connection_(std::move(connection)), id_(id) {}

    // Asks the helper to close the id, then drops its queued frames and failure mark so a later
    // handle given the same id starts clean; on a dead connection the call fails and only the
    // local cleanup remains.
    ~HelperHandle() override {
        std::lock_guard lock(connection_->Mutex());
        connection_->Call(frames::Close{id_});
        connection_->Forget(id_);
    }
    HelperHandle(const HelperHandle&) = delete;
    HelperHandle& operator=(const HelperHandle&) = delete;

    bool InstallReceiveFilter(std::string& error) override {
        std::lock_guard lock(connection_->Mutex());
        auto reply = connection_->Call(frames::Filter{id_});
        // Any reply but Done, a refusal included, counts as failure.
        if (reply && std::holds_alternative<frames::Done>(*reply))
            return true;
        error = reply ? RefusalText(*reply) : "the raw-frame helper has gone";
        return false;
    }

    bool Send(std::span<const uint8_t> frame) override {
        std::lock_guard lock(connection_->Mutex());
        auto reply = connection_->Call(frames::Send{id_, {frame.begin(), frame.end()}});
        return reply && std::holds_alternative<frames::Done>(*reply);
    }

    int Dispatch(FrameSink sink, void* context) override {
        std::lock_guard lock(connection_->Mutex());
        // Pump reads without waiting, so a poll never blocks on the helper.
        const bool alive = connection_->Pump();
        int delivered = 0;
        while (auto frame = connection_->TakeFrame(id_)) {
            sink(context, *frame);
            ++delivered;
        }
        // Frames already queued are delivered even after the helper has gone or the handle failed;
        // -1 comes only once the queue is empty. Example: three frames left on a dead connection
        // give 3, the next call -1.
        if (delivered == 0 && (!alive || connection_->Failed(id_)))
            return -1;
        return delivered;
    }

private:
    std::shared_ptr<HelperConnection> connection_;
    uint8_t id_;
};

}  // namespace

HelperCaptureBackend::HelperCaptureBackend(std::string helperPath) : path_(std::move(helperPath)) {}

bool HelperCaptureBackend::Connect() {
    std::lock_guard lock(mutex_);
    std::string error;
    // The error text is dropped; problem_ and detail_ keep the cause for Problem and
    // ProblemDetail.
    return Connection(error) != nullptr;
}

HelperProblem HelperCaptureBackend::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

// Called with mutex_ held.
std::shared_ptr<HelperConnection> HelperCaptureBackend::Connection(std::string& error) {
    if (connection_ && connection_->Alive())
        return connection_;
    // Handles of a helper that has gone keep their connection and fail.
    connection_ = HelperConnection::Start(path_, problem_, detail_);
    if (!connection_) {
        error = "cannot start the raw-frame helper " + path_ + ": " + detail_;
        return nullptr;
    }
    // Positions in listed_ belong to the old helper's numbering, so the list is cleared and Open
    // lists again.
    listed_.clear();
    return connection_;
}

// Called with mutex_ held.
std::optional<std::vector<std::string>> HelperCaptureBackend::List(HelperConnection& connection,
                                                                   std::string& error) {
    std::lock_guard lock(connection.Mutex());
    auto reply = connection.Call(frames::ListDevices{});
    if (!reply) {
        error = "the raw-frame helper has gone";
        return std::nullopt;
    }
    auto* devices = std::get_if<frames::Devices>(&*reply);
    if (devices == nullptr) {
        error = RefusalText(*reply);
        return std::nullopt;
    }
    // The position of a name here is the index Open sends to the helper.
    listed_.clear();
    for (const frames::Device& device : devices->devices)
        listed_.push_back(device.name);
    return listed_;
}

std::optional<std::vector<std::string>> HelperCaptureBackend::ListDevices(std::string& error) {
    std::lock_guard lock(mutex_);
    auto connection = Connection(error);
    if (!connection)
        return std::nullopt;
    return List(*connection, error);
}

std::optional<MacAddress> HelperCaptureBackend::QueryMac(const std::string& name) {
    // Reading an interface's address needs no privilege.
    return frames::EthernetAddress(name);
}

std::unique_ptr<CaptureHandle> HelperCaptureBackend::Open(const std::string& name,
                                                          std::string& error) {
    std::lock_guard lock(mutex_);
    auto connection = Connection(error);
    if (!connection)
        return nullptr;
    // The cached list is tried first and refreshed once when the name is missing, such as a device
    // that appeared since the last listing.
    auto index = std::find(listed_.begin(), listed_.end(), name);
    if (index == listed_.end()) {
        if (!List(*connection, error))
            return nullptr;
        index = std::find(listed_.begin(), listed_.end(), name);
        if (index == listed_.end()) {
            error = name + ": no such capture device";
            return nullptr;
        }
    }
    std::lock_guard callLock(connection->Mutex());
    auto reply = connection->Call(frames::Open{static_cast<uint8_t>(index - listed_.begin())});
    if (!reply) {
        error = "the raw-frame helper has gone";
        return nullptr;
    }
    auto* opened = std::get_if<frames::Opened>(&*reply);
    if (opened == nullptr) {
        auto* refused = std::get_if<frames::Refused>(&*reply);
        // Only a PermissionDenied refusal sets the flag and any other refusal clears it; a helper
        // that has gone or cannot be started leaves it as it was.
        lacksPermission_ =
            refused != nullptr && refused->reason == frames::Reason::PermissionDenied;
        error = RefusalText(*reply);
        return nullptr;
    }
    lacksPermission_ = false;
    return std::make_unique<HelperHandle>(connection, opened->handle);
}

}  // namespace ambrel
