// The keys page's view model: the drawing's geometry at a set width, fills and marks, selection
// by click and by group, the analog keys whose travel is read, and the snap-tap row.
#include <gtest/gtest.h>

#include "app/inputs/KeysPageModel.h"
#include "tests/app/inputs/InputsModelFixture.h"

namespace cobaltine {
namespace {

// Keys 1 (1 unit) and 2 (1.5 units) in the top row, an ISO Return 3 beside them (1.5 by 2, its
// lower half 0.25 in), key 4 below key 1 without an entry in the table; a dial of slots 5 and 6
// and a round button 7 on the right. 5.5 units wide, 2 high.
InputLayout keysLayout() {
    InputLayout::Fields fields = editedLayout().fields();
    fields.slots = {0, 1, 2, 3, 4, 5, 6, 7};
    fields.arrangement = KeyboardArrangement{
        .keys = {{.slot = 1, .x = 0, .y = 0},
                 {.slot = 2, .x = 1, .y = 0, .width = 1.5},
                 {.slot = 3, .x = 2.5, .y = 0, .width = 1.5, .height = 2, .lowerInset = 0.25},
                 {.slot = 4, .x = 0, .y = 1},
                 {.slot = 0, .x = 1, .y = 1}},
        .clusters = {{.slots = {5, 6}, .x = 4.5, .y = 0, .width = 1, .size = 1, .isDial = true},
                     {.slots = {7}, .x = 4.5, .y = 1, .width = 1, .size = 0.8}}};
    fields.groups = {{InputGroup::Name::letters, {9, 2, 4, 1}}};
    return InputLayout(std::move(fields));
}

// Keys A, B and C on 1 to 3, D on 0 and the dial's first slot E.
InputTable keysTable() {
    return {1,
            {{0, InputAction::key(0, 0x07)},
             {1, InputAction::key(0, 0x04)},
             {2, InputAction::key(0, 0x05)},
             {3, InputAction::key(0, 0x06)},
             {5, InputAction::key(0, 0x08)}}};
}

AnalogKeysState keysAnalog(std::optional<SnapTap> snapTap = std::nullopt) {
    AnalogKeysState state;
    state.snapTap = snapTap;
    state.actuation = {1, 40};
    state.sensitivity = {1, 20};
    state.keys = {0, 1, 2, 3};
    return state;
}

class KeysPageTest : public InputsModelFixture {
  protected:
    KeysPageTest() { device->state.keys = keysAnalog(); }

    std::shared_ptr<InputsModel> loaded(std::vector<InputEntry> factory = {}) {
        auto model = makeModel(keysLayout());
        store->table = keysTable();
        store->snapshots = {std::optional<std::vector<InputEntry>>{},
                            std::optional<std::vector<InputEntry>>{std::move(factory)}};
        run(model->load(1));
        return model;
    }
    KeysPageModel keys(InputsModel& model) { return KeysPageModel(model, device, localizer); }

    std::optional<DeviceStore::Device> device = editedDevice(keysLayout());
    Localizer localizer = keyTextLocalizer();
};

TEST_F(KeysPageTest, GeometryAtAGivenWidth) {
    auto model = loaded();
    auto page = keys(*model);
    EXPECT_DOUBLE_EQ(*page.aspectRatio(), 5.5 / 2);
    const double unit = page.unit(550);
    ASSERT_DOUBLE_EQ(unit, 100);
    const auto caps = page.caps(unit);
    std::vector<int> drawn;
    for (const auto& cap : caps)
        drawn.push_back(cap.slot);
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 0}));  // key 4 has no entry
    using Frame = KeysPageModel::Frame;
    EXPECT_EQ(caps[0].frame, (Frame{1.5, 1.5, 97, 97}));
    EXPECT_EQ(caps[1].frame, (Frame{101.5, 1.5, 147, 97}));
    EXPECT_EQ(caps[2].frame, (Frame{251.5, 1.5, 147, 197}));
    EXPECT_DOUBLE_EQ(caps[2].inset, 25);
    EXPECT_DOUBLE_EQ(caps[2].top, 97);
    EXPECT_DOUBLE_EQ(caps[0].inset, 0);
    EXPECT_EQ(caps[0].legend, "A");
    EXPECT_EQ(caps[0].tooltip, "action.key[A]");

    const auto clusters = page.clusters(unit);
    ASSERT_EQ(clusters.size(), 2U);
    EXPECT_EQ(clusters[0].frame, (Frame{450, 0, 100, 100}));
    EXPECT_DOUBLE_EQ(clusters[0].side, 100);
    EXPECT_DOUBLE_EQ(clusters[0].ring, 2);  // a dial
    EXPECT_EQ(clusters[1].frame, (Frame{450, 100, 100, 100}));
    EXPECT_DOUBLE_EQ(clusters[1].side, 80);
    EXPECT_DOUBLE_EQ(clusters[1].ring, 1);
    ASSERT_EQ(clusters[0].slots.size(), 2U);
    EXPECT_EQ(clusters[0].slots[0].legend, "E");
    EXPECT_EQ(clusters[0].slots[1].legend, "");  // no entry
    EXPECT_EQ(clusters[0].slots[1].tooltip, "");
}

