// The input editing model on the real store and an emulated Razer Naga V3 Pro behind the
// simulated HID backend: the buttons of the active profile read into the model, one edit applied
// and found in the emulator's memory and in the table read back.
#include <gtest/gtest.h>

#include "app/inputs/DeviceInputsStore.h"
#include "app/inputs/InputsModel.h"
#include "tests/app/inputs/KeyTextLocalizer.h"
#include "tests/store/EmulatedNaga.h"
#include "tests/store/WriteFixture.h"

namespace cobaltine {
namespace {

// Runs a model task to its end, waiting in real time for the device's worker.
bool runModelTask(testing::WriteFixture& f, Task<void> task) {
    auto done = std::make_shared<bool>(false);
    auto finishing = [](Task<void> inner, std::shared_ptr<bool> flag) -> Task<void> {
        co_await std::move(inner);
        *flag = true;
    };
    spawn(f.executor, finishing(std::move(task), done));
    return f.executor.runUntil([done] { return *done; }, Seconds{10});
}

TEST(InputsModelEndToEnd, TheNagasButtonsReadIntoTheModelAndOneEditWrittenBack) {
    testing::EmulatedNaga naga;
    ASSERT_TRUE(naga.channel);
    testing::WriteFixture f(testing::editable(Stored::all()), naga.channel);
    ASSERT_TRUE(f.shown().inputs.has_value());
    const InputLayout layout = *f.shown().inputs;
    ASSERT_EQ(layout.activeSet(), 1);

    auto model =
        InputsModel::make(f.link().candidate.id, layout,
                          {.store = std::make_shared<DeviceInputsStore>(*f.store, f.executor),
                           .localizer = keyTextLocalizer(),
                           .startListener = {}});
    ASSERT_TRUE(runModelTask(f, model->adopt(layout)));
    ASSERT_TRUE(model->table().has_value());
    EXPECT_EQ(model->table()->set, 1);
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_TRUE(model->original().has_value());
    EXPECT_TRUE(model->isEditable());
    const auto& entries = model->table()->entries;
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        InputEntry{0x01, InputAction::mouse(MouseButton::left)}),
              entries.end());

    model->set(0x05, InputAction::device(DeviceAction::dpiUp));
    ASSERT_TRUE(runModelTask(f, model->apply()));
    EXPECT_EQ(model->message(), "buttons.applied[1]");
    EXPECT_TRUE(model->pending().empty());
    // In the profile and in the settings in effect.
    for (const std::uint8_t memory : {std::uint8_t{1}, std::uint8_t{0}})
        EXPECT_EQ(naga.held(memory, 0x05), razer::ButtonAction::dpiUp()) << int(memory);

    // Read back from the device into a fresh load.
    ASSERT_TRUE(runModelTask(f, model->load(1)));
    const auto& reread = model->table()->entries;
    EXPECT_NE(std::find(reread.begin(), reread.end(),
                        InputEntry{0x05, InputAction::device(DeviceAction::dpiUp)}),
              reread.end());
}

}  // namespace
}  // namespace cobaltine
