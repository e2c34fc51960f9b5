/*
 * Brings UUID texts to one upper-case form, shortening those built on the Base UUID, so that same
 * can compare them as plain strings.
 */
#include "peripherals/contract/BluetoothUUID.h"

#include <algorithm>
#include <cctype>

namespace cobaltine::BluetoothUUID {

namespace {

bool isUUIDHexText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string text(std::string_view uuid) {
    std::string full = upper(uuid);
    // The length test comes first so that both substr calls stay in range. "0000180f" followed by
    // the base tail becomes "180F", and "0001180f" with that tail becomes "0001180F".
    if (full.size() != 36 || !isUUIDHexText(std::string_view(full).substr(0, 8)) ||
        std::string_view(full).substr(8) != baseTail)
        return full;
    // A value of the Base UUID: its 32 bits, shortened to 16 when the upper half is zero.
    if (full.starts_with("0000")) return full.substr(4, 4);
    return full.substr(0, 8);
}

bool same(std::string_view left, std::string_view right) {
    return text(left) == text(right);
}

}  // namespace cobaltine::BluetoothUUID
