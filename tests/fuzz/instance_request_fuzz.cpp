// Feeds arbitrary bytes, as they arrive on the single-instance socket, to the
// reading of the request. Only the one request activates; a connection is
// never left waiting with more bytes than it may send; and bytes arriving
// later never change a decision already taken.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "InstanceRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const ambrel::InstanceRequest request = ambrel::ReadInstanceRequest(received);
    if (request == ambrel::InstanceRequest::Activate &&
        !received.starts_with(ambrel::kActivateRequest)) {
        std::abort();
    }
    if (request == ambrel::InstanceRequest::Incomplete &&
        (received.size() > ambrel::kMaxPendingRequestBytes ||
         received.find('\n') != std::string_view::npos)) {
        std::abort();
    }
    // Every prefix that was already decided stays decided the same way.
    for (size_t length = 0; length < std::min(size, ambrel::kMaxPendingRequestBytes + 2);
         ++length) {
        const ambrel::InstanceRequest earlier =
            ambrel::ReadInstanceRequest(received.substr(0, length));
        if (earlier != ambrel::InstanceRequest::Incomplete && earlier != request)
            std::abort();
    }
    return 0;
}
