#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureBackend.h"
#include "HelperProcess.h"

namespace ambrel {

// The capture backend over the raw-frame helper: lists, opens, sends and
// polls exactly as the libpcap backend does, while the helper alone holds
// the right to open capture devices. The helper is started on first use and
// again after it has gone; a poll only reads what it has already forwarded.
class HelperCaptureBackend final : public CaptureBackend {
public:
    explicit HelperCaptureBackend(std::string helperPath);

    std::optional<std::vector<std::string>> ListDevices(std::string& error) override;
    std::optional<MacAddress> QueryMac(const std::string& name) override;
    std::unique_ptr<CaptureHandle> Open(const std::string& name, std::string& error) override;

    const std::string& HelperPath() const { return path_; }
    // Starts the helper unless it runs; false (and the problem) when it
    // cannot be had.
    bool Connect();
    HelperProblem Problem() const;
    const std::string& ProblemDetail() const { return detail_; }
    // The last open was refused because the helper lacks the right itself.
    bool HelperLacksPermission() const { return lacksPermission_; }

private:
    std::shared_ptr<HelperConnection> Connection(std::string& error);
    std::optional<std::vector<std::string>> List(HelperConnection& connection, std::string& error);

    std::string path_;
    mutable std::mutex mutex_;
    std::shared_ptr<HelperConnection> connection_;
    std::vector<std::string> listed_;
    HelperProblem problem_ = HelperProblem::None;
    std::string detail_;
    bool lacksPermission_ = false;
};

}  // namespace ambrel
