// The input editor's model kept matched to the selected device, and which form the inputs page
// takes: the editor alone, the editor under a header, or the card page.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "StandInInputsModel.h"
#include "app/window/DevicePageModel.h"
#include "app/window/InputsUpkeep.h"

namespace cobaltine {
namespace {

DeviceStore::Device withLayout(bool isAccessible = true) {
    DeviceStore::Device device;
    device.id = "hid.1";
    device.state.inputs = InputLayout({.isAccessible = isAccessible});
    return device;
}

class InputsUpkeepTest : public ::testing::Test {
  protected:
    InputsUpkeepTest() : defaults(folder.path().toStdString()), state(defaults) {}

    // Makes stand-in models and counts them.
    MakeInputsModel make = [this](std::uint64_t id, const InputLayout&) {
        ++made;
        return standInInputsModel(id);
    };

    QTemporaryDir folder;
    Defaults defaults;
    AppState state;
    int made = 0;
};

TEST_F(InputsUpkeepTest, ReplacesForAnotherDeviceKeepsForTheSameAndNeverClears) {
    const DeviceStore::Device device = withLayout();
    keepInputsModel(state, 7, &device, make);
    ASSERT_NE(state.inputs(), nullptr);
    EXPECT_EQ(state.inputs()->id(), 7U);
    const auto first = state.inputs();

    // The same candidate again: the model stays, and stops identifying.
    first->setIdentifying(true);
    keepInputsModel(state, 7, &device, make);
    EXPECT_EQ(state.inputs(), first);
    EXPECT_FALSE(first->isIdentifying());
    EXPECT_EQ(made, 1);

    // Another candidate: a fresh model.
    keepInputsModel(state, 8, &device, make);
    EXPECT_NE(state.inputs(), first);
    EXPECT_EQ(state.inputs()->id(), 8U);

    // No identity (no link, or a layout not accessible) or no layout: the held model stays, but
    // identification stops.
    const auto second = state.inputs();
    const DeviceStore::Device bare;
    for (const auto& [identity, selected] :
         std::vector<std::pair<std::optional<std::uint64_t>, const DeviceStore::Device*>>{
             {std::nullopt, &device}, {9, &bare}, {9, nullptr}}) {
        second->setIdentifying(true);
        keepInputsModel(state, identity, selected, make);
        EXPECT_EQ(state.inputs(), second);
        EXPECT_FALSE(second->isIdentifying());
    }
    EXPECT_EQ(made, 2);

    // Without an editor nothing makes a model: the state stays as it is.
    keepInputsModel(state, 10, &device, {});
    EXPECT_EQ(state.inputs(), second);
}

TEST(InputsPageForm, EditorOnlyForTheModelOfTheSelectedLinkAndAloneWithNothingToSay) {
    const DeviceStore::Device device = withLayout();
    const DeviceState bare;
    const auto model = standInInputsModel(7);
    struct Case {
        const char* name;
        InputsPageInputs inputs;
        InputsPageForm form;
    };
    const InputsPageInputs base{.state = &device.state, .model = model.get(), .identity = 7};
    auto with = [&base](auto change) {
        InputsPageInputs inputs = base;
        change(inputs);
        return inputs;
    };
    const std::vector<Case> cases{
        {"editor alone", base, InputsPageForm::editor},
        {"a note", with([](auto& i) { i.hasNotes = true; }), InputsPageForm::editorWithHeader},
        {"unreadable", with([](auto& i) { i.isUnreadable = true; }),
         InputsPageForm::editorWithHeader},
        {"a notice", with([](auto& i) { i.hasNotice = true; }), InputsPageForm::editorWithHeader},
        {"restorable", with([](auto& i) { i.canRestore = true; }),
         InputsPageForm::editorWithHeader},
        // The offer's place is held before it comes.
        {"keeps originals", with([](auto& i) { i.keepsOriginals = true; }),
         InputsPageForm::editorWithHeader},
        {"no layout", with([&bare](auto& i) { i.state = &bare; }), InputsPageForm::cards},
        {"no model", with([](auto& i) { i.model = nullptr; }), InputsPageForm::cards},
        // An older model while the selected link is another device, or not accessible.
        {"model of another device", with([](auto& i) { i.identity = 8; }), InputsPageForm::cards},
        {"not accessible", with([](auto& i) { i.identity.reset(); }), InputsPageForm::cards},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inputsPageForm(c.inputs), c.form) << c.name;
}

TEST(DevicePageModel, UnreadableWhenACapabilityOfTheSectionFailed) {
    DeviceState state;
    state.unreadable = {Capability::profiles, Capability::audio};
    EXPECT_TRUE(isUnreadable(DeviceSection::inputs, state));
    EXPECT_TRUE(isUnreadable(DeviceSection::audio, state));
    EXPECT_FALSE(isUnreadable(DeviceSection::pointer, state));
    EXPECT_FALSE(isUnreadable(DeviceSection::inputs, DeviceState{}));
}

}  // namespace
}  // namespace cobaltine
