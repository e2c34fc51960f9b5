#include <gtest/gtest.h>

#include "runtime/LogCapture.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Mapped = FakeDevice<InputArchiveDevice>;

InputLayout layout(bool isSoftware, std::vector<int> slots = {1, 2}) {
    return InputLayout(InputLayout::Fields{.slots = std::move(slots), .isSoftware = isSoftware});
}

// A device with an input map and archives, `inputs` editable, its layout as given.
struct InputFixture : WriteFixture {
    explicit InputFixture(std::shared_ptr<FakeScript> given = scripted())
        : WriteFixture(editable({Stored::inputs}), std::make_shared<Mapped>(given), given) {}
    static std::shared_ptr<FakeScript> scripted() {
        auto script = std::make_shared<FakeScript>();
        script->inputLayout = std::optional(layout(false));
        return script;
    }
    template <class T>
    T run(Task<T> task) {
        auto out = std::make_shared<std::optional<T>>();
        spawn(executor, into(std::move(task), out));
        EXPECT_TRUE(executor.runUntil([&] { return out->has_value(); }, Seconds{5}));
        return std::move(**out);
    }
    template <class T>
    static Task<void> into(Task<T> task, std::shared_ptr<std::optional<T>> out) {
        T value = co_await std::move(task);
        *out = std::move(value);
    }
    void showLayout(const InputLayout& shown) {
        store->links.change([&](auto& links) { links[0].device.state.inputs = shown; });
    }
};

}  // namespace

TEST(DeviceStoreInputs, ATableThatCannotBeReadIsLogged) {
    InputFixture f;
    LogCapture log;
    f.script->readFailures["inputTable(2)"] = {PeripheralError::timeout};
    EXPECT_EQ(f.run(f.store->inputTable(2)), std::nullopt);
    EXPECT_EQ(log.messages("deteccion"), std::vector<std::string>{"tabla de entradas 2: timeout"});

    WriteFixture plain;
    LogCapture quiet;
    auto out = std::make_shared<std::optional<std::optional<InputTable>>>();
    spawn(plain.executor, InputFixture::into(plain.store->inputTable(2), out));
    ASSERT_TRUE(plain.executor.runUntil([&] { return out->has_value(); }, Seconds{5}));
    EXPECT_EQ(**out, std::nullopt);
    EXPECT_TRUE(quiet.messages("deteccion").empty());
}

TEST(DeviceStoreInputs, ABatchWriteIsRefusedWhileInputsAreLocked) {
    InputFixture f;
    f.store->links.change([](auto& links) {
        links[0].device.findings->verdicts[Stored::inputs.name()] = Finding::rejected;
    });
    const auto findings = f.link().device.findings;
    const auto result = f.run(f.store->setInputs({InputEntry{1, InputAction::disabled()}}, 1));
    EXPECT_EQ(result.error(), PeripheralError::notSupported);
    EXPECT_EQ(f.link().device.findings, findings);
    EXPECT_TRUE(f.script->callsSoFar().empty());
}

TEST(DeviceStoreInputs, ASoftwareLayoutHasNoArchive) {
    InputFixture f;
    f.showLayout(layout(true));
    EXPECT_EQ(f.store->archiveDevice(), nullptr);
    EXPECT_EQ(f.run(f.store->inputArchive({}, 1)).error(), PeripheralError::notSupported);
    f.showLayout(layout(false));
    EXPECT_NE(f.store->archiveDevice(), nullptr);
}

TEST(DeviceStoreInputs, OnlyTheOriginalSnapshotRefreshesTheLayout) {
    struct Case {
        InputSnapshot which;
        bool fails;
        bool refreshes;
    };
    const Case cases[] = {{InputSnapshot::factory, false, false},
                          {InputSnapshot::original, false, true},
                          {InputSnapshot::original, true, false}};
    for (const Case& c : cases) {
        InputFixture f;
        f.script->inputLayout = std::optional(layout(false, {1, 2, 3}));
        f.script->inputSnapshot = std::optional(std::vector<InputEntry>{});
        if (c.fails) f.script->readFailures["inputSnapshot(set:1)"] = {PeripheralError::busy};
        const auto result = f.run(f.store->inputSnapshot(c.which, 1));
        EXPECT_EQ(result.has_value(), !c.fails);
        EXPECT_EQ(f.shown().inputs->slots() == std::vector<int>({1, 2, 3}), c.refreshes);
    }
}
