/*
 * Supplies the function that builds a panel card for a device: the widget together with a closure
 * that later refreshes it in place. Where a card needs a part of the state that may be absent, the
 * builder tests for it and returns an empty result if it is missing, and the closure tests again
 * on each newer device it is given. The closures hold plain pointers to their widgets, so a
 * closure must not be called once its widget is deleted. The widgets are created without being
 * handed a parent, which leaves placing and owning them to the caller.
 */
#include "app/panel/PanelCards.h"

#include "app/cards/AudioCard.h"
#include "app/cards/KeyboardRows.h"
#include "app/cards/LightingEditor.h"
#include "app/cards/PowerCard.h"
#include "app/cards/ReceiverCard.h"
#include "app/cards/ReceiverReadings.h"
#include "app/cards/SensorCard.h"
#include "app/cards/SwitchCard.h"
#include "app/cards/WheelCard.h"
#include "app/kit/Card.h"
#include "app/panel/PanelPointerCard.h"

namespace cobaltine {

namespace {

using Device = DeviceStore::Device;
using Built = PanelView::BuiltCard;

// The panel never shows the prompt language or the device's name.
const std::vector<AudioSetting>& panelAudio() {
    // One list for the program's lifetime, so the returned reference stays valid.
    static const std::vector<AudioSetting> shown{
        AudioSetting::noiseCancelling, AudioSetting::voicePrompts, AudioSetting::sidetone};
    return shown;
}

// Used for building and for updating alike, so an update cannot bring in the name that the first
// build left out.
AudioCard::Values audioValues(const Device& device, const SettingLocks& locks) {
    return {.audio = device.state.audio, .name = std::nullopt, .locks = locks};
}

// Another kind of device gets no rate here even when its state has one.
std::optional<RateState> keyboardRate(const Device& device) {
    return device.kind == PeripheralKind::keyboard ? device.state.rate : std::nullopt;
}

// A card of type W and its update, which reads the state the card shows (skipped while the
// device lacks it: the card is about to go).
template <class W, class Update>
Built kept(W* widget, Update update) {
    // Both the pointer and `update` are captured by value, as the closure outlives this call. The
    // lambda passed in works on the concrete type W, so no cast is needed.
    return {widget, [widget, update](const Device& device, const SettingLocks& locks) {
                update(*widget, device, locks);
            }};
}

}  // namespace

// `environment` and `effects` are copied into the returned builder, which can be called long after
// this function has returned.
PanelView::CardBuilder panelCards(
    CardEnvironment environment,
    std::function<std::map<int, LightEffect>(const std::string& id)> effects) {
    // Dereferences the lighting state unchecked, so callers test it first, as both the build and
    // the update below do. The effects are fetched by device id at each call, so an update shows
    // the current ones; without an `effects` function the map is empty.
    const auto lighting = [effects](const Device& device, const SettingLocks& locks) {
        return LightingEditor::Values{
            .lighting = *device.state.lighting,
            .effects = effects ? effects(device.id) : std::map<int, LightEffect>{},
            .locks = locks};
    };
    return [environment, lighting](PanelCard card, const Device& device,
                                   const SettingLocks& locks) -> Built {
        // Refers to the caller's device and is read only while building. The updates receive the
        // device anew and must not capture this reference, which may dangle by then.
        const DeviceState& state = device.state;
        switch (card) {
            case PanelCard::pointer:
                return kept(new PanelPointerCard(device, locks, environment),
                            [](PanelPointerCard& widget, const Device& now,
                               const SettingLocks& nowLocks) { widget.update(now, nowLocks); });
            case PanelCard::keyboard:
                return kept(
                    new SwitchCard(state.switches, keyboardRate(device), true, locks, environment),
                    [](SwitchCard& widget, const Device& now, const SettingLocks& nowLocks) {
                        // The rate goes through the same filter as in the build, so a device that
                        // is no keyboard gets none here either.
                        widget.update(now.state.switches, keyboardRate(now), nowLocks);
                    });
            case PanelCard::analog: {
                // The empty result carries neither a widget nor an update.
                if (!state.keys) return {};
                auto* rows = new KeyboardRows(*state.keys, state, locks, environment);
                // The titled card is what the column shows, but the values live in the rows inside
                // it. The result is therefore put together by hand instead of through `kept`,
                // which would pass the outer widget to the update. The closure relies on the rows
                // living as long as their card.
                auto* titled = new Card(environment.key("keyboard.keys"));
                titled->addContent(rows);
                return {titled, [rows](const Device& now, const SettingLocks& nowLocks) {
                            if (now.state.keys) rows->update(*now.state.keys, now.state, nowLocks);
                        }};
            }
            case PanelCard::audio:
                return kept(new AudioCard(audioValues(device, locks), panelAudio(), environment),
                            [](AudioCard& widget, const Device& now, const SettingLocks& nowLocks) {
                                // No test is needed: `audioValues` copies the audio state without
                                // dereferencing it.
                                widget.update(audioValues(now, nowLocks));
                            });
            case PanelCard::lighting:
                if (!state.lighting) return {};
                return kept(new LightingEditor(lighting(device, locks), environment),
                            [lighting](LightingEditor& widget, const Device& now,
                                       const SettingLocks& nowLocks) {
                                // If the lighting state has gone, the card keeps its last values
                                // instead of reading an empty optional.
                                if (now.state.lighting) widget.update(lighting(now, nowLocks));
                            });
            case PanelCard::wheel:
                if (!state.wheel) return {};
                return kept(new WheelCard(*state.wheel, locks, environment),
                            [](WheelCard& widget, const Device& now, const SettingLocks& nowLocks) {
                                if (now.state.wheel) widget.update(*now.state.wheel, nowLocks);
                            });
            case PanelCard::sensor:
                if (!state.sensor) return {};
                return kept(
                    new SensorCard(*state.sensor, locks, environment),
                    [](SensorCard& widget, const Device& now, const SettingLocks& nowLocks) {
                        if (now.state.sensor) widget.update(*now.state.sensor, nowLocks);
                    });
            case PanelCard::receiver:
                if (!state.indicators) return {};
                // This card takes a single lock, the one for the indicators, instead of the whole
                // set. It is picked out again from the newer locks at each update, so a lock that
                // changes later reaches the card.
                return kept(
                    new ReceiverCard(*state.indicators, receiverReadings(device),
                                     lockOf(locks, Stored::indicators), environment),
                    [](ReceiverCard& widget, const Device& now, const SettingLocks& nowLocks) {
                        if (now.state.indicators)
                            widget.update(*now.state.indicators, receiverReadings(now),
                                          lockOf(nowLocks, Stored::indicators));
                    });
            case PanelCard::power:
                if (!state.power) return {};
                return kept(new PowerCard(*state.power, locks, environment),
                            [](PowerCard& widget, const Device& now, const SettingLocks& nowLocks) {
                                // The test made before building says nothing about this later
                                // device, and dereferencing an empty optional is undefined
                                // behaviour.
                                if (now.state.power) widget.update(*now.state.power, nowLocks);
                            });
        }
        // Reached only by a value none of the cases lists; the caller gets the same empty result
        // as for a missing state.
        return {};
    };
}

}  // namespace cobaltine
