/*
 * Checks the built-in table of keyboard models and the functions that derive data from it. Small
 * hand-made inputs pin down the rules for finding base layers and laying out rows. The one table
 * entry is then compared with fixed values for its layers, drawing and provenance. The tests share
 * no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "via_device/ViaModels.h"

using namespace cobaltine;
using namespace cobaltine::via;

namespace {

ViaModels::Model modelsTestLayers(std::vector<std::string> names) {
    return ViaModels::Model{.name = "Test",
                            .arrangement = {},
                            .named = {},
                            .layers = Sourced(std::move(names), Provenance::device()),
                            .bluetooth = std::nullopt};
}

}  // namespace

TEST(ViaModels, BaseLayersBeginRunsOfEqualNames) {
    EXPECT_EQ(modelsTestLayers({}).baseLayers(), std::vector<int>{});
    EXPECT_EQ(modelsTestLayers({"Mac"}).baseLayers(), std::vector<int>{0});
    EXPECT_EQ(modelsTestLayers({"Mac", "Mac", "Win", "Win"}).baseLayers(),
              (std::vector<int>{0, 2}));
    // Only neighbours are compared: the second "p" at index 3 begins a new run although the name
    // already occurred at index 0.
    EXPECT_EQ(modelsTestLayers({"p", "q", "q", "p"}).baseLayers(), (std::vector<int>{0, 1, 3}));
}

TEST(ViaModels, HoldsTheB1ProWithItsDrawing) {
    ASSERT_EQ(ViaModels::all().size(), 1u);
    const ViaModels::Model& b1 = ViaModels::all().at(0x071B);
    EXPECT_EQ(b1.name, "B1 Pro");
    EXPECT_EQ(b1.layers.value, (std::vector<std::string>{"Mac", "Mac", "Win", "Win"}));
    EXPECT_EQ(b1.layers.source.kind, Provenance::Kind::officialTool);
    // Must be fatal, as the next lines dereference the optional.
    ASSERT_TRUE(b1.bluetooth.has_value());
    EXPECT_EQ(b1.bluetooth->value, 0x071B);
    EXPECT_EQ(b1.bluetooth->source.kind, Provenance::Kind::hardware);
    EXPECT_EQ(b1.named, ViaModels::keychronNamed());
    EXPECT_EQ(b1.baseLayers(), (std::vector<int>{0, 2}));

    const KeyboardArrangement& drawing = b1.arrangement;
    EXPECT_EQ(drawing.keys.size(), 78u);
    EXPECT_DOUBLE_EQ(drawing.width(), 15);
    EXPECT_DOUBLE_EQ(drawing.height(), 6);
    const auto slots = drawing.slots();
    EXPECT_EQ(std::set<int>(slots.begin(), slots.end()).size(), 78u);  // each slot once
    // Slots are not in numeric order: 131 comes first although the drawing also holds 37.
    EXPECT_EQ(slots.front(), 131);
    EXPECT_EQ(slots.back(), 143);

    const auto keyOf = [&](int slot) {
        return *std::find_if(drawing.keys.begin(), drawing.keys.end(),
                             [&](const auto& key) { return key.slot == slot; });
    };
    // Slots 53 and 89 split one unit of column 13: the upper half starts at y 5, the lower at 5.5.
    EXPECT_EQ(keyOf(89), (KeyboardArrangement::Key{89, 13, 5.5, 1, 0.5, 0}));
    EXPECT_EQ(keyOf(53), (KeyboardArrangement::Key{53, 13, 5, 1, 0.5, 0}));
    // Ends at x 15 and y 6, the drawing's bottom right corner.
    EXPECT_EQ(keyOf(143), (KeyboardArrangement::Key{143, 14, 5, 1, 1, 0}));
    EXPECT_EQ(keyOf(37), (KeyboardArrangement::Key{37, 13.5, 2, 1.5, 2, 0.25}));
    // Thirteen steps of 15/14 units put x at about 13.93, so a key one step wide ends at 15.
    EXPECT_DOUBLE_EQ(keyOf(98).x, 13 * 15.0 / 14.0);
}

TEST(ViaModels, DrawsRowsOfKeysGapsAndKeysBelow) {
    using K = ViaModels::Key;
    // A leading `below` has no key to stand under; rows count when empty.
    const KeyboardArrangement drawing = ViaModels::arrangement(
        {{ViaModels::Below{9}},
         {},
         {K{1, 1.5}, ViaModels::Gap{0.5}, K{2, 1, 0.5}, ViaModels::Below{3}, K{4}}});
    // The two rows before put y at 2. Key 1 and the gap take 1.5 + 0.5, so key 2 starts at x 2.
    // Key 3 hangs under it at 2 + 0.5 and takes no width of its own, so key 4 follows at x 3.
    EXPECT_EQ(drawing.keys, (std::vector<KeyboardArrangement::Key>{
                                {1, 0, 2, 1.5, 1, 0},
                                {2, 2, 2, 1, 0.5, 0},
                                {3, 2, 2.5, 1, 0.5, 0},
                                {4, 3, 2, 1, 1, 0},
                            }));
    EXPECT_TRUE(drawing.clusters.empty());
    EXPECT_TRUE(drawing.legends.empty());
}

TEST(ViaModels, NamesKeychronsVendorCodes) {
    const auto& named = ViaModels::keychronNamed();
    // Fatal, so that the indexes up to 23 below stay in range.
    ASSERT_EQ(named.size(), 24u);
    EXPECT_EQ(named[0], KeyFunction::bluetooth1);
    // Codes with no named function keep their place, so a code's offset remains its index.
    EXPECT_EQ(named[3], std::nullopt);
    EXPECT_EQ(named[4], std::nullopt);
    EXPECT_EQ(named[5], KeyFunction::macScreenLock);
    EXPECT_EQ(named[13], KeyFunction::macEmoji);
    EXPECT_EQ(named[22], KeyFunction::macPrintScreen);
    EXPECT_EQ(named[23], KeyFunction::batteryLevel);
}
