// Feeds arbitrary layout texts to the number readers of config.ini values and
// layout strings. The first byte picks how many numbers to read, the rest is
// the text. A list that reads must be its numbers one after another, each
// read alone where the previous one ended, with a comma between them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "TextNumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int count = 1 + data[0] % 6;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    int values[6] = {};
    const std::optional<int> read = ambrel::ParseIntList(text, values, count);
    if (!read)
        return 0;
    if (*read != count)
        std::abort();
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ',')
                std::abort();
            ++pos;
        }
        size_t used = 0;
        const std::optional<int> alone = ambrel::ParseLeadingInt(text.substr(pos), &used);
        if (!alone || *alone != values[i] || used == 0 || pos + used > text.size())
            std::abort();
        pos += used;
    }
    return 0;
}
