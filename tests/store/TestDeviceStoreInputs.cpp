#include <gtest/gtest.h>

#include "runtime/LogCapture.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

using Mapped = FakeDevice<InputArchiveDevice>;

// Slots that take a mouse button or nothing.
InputLayout layout(bool isSoftware, std::vector<int> slots = {1, 2}) {
    return InputLayout(
        InputLayout::Fields{.slots = std::move(slots),
                            .editable = {InputAction::Kind::mouse, InputAction::Kind::disabled},
                            .isSoftware = isSoftware});
}

// No verdict on the setting yet, and not to be probed in this version.
void unprove(WriteFixture& f, const Stored& setting) {
    f.store->links.change([&](auto& links) {
        auto& findings = *links[0].device.findings;
        findings.verdicts.erase(setting.name());
        findings.unprobed[setting.name()] = DeviceStore::version();
    });
}

// A device with an input map and archives, `inputs` editable, its layout as given.
struct InputFixture : WriteFixture {
    explicit InputFixture(std::shared_ptr<FakeScript> given = scripted(),
                          std::shared_ptr<Peripheral> object = nullptr,
                          Findings findings = editable({Stored::inputs}))
        : WriteFixture(std::move(findings), object ? object : std::make_shared<Mapped>(given),
                       given) {}
    static std::shared_ptr<FakeScript> scripted() {
        auto script = std::make_shared<FakeScript>();
        script->inputLayout = std::optional(layout(false));
        return script;
    }
    // The task's value; the test fails when it did not end.
    template <class T>
    T run(Task<T> task) {
        auto out = WriteFixture::run(std::move(task));
        EXPECT_TRUE(out.has_value());
        return std::move(*out);
    }
    void showLayout(const InputLayout& shown) {
        store->links.change([&](auto& links) { links[0].device.state.inputs = shown; });
    }
};

// A mouse with pointer settings beside its input map, every setting editable but the lift-off,
// which has no verdict: a lift-off write drains with its side-effect test.
struct MouseInputFixture : InputFixture {
    MouseInputFixture() : MouseInputFixture(mouseScript()) {}

  private:
    explicit MouseInputFixture(const std::shared_ptr<FakeScript>& given)
        : InputFixture(given,
                       std::make_shared<FakeDevice<PointerDevice, InputArchiveDevice>>(given),
                       editable(settings())) {
        unprove(*this, liftOffKey);
    }
    static std::shared_ptr<FakeScript> mouseScript() {
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        script->inputLayout = std::optional(layout(false));
        return script;
    }
    static std::vector<Stored> settings() {
        std::vector<Stored> all = mouseSettings();
        all.push_back(Stored::inputs);
        return all;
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
    const auto table = plain.run(plain.store->inputTable(2));
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(*table, std::nullopt);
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

TEST(DeviceStoreInputs, ABatchWriteRecordsItsOutcomeForInputs) {
    struct Case {
        const char* name;
        std::optional<PeripheralError> error;  // of the layout read the batch begins with
        std::optional<Finding> verdict;
    };
    const Case cases[] = {
        {"written", std::nullopt, Finding::editable},
        {"refused", PeripheralError::failure, Finding::rejected},
        {"busy", PeripheralError::busy, std::nullopt},
    };
    for (const Case& c : cases) {
        InputFixture f;
        unprove(f, Stored::inputs);
        if (c.error) f.script->readFailures["inputLayout"] = {*c.error};
        const DeviceState shown = f.shown();
        const std::vector<InputEntry> entries{{1, InputAction::disabled()},
                                              {2, InputAction::mouse(MouseButton::right)}};
        const auto result = f.run(f.store->setInputs(entries, 2));
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error(), *c.error) << c.name;
            EXPECT_EQ(f.writes(), std::vector<std::string>{}) << c.name;
        } else {
            ASSERT_TRUE(result.has_value()) << c.name;
            EXPECT_EQ(result->applied, entries) << c.name;
            EXPECT_EQ(f.writes(),
                      (std::vector<std::string>{"setInput(1,set:2)", "setInput(2,set:2)"}))
                << c.name;
        }
        EXPECT_EQ((*f.link().device.findings)[Stored::inputs], c.verdict) << c.name;
        // Nothing is published or queued: the editor shows what the call gave back.
        EXPECT_EQ(f.shown(), shown) << c.name;
        EXPECT_FALSE(f.store->notices.get().contains(f.id)) << c.name;
        EXPECT_TRUE(f.store->session.beginReading().has_value()) << c.name;
    }
}

