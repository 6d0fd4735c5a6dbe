#pragma once

// Checks a parameter block from a file against the block the local device
// has now, before it is sent: a block made for the other generation, or one
// that would take the device's key away, leaves a device that does not work
// or that its owner can no longer reach.

#include <cstdint>
#include <span>

namespace ambrel {

enum class BlockProblem {
    None,
    TooShort,          // too short to hold the fields of the device's generation
    OtherGeneration,   // laid out for the other generation
    DeviceKeyChanged,  // its device key differs from the device's current one
};

// A first-generation block states its own length at offset 4.
bool LooksFirstGeneration(std::span<const uint8_t> block);

// `current` is the device's block as read from it.
BlockProblem CheckBlockForDevice(std::span<const uint8_t> file, std::span<const uint8_t> current,
                                 bool secondGeneration);

}  // namespace ambrel
