/*
 * Converts remembered choices to one JSON object and back, passing each value through text because
 * Chosen reads the ordered JSON type while the entry is the plain one.
 */
#include "store/ChosenEntry.h"

namespace cobaltine::ChosenEntry {

nlohmann::json encode(const std::map<std::string, Chosen>& choices) {
    nlohmann::json entry = nlohmann::json::object();
    for (const auto& [name, value] : choices)
        entry[name] = nlohmann::json::parse(value.toJson().dump());
    return entry;
}

JsonDecoded<std::map<std::string, Chosen>> decode(const nlohmann::json& entry) {
    if (!entry.is_object()) return std::unexpected(JsonError{"", "not an object"});
    std::map<std::string, Chosen> choices;
    for (const auto& [name, coded] : entry.items()) {
        auto value = Chosen::fromJson(nlohmann::ordered_json::parse(coded.dump()));
        // One bad member discards the choices already decoded; the error carries the member's
        // name.
        if (!value) return std::unexpected(value.error().within(name));
        choices.insert_or_assign(name, std::move(*value));
    }
    return choices;
}

}  // namespace cobaltine::ChosenEntry
