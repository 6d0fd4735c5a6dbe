/*
 * Checks the shape of a request frame before any handler runs, returning empty text on success or
 * the reason it is ignored. Types no device handles pass untouched. A known type needs byte 14 to
 * read 0. It also needs either the second-generation frame length or the first-generation length
 * that FirstGenerationLength derives from the type's payload.
 */
#include "RequestCheck.h"

#include <algorithm>
#include <optional>

namespace plcsim {

namespace {

using ambrel::MessageType;

constexpr size_t kVersionOffset = 14;
constexpr size_t kChunkLengthOffset = 22;  // 0xA020: the chunk that follows

// The length of a first-generation request of this type, or nothing when
// the type has no first-generation form (or is unknown).
std::optional<size_t> FirstGenerationLength(const Request& request) {
    std::optional<size_t> payload;
    switch (static_cast<MessageType>(request.type)) {
        case MessageType::Version:
        case MessageType::Restart:
        case MessageType::NetworkInfo:
        case MessageType::FactoryDefaults:
            payload = 0;
            break;
        case MessageType::ReadChunk:
            payload = 8;
            break;
        case MessageType::Commit:
            payload = 2;
            break;
        case MessageType::SetKey:
            payload = 40;
            break;
        case MessageType::FinishUpgrade:
            payload = 18;
            break;
        case MessageType::WriteChunk:
            // The length depends on the chunk length field at offset 22. If the frame is too short
            // to hold that field, the type has no first-generation length and only the
            // second-generation length is accepted.
            if (auto chunk = request.reader.Le16(kChunkLengthOffset))
                payload = 12 + size_t{*chunk};
            break;
        case MessageType::ModuleOperation:
            break;
    }
    if (!payload)
        return std::nullopt;
    // A short frame is raised to kShortRequestLength. With a 20-byte header and a minimum of 64,
    // Commit gives 22 and so 64, while a WriteChunk with a 100-byte chunk gives 20 + 112 = 132.
    return std::max(ambrel::header::kPayload + *payload, ambrel::kShortRequestLength);
}

bool IsKnownType(uint16_t type) {
    switch (static_cast<MessageType>(type)) {
        case MessageType::Version:
        case MessageType::Restart:
        case MessageType::WriteChunk:
        case MessageType::ReadChunk:
        case MessageType::Commit:
        case MessageType::NetworkInfo:
        case MessageType::SetKey:
        case MessageType::FactoryDefaults:
        case MessageType::FinishUpgrade:
        case MessageType::ModuleOperation:
            return true;
    }
    return false;
}

}  // namespace

std::string CheckRequestFrame(const Request& request) {
    if (!IsKnownType(request.type))
        return {};
    // A frame too short to hold byte 14 also fails here.
    const auto version = request.reader.U8(kVersionOffset);
    if (version != 0) {
        return "ignored: message version " + std::to_string(version.value_or(0)) + ", not 0";
    }
    const size_t length = request.frame.size();
    if (length == ambrel::kSecondGenerationFrameLength)
        return {};
    const std::optional<size_t> first = FirstGenerationLength(request);
    if (first && length == *first)
        return {};
    // Lists every acceptable length, e.g. "ignored: frame of 100 bytes, not 64 or 1448".
    std::string expected = std::to_string(ambrel::kSecondGenerationFrameLength);
    if (first)
        expected = std::to_string(*first) + " or " + expected;
    return "ignored: frame of " + std::to_string(length) + " bytes, not " + expected;
}

}  // namespace plcsim
