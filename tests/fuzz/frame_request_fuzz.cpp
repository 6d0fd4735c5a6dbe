// The raw-frame helper's reading of its parent's stream: framing and the
// request parser. Whatever comes in, a request that is read back builds the
// very bytes it was read from.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "FrameMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ambrel::frames;
    MessageStream stream;
    stream.Append(std::span<const uint8_t>(data, size));
    while (auto body = stream.Next()) {
        auto request = ParseRequest(*body);
        if (!request)
            continue;
        const std::vector<uint8_t> built = Encode(*request);
        if (std::vector<uint8_t>(built.begin() + kLengthPrefix, built.end()) != *body)
            std::abort();
    }
    return 0;
}
