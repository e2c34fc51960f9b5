// The emulated device's analog keys: per profile and key an actuation record and a rapid-trigger
// record, read and written in batches of records; per profile the continuous rapid trigger and
// snap tap. Actuation points outside the model's range are refused.
#include <algorithm>

#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerReplyStatus.h"
#include "razer_protocol/KeyTravel.h"
#include "razer_protocol/KnownModel.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer {

namespace {

using reply::accepted;
using reply::refusal;
constexpr std::uint8_t keyClass = 0x02;
constexpr std::size_t leadingBytes = 2;  // 0x00, profile
// A record opens with its key id. In this one the distance that is range-checked sits in bytes 3
// and 4, in a rapid-trigger record in bytes 2 and 3, after the on flag.
constexpr std::size_t actuationRecord = 5;
constexpr std::size_t rapidTriggerRecord = 6;

// The top bit separates a pair's two ids: 0x99 reads what 0x19 writes.
bool isRead(std::uint8_t commandID) {
    return (commandID & 0x80) != 0;
}

}  // namespace

// Seeds every given store with the model's defaults. A model without travel keys gets none of
// these values, not even the two per-store ones at the end.
void RazerEmulator::powerOnKeys(const std::vector<std::uint8_t>& stores) {
    if (model_.travelKeys.empty()) return;
    const Bytes actuation = KeyTravel::actuation(model_.actuationTenths);
    const Bytes rapidTrigger =
        KeyTravel::rapidTrigger(RapidTrigger(model_.isRapidTriggerOn, model_.rapidTriggerTenths));
    for (const std::uint8_t store : stores) {
        for (const std::uint8_t key : model_.travelKeys) {
            for (const auto& [setting, bytes] : {std::pair{Setting::actuation, &actuation},
                                                 {Setting::rapidTrigger, &rapidTrigger}}) {
                // The store byte leads because activate() and changeProfiles() overwrite byte 0
                // when they copy a value to another store. keyOf must yield the same key for this
                // whole value as for the bare {profile, key} pair that answerTravel looks up.
                Bytes value{store, key};
                value.insert(value.end(), bytes->begin(), bytes->end());
                values_[keyOf(setting, value)] = value;
            }
        }
        values_[keyOf(Setting::continuousRapidTrigger, Bytes{store})] = {store, 0x00};
        values_[keyOf(Setting::snapTap, Bytes{store})] = {store, 0x00, 0x00, 0x00};
    }
}

// Handles a batch as a whole: all checks come before the first write, so a refused request leaves
// values_ untouched. An empty result means the command is not one of the two travel settings.
std::optional<Report> RazerEmulator::answerTravel(const Report& request) {
    if (request.commandClass != keyClass) return std::nullopt;
    const auto setting = settingOf(request.commandClass, request.commandID);
    // An empty setting differs from both values and leaves here too, so dereferencing it further
    // down is valid.
    if (setting != Setting::actuation && setting != Setting::rapidTrigger) return std::nullopt;
    const bool isActuation = setting == Setting::actuation;
    const std::size_t length = isActuation ? actuationRecord : rapidTriggerRecord;
    const std::size_t size = std::min<std::size_t>(request.dataSize, Report::argumentCapacity);
    const auto& arguments = request.arguments;
    const std::uint8_t profile = arguments[1];
    const auto refused = replyTo(request, refusal, arguments);
    // The first test rules out an empty batch and keeps the subtraction from wrapping. With 5-byte
    // records, size 12 holds two (10 % 5 = 0), while size 13 is refused (11 % 5 = 1).
    if (size < leadingBytes + length || (size - leadingBytes) % length != 0) return refused;
    if (arguments[0] != 0x00 || !isStore(profile)) return refused;

    std::vector<Bytes> records;
    for (std::size_t at = leadingBytes; at < size; at += length) {
        const Bytes record(arguments.begin() + static_cast<std::ptrdiff_t>(at),
                           arguments.begin() + static_cast<std::ptrdiff_t>(at + length));
        // Applies to reads as well: one key outside the model's list refuses the whole batch.
        if (std::ranges::find(model_.travelKeys, record[0]) == model_.travelKeys.end())
            return refused;
        records.push_back(record);
    }

    const auto keyOfRecord = [&](std::uint8_t key) { return keyOf(*setting, Bytes{profile, key}); };
    if (isRead(request.commandID)) {
        Bytes reply{0x00, profile};
        for (const Bytes& record : records) {
            // at() throws on a missing entry, so every travel key needs a value in each store that
            // isStore accepts.
            const Bytes& kept = values_.at(keyOfRecord(record[0]));
            // Skips the stored profile byte, so each record in the reply starts with its key id,
            // in the order requested.
            reply.insert(reply.end(), kept.begin() + 1, kept.end());
        }
        return replyTo(request, accepted, reply);
    }

    // Every record must be one the device takes before any is kept.
    for (const Bytes& record : records) {
        if (isActuation &&
            !model_.actuation.contains(KeyTravel::tenths(wire::bigEndian16(record, 3))))
            return refused;
        if (!isActuation && record[1] > 0x01) return refused;
    }
    // Comes after the checks, so a bad record is still refused under this fault.
    if (faults_.notStored.contains(*setting)) return replyTo(request, accepted, arguments);
    const auto limit = faults_.clamps.find(*setting);
    for (Bytes record : records) {
        // A clamp holds the distance (tenths) at most at its limit.
        if (limit != faults_.clamps.end()) {
            // A distance equal to the limit stays as sent. The reply echoes the request either
            // way, so only a later read shows the clamped value.
            if (isActuation && KeyTravel::tenths(wire::bigEndian16(record, 3)) > limit->second) {
                const Bytes clamped = KeyTravel::actuation(limit->second);
                std::ranges::copy(clamped, record.begin() + 1);
            } else if (!isActuation &&
                       KeyTravel::tenths(wire::bigEndian16(record, 2)) > limit->second) {
                const Bytes clamped =
                    KeyTravel::rapidTrigger(RapidTrigger(record[1] != 0, limit->second));
                // Replaces all bytes after the key id; the on flag is carried over from the
                // request.
                std::ranges::copy(clamped, record.begin() + 1);
            }
        }
        Bytes value{profile};
        value.insert(value.end(), record.begin(), record.end());
        // If a batch names a key twice, the later record wins.
        values_[keyOfRecord(record[0])] = std::move(value);
    }
    return replyTo(request, accepted, arguments);
}

RazerEmulator::Model RazerEmulator::Model::analogKeyboard() {
    Model model = highFrequencyKeyboard();
    model.commands.insert({{0x02, 0x99},
                           {0x02, 0x19},
                           {0x02, 0x9A},
                           {0x02, 0x1A},
                           {0x02, 0xA0},
                           {0x02, 0x20},
                           {0x02, 0xA1},
                           {0x02, 0x21}});
    model.commands.insert({{0x0F, 0x80}, {0x0F, 0x84}, {0x0F, 0x04}, {0x0F, 0x82}, {0x0F, 0x02}});
    model.lights = {
        {.zone = 0x05, .brightness = 180, .effect = {0x04, 0x01, 0x28}},
        {.zone = 0x04, .brightness = 90, .effect = {0x03}},
    };
    // Depends on highFrequencyKeyboard() having set the product id, and on KnownModel describing a
    // keyboard for it, as both results are dereferenced unchecked.
    const auto known = KnownModel::make(*model.productID);
    model.travelKeys = known->keyboard->keys();
    model.actuation = known->keyboard->actuation;
    return model;
}

}  // namespace cobaltine::razer
