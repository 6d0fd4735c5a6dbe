// Which parameter files may replace a device's block: the generation told
// by the block's own length field, the length the generation needs, and the
// device key that must stay.

#include "UpgradeGuard.h"

#include <gtest/gtest.h>

#include "DeviceBlock.h"
#include "KeyDerivation.h"

namespace ambrel {
namespace {

using plcsim::Generation;

const MacAddress kMac{0x02, 0, 0, 0, 0, 0x01};
// Two different passwords give two different device keys; files built with kOtherKey are the ones
// whose device key would change.
const Key16 kKey = DeriveDeviceKey("ABCD-EFGH-IJKL-MNOP");
const Key16 kOtherKey = DeriveDeviceKey("WXYZ-WXYZ-WXYZ-WXYZ");

// Builds a complete default block for kMac with the default network key, so cases differ only in
// generation, total length and device key.
std::vector<uint8_t> Block(Generation generation, uint32_t length, const Key16& key = kKey) {
    return plcsim::MakeDefaultBlock(generation, length, kMac, key, kDefaultNetworkKey);
}

TEST(UpgradeGuardTest, FilesAreCheckedAgainstTheDevicesBlock) {
    // The device's current blocks; the fitting cases use other lengths (4000, 12000), so a file
    // need not match the current length.
    const auto first = Block(Generation::First, 15560);
    const auto second = Block(Generation::Second, 9040);
    auto firstCut = first;
    firstCut.resize(0x100);  // its length field no longer fits
    auto secondCut = second;
    secondCut.resize(0x800);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool secondGeneration;
        BlockProblem problem;
    };
    // As the empty and cut cases show, a file too short for its own length field gives TooShort,
    // not OtherGeneration.
    const Case cases[] = {
        {"first to first", Block(Generation::First, 4000), false, BlockProblem::None},
        {"second to second", Block(Generation::Second, 12000), true, BlockProblem::None},
        {"second to first", second, false, BlockProblem::OtherGeneration},
        {"first to second", first, true, BlockProblem::OtherGeneration},
        {"first cut short", firstCut, false, BlockProblem::TooShort},
        {"second cut short", secondCut, true, BlockProblem::TooShort},
        {"empty", {}, true, BlockProblem::TooShort},
        {"other key, first", Block(Generation::First, 15560, kOtherKey), false,
         BlockProblem::DeviceKeyChanged},
        {"other key, second", Block(Generation::Second, 9040, kOtherKey), true,
         BlockProblem::DeviceKeyChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag picks the device's block, e.g. "second to first" judges the 9040-byte
        // second-generation file against the 15560-byte first-generation block.
        const auto& current = c.secondGeneration ? second : first;
        EXPECT_EQ(CheckBlockForDevice(c.file, current, c.secondGeneration), c.problem);
    }
}

}  // namespace
}  // namespace ambrel
