#pragma once

// The two ways a program's frames reach the wire, for the tests that run
// over veth pairs: libpcap in the test process, or the real raw-frame helper
// program started by the test and spoken to over its socket.

#include <memory>
#include <ostream>
#include <string>

#include "CaptureBackend.h"
#include "HelperBackend.h"
#include "PcapBackend.h"
#include "TestNetwork.h"

namespace ambrel::test {

enum class WireBackend { Direct, Helper };

// Holds the backend of one test; the helper, when there is one, ends with it.
class WireBackendHolder {
public:
    explicit WireBackendHolder(WireBackend kind) {
        if (kind == WireBackend::Helper)
            helper_ = std::make_unique<HelperCaptureBackend>(BuiltProgram("ambrel-frames"));
    }
    CaptureBackend& Backend() {
        return helper_ ? static_cast<CaptureBackend&>(*helper_) : PcapCaptureBackend();
    }

private:
    std::unique_ptr<HelperCaptureBackend> helper_;
};

inline std::string WireBackendName(WireBackend kind) {
    return kind == WireBackend::Direct ? "Direct" : "ThroughHelper";
}

inline void PrintTo(WireBackend kind, std::ostream* out) {
    *out << WireBackendName(kind);
}

}  // namespace ambrel::test
