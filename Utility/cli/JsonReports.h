#pragma once

// The --json output of the read-only commands, one stable shape each
// (docs/cli-json.md), built from the device model.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>

#include "DeviceModel.h"
#include "ParameterBlock.h"

namespace ambrel {

nlohmann::json AdaptersJson();
// After a scan; `network` is nullopt when the block could not be read,
// `name` the network name checked (may be empty).
nlohmann::json ScanJson(std::optional<NetworkKeyClass> network, const std::string& name);
nlohmann::json NetworkJson(NetworkKeyClass network, const std::string& name);
nlohmann::json QosJson(const QosSettings& qos);

// One object on one line. Text the devices sent that is not UTF-8 is
// replaced rather than refused.
void PrintJson(std::ostream& out, const nlohmann::json& value);

// The network name to report: "HomePlugAV" for the default network, the
// checked name for a named one, null otherwise.
nlohmann::json NetworkNameJson(NetworkKeyClass network, const std::string& name);

}  // namespace ambrel
