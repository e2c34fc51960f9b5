// The LampArray driver through the generic reader and prober, against the emulated device.
#include <gtest/gtest.h>

#include <memory>

#include "emulators/lamparray/LampArrayEmulator.h"
#include "peripherals/contract/UsageProfile.h"
#include "peripherals/lamparray/LampArray.h"
#include "peripherals/policies/DeviceReading.h"
#include "peripherals/policies/Probing.h"
#include "tests/peripherals/lamparray/LampReports.h"

using namespace cobaltine;

namespace {

using Emulator = LampArrayEmulator;
using namespace cobaltine::testing::lamps;
using Kind = LightEffect::Kind;

// Runs the driver through the generic functions state, opened and probe, and checks what they make
// of its results. This helper builds the driver with the fixed report IDs and lets the caller
// choose whether it may probe its effect. The emulator's write record shows that reading sends
// nothing and that a probe sends one hand-back at most. Probing depends on who holds the lamps, so
// the order of the calls within a test matters.
std::shared_ptr<LampArray> make(const std::shared_ptr<FeatureTransport>& transport,
                                bool probesEffect) {
    auto made = LampArray::make(transport, LampArray::Reports::fixed, "Lamps", false,
                                ProductID{0x1209, 0x0001}, std::nullopt, probesEffect);
    EXPECT_TRUE(made.has_value());
    return made ? *made : nullptr;
}

}  // namespace

TEST(LampArrayReading, StateHoldsTheOneZoneAndWhatTheHostSet) {
    const auto emulator = std::make_shared<Emulator>();
    const auto device = make(emulator, false);

    const auto before = state(*device);
    ASSERT_TRUE(before.has_value());
    // The generic reader must pass the driver's lighting on unchanged, with nothing listed as
    // unreadable although the driver has no pointer settings.
    EXPECT_EQ(before->lighting, device->lightingState().value());
    EXPECT_TRUE(before->unreadable.empty());
    EXPECT_TRUE(before->notes.empty());
    EXPECT_EQ(before->pointer, std::nullopt);

    ASSERT_TRUE(device->setEffect(LightEffect(Kind::fixed, {RGB{255, 0, 0}}), all, std::nullopt)
                    .has_value());
    const auto after = state(*device);
    ASSERT_TRUE(after.has_value());
    ASSERT_TRUE(after->lighting.has_value());
    EXPECT_EQ(after->lighting->zones.front().effect, LightEffect(Kind::fixed, {RGB{255, 0, 0}}));

    // A device without lamps has no lighting to show.
    const auto dark = make(std::make_shared<Emulator>(Emulator::Model{.lampCount = 0}), false);
    // The driver reports an empty lighting state here, not an error, and the reader turns that
    // into no lighting at all.
    EXPECT_EQ(state(*dark)->lighting, std::nullopt);
}

TEST(LampArrayReading, OpenedThroughTheStandardProfile) {
    const auto emulator = std::make_shared<Emulator>(Emulator::Model{.lampArrayKind = 2});
    const auto device =
        UsageProfile::lampArray().make(emulator, emulator->candidate(), emulator->interface());
    ASSERT_TRUE(device.has_value());
    // The caller suggests keyboard, but the device reports kind 2, so the identity must say mouse:
    // what the device tells outranks the suggestion.
    const Opened result = opened(**device, emulator->candidate(), PeripheralKind::keyboard);
    EXPECT_FALSE(result.isPartial());
    EXPECT_EQ(result.identity.kind, PeripheralKind::mouse);
    EXPECT_EQ(result.identity.name, emulator->model().name);
    ASSERT_TRUE(result.state.lighting.has_value());
    EXPECT_EQ(result.state.lighting->zones.size(), 1u);
    EXPECT_TRUE(emulator->writes().empty());
}

TEST(LampArrayReading, EffectProbe) {
    const auto emulator = std::make_shared<Emulator>();
    const auto device = make(emulator, true);
    // A rewrite that reads back correctly counts as editable. A refusal with notSupported, as for
    // brightness, becomes unprobed, which says nothing about whether the value could be changed.
    EXPECT_EQ(probe(*device, Stored::effect), Probe::Outcome::editable);
    EXPECT_EQ(emulator->writes(), std::vector<Bytes>{handBack});
    EXPECT_EQ(probe(*device, Stored::brightness), Probe::Outcome::unprobed);

    // While the host holds the lamps there is no own lighting to probe.
    ASSERT_TRUE(device->setEffect(LightEffect(Kind::off), all, std::nullopt).has_value());
    const auto written = emulator->writes().size();
    // Off is still host control, so the probe must not send a hand-back; that would switch the
    // device's own lighting on again.
    EXPECT_EQ(probe(*device, Stored::effect), Probe::Outcome::unprobed);
    EXPECT_EQ(emulator->writes().size(), written);

    // A device that no longer answers tells nothing.
    emulator->setFaults({.isSilent = true});
    // A transport error becomes unknown, not unprobed, even though the host still holds the lamps,
    // because the mode could not be read.
    EXPECT_EQ(probe(*device, Stored::effect), Probe::Outcome::unknown);

    // The standard catalogue never probes.
    EXPECT_EQ(probe(*make(std::make_shared<Emulator>(), false), Stored::effect),
              Probe::Outcome::unprobed);
}
