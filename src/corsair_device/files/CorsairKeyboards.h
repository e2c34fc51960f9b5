#pragma once
// CorsairKeyboards: the fixed drawings of the Corsair keyboards the model table names, and how a
// drawing is built from a list of keys in Corsair's own key numbering.
#include <cstdint>
#include <map>
#include <vector>

#include "peripherals/input/KeyboardArrangement.h"

namespace cobaltine::corsair::CorsairKeyboards {

// The modifier slots some models number in a range of their own, to their keyboard usages.
[[nodiscard]] const std::map<int, std::uint8_t>& ownModifiers();
// The keys in order, the legend "Fn" on the Fn key, and on every other key a cap of its usage
// (from `usages`, else the slot itself).
[[nodiscard]] KeyboardArrangement arrangement(std::vector<KeyboardArrangement::Key> keys, int fn,
                                              const std::map<int, std::uint8_t>& usages);
// K65 PLUS WIRELESS, UK layout (82 keys, Fn at slot 0); built once.
[[nodiscard]] const KeyboardArrangement& k65PlusUK();
// CLIPPER PRO MINI 60 HE, ISO layout (62 keys, Fn at slot 122); built once.
[[nodiscard]] const KeyboardArrangement& clipperMini60ISO();

}  // namespace cobaltine::corsair::CorsairKeyboards
