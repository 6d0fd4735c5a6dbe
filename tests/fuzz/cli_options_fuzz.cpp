// Feeds arbitrary command lines to ambrel-cli's option splitting and to the
// checks of the values its device commands take. The input is the list of
// arguments separated by NUL bytes. A MAC address that reads must read again
// from the way it is shown; remotes that read must be a MAC and a device
// password each.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "MacAddress.h"
#include "OptionValues.h"

namespace {

void CheckMacRoundTrip(const std::string& text) {
    const std::optional<ambrel::MacAddress> mac = ambrel::ParseMac(text);
    if (!mac)
        return;
    for (char separator : {':', '-'}) {
        if (ambrel::ParseMac(ambrel::FormatMac(*mac, separator)) != mac)
            std::abort();
    }
    if (ambrel::ParseMac(ambrel::MacToHex(*mac)) != mac)
        std::abort();
}

void CheckValues(const ambrel::CliOptions& options) {
    std::ostringstream err;
    if (auto remotes = ambrel::ParseRemotes(options, err)) {
        if (remotes->size() != options.remotes.size())
            std::abort();
        for (const ambrel::Remote& remote : *remotes) {
            if (!ambrel::IsDevicePassword(remote.password))
                std::abort();
        }
    }
    for (const std::optional<std::string>* map : {&options.vlanMap, &options.tosMap}) {
        if (!*map)
            continue;
        if (auto priorities = ambrel::ParseMap(**map, "--vlan-map", err)) {
            for (uint8_t priority : *priorities) {
                if (priority > 3)
                    std::abort();
            }
        }
    }
    for (const std::optional<std::string>* onOff : {&options.vlan, &options.tos}) {
        if (*onOff)
            ambrel::ParseSwitch(**onOff, "--vlan", err);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    for (const std::string& arg : args)
        CheckMacRoundTrip(arg);

    std::ostringstream err;
    const std::optional<ambrel::CliOptions> options = ambrel::ParseOptions(args, err);
    if (!options) {
        if (err.str().empty())
            std::abort();
        return 0;
    }
    if (options->words.size() > args.size())
        std::abort();
    CheckValues(*options);
    return 0;
}
