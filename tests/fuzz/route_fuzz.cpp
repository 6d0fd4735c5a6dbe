// Feeds arbitrary /proc/net/route texts to the default-gateway reader. Every
// gateway it finds must be a dotted IPv4 address for an interface named in
// the text.

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SystemAdapters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, gateway] : corvix::ParseDefaultGateways(text)) {
        in_addr address{};
        if (name.empty() || text.find(name) == std::string_view::npos ||
            inet_pton(AF_INET, gateway.c_str(), &address) != 1) {
            std::abort();
        }
    }
    return 0;
}
