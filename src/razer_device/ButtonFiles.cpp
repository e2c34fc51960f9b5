/*
 * Reads and writes the JSON form of a button table. Reading checks the version before anything
 * else, then decodes each button strictly, and the first bad one ends the read with no partial
 * result. Writing takes the entries as they are and leaves order and duplicates to the caller.
 */
#include "razer_device/ButtonFiles.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "peripherals/JsonDecoded.h"

namespace cobaltine::razer::ButtonFiles {

namespace {

using Json = nlohmann::ordered_json;

constexpr long long supportedVersion = 1;

std::unexpected<ButtonFileError> failing(ButtonFileError error) {
    return std::unexpected(error);
}

// One button object: an integer id 0...255 and an action of exactly seven integers 0...255.
std::optional<ButtonEntry> button(const Json& object) {
    const auto id = json::member(object, "id");
    const auto action = json::member(object, "action");
    if (!id || !action) return std::nullopt;
    // The bounds here and on each action byte make the later casts to one byte lossless: 256 or -1
    // is rejected and does not wrap.
    const auto number = json::integer(**id, 0, 255);
    if (!number || !(*action)->is_array()) return std::nullopt;
    Bytes block;
    for (const Json& element : **action) {
        const auto byte = json::integer(element, 0, 255);
        if (!byte) return std::nullopt;
        block.push_back(static_cast<std::uint8_t>(*byte));
    }
    // Checked before fromBlock, so an action of six or eight numbers makes the button invalid.
    if (block.size() != ButtonAction::blockLength) return std::nullopt;
    return ButtonEntry{static_cast<std::uint8_t>(*number), ButtonAction::fromBlock(block)};
}

}  // namespace

std::expected<std::vector<ButtonEntry>, ButtonFileError> entries(ByteView data) {
    // With the last argument false, broken JSON gives a discarded value and throws nothing, so bad
    // input ends as an error value.
    const Json document = Json::parse(data.begin(), data.end(), nullptr, false);
    // The header first: only a version of 1 lets the rest of the document be looked at.
    const auto versionMember = json::member(document, "version");
    if (!versionMember) return failing(ButtonFileError::malformed);
    // The full range is allowed so that any integer reaches the comparison below. Version 2 is
    // then reported as unsupportedVersion, while "1" as text or 1.5 is malformed.
    const auto version = json::integer(**versionMember, std::numeric_limits<long long>::min(),
                                       std::numeric_limits<long long>::max());
    if (!version) return failing(ButtonFileError::malformed);
    if (*version != supportedVersion) return failing(ButtonFileError::unsupportedVersion);

    const auto buttons = json::member(document, "buttons");
    if (!buttons || !(*buttons)->is_array()) return failing(ButtonFileError::malformed);
    std::vector<ButtonEntry> result;
    result.reserve((*buttons)->size());
    for (const Json& object : **buttons) {
        auto entry = button(object);
        if (!entry) return failing(ButtonFileError::malformed);
        result.push_back(std::move(*entry));
    }
    return result;
}

std::expected<Bytes, ButtonFileError> data(const std::vector<ButtonEntry>& entries) {
    // nlohmann::json keeps object keys sorted, which gives the file its fixed key order.
    nlohmann::json buttons = nlohmann::json::array();
    for (const ButtonEntry& entry : entries)
        buttons.push_back({{"id", entry.id}, {"action", entry.action.block()}});
    const nlohmann::json document = {{"version", supportedVersion},
                                     {"buttons", std::move(buttons)}};
    // dump reports failure by throwing; the catch turns that into the error value callers expect.
    try {
        const std::string text = document.dump(2);
        return Bytes(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
        return failing(ButtonFileError::unwritable);
    }
}

}  // namespace cobaltine::razer::ButtonFiles