TEST_F(KeysPageTest, BeforeTheTableNoKeyIsDrawnAndClustersAreEmpty) {
    auto model = makeModel(keysLayout());
    auto page = keys(*model);
    EXPECT_TRUE(page.caps(100).empty());
    for (const auto& cluster : page.clusters(100))
        for (const auto& slot : cluster.slots)
            EXPECT_EQ(slot.legend, "");
}

TEST_F(KeysPageTest, FillsCompareWithTheFactoryAndDotsFollowPendingEdits) {
    // Factory: key 1 as now, key 2 as Z, no entry for key 3.
    auto model = loaded({{1, InputAction::key(0, 0x04)}, {2, InputAction::key(0, 0x1D)}});
    model->setSelected({0});
    // An edit back to the factory action still shows its dot, with the plain fill.
    model->set(2, InputAction::key(0, 0x1D));
    // An edit away from it shows both.
    model->set(1, InputAction::key(0, 0x1D));
    using Fill = KeysPageModel::Fill;
    std::map<int, std::pair<Fill, bool>> shown;
    for (const auto& cap : keys(*model).caps(100))
        shown[cap.slot] = {cap.fill, cap.isPending};
    EXPECT_EQ(shown[0], std::pair(Fill::selected, false));
    EXPECT_EQ(shown[1], std::pair(Fill::changed, true));
    EXPECT_EQ(shown[2], std::pair(Fill::plain, true));
    EXPECT_EQ(shown[3], std::pair(Fill::plain, false));  // no factory entry
}

TEST_F(KeysPageTest, ClicksAddOnlyOnAnalogKeyboardsAndGroupsKeepDrawnSlots) {
    auto model = loaded();
    auto page = keys(*model);
    page.select(1, false);
    page.select(2, true);
    page.select(3, true);
    page.select(2, true);  // off again
    EXPECT_EQ(model->selected(), (std::vector<int>{1, 3}));
    page.select(2, false);
    EXPECT_EQ(model->selected(), std::vector<int>{2});

    device->state.keys.reset();
    auto plain = keys(*model);
    plain.select(1, true);
    EXPECT_EQ(model->selected(), std::vector<int>{1});
    EXPECT_EQ(plain.hintKey(), "keys.selectOne");

    // Slot 9 is not drawn; the group's order is kept.
    plain.chooseGroup(InputGroup::Name::letters);
    EXPECT_EQ(model->selected(), (std::vector<int>{2, 4, 1}));
    ASSERT_EQ(plain.groups().size(), 1U);
    EXPECT_EQ(plain.groups()[0].label, "keys.group.letters");
}

