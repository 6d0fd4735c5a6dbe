#include "InstanceRequest.h"

#include <algorithm>

namespace ambrel {

namespace {

// A line is read into a buffer of this size, its terminating NUL included.
constexpr size_t kLineBuffer = 64;

}  // namespace

InstanceRequest ReadInstanceRequest(std::string_view received) {
    const size_t newline = received.find('\n');
    if (newline == std::string_view::npos) {
        return received.size() > kMaxPendingRequestBytes ? InstanceRequest::Refused
                                                         : InstanceRequest::Incomplete;
    }
    const std::string_view line = received.substr(0, std::min(newline + 1, kLineBuffer - 1));
    return line == kActivateRequest ? InstanceRequest::Activate : InstanceRequest::Refused;
}

}  // namespace ambrel
