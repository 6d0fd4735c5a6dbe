#pragma once

// What a later start asks the running instance over the local socket. The
// only request is "activate\n"; the running instance reads one line of at
// most 63 bytes and hangs up on anything else.

#include <cstddef>
#include <string_view>

namespace ambrel {

inline constexpr char kActivateRequest[] = "activate\n";
// Bytes a connection may send without a line break before it is dropped.
inline constexpr size_t kMaxPendingRequestBytes = 64;

enum class InstanceRequest {
    Incomplete,  // no whole line yet: wait for more
    Activate,    // bring the window forward, then hang up
    Refused,     // anything else: hang up
};

// The request in the bytes received so far on one connection.
InstanceRequest ReadInstanceRequest(std::string_view received);

}  // namespace ambrel