TEST_F(KeysPageTest, TheReadingFollowsTheFirstAnalogKeyTheGenerationAndTheProfile) {
    auto model = loaded();
    auto page = keys(*model);
    EXPECT_EQ(page.reading(3).key, std::nullopt);  // nothing selected
    model->setSelected({4, 2, 1});                 // 4 is not analog
    EXPECT_EQ(page.travelKeys(), (std::vector<int>{2, 1}));
    const auto first = page.reading(3);
    EXPECT_EQ(first.key, 2);
    EXPECT_NE(page.reading(4), first);
    device->state.profiles = ProfileState();
    device->state.profiles->active = 2;
    EXPECT_NE(page.reading(3), first);
    EXPECT_EQ(page.reading(3).profile, 2);
    device->state.keys.reset();  // no analog keys: nothing to read
    EXPECT_EQ(keys(*model).reading(3).key, std::nullopt);
}

TEST_F(KeysPageTest, TravelRowsCommitToTheSelectedAnalogKeys) {
    auto model = loaded();
    model->setSelected({4, 2});
    auto page = keys(*model);
    const Travel travel(12, RapidTrigger(true, 5));
    EXPECT_EQ(page.actuationRow(travel)->range, (ClosedRange{1, 40}));
    EXPECT_EQ(page.rapidTriggerRow(travel)->range, (ClosedRange{1, 20}));
    EXPECT_EQ(page.actuationRow(std::nullopt), std::nullopt);
    EXPECT_EQ(page.rapidTriggerRow(Travel(12)), std::nullopt);
    EXPECT_EQ(page.commitActuation(20),
              StoreAction(StoreAction::SetActuation{20, std::vector<int>{2}}));
    EXPECT_EQ(page.snapTapRow(), std::nullopt);  // one of the two is not analog
    model->setSelected({1, 2, 3});
    EXPECT_EQ(page.commitRapidTrigger(RapidTrigger(false, 3)),
              StoreAction(
                  StoreAction::SetRapidTrigger{RapidTrigger(false, 3), std::vector<int>{1, 2, 3}}));
    EXPECT_EQ(page.snapTapRow(), std::nullopt);  // three keys
    device->state.keys.reset();
    EXPECT_EQ(keys(*model).actuationRow(travel)->range, (ClosedRange{1, 1}));
}

TEST_F(KeysPageTest, TheSnapTapRowJoinsExactlyTwoAnalogKeys) {
    device->state.keys = keysAnalog(SnapTap::make(true, std::vector<int>{2, 1}));
    auto model = loaded();
    auto page = keys(*model);
    EXPECT_EQ(page.hintKey(), "keys.select");
    model->setSelected({1, 2});
    auto row = page.snapTapRow();
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->label, "keys.snapTap[A|B]");
    EXPECT_TRUE(row->isOn);  // the pair in either order
    EXPECT_EQ(page.commitSnapTap(false),
              StoreAction(StoreAction::SetSnapTap{*SnapTap::make(false, std::vector<int>{1, 2})}));
    model->setSelected({1, 3});
    EXPECT_FALSE(page.snapTapRow()->isOn);
    // Key 0 cannot be one of a pair: the switch writes nothing.
    model->setSelected({0, 1});
    ASSERT_TRUE(page.snapTapRow().has_value());
    EXPECT_EQ(page.commitSnapTap(true), std::nullopt);
    // Marks under the pair's keys.
    std::vector<int> marked;
    for (const auto& cap : page.caps(100))
        if (cap.isSnapPair) marked.push_back(cap.slot);
    EXPECT_EQ(marked, (std::vector<int>{1, 2}));

    device->state.keys = keysAnalog();  // no snap tap
    EXPECT_EQ(keys(*model).hintKey(), "keys.selectTravel");
    EXPECT_EQ(keys(*model).snapTapRow(), std::nullopt);
}

TEST_F(KeysPageTest, TheCardExplainsSoftwareLayouts) {
    auto model = loaded();
    EXPECT_EQ(keys(*model).explanationKey(), "keys.explanation");
    EXPECT_EQ(keys(*model).name({2, InputAction::key(0, 0x05)}), "B");
    InputLayout::Fields software = keysLayout().fields();
    software.isSoftware = true;
    auto remapped = makeModel(InputLayout(software));
    EXPECT_EQ(keys(*remapped).explanationKey(), "keys.software");
}

}  // namespace
}  // namespace cobaltine
