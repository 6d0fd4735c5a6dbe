/*
 * Tests packing QoS settings into a parameter block and unpacking them, for the layout of each
 * generation, along with the four fixed presets and how a settings value is matched to one of
 * them. Each packing test starts from a block of minimumLength bytes, all 0x5A. Any byte the
 * packer writes outside the QoS fields therefore shows up as a changed byte.
 */
#include "QosPacking.h"

#include <gtest/gtest.h>

#include <vector>

namespace ambrel {
namespace {

struct LayoutCase {
    const char* name;
    const PibLayout* layout;
};

class QosPackingTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    const PibLayout& Layout() const { return *GetParam().layout; }
    // Built in the member initialiser from GetParam(), so its size follows the layout under test.
    std::vector<uint8_t> block_ = std::vector<uint8_t>(Layout().minimumLength, 0x5A);
};

TEST_P(QosPackingTest, MapBytesE4UnpackToRepeatedZeroToThreeAndPackBack) {
    // 0xE4 is 11 10 01 00 in two-bit groups; read from the low bits up they are 0, 1, 2, 3, and
    // four such bytes hold both eight-entry maps.
    for (size_t i = 0; i < 4; ++i)
        block_[Layout().priorityMap + i] = 0xE4;
    // The first switch byte belongs to the VLAN map and the second to the TOS map, as the
    // expectations below show.
    block_[Layout().mapSwitches] = 1;
    block_[Layout().mapSwitches + 1] = 0;
    const std::vector<uint8_t> original = block_;

    auto qos = UnpackQos(block_, Layout());
    ASSERT_TRUE(qos);
    const std::array<uint8_t, 8> expected{0, 1, 2, 3, 0, 1, 2, 3};
    EXPECT_EQ(qos->vlanPriorityMap, expected);
    EXPECT_EQ(qos->tosPriorityMap, expected);
    EXPECT_EQ(qos->vlanMapEnabled, 1);
    EXPECT_EQ(qos->tosMapEnabled, 0);
    // The base priorities were never set, so they read back as the 0x5A filler.
    EXPECT_EQ(qos->basePriorities, (std::array<uint8_t, 4>{0x5A, 0x5A, 0x5A, 0x5A}));

    ASSERT_TRUE(PackQos(block_, Layout(), *qos));
    // Packing what was just unpacked must reproduce every byte of the block.
    EXPECT_EQ(block_, original);
}

TEST_P(QosPackingTest, PackingTouchesOnlyTheQosFields) {
    const QosSettings preset = QosPreset(1);
    ASSERT_TRUE(PackQos(block_, Layout(), preset));
    for (size_t i = 0; i < block_.size(); ++i) {
        // A byte counts as a QoS field if it lies in the four base priorities, the two switches or
        // the four map bytes.
        const bool field = (i >= Layout().basePriorities && i < Layout().basePriorities + 4) ||
                           (i >= Layout().mapSwitches && i < Layout().mapSwitches + 2) ||
                           (i >= Layout().priorityMap && i < Layout().priorityMap + 4);
        if (!field) {
            EXPECT_EQ(block_[i], 0x5A) << "byte " << i;
        }
    }
    EXPECT_EQ(UnpackQos(block_, Layout())->vlanPriorityMap, preset.vlanPriorityMap);
}

TEST_P(QosPackingTest, ValuesAboveThreeDoNotSpillIntoTheirNeighbours) {
    QosSettings settings{};
    settings.vlanPriorityMap[0] = 0xFF;  // only its two bits may be set
    ASSERT_TRUE(PackQos(block_, Layout(), settings));
    // 0xFF masked to two bits gives 3 in the lowest bits of the first map byte, and the other
    // entries, all zero, leave the rest of the byte clear.
    EXPECT_EQ(block_[Layout().priorityMap], 0x03);
    auto back = UnpackQos(block_, Layout());
    EXPECT_EQ(back->vlanPriorityMap, (std::array<uint8_t, 8>{3, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_P(QosPackingTest, ShortBlockIsRefusedAndLeftAlone) {
    // One byte short of minimumLength is refused in both directions, and the block is left as it
    // was.
    block_.resize(Layout().minimumLength - 1);
    const std::vector<uint8_t> original = block_;
    EXPECT_FALSE(UnpackQos(block_, Layout()));
    EXPECT_FALSE(PackQos(block_, Layout(), QosPreset(2)));
    EXPECT_EQ(block_, original);
}

INSTANTIATE_TEST_SUITE_P(Generations, QosPackingTest,
                         ::testing::Values(LayoutCase{"First", &kFirstGenerationLayout},
                                           LayoutCase{"Second", &kSecondGenerationLayout}),
                         [](const auto& info) { return std::string(info.param.name); });

// The four presets, written out: base priorities 1, 1, 3, 2, the VLAN map
// on, the TOS map off, and the same eight entries in both maps.
TEST(QosPresetTest, PresetsHoldTheirFixedValues) {
    using Map = std::array<uint8_t, 8>;
    // The presets differ only in their first map entry, which equals the preset's number.
    const Map entries[kQosPresetCount] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 1, 2, 2, 3, 3},
        {2, 0, 0, 1, 2, 2, 3, 3},
        {3, 0, 0, 1, 2, 2, 3, 3},
    };
    for (int k = 0; k < kQosPresetCount; ++k) {
        SCOPED_TRACE(k);
        const QosSettings preset = QosPreset(k);
        EXPECT_EQ(preset.basePriorities, (std::array<uint8_t, 4>{1, 1, 3, 2}));
        EXPECT_EQ(preset.vlanMapEnabled, 1);
        EXPECT_EQ(preset.tosMapEnabled, 0);
        EXPECT_EQ(preset.vlanPriorityMap, entries[k]);
        EXPECT_EQ(preset.tosPriorityMap, entries[k]);
    }
}

TEST(QosPresetTest, RecognisesEachPresetAndNothingElse) {
    for (int k = 0; k < kQosPresetCount; ++k)
        EXPECT_EQ(RecognisePreset(QosPreset(k)), k);

    struct Case {
        const char* what;
        void (*change)(QosSettings&);
    };
    const Case notPresets[] = {
        {"TOS map on", [](QosSettings& q) { q.tosMapEnabled = 1; }},
        {"VLAN map off", [](QosSettings& q) { q.vlanMapEnabled = 0; }},
        {"other base priorities",
         [](QosSettings& q) {
             q.basePriorities = {0, 1, 2, 3};
         }},
        {"entry 0 above 3", [](QosSettings& q) { q.vlanPriorityMap[0] = 4; }},
        {"one TOS entry changed", [](QosSettings& q) { q.tosPriorityMap[7] = 0; }},
    };
    for (const Case& c : notPresets) {
        // Preset 2 with a single change is no longer recognised as any preset.
        QosSettings settings = QosPreset(2);
        c.change(settings);
        EXPECT_FALSE(RecognisePreset(settings)) << c.what;
    }
}

}  // namespace
}  // namespace ambrel
