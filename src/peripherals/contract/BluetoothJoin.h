#pragma once
// BluetoothJoin: the rules that join a Bluetooth LE peripheral the system connected to the HID
// device of the same product by their names, confirm a join by the peripheral's PnP ID, and give
// a Bluetooth device its stable candidate id.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::BluetoothJoin {

// The fewest characters a key needs to join by containment.
inline constexpr std::size_t shortestPartial = 4;

// The name without leading white space and without one brand followed by a space at its start
// (compared ignoring case), lower-cased, keeping only letters and numbers. May be empty.
[[nodiscard]] std::string key(std::string_view name, const std::vector<std::string>& brands);

// Which peripheral (by index into `peripherals`) joins which HID name. Three passes, each
// joining a peripheral only to the single free HID name that matches it, and only when no other
// peripheral chose that name in the same pass: equal names, then equal non-empty keys, then keys
// of at least `shortestPartial` characters of which one contains the other.
[[nodiscard]] std::map<int, std::string> pairs(
    const std::vector<std::optional<std::string>>& peripherals,
    const std::vector<std::string>& hidNames, const std::set<std::string>& brands);

// The PnP ID (at least 3 bytes) names the vendor in bytes 1 and 2, little-endian.
[[nodiscard]] bool confirms(ByteView pnp, int vendorID);

// The 64-bit FNV-1a hash of "<vendor>.<product>." followed by the name and the unit.
[[nodiscard]] std::uint64_t id(int vendorID, int productID, std::string_view name,
                               std::string_view unit);

}  // namespace cobaltine::BluetoothJoin
