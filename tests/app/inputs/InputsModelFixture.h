#pragma once
// What the input editing model's tests share: a mouse layout with two profiles and a layer of the
// first, its table, a scripted store on a manual executor, and a fake identify listener.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "app/inputs/InputsModel.h"
#include "peripherals/input/MouseButton.h"
#include "peripherals/policies/Findings.h"
#include "runtime/Task.h"
#include "tests/app/inputs/KeyTextLocalizer.h"
#include "tests/app/inputs/ScriptedInputsStore.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine {

// Profiles 1 and 2, layer 3 of profile 1; slots 1 to 5; the left click required in both profiles.
inline InputLayout editedLayout(std::optional<int> active = 1, std::set<int> locked = {}) {
    using K = InputAction::Kind;
    return InputLayout({
        .sets = {{.id = 1, .kind = InputSet::Kind::profile, .ordinal = 1},
                 {.id = 2, .kind = InputSet::Kind::profile, .ordinal = 2},
                 {.id = 3, .kind = InputSet::Kind::layer, .ordinal = 1, .parent = 1}},
        .activeSet = active,
        .slots = {1, 2, 3, 4, 5},
        .editable = {K::mouse, K::key, K::media, K::device, K::disabled},
        .required = {InputLayout::Requirement(InputAction::mouse(MouseButton::left), {1, 2})},
        .locked = std::move(locked),
        .choices = {InputAction::mouse(MouseButton::left), InputAction::mouse(MouseButton::right),
                    InputAction::mouse(MouseButton::middle), InputAction::mouse(MouseButton::back),
                    InputAction::mouse(MouseButton::forward),
                    InputAction::device(DeviceAction::dpiUp), InputAction::disabled(),
                    InputAction::media(0xCD)},
        .keys = InputLayout::commonKeys(),
        .allowsModifiers = true,
    });
}

// Left, right, middle, back, and the key A with ⌘.
inline InputTable editedTable(int set = 1) {
    return {set,
            {{1, InputAction::mouse(MouseButton::left)},
             {2, InputAction::mouse(MouseButton::right)},
             {3, InputAction::mouse(MouseButton::middle)},
             {4, InputAction::mouse(MouseButton::back)},
             {5, InputAction::key(0x08, 0x04)}}};
}

// The selected device: a mouse whose input assignments are proven editable.
inline DeviceStore::Device editedDevice(InputLayout layout = editedLayout()) {
    DeviceStore::Device device;
    device.id = "hid.1";
    device.vendorID = 0x1532;
    device.productID = 0x00A8;
    device.location = 0x0103'0000'0000'0000;
    device.state.inputs = std::move(layout);
    Findings findings;
    findings.verdicts[Stored::inputs.name()] = Finding::editable;
    device.findings = findings;
    return device;
}

// A listener whose inputs the test sends and whose stop it sees.
struct FakeListening {
    std::function<void(const RawInput&)> onInput;
    bool isStopped = false;
    int starts = 0;
    std::pair<int, int> device;
    std::int64_t location = -1;
};

struct FakeIdentifyListener final : IdentifyListener {
    std::shared_ptr<FakeListening> listening;
    explicit FakeIdentifyListener(std::shared_ptr<FakeListening> l) : listening(std::move(l)) {}
    void stop() override { listening->isStopped = true; }
};

class InputsModelFixture : public ::testing::Test {
  protected:
    InputsModelFixture() { store->device = editedDevice(); }

    // The model over the scripted store; the listener starts unless `listenerStarts` is false.
    std::shared_ptr<InputsModel> makeModel(InputLayout layout = editedLayout()) {
        auto listening = listening_;
        bool* starts = &listenerStarts;
        return InputsModel::make(
            7, std::move(layout),
            {.store = store,
             .localizer = keyTextLocalizer(),
             .startListener = [listening, starts](int vendor, int product, std::int64_t location,
                                                  std::function<void(const RawInput&)> onInput)
                 -> std::unique_ptr<IdentifyListener> {
                 ++listening->starts;
                 if (!*starts) return nullptr;
                 listening->onInput = std::move(onInput);
                 listening->isStopped = false;
                 listening->device = {vendor, product};
                 listening->location = location;
                 return std::make_unique<FakeIdentifyListener>(listening);
             },
             .isEmulated = isEmulated});
    }

    // A model with the table of set 1 loaded, its originals known.
    std::shared_ptr<InputsModel> loadedModel(InputLayout layout = editedLayout()) {
        auto model = makeModel(std::move(layout));
        store->table = editedTable();
        run(model->load(std::nullopt));
        store->table.reset();
        store->tableReads.clear();
        store->snapshotReads.clear();
        return model;
    }

    // Starts the task and runs what is ready; true when it ended.
    bool run(Task<void> task, std::stop_token token = {}) {
        auto done = std::make_shared<bool>(false);
        spawn(executor, finishing(std::move(task), done), std::move(token));
        executor.runUntilIdle();
        return *done;
    }
    // As run, waiting in real time for work off the main executor (files).
    bool runOff(Task<void> task) {
        auto done = std::make_shared<bool>(false);
        spawn(executor, finishing(std::move(task), done));
        return executor.runUntil([done] { return *done; }, Seconds{10});
    }
    static Task<void> finishing(Task<void> task, std::shared_ptr<bool> done) {
        co_await std::move(task);
        *done = true;
    }

    ManualExecutor executor;
    std::shared_ptr<ScriptedInputsStore> store = std::make_shared<ScriptedInputsStore>(executor);
    std::shared_ptr<FakeListening> listening_ = std::make_shared<FakeListening>();
    bool listenerStarts = true;
    // The models made next are over emulated devices (the demo).
    bool isEmulated = false;
};

}  // namespace cobaltine
