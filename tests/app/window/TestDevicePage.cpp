// A device page of the main window: which sections show their card, the red card of an unreadable
// section, and a render that updates the card in place instead of replacing it.
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "app/cards/PointerView.h"
#include "app/kit/Card.h"
#include "app/window/DevicePage.h"
#include "app/window/HostsCard.h"
#include "app/window/SectionStatus.h"

namespace cobaltine {
namespace {

// Wraps a state in the inputs of one fixed device that can be acted on, so that pages in these
// tests differ only by section and state.
DevicePage::Inputs inputsOf(DeviceState state) {
    DevicePage::Inputs inputs;
    inputs.device.id = "hid.1";
    inputs.device.name = "Mouse";
    inputs.device.state = std::move(state);
    inputs.canAct = true;
    return inputs;
}

// Builds a page and updates it once before returning, so its card and status already reflect
// `state`. Each call gives a new page; a test that follows one card across renders has to keep the
// page and call `update` itself.
std::unique_ptr<DevicePage> page(DeviceSection section, const DeviceState& state) {
    auto shown = std::make_unique<DevicePage>(
        section, DevicePage::Services{.environment = {}, .notes = [] { return NotesContext{}; }});
    shown->update(inputsOf(state));
    return shown;
}

// A state with a value for each section whose card depends on one. It is the counterpart of the
// empty state in the first test.
DeviceState everyValue() {
    DeviceState state;
    state.pointer = PointerSettings();
    // The in-place test later changes this to 1600 and looks for the new number in the old card.
    state.pointer->dpi = 800;
    state.profiles = ProfileState::derive(1, {1, 2}, std::nullopt, false, false, false, 1);
    state.lighting = LightingState();
    state.keys = AnalogKeysState();
    // One host that is this computer and connected, three slots and no offered actions.
    state.hosts = HostState{{Host{HostID("mac"), "Desk", 1, true, true}}, 3, {}};
    state.power = PowerState();
    state.indicators = IndicatorState();
    return state;
}

TEST(DevicePage, PointerResponseAndAudioAlwaysShowACardTheOthersOnlyWithTheirValue) {
    const DeviceState empty;
    const DeviceState full = everyValue();
    // Going through `allCases` means a newly added section is tested too: it must show a card with
    // the full state and, unless listed here, none with the empty one.
    for (DeviceSection section : allCases<DeviceSection>()) {
        const bool always = section == DeviceSection::pointer ||
                            section == DeviceSection::response || section == DeviceSection::audio;
        EXPECT_EQ(page(section, empty)->card() != nullptr, always) << toText(section);
        EXPECT_NE(page(section, full)->card(), nullptr) << toText(section);
    }
    // The keys card is titled.
    auto keys = page(DeviceSection::keys, full);
    auto* card = dynamic_cast<Card*>(keys->card());
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->title(), nullptr);
}

TEST(DevicePage, UnreadableSectionShowsTheRedCardAboveWhatItCanStillShow) {
    DeviceState state;
    // Only the hosts are marked unreadable and they have no value either, so the red card stands
    // alone there and the pointer page stays unaffected.
    state.unreadable = {Capability::hosts};
    auto hosts = page(DeviceSection::hosts, state);
    EXPECT_FALSE(hosts->status()->unreadableCard()->isHidden());
    EXPECT_EQ(hosts->card(), nullptr);
    EXPECT_TRUE(page(DeviceSection::pointer, state)->status()->unreadableCard()->isHidden());
    // Nothing to say: the status takes no room.
    EXPECT_TRUE(page(DeviceSection::pointer, state)->status()->isHidden());
}

TEST(DevicePage, RenderUpdatesTheCardInPlaceAndTheCardGoesWithItsValue) {
    DeviceState state = everyValue();
    auto pointer = page(DeviceSection::pointer, state);
    // Kept to compare identity: after the update the page must return the very same widget.
    QWidget* card = pointer->card();
    state.pointer->dpi = 1600;
    pointer->update(inputsOf(state));
    EXPECT_EQ(pointer->card(), card);
    EXPECT_EQ(dynamic_cast<PointerView*>(card)->model().dpiCard()->dpi, 1600);

    // The host card is made anew when the hosts change, and goes when they do.
    auto hosts = page(DeviceSection::hosts, state);
    QWidget* first = hosts->card();
    // Updating with equal hosts must keep the widget; only a changed host list replaces it.
    hosts->update(inputsOf(state));
    EXPECT_EQ(hosts->card(), first);
    state.hosts->hosts[0].isConnected = false;
    hosts->update(inputsOf(state));
    EXPECT_NE(hosts->card(), nullptr);
    EXPECT_NE(hosts->card(), first);
    // Without a value the section has nothing to show, so the card must go instead of staying with
    // old hosts.
    state.hosts.reset();
    hosts->update(inputsOf(state));
    EXPECT_EQ(hosts->card(), nullptr);
}

}  // namespace
}  // namespace cobaltine
