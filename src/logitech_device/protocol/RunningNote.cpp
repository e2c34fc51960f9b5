/*
 * Writes the running profile's number as a one-member JSON object and reads it back strictly, with
 * one key constant for both directions.
 */
#include "logitech_device/protocol/RunningNote.h"

#include <nlohmann/json.hpp>

#include "peripherals/JsonDecoded.h"

namespace cobaltine::logitech {

namespace {
constexpr const char* runningNoteKey = "running";
}  // namespace

Bytes RunningNote::bytes() const {
    nlohmann::ordered_json object;
    object[runningNoteKey] = running;
    const std::string text = object.dump();
    return Bytes(text.begin(), text.end());
}

std::optional<RunningNote> RunningNote::make(ByteView bytes, int profiles) {
    // The last argument turns parse exceptions off. Malformed text then yields a discarded value,
    // which is not an object and fails the next check.
    const auto document = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!document.is_object() || document.size() != 1) return std::nullopt;
    const auto member = json::member(document, runningNoteKey);
    if (!member) return std::nullopt;
    const auto number = json::integer(**member, 1, profiles);
    if (!number) return std::nullopt;
    return RunningNote{static_cast<int>(*number)};
}

}  // namespace cobaltine::logitech
