// The input map page's view model: the header's pickers and profile menu, the slot area and the
// footer over an editing model, the selected device and the remapper's switch; the save
// dialog's proposed name.
#include <gtest/gtest.h>

#include "app/inputs/InputMapPageModel.h"
#include "peripherals/device/ProfileDevice.h"
#include "tests/app/inputs/InputsModelFixture.h"

namespace cobaltine {
namespace {

// Profiles 1 to 3 stored of 4 slots, 1 active, 3 the standard one; 2 and 3 deletable, 4 creatable.
ProfileState pageTestProfiles() {
    // Profile 3 is in the deletable list and is also the standard one, so it can show that being
    // standard blocks deletion even when the list allows it. Profile 1 is left out of the list,
    // and profile 4 has a slot but is not stored, which makes it the one to create.
    ProfileState state;
    state.active = 1;
    state.stored = {1, 2, 3};
    state.slots = {1, 2, 3, 4};
    state.selectable = {1, 2, 3};
    state.creatable = {4};
    state.deletable = {2, 3};
    state.standard = 3;
    return state;
}

// Profiles 1 to 3, profile 1 with a labelled layer and an unlabelled one.
InputLayout pageTestLayout(std::optional<int> active = 1) {
    // Layers 10 and 11 belong to profile 1 through their parent id; profiles 2 and 3 have none.
    // Layer ordinals count separately from profile ordinals, so layer 11 is shown as number 2.
    InputLayout::Fields fields = editedLayout(active).fields();
    fields.sets = {
        {.id = 1, .kind = InputSet::Kind::profile, .ordinal = 1},
        {.id = 2, .kind = InputSet::Kind::profile, .ordinal = 2},
        {.id = 3, .kind = InputSet::Kind::profile, .ordinal = 3},
        {.id = 10, .kind = InputSet::Kind::layer, .ordinal = 1, .label = "Fn", .parent = 1},
        {.id = 11, .kind = InputSet::Kind::layer, .ordinal = 2, .parent = 1}};
    return InputLayout(std::move(fields));
}

// Global layers 5 and 6 (the first labelled, which the global picker ignores), 6 active.
InputLayout globalLayersLayout() {
    // These layers have no parent, which is what makes them global rather than layers of a
    // profile.
    InputLayout::Fields fields = editedLayout(6).fields();
    fields.sets = {{.id = 5, .kind = InputSet::Kind::layer, .ordinal = 1, .label = "Game"},
                   {.id = 6, .kind = InputSet::Kind::layer, .ordinal = 2}};
    return InputLayout(std::move(fields));
}

// Writes down each profile call as text, such as "activate 2", and reports success, so a test can
// check which operation a command ran and with which profile.
struct RecordingProfileDevice final : ProfileDevice {
    std::vector<std::string> calls;
    Result<std::optional<ProfileState>> profileState() override { return std::nullopt; }
    Status activateProfile(int p) override { return record("activate", p); }
    Status createProfile(int p) override { return record("create", p); }
    Status deleteProfile(int p) override { return record("delete", p); }
    Status record(const std::string& what, int p) {
        calls.push_back(what + " " + std::to_string(p));
        return {};
    }
};

// A test changes the device, the model or the layout and then calls page again, since each call
// builds a new page from the fixture's present device. The defaults stand for the plain case:
// remapper on, no archive device.
class InputMapPageTest : public InputsModelFixture {
  protected:
    InputMapPageModel page(const InputsModel& model, const InputLayout& layout,
                           bool isRemapperEnabled = true, bool hasArchive = false) {
        return InputMapPageModel({.model = model,
                                  .layout = layout,
                                  .device = device,
                                  .isRemapperEnabled = isRemapperEnabled,
                                  .hasArchiveDevice = hasArchive,
                                  .localizer = localizer});
    }
    // The set is passed to both the table and the load so that the two agree. The table must be
    // stored before the load runs.
    std::shared_ptr<InputsModel> modelWithTable(InputLayout layout, int set) {
        auto model = makeModel(std::move(layout));
        store->table = editedTable(set);
        run(model->load(set));
        return model;
    }