TEST(DeviceStoreInputs, ASoftwareLayoutIsWrittenThroughTheSystemKeyMapping) {
    using Keyboard = FakeDevice<SoftwareKeysDevice, InputArchiveDevice>;
    const InputAction a = InputAction::key(0, 0x04);
    const InputAction b = InputAction::key(0, 0x05);
    // Slot 1 prints A, slot 2 B.
    KeyboardArrangement drawing;
    drawing.keys = {{.slot = 1, .x = 0}, {.slot = 2, .x = 1}};
    drawing.caps = {{1, a}, {2, b}};
    auto script = std::make_shared<FakeScript>();
    script->softwareKeys = std::optional(drawing);
    // No findings at all: a device write of the batch would record `inputs`.
    InputFixture f(script, std::make_shared<Keyboard>(script), Findings{});
    ASSERT_TRUE(f.shown().inputs && f.shown().inputs->isSoftware());
    const std::string connection = f.link().device.connectionKey.text;
    f.store->keyboards->attach({f.link().candidate, connection, drawing, f.link().device.name},
                               f.id);
    f.store->keyboards->setEnabled(true);
    f.keyMapping.calls.clear();

    const auto result = f.run(f.store->setInputs({{1, b}}, 1));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->applied, (std::vector<InputEntry>{{1, b}}));
    EXPECT_EQ(f.store->keyboards->assigned(connection), (std::map<int, InputAction>{{1, b}}));
    EXPECT_EQ(f.keyMapping.calls,
              (std::vector<FakeKeyMapping::Call>{{"Mouse", {{0x700000004, 0x700000005}}}}));
    // The device was only asked for its drawing, and the findings learnt nothing.
    for (const std::string& call : f.script->callsSoFar())
        EXPECT_EQ(call, "softwareKeys");
    EXPECT_EQ(f.link().device.findings, Findings{});
}

TEST(DeviceStoreInputs, ABatchWriteWaitsForTheDrain) {
    MouseInputFixture f;
    // The drain reads the state before and after writing the lift-off, and a change the batch
    // makes in between would count as a side effect of its own write and be put back.
    f.script->afterWrite = [&](const std::string& call) {
        if (call.starts_with("setInput(")) f.script->pointer->dpi = 1600;
    };
    f.script->hang("setLiftOff");
    f.store->setLiftOff(2);
    ASSERT_TRUE(f.runUntilHanging("setLiftOff"));
    auto done = std::make_shared<std::optional<Result<InputResult>>>();
    spawn(f.executor, into(f.store->setInputs({{1, InputAction::disabled()}}, 1), done));
    f.executor.runUntilIdle();
    f.executor.advance(Seconds{0.2});
    EXPECT_EQ(f.writes(), std::vector<std::string>{"setLiftOff(2)"});
    f.script->hang("setInput");
    f.script->release("setLiftOff");
    // Woken when the drain ends, without the clock moving.
    ASSERT_TRUE(f.runUntilHanging("setInput"));
    // Queued while the batch writes: drained after it.
    f.store->setDPI(1200, std::nullopt);
    f.script->release("setInput");
    ASSERT_TRUE(f.executor.runUntil([&] { return done->has_value(); }, Seconds{5}));
    EXPECT_TRUE((*done)->has_value());
    ASSERT_TRUE(f.runDrain());
    EXPECT_EQ(f.writes(), (std::vector<std::string>{"setLiftOff(2)", "setInput(1,set:1)",
                                                    "setDPI(1200,none)"}));
    EXPECT_EQ((*f.link().device.findings)[liftOffKey], Finding::editable);
    EXPECT_EQ((*f.link().device.findings)[Stored::inputs], Finding::editable);
}

