// The emulated device's lighting: the zone list, which it answers or refuses, and per store and
// zone a brightness and an effect, kept as written. A zone can refuse reads of its effect, or
// answer writes to it as an unknown command.
#include <algorithm>

#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerReplyStatus.h"

namespace cobaltine::razer {

namespace {

using reply::accepted;
using reply::refusal;
constexpr std::uint8_t lightingClass = 0x0F;
constexpr std::uint8_t zoneListID = 0x80;
constexpr std::uint8_t effectReadID = 0x82;
constexpr std::uint8_t effectWriteID = 0x02;
constexpr std::uint8_t brightnessWriteID = 0x04;
constexpr std::size_t zoneRecord = 5;
constexpr std::size_t mostZones = 16;

}  // namespace

void RazerEmulator::powerOnLights(const std::vector<std::uint8_t>& stores) {
    for (const std::uint8_t store : stores) {
        for (const Light& light : model_.lights) {
            const Bytes brightness{store, light.zone, light.brightness};
            values_[keyOf(Setting::brightness, brightness)] = brightness;
            Bytes effect{store, light.zone};
            effect.insert(effect.end(), light.effect.begin(), light.effect.end());
            values_[keyOf(Setting::effect, effect)] = effect;
        }
    }
}

std::optional<Report> RazerEmulator::answerLighting(const Report& request) const {
    if (request.commandClass != lightingClass) return std::nullopt;
    if (request.commandID == zoneListID) {
        if (!model_.listsZones) return replyTo(request, refusal, request.arguments);
        Bytes records;
        for (std::size_t i = 0; i < std::min(model_.lights.size(), mostZones); ++i) {
            // The second byte keeps the record of the general zone (0x00) from ending the list.
            records.insert(records.end(), {model_.lights[i].zone, 0x01});
            records.insert(records.end(), zoneRecord - 2, 0x00);
        }
        return replyTo(request, accepted, records);
    }
    if (request.commandID == effectWriteID || request.commandID == brightnessWriteID) {
        const std::uint8_t zone = request.arguments[1];
        const bool isRefused = std::ranges::any_of(model_.lights, [zone](const Light& light) {
            return light.zone == zone && !light.takesWrites;
        });
        if (isRefused) return replyTo(request, model_.unknownStatus, request.arguments);
    }
    if (request.commandID == effectReadID) {
        const std::uint8_t zone = request.arguments[1];
        const bool isSilent = std::ranges::any_of(model_.lights, [zone](const Light& light) {
            return light.zone == zone && !light.readsEffect;
        });
        if (isSilent) return replyTo(request, refusal, request.arguments);
    }
    return std::nullopt;
}

RazerEmulator::Model RazerEmulator::Model::litMouse() {
    Model model = nagaV3ProWired();
    model.commands.insert({{0x0F, 0x80}, {0x0F, 0x84}, {0x0F, 0x04}, {0x0F, 0x82}, {0x0F, 0x02}});
    model.listsZones = false;
    model.lights = {
        {.zone = 0x01, .brightness = 200, .effect = {0x01, 0x00, 0x00, 0x01, 0x00, 0xFF, 0x00}},
        {.zone = 0x04, .brightness = 120, .effect = {0x03}},
    };
    return model;
}

}  // namespace cobaltine::razer
