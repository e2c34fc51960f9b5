#pragma once
// LightEntry: the stored form of the light effects remembered under one profile key, the
// user-defaults entry "light." + profile key: a JSON object from zone id, written in decimal, to
// a light effect in its coded form. Reading is strict, since the file may have been edited by
// hand: a zone id that is not a plain decimal integer, or any effect that does not decode, fails
// the whole entry.
#include <map>

#include <nlohmann/json.hpp>

#include "peripherals/JsonDecoded.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine::LightEntry {

[[nodiscard]] nlohmann::json encode(const std::map<int, LightEffect>& effects);
[[nodiscard]] JsonDecoded<std::map<int, LightEffect>> decode(const nlohmann::json& entry);

}  // namespace cobaltine::LightEntry