TEST(DeviceStoreInputs, ABatchThatWaitedIsRefusedOnceAnEarlierOneWasRejected) {
    MouseInputFixture f;
    unprove(f, Stored::inputs);
    f.script->hang("setLiftOff");
    f.store->setLiftOff(2);
    ASSERT_TRUE(f.runUntilHanging("setLiftOff"));
    // Two batches wait for the drain.
    auto first = std::make_shared<std::optional<Result<InputResult>>>();
    auto second = std::make_shared<std::optional<Result<InputResult>>>();
    spawn(f.executor, into(f.store->setInputs({{1, InputAction::disabled()}}, 1), first));
    spawn(f.executor, into(f.store->setInputs({{2, InputAction::disabled()}}, 1), second));
    f.executor.runUntilIdle();
    // The drain's two reads after its write (its side-effect test and its read-back) pass; the
    // first batch then fails in a way that rejects the assignments, and the device would take the
    // second. The batches are woken as soon as the drain ends.
    f.script->readFailures["inputLayout"] = {std::nullopt, std::nullopt, PeripheralError::failure,
                                             std::nullopt};
    f.script->release("setLiftOff");
    // The one that did not get the session is woken again when the other's write ends.
    ASSERT_TRUE(
        f.executor.runUntil([&] { return first->has_value() && second->has_value(); }, Seconds{5}));
    ASSERT_FALSE((*first)->has_value());
    ASSERT_FALSE((*second)->has_value());
    // Which one runs first is the executor's; one failed, the other was refused unsent.
    EXPECT_EQ(std::set({(*first)->error(), (*second)->error()}),
              std::set({PeripheralError::failure, PeripheralError::notSupported}));
    EXPECT_EQ((*f.link().device.findings)[Stored::inputs], Finding::rejected);
    // The failed one stopped at reading the layout; the refused one never reached the device.
    EXPECT_EQ(f.writes(), std::vector<std::string>{"setLiftOff(2)"});
}

// A batch stopped for a journal, the device's own or its other connection's, publishes the notice
// that says so; any other stop publishes nothing (the editor says what the call gave back). One
// refused for the device's own journal used to publish nothing, so the editor said the write was
// interrupted.
TEST(DeviceStoreInputs, ABatchRefusedForAJournalPublishesItsNotice) {
    using JournalMap = FakeDevice<InputArchiveDevice, JournaledDevice>;
    const struct {
        const char* name;
        PeripheralError error;
        std::optional<Connection> elsewhere;
        std::optional<std::string> notice;
        Journal::State own = Journal::None{};
    } cases[] = {
        {"its own journal pending", PeripheralError::damaged, std::nullopt, "change.journalPending",
         Journal::Pending{}},
        {"its own journal unreadable", PeripheralError::damaged, std::nullopt,
         "change.journalUnreadable", Journal::Unreadable{}},
        {"the receiver's journal", PeripheralError::damaged, Connection::wireless,
         "change.elsewhere.wireless"},
        {"the cable's journal", PeripheralError::damaged, Connection::wired,
         "change.elsewhere.wired"},
        {"damaged of its own", PeripheralError::damaged, std::nullopt, std::nullopt},
        {"another stop", PeripheralError::timeout, Connection::wired, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = InputFixture::scripted();
        script->journalElsewhere = c.elsewhere;
        script->journal = c.own;
        InputFixture f(script, std::make_shared<JournalMap>(script));
        f.script->failures["setInput"] = {c.error};
        const auto result = f.run(f.store->setInputs({{1, InputAction::disabled()}}, 2));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->interruption, c.error);
        const auto& notices = f.store->notices.get();
        EXPECT_EQ(notices.contains(f.id) ? std::optional(notices.at(f.id)) : std::nullopt,
                  c.notice);
    }
}
