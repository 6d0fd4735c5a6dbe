#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "ParameterBlock.h"

namespace ambrel {

// Which network the local device (already found) is in, from its parameter
// block; `name` is the network name to check the key against (may be
// empty). nullopt when the block could not be read.
std::optional<NetworkKeyClass> CheckLocalNetwork(const std::string& name);

// "default", "named" or "other", as the JSON output names them.
std::string_view NetworkClassName(NetworkKeyClass kind);

// One line telling that the local device is on the default network, which
// any adapter within reach of the wiring can join, and how to leave it.
void PrintOpenNetworkWarning(std::ostream& out);

}  // namespace ambrel