    // Carries no profile state from the test data; tests that need profile pickers or the profile
    // menu set it themselves.
    std::optional<DeviceStore::Device> device = editedDevice(pageTestLayout());
    Localizer localizer = keyTextLocalizer();
};

// A table is loaded all the same, so the empty header is due to the missing device. The layout
// still lists three profiles, which shows that the picker needs the device's profile state and not
// just sets in the layout.
TEST_F(InputMapPageTest, WithoutADeviceTheHeaderIsEmpty) {
    device.reset();
    const InputLayout layout = pageTestLayout();
    auto model = modelWithTable(layout, 1);
    const auto shown = page(*model, layout);
    EXPECT_EQ(shown.deviceName(), "");
    EXPECT_EQ(shown.setPicker(), std::nullopt);  // no profile state
    EXPECT_FALSE(shown.profileMenu().has_value());
}

// Loading shows before the first read. Once the model has given up, the slots appear without their
// table and the footer stays off, so the page does not wait forever on an unreadable device.
TEST_F(InputMapPageTest, WithoutATableWhileNotBusyTheSlotsShowAndTheFooterIsOff) {
    const InputLayout layout = pageTestLayout();
    auto model = makeModel(layout);
    EXPECT_EQ(page(*model, layout).slotArea(), InputMapPageModel::SlotArea::loading);
    store->table.reset();
    run(model->load(1));  // the table cannot be read, however often it is tried
    // Moves the manual clock past the whole retry period, the number of retries times the pause
    // between them. Without this the model would still be busy, and the slot area could not be
    // checked in its final state.
    executor.advance(Seconds{InputsModel::tableRetries * InputsModel::retryPause.count()});
    ASSERT_FALSE(model->busy());
    const auto shown = page(*model, layout);
    EXPECT_EQ(shown.slotArea(), InputMapPageModel::SlotArea::buttons);
    EXPECT_FALSE(shown.isFooterEnabled());
    EXPECT_EQ(model->message(), "buttons.unreadable");
    // Same model and state, but with a key arrangement in the layout: that alone switches the slot
    // area from buttons to the keyboard.
    InputLayout::Fields keyboard = layout.fields();
    keyboard.arrangement = KeyboardArrangement{.keys = {{.slot = 1}}};
    EXPECT_EQ(page(*model, InputLayout(keyboard)).slotArea(),
              InputMapPageModel::SlotArea::keyboard);
}

// The model edits layer 11, whose parent is profile 1. The profile picker therefore selects 1
// while the layer picker selects 11.
TEST_F(InputMapPageTest, PickersOfProfilesLayersAndGlobalLayers) {
    device->state.profiles = pageTestProfiles();
    const InputLayout layout = pageTestLayout();
    auto model = modelWithTable(layout, 11);
    using Option = InputMapPageModel::Picker::Option;
    // The active profile is marked, the standard one has its own text, and the others show their
    // bare number. Profile 4 is not offered, as it has a slot but nothing stored.
    const auto profiles = page(*model, layout).setPicker();
    ASSERT_TRUE(profiles.has_value());
    EXPECT_EQ(profiles->kind, InputMapPageModel::Picker::Kind::profileSegmented);
    EXPECT_EQ(profiles->options,
              (std::vector<Option>{{1, "profile.active[1]"}, {2, "2"}, {3, "profile.default"}}));
    EXPECT_EQ(profiles->selection, 1);  // the profile of the edited layer
    EXPECT_TRUE(profiles->isEnabled);
    // The first option is the profile itself, under its own id 1, as the base layer. Layer 10
    // shows its label, while layer 11 has none and falls back to its ordinal.
    const auto layers = page(*model, layout).layerPicker();
    ASSERT_TRUE(layers.has_value());
    EXPECT_EQ(layers->options,
              (std::vector<Option>{{1, "input.layer.base"}, {10, "Fn"}, {11, "input.layer[2]"}}));
    EXPECT_EQ(layers->selection, 11);

    // Pending edits (or a busy model) hold both pickers.
    model->setPending({{2, InputAction::disabled()}});
    EXPECT_FALSE(page(*model, layout).setPicker()->isEnabled);
    EXPECT_FALSE(page(*model, layout).layerPicker()->isEnabled);

    // Global layers win over profiles, and show their ordinal whatever their label.
    const InputLayout global = globalLayersLayout();
    auto layered = modelWithTable(global, 5);
    // The device still has its profile state here, so the picker has both to choose from. Layer 5
    // is shown as "input.layer[1]" despite its label "Game", and layer 6 is marked as the active
    // set although 5 is the one being edited.
    const auto choice = page(*layered, global).setPicker();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->kind, InputMapPageModel::Picker::Kind::layerChoice);
    EXPECT_EQ(choice->options,
              (std::vector<Option>{{5, "input.layer[1]"}, {6, "input.layer.active[2]"}}));
    EXPECT_EQ(choice->selection, 5);
    EXPECT_EQ(page(*layered, global).layerPicker(), std::nullopt);
    // A profile without layers has no layer picker.
    auto second = modelWithTable(layout, 2);
    EXPECT_EQ(page(*second, layout).layerPicker(), std::nullopt);
}

// The menu acts on the profile being edited, which need not be the active one. Each entry has its
// own condition, and the verdict on the active profile switches the menu as a whole.
TEST_F(InputMapPageTest, TheProfileMenuOffersWhatTheProfileStateAllows) {
    device->state.profiles = pageTestProfiles();
    device->findings->verdicts[Stored::activeProfile.name()] = Finding::editable;
    const InputLayout layout = pageTestLayout();
    struct Case {
        int set;
        bool activates;
        bool deletes;
    };
    // Profile 1 is active and not deletable, so both entries are off. Profile 2 passes both
    // conditions. Profile 3 can be activated, but stays undeletable as the standard profile
    // although the deletable list contains it.
    for (const Case c : {Case{1, false, false}, Case{2, true, true}, Case{3, true, false}}) {
        SCOPED_TRACE(c.set);
        auto model = modelWithTable(layout, c.set);
        const auto menu = page(*model, layout).profileMenu();
        ASSERT_TRUE(menu.has_value());
        EXPECT_EQ(menu->profile, c.set);
        EXPECT_TRUE(menu->isEnabled);
        EXPECT_EQ(menu->activate.label, "profile.activate[" + std::to_string(c.set) + "]");
        EXPECT_EQ(menu->activate.isEnabled, c.activates);  // not on the active profile
        // Not the standard profile, nor one outside `deletable`.
        EXPECT_EQ(menu->remove.isEnabled, c.deletes);
        ASSERT_TRUE(menu->create.has_value());
        EXPECT_EQ(menu->create->label, "profile.create[4]");
        EXPECT_EQ(menu->creatable, 4);
    }

    auto model = modelWithTable(layout, 1);
    // A lock on the active profile disables the whole menu.
    device->findings->verdicts[Stored::activeProfile.name()] = Finding::rejected;
    EXPECT_FALSE(page(*model, layout).profileMenu()->isEnabled);
    // Put back so that the checks below depend on the profile lists alone and not on the rejected
    // verdict.
    device->findings->verdicts[Stored::activeProfile.name()] = Finding::editable;
    // Nothing creatable: no create item; nothing stored: no menu.
    device->state.profiles->creatable.clear();
    EXPECT_FALSE(page(*model, layout).profileMenu()->create.has_value());
    device->state.profiles->stored.clear();
    EXPECT_FALSE(page(*model, layout).profileMenu().has_value());
}

// A command carries the kind and the profile, and yields both the device call and the set to load
// once it is done. After activating or creating that is the command's own profile; after deleting,
// the profile is gone, so no set is named.
TEST_F(InputMapPageTest, ProfileCommandsRunTheirOperationAndNameTheSetLoadedAfter) {
    using Command = InputMapPageModel::ProfileCommand;
    RecordingProfileDevice profiles;
    for (const Command command :
         {Command{Command::Kind::activate, 2}, Command{Command::Kind::create, 4},
          Command{Command::Kind::delete_, 3}})
        EXPECT_TRUE(command.operation()(profiles).has_value());
    EXPECT_EQ(profiles.calls, (std::vector<std::string>{"activate 2", "create 4", "delete 3"}));
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ((Command{Command::Kind::activate, 2}.thenLoad()), 2);
    EXPECT_EQ((Command{Command::Kind::create, 4}.thenLoad()), 4);
    // A deletion loads the default set after it.
    EXPECT_EQ((Command{Command::Kind::delete_, 3}.thenLoad()), std::nullopt);

    const InputLayout layout = pageTestLayout();
    auto model = modelWithTable(layout, 2);
    EXPECT_EQ(page(*model, layout).deleteTitle(2), "profile.delete.confirm[2]");
    // Without a profile the title still has to be formed, and 0 takes the number's place.
    EXPECT_EQ(page(*model, layout).deleteTitle(std::nullopt), "profile.delete.confirm[0]");
    EXPECT_EQ(page(*model, layout).deleteButton(2), "profile.delete[2]");
}

// One model is followed through the states, so the three edits set below stay pending for the
// archive and remapper checks. Those show that apply or the footer can be off even with edits
// waiting.
TEST_F(InputMapPageTest, TheFooterFollowsPendingEditsOriginalsAndTheRemapper) {
    const InputLayout layout = pageTestLayout();
    auto model = modelWithTable(layout, 1);
    auto shown = page(*model, layout);
    EXPECT_TRUE(shown.isFooterEnabled());
    EXPECT_EQ(shown.applyLabel(), "buttons.apply");
    EXPECT_FALSE(shown.isApplyEnabled());
    EXPECT_FALSE(shown.isDiscardEnabled());
    // Three edits, so the label changes from the plain text to the counted one,
    // "buttons.apply.count[3]", and both buttons turn on.
    model->setPending(
        {{2, InputAction::disabled()}, {3, InputAction::disabled()}, {4, InputAction::disabled()}});
    EXPECT_EQ(page(*model, layout).applyLabel(), "buttons.apply.count[3]");
    EXPECT_TRUE(page(*model, layout).isApplyEnabled());
    EXPECT_TRUE(page(*model, layout).isDiscardEnabled());

    // On an archive device apply waits for the originals.
    EXPECT_FALSE(page(*model, layout).showsFiles());
    EXPECT_TRUE(page(*model, layout, true, true).showsFiles());
    EXPECT_FALSE(model->original().has_value());
    // The same three edits allowed apply a few lines above. Here the archive device is the one
    // difference, so the missing originals are what hold it back.
    EXPECT_FALSE(page(*model, layout, true, true).isApplyEnabled());

    // A keyboard the computer remaps, while the remapper is off.
    InputLayout::Fields software = layout.fields();
    // Both page arguments matter: the layout says the computer does the remapping, and the third
    // argument says whether the remapper runs. Switching it from false to true ends the wait and
    // turns the footer on, with the model untouched.
    software.isSoftware = true;
    software.arrangement = KeyboardArrangement{.keys = {{.slot = 1}}};
    const InputLayout keyboard(software);
    EXPECT_TRUE(page(*model, keyboard, false).waitsForRemapper());
    EXPECT_FALSE(page(*model, keyboard, false).isFooterEnabled());
    EXPECT_FALSE(page(*model, keyboard, true).waitsForRemapper());
    EXPECT_TRUE(page(*model, keyboard, true).isFooterEnabled());
}

// The button is absent at first and appears after identify mode has failed to start its listener,
// so it follows the model's need rather than the device or the layout.
TEST_F(InputMapPageTest, ThePermissionButtonShowsOnlyWhileInputMonitoringIsNeeded) {
    const InputLayout layout = pageTestLayout();
    auto model = modelWithTable(layout, 1);
    EXPECT_FALSE(page(*model, layout).showsPermission());
    // Must be set before identify mode is switched on, since that is when the listener is started.
    listenerStarts = false;
    model->setSelected({2});
    model->setIdentifying(true);  // the listener cannot start
    ASSERT_TRUE(model->needsInputMonitoring());
    EXPECT_TRUE(page(*model, layout).showsPermission());
}

// Punctuation and symbols are dropped without a replacement, so "2.0" becomes "20" and "_V3-Pro"
// closes up to "V3Pro". Spaces are kept even at the ends, and an empty name stays empty.
TEST(InputMapPageFileName, KeepsLettersNumbersAndSpacesPerCharacter) {
    // Whole characters are judged, not code points: the combining accent stays with the letter it
    // follows, and the emoji goes together with its variation selector, leaving the space before
    // it.
    const std::pair<std::string, std::string> cases[] = {
        {"Mouse Pro (Wireless) 2.0", "Mouse Pro Wireless 20"},
        {"  Naga_V3-Pro ", "  NagaV3Pro "},
        {"Souris é\u0301 Ω ٣", "Souris é\u0301 Ω ٣"},  // accents, other scripts, their digits
        {"鼠标 🖱️!", "鼠标 "},
        {"", ""},
    };
    for (const auto& [name, proposal] : cases)
        EXPECT_EQ(InputMapPageModel::proposedFileName(name), proposal) << name;
}

}  // namespace
}  // namespace cobaltine
