// Feeds arbitrary device files to apsim's parser. Every device that reads must
// be one that a spec line written back from it reads as again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SimDevice.h"

namespace {

std::string MacText(const std::array<uint8_t, 6>& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto devices = apsim::ParseDeviceFile(text, error);
    if (!devices) {
        if (error.empty())
            std::abort();
        return 0;
    }
    for (const apsim::SimDevice& device : *devices) {
        const std::string spec = device.model + "," + device.name + "," +
                                 apsim::AddressText(device.address) + "," + MacText(device.mac);
        auto again = apsim::ParseDeviceSpec(spec, error);
        if (!again || again->model != device.model || again->name != device.name ||
            again->address != device.address || again->mac != device.mac) {
            std::abort();
        }
    }
    return 0;
}
