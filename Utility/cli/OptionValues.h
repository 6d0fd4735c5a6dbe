#pragma once

// The values the device commands take from the command line: device
// passwords, MAC addresses, --remote MAC=PASSWORD, the QoS priority maps and
// on/off switches. Each check says on `err` why a value is refused.

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "CliOptions.h"
#include "MacAddress.h"

namespace ambrel {

// Four letters, a hyphen, four letters, a hyphen, four letters, a hyphen,
// four letters; either case.
bool IsDevicePassword(std::string_view text);

bool CheckPassword(const std::string& text, std::ostream& err);
std::optional<MacAddress> CheckMac(const std::string& text, std::ostream& err);

struct Remote {
    MacAddress mac;
    std::string password;
};

// Every --remote value as MAC=PASSWORD; nullopt at the first that is not.
std::optional<std::vector<Remote>> ParseRemotes(const CliOptions& options, std::ostream& err);

// Eight priorities from 0 to 3 separated by commas, for `option`.
std::optional<std::array<uint8_t, 8>> ParseMap(const std::string& text, const char* option,
                                               std::ostream& err);

// "on" or "off", for `option`.
std::optional<uint8_t> ParseSwitch(const std::string& text, const char* option, std::ostream& err);

}  // namespace ambrel
