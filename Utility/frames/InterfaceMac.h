#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace ambrel::frames {

// The interface's current hardware address when it is a 6-byte Ethernet
// address (SIOCGIFHWADDR; needs no privilege and works inside a network
// namespace, where /sys may belong to another one).
std::optional<std::array<uint8_t, 6>> EthernetAddress(const std::string& name);

}  // namespace ambrel::frames
