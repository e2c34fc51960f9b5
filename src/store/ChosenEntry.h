#pragma once
// ChosenEntry: the stored form of one connection's remembered choices, the user-defaults entry
// "chosen." + connection key: a JSON object from setting name to a chosen value in its coded
// form ({"number":{"_0":5}}). The file may have been edited by hand, so reading is strict: any
// member that is not a well-formed chosen value fails the whole entry.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "peripherals/JsonDecoded.h"
#include "peripherals/policies/Chosen.h"

namespace cobaltine::ChosenEntry {

[[nodiscard]] nlohmann::json encode(const std::map<std::string, Chosen>& choices);
[[nodiscard]] JsonDecoded<std::map<std::string, Chosen>> decode(const nlohmann::json& entry);

}  // namespace cobaltine::ChosenEntry
