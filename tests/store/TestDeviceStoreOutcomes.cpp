/*
 * Checks what the store makes of a finished write: the notice shown for an error, the verdicts it
 * leaves in the findings of the model, and whether it disturbed other settings. Findings live in
 * two places, the published link and the saved store keyed by model, and the tests compare both.
 * The last test calls the side-effect check directly, on a scripted mouse whose state is changed
 * between the reading before the write and the one after.
 */
#include <gtest/gtest.h>

#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

TEST(DeviceStoreOutcomes, EveryFailureHasItsNotice) {
    using E = PeripheralError;
    // Most errors share the general rejection; stale, invalid, damaged, host-controlled and asleep
    // have keys of their own.
    const std::pair<E, const char*> errors[] = {
        {E::transport, "change.rejected"},    {E::invalidResponse, "change.rejected"},
        {E::stale, "change.stale"},           {E::busy, "change.rejected"},
        {E::failure, "change.rejected"},      {E::timeout, "change.rejected"},
        {E::notSupported, "change.rejected"}, {E::invalidValue, "change.invalid"},
        {E::unverified, "change.rejected"}, {E::cancelled, "change.rejected"},
        {E::damaged, "change.damaged"},       {E::hostControlled, "change.hostControlled"},
        {E::asleep, "device.asleep"},
    };
    for (const auto& [error, key] : errors)
        EXPECT_EQ(DeviceStore::notice(error), key) << toText(error);
    // True means that the other settings were put back, false that they were not.
    EXPECT_EQ(DeviceStore::notice(SideEffect{true}), "change.sideEffect");
    EXPECT_EQ(DeviceStore::notice(SideEffect{false}), "change.unrestored");
}

TEST(DeviceStoreOutcomes, AWriteTeachesTheFindingsOfTheModel) {
    struct Case {
        const char* name;
        std::optional<PeripheralError> error;
        std::optional<Finding> dpi;      // afterwards; it was editable
        std::optional<Finding> liftOff;  // afterwards; it had no verdict
        bool isSaved;
    };
    // A refusal takes the verdict from a setting that was editable and marks one without a verdict
    // as rejected. A timeout or an unsupported call says nothing about the setting, so neither
    // verdict moves and nothing is saved.
    const Case cases[] = {
        {"success", {}, Finding::editable, Finding::editable, true},
        {"failure", PeripheralError::failure, {}, Finding::rejected, true},
        {"unverified", PeripheralError::unverified, {}, Finding::rejected, true},
        {"timeout", PeripheralError::timeout, Finding::editable, {}, false},
        {"not supported", PeripheralError::notSupported, Finding::editable, {}, false},
    };
    for (const Case& c : cases) {
        Findings findings = editable({dpiKey});
        WriteFixture f(findings);
        f.store->record(c.error, {dpiKey, liftOffKey}, f.id);
        const Findings& now = *f.link().device.findings;
        EXPECT_EQ(now[dpiKey], c.dpi) << c.name;
        EXPECT_EQ(now[liftOffKey], c.liftOff) << c.name;
        // The starting findings exist only on the link, so in the unsaved cases the two places
        // differ.
        EXPECT_EQ(f.findings->findings(f.model) == now, c.isSaved) << c.name;
        if (!c.isSaved) {
            EXPECT_EQ(now, findings) << c.name;
        }
    }
}

TEST(DeviceStoreOutcomes, FindingsOfADeviceWithoutModelAreOnlyPublished) {
    WriteFixture f(Findings{});
    // The model is the key for saving; without it the verdict can only reach the link.
    f.store->links.change([](auto& links) { links[0].device.model.reset(); });
    f.store->record(std::nullopt, {dpiKey}, f.id);
    EXPECT_EQ((*f.link().device.findings)[dpiKey], Finding::editable);
    EXPECT_EQ(f.findings->findings(f.model), Findings{});

    // No findings at all: nothing to learn into.
    WriteFixture none(std::nullopt);
    none.store->record(std::nullopt, {dpiKey}, none.id);
    none.store->recordSideEffect({dpiKey}, none.id);
    EXPECT_EQ(none.link().device.findings, std::nullopt);
}

TEST(DeviceStoreOutcomes, ASideEffectLocksTheSettingsForThisVersion) {
    WriteFixture f(editable({dpiKey}));
    f.store->recordSideEffect({dpiKey}, f.id);
    const Findings& now = *f.link().device.findings;
    EXPECT_EQ(now[dpiKey], std::nullopt);
    // The mark is tied to the application version, and the lock below is worked out with that same
    // version.
    EXPECT_TRUE(now.hasSideEffect(dpiKey, DeviceStore::version()));
    EXPECT_EQ(f.shown().locks(now, DeviceStore::version()).at(dpiKey), Lock::sideEffect);
    EXPECT_EQ(f.findings->findings(f.model), now);
}

TEST(DeviceStoreOutcomes, TheSideEffectTestPutsOtherSettingsBack) {
    enum class Angle { staysPut, turnsAndReturns, turnsForGood, unreadable };
    struct Case {
        const char* name;
        Angle angle;
        std::optional<std::optional<SideEffect>> result;  // none: inconclusive
    };
    const Case cases[] = {
        {"nothing else changed", Angle::staysPut, std::optional<SideEffect>{}},
        {"put back", Angle::turnsAndReturns, std::optional(SideEffect{true})},
        {"not put back", Angle::turnsForGood, std::optional(SideEffect{false})},
        {"state after unreadable", Angle::unreadable, std::nullopt},
    };
    for (const Case& c : cases) {
        auto script = std::make_shared<FakeScript>();
        script->pointer = mousePointer();
        script->sensor =
            SensorState({{SensorSetting::angle, Adjustable(0, {0, 1}, Adjustable::Unit::toggle)}});
        Mouse mouse(script);
        // This must be read before the script is changed below, as it is what the later state is
        // compared with.
        const DeviceState before = *state(mouse);
        if (c.angle == Angle::unreadable)
            script->readFailures["pointerSettings"] = {PeripheralError::timeout};
        // The angle goes from 0 to 1 without being among the written settings, which makes it a
        // side effect.
        if (c.angle != Angle::staysPut && c.angle != Angle::unreadable)
            script->sensor->settings.at(SensorSetting::angle).value = 1;
        if (c.angle == Angle::turnsAndReturns)
            script->afterWrite = [&](const std::string& call) {
                if (call.starts_with("setSensor(angle,0)"))
                    script->sensor->settings.at(SensorSetting::angle).value = 0;
            };
        // The intended change itself; `dpiKey` is passed as written, so it does not count as a
        // side effect.
        script->pointer->dpi = 1600;
        const auto effect = DeviceStore::sideEffect({dpiKey}, mouse, before);
        using Answer = std::optional<std::optional<SideEffect>>;
        // Two levels of optional: an empty outer one is inconclusive, an empty inner one means
        // that nothing else changed.
        EXPECT_EQ(effect ? Answer(*effect) : std::nullopt, c.result) << c.name;
    }
}
