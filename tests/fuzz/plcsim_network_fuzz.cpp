// Feeds arbitrary network description files to plcsim's parser. A file that
// reads must describe distinct devices, and a refusal must say why. Files
// naming a parameter block file are skipped: they read from the disk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "NetworkFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find("pib-file") != std::string_view::npos)
        return 0;
    plcsim::NetworkFileError error;
    auto network = plcsim::ParseNetworkDescription(text, error, "/nonexistent");
    if (!network) {
        if (error.message.empty())
            std::abort();
        return 0;
    }
    std::set<ambrel::MacAddress> macs;
    for (plcsim::SimDevice* device : network->AllDevices()) {
        if (!macs.insert(device->Mac()).second)
            std::abort();
        network->PeersOf(*device);
    }
    return 0;
}
