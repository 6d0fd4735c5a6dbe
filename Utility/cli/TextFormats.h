#pragma once

// Small text forms the commands share: bytes as upper-case hexadecimal and
// the current UTC time.

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <span>
#include <string>

namespace ambrel {

inline std::string HexText(std::span<const uint8_t> bytes) {
    std::string text;
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

// The current time in UTC, in an strftime format.
inline std::string UtcText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

}  // namespace ambrel
