// A program's reading of what its raw-frame helper sends: framing and the
// reply parser. Whatever comes in, a reply that is read back builds the very
// bytes it was read from.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "FrameMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ambrel::frames;
    MessageStream stream;
    // Arriving in two pieces, as reads from a socket do.
    const size_t half = size / 2;
    stream.Append(std::span<const uint8_t>(data, half));
    auto body = stream.Next();
    stream.Append(std::span<const uint8_t>(data + half, size - half));
    for (; body || (body = stream.Next()); body = stream.Next()) {
        auto reply = ParseReply(*body);
        if (!reply)
            continue;
        const std::vector<uint8_t> built = Encode(*reply);
        if (std::vector<uint8_t>(built.begin() + kLengthPrefix, built.end()) != *body)
            std::abort();
    }
    return 0;
}
