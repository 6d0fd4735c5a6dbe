// Feeds arbitrary config.ini values to the decoding of settings texts. The
// first byte picks the language and the number of UTF-16 units kept, the
// rest is the value. The text must keep within its units without a split
// surrogate pair, and what is written back must read as the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AnsiText.h"
#include "CodePage.h"

namespace {

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int language = (data[0] & 1) != 0 ? ambrel::kLanguageChinese : ambrel::kLanguageEnglish;
    const size_t maxUnits = data[0] >> 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::u16string text = ambrel::DecodeSettingsText(bytes, language, maxUnits);
    if (text.size() > maxUnits || (!text.empty() && IsHighSurrogate(text.back())))
        std::abort();

    // Decoding never makes unpaired surrogates, so the text goes back to UTF-8
    // unchanged and reads again as itself.
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i])) {
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1]))
                std::abort();
            ++i;
        } else if (IsLowSurrogate(text[i])) {
            std::abort();
        }
    }
    const std::string written = ambrel::EncodeSettingsText(text);
    if (ambrel::DecodeSettingsText(written, language, maxUnits) != text)
        std::abort();
    return 0;
}
