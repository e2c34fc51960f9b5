// Lighting: brightness, light effect and idle lighting through the change path, and the light
// effects remembered per connection and profile for zones whose effect the device cannot report.
#include <algorithm>

#include <fmt/format.h>

#include "peripherals/device/LightingDevice.h"
#include "store/DeviceStore.h"
#include "store/LightEntry.h"

namespace cobaltine {
namespace {

constexpr std::string_view lightPrefix = "light.";

// "[0, 2]": the zone ids in the given order.
std::string zoneList(const std::vector<LightZone>& zones) {
    std::vector<int> ids;
    ids.reserve(zones.size());
    for (const LightZone& zone : zones)
        ids.push_back(zone.id);
    return fmt::format("[{}]", fmt::join(ids, ", "));
}

// The on-board profile the shown lighting belongs to.
std::optional<int> lightingProfile(const std::optional<DeviceStore::Device>& device) {
    if (!device || !device->state.lighting) return std::nullopt;
    return device->state.lighting->profile;
}

// The key under which the device's effects are remembered: its connection and active profile.
std::string profileKey(const DeviceStore::Device& device) {
    const auto& profiles = device.state.profiles;
    return device.connectionKey.profile(profiles ? std::optional(profiles->active) : std::nullopt);
}

}  // namespace

void DeviceStore::setBrightness(int value, const std::vector<LightZone>& zones) {
    const auto profile = lightingProfile(selected());
    change(
        "brightness" + zoneList(zones),
        [=](Device& d) {
            if (!d.state.lighting) return;
            auto& lighting = *d.state.lighting;
            if (lighting.brightness) lighting.brightness->value = value;
            for (auto& zone : lighting.zones)
                if (zone.brightness &&
                    std::any_of(zones.begin(), zones.end(),
                                [&](const LightZone& z) { return z == zone.zone; }))
                    zone.brightness->value = value;
        },
        {Stored::brightness}, writing(on<LightingDevice>([=](LightingDevice& l) {
            return l.setBrightness(value, zones, profile);
        })));
}

void DeviceStore::setEffect(const LightEffect& effect, const std::vector<LightZone>& zones) {
    const auto device = selected();
    if (!device) return;
    const auto profile = lightingProfile(device);
    const std::string key = profileKey(*device);
    // Shown at once, as brightness is, on the zones that offer effects (the only ones the editor
    // sets; on another a shown effect would declare the setting anew): the next edit of the
    // effect, its colour or speed, builds on this one. The read-back after the write replaces it
    // with what the device reports, where it reports effects; elsewhere the remembered effect
    // shows, which is this one only once its write was confirmed.
    change(
        "effect" + zoneList(zones),
        [=](Device& d) {
            if (!d.state.lighting) return;
            for (auto& zone : d.state.lighting->zones)
                if (!zone.effects.empty() &&
                    std::find(zones.begin(), zones.end(), zone.zone) != zones.end())
                    zone.effect = effect;
        },
        {Stored::effect},
        writing(on<LightingDevice>(
            [=](LightingDevice& l) { return l.setEffect(effect, zones, profile); })),
        [this, effect, zones, key] {
            for (const LightZone& zone : zones)
                remember(effect, zone, key);
        });
}

void DeviceStore::setLightIdle(int seconds, std::optional<LightEffect::Kind> effect) {
    const auto profile = lightingProfile(selected());
    change(
        "lightIdle",
        [=](Device& d) {
            if (!d.state.lighting || !d.state.lighting->idle) return;
            d.state.lighting->idle->timeout.value = seconds;
            d.state.lighting->idle->effect = effect;
        },
        {Stored::lightIdle}, writing(on<LightingDevice>([=](LightingDevice& l) {
            return l.setLightIdle(seconds, effect, profile);
        })));
}

std::map<int, LightEffect> DeviceStore::lighting() const {
    const auto device = selected();
    if (!device) return {};
    const std::string key = profileKey(*device);
    const auto& remembered = effects.get();
    const auto it = remembered.find(key);
    std::map<int, LightEffect> shown = it != remembered.end() ? it->second : stored(key);
    if (device->state.lighting)
        for (const auto& zone : device->state.lighting->zones)
            if (zone.effect) shown.insert_or_assign(zone.zone.id, *zone.effect);
    return shown;
}

void DeviceStore::remember(const LightEffect& effect, const LightZone& zone,
                           const std::string& key) {
    std::map<int, LightEffect> entry;
    effects.change([&](std::map<std::string, std::map<int, LightEffect>>& all) {
        // Effects remembered in earlier runs stay.
        if (!all.contains(key)) all[key] = stored(key);
        all[key].insert_or_assign(zone.id, effect);
        entry = all[key];
    });
    services_.defaults.setData(std::string(lightPrefix) + key, LightEntry::encode(entry));
}

std::map<int, LightEffect> DeviceStore::stored(const std::string& key) const {
    const std::string name = std::string(lightPrefix) + key;
    const auto entry = services_.defaults.data(name);
    if (!entry) return {};
    auto decoded = LightEntry::decode(*entry);
    if (decoded) return std::move(*decoded);
    trace().info("{} ignored: {}", name, decoded.error().message());
    return {};
}

}  // namespace cobaltine
