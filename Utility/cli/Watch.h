#pragma once

// ambrel-cli watch: a scan every interval, one line (or JSON object) per
// station per scan, and optionally the figures in the Prometheus text
// exposition format in a file the node exporter's textfile collector reads.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "CliCommands.h"
#include "CliOptions.h"
#include "MacAddress.h"
#include "ParameterBlock.h"

namespace ambrel {

inline constexpr uint32_t kDefaultWatchIntervalMs = 10000;
inline constexpr uint32_t kMinimumWatchIntervalMs = 2000;

// Names remembered in config.ini (the window's [DeviceN] sections) by MAC.
std::map<MacAddress, std::string> RememberedNames(const std::string& configPath);

// The metrics of the last scan; `network` unknown when the local device's
// block could not be read, `found` false when no local device answered.
std::string PrometheusText(bool found, std::optional<NetworkKeyClass> network,
                           const std::map<MacAddress, std::string>& names);

int WatchCommand(const CliOptions& options, std::ostream& out, std::ostream& err,
                 const CliEnvironment& environment);

}  // namespace ambrel
