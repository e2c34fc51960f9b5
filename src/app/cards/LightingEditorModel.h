#pragma once
// LightingEditorModel: what the lighting card shows for one redraw and the store actions of its
// changes. It is made from the device's lighting, the zone being edited (none: all zones), the
// effect to show per zone id (the store's remembered or reported effects) and the selected
// device's locks.
//
// Texts are returned as keys; a key of none means the value is shown as its decimal digits.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/cards/SettingLocks.h"
#include "app/state/StoreAction.h"
#include "peripherals/device/BrightnessRow.h"
#include "peripherals/device/EffectOption.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightingState.h"
#include "peripherals/device/Stored.h"
#include "peripherals/device/ZoneName.h"
#include "peripherals/policies/Lock.h"

namespace cobaltine {

class LightingEditorModel {
  public:
    // The colours a new effect starts from when the zone has none yet: red.
    static const std::vector<RGB> startColors;

    LightingEditorModel(const LightingState& lighting, std::optional<LightZone> selection,
                        const std::map<int, LightEffect>& effects, const SettingLocks& locks);

    // The zones edited: the selected one (none when the device no longer reports it), or all.
    [[nodiscard]] const std::vector<LightZone>& zones() const { return zones_; }
    [[nodiscard]] const std::optional<LightEffect>& effect() const { return effect_; }
    // The first shown zone's options that every other shown zone offers equally.
    [[nodiscard]] const std::vector<EffectOption>& options() const { return options_; }
    // The offered option of the shown effect's kind, when there is one.
    [[nodiscard]] std::optional<EffectOption> option() const;

    // The zone selector: empty when hidden (fewer than two zones, or linked zones); else "all"
    // (none) and then each zone with its name.
    struct ZoneEntry {
        std::optional<LightZone> zone;
        std::optional<ZoneName> name;  // none for "zone.all"
        friend bool operator==(const ZoneEntry&, const ZoneEntry&) = default;
    };
    [[nodiscard]] std::vector<ZoneEntry> selector() const;

    [[nodiscard]] std::optional<Lock> effectLock() const { return lockOf(locks_, Stored::effect); }
    [[nodiscard]] std::optional<Lock> brightnessLock() const {
        return lockOf(locks_, Stored::brightness);
    }
    [[nodiscard]] std::optional<Lock> idleLock() const { return lockOf(locks_, Stored::lightIdle); }

    // Effect changes, written to every shown zone.
    [[nodiscard]] StoreAction set(const LightEffect& effect) const;
    [[nodiscard]] StoreAction choose(const EffectOption& option,
                                     std::span<const RGB> palette) const;
    // The shown effect with the speed at position `index` of the option's list.
    [[nodiscard]] std::optional<StoreAction> chooseSpeed(int index) const;
    // 0 →, 1 ←, 2 ↓, 3 ↑: odd is reversed, above 1 is vertical.
    [[nodiscard]] std::optional<int> direction() const;
    [[nodiscard]] std::optional<StoreAction> chooseDirection(int direction) const;
    [[nodiscard]] std::optional<StoreAction> choosePalette(EffectPalette palette,
                                                           std::span<const RGB> colors) const;
    [[nodiscard]] std::optional<StoreAction> chooseColor(std::size_t index, RGB color) const;

    // Brightness: the value a row shows (its draft snapped while dragged) and the write on
    // release.
    [[nodiscard]] std::vector<BrightnessRow> brightnessRows() const;
    [[nodiscard]] static int working(const Adjustable& brightness, std::optional<double> draft);
    [[nodiscard]] static int percent(int value, const ClosedRange& bounds);
    [[nodiscard]] static StoreAction commitBrightness(const BrightnessRow& row, double draft);

    // Idle lighting.
    [[nodiscard]] static StoreAction setIdleTimeout(const LightIdle& idle, int seconds);
    [[nodiscard]] static StoreAction setIdleEffect(const LightIdle& idle, LightEffect::Kind kind);
    // "lighting.idle.never" for the value meaning never; none for a duration.
    [[nodiscard]] static std::optional<std::string> idleKey(const LightIdle& idle, int seconds);

    // Texts.
    [[nodiscard]] static std::string zoneKey(const ZoneName& name);  // "zone.numbered" with n
    [[nodiscard]] static std::string effectKey(LightEffect::Kind kind);
    [[nodiscard]] static bool isNumbered(const EffectOption& option);
    [[nodiscard]] static std::string paceKey(const EffectOption& option);
    [[nodiscard]] static std::optional<std::string> speedKey(const EffectSpeed& speed);
    [[nodiscard]] static std::optional<std::string> paletteKey(const EffectPalette& palette);
    // The arrows offered for an option (two, or four with an axis), by value 0 to 3.
    [[nodiscard]] static std::vector<std::string> directions(const EffectOption& option);

    // `current` followed by the colours of `palette` it does not use yet, cut to `count`.
    [[nodiscard]] static std::vector<RGB> colors(int count, const std::vector<RGB>& current,
                                                 std::span<const RGB> palette);

    // The allowed value a slider position snaps to. A range whose upper bound is off its step
    // grid caps a request there; that bound is no allowed value, so the nearest grid value is
    // taken instead.
    [[nodiscard]] static int allowedNearest(const Adjustable& value, double request);

  private:
    const LightingState& lighting_;
    std::optional<LightZone> selection_;
    SettingLocks locks_;
    std::vector<LightZone> zones_;
    std::optional<LightEffect> effect_;
    std::vector<EffectOption> options_;
};

}  // namespace cobaltine
