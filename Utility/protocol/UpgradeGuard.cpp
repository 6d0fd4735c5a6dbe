/*
 * Judges whether a parameter block from a file suits the local device. Its generation is told by
 * whether its length field equals its own size. Its device key must equal the one in the block
 * read from the device.
 */
#include "UpgradeGuard.h"

#include <algorithm>

#include "ByteCursor.h"
#include "ParameterBlock.h"

namespace ambrel {

bool LooksFirstGeneration(std::span<const uint8_t> block) {
    auto length = ByteReader(block).Le16(kPibLengthOffset);
    return length && *length == block.size() &&
           block.size() >= kFirstGenerationLayout.minimumLength;
}

BlockProblem CheckBlockForDevice(std::span<const uint8_t> file, std::span<const uint8_t> current,
                                 bool secondGeneration) {
    const PibLayout& layout = PibLayoutOf(secondGeneration);
    // A block whose length field matches its size counts as first generation regardless of how the
    // device is marked.
    const bool first = LooksFirstGeneration(file);
    if (secondGeneration && first)
        return BlockProblem::OtherGeneration;
    if (!secondGeneration && !first) {
        // For a first-generation device, a file failing that test is called OtherGeneration only
        // when it is long enough to be a second-generation block; a shorter one is TooShort.
        return file.size() >= kSecondGenerationLayout.minimumLength ? BlockProblem::OtherGeneration
                                                                    : BlockProblem::TooShort;
    }
    if (file.size() < layout.minimumLength)
        return BlockProblem::TooShort;
    // Key bytes missing from either block count as a changed key, so a short current block also
    // stops the upgrade.
    auto fileKey = ByteReader(file).Bytes(layout.deviceKey, 16);
    auto currentKey = ByteReader(current).Bytes(layout.deviceKey, 16);
    if (!fileKey || !currentKey ||
        !std::equal(fileKey->begin(), fileKey->end(), currentKey->begin(), currentKey->end())) {
        return BlockProblem::DeviceKeyChanged;
    }
    return BlockProblem::None;
}

}  // namespace ambrel
