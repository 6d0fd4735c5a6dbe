/*
 * Keeps the process-wide capture backend and access check as atomic pointers; each store uses
 * release order and each load acquire order, so a thread that sees a pointer also sees the object
 * set up before it was stored. Until a backend is installed, or after a null one is, a backend
 * that lists no device and refuses every open is returned.
 */
#include "CaptureBackend.h"

#include <atomic>

namespace ambrel {

namespace {

class NoCaptureBackend final : public CaptureBackend {
public:
    std::optional<std::vector<std::string>> ListDevices(std::string&) override {
        return std::vector<std::string>{};
    }
    std::optional<MacAddress> QueryMac(const std::string&) override { return std::nullopt; }
    // Reports through the error text, as real backends do, so callers need no special case.
    std::unique_ptr<CaptureHandle> Open(const std::string&, std::string& error) override {
        error = "no capture backend";
        return nullptr;
    }
};

std::atomic<CaptureBackend*> installed{nullptr};
std::atomic<CaptureAccessCheck> accessCheck{nullptr};

}  // namespace

CaptureBackend& ActiveCaptureBackend() {
    static NoCaptureBackend none;
    CaptureBackend* backend = installed.load(std::memory_order_acquire);
    return backend != nullptr ? *backend : none;
}

void SetCaptureBackend(CaptureBackend* backend) {
    installed.store(backend, std::memory_order_release);
}

void SetCaptureAccessCheck(CaptureAccessCheck check) {
    accessCheck.store(check, std::memory_order_release);
}

std::optional<CaptureAccessProblem> CheckActiveCaptureAccess() {
    CaptureAccessCheck check = accessCheck.load(std::memory_order_acquire);
    // Without an installed check, nothing is known to stand in the way.
    return check != nullptr ? check() : std::nullopt;
}

}  // namespace ambrel
