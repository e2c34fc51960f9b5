/*
 * Derives the texts that stand for a device: a display name without its brand, and short hashed
 * keys. connectionKey goes through storageKey, so its key carries a hash and not the serial number
 * itself.
 */
#include "peripherals/contract/PeripheralIdentity.h"

#include <sodium.h>

#include <array>
#include <cstddef>

namespace cobaltine {
namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i])) return false;
    return true;
}

}  // namespace

std::string PeripheralIdentity::modelName(std::string_view name,
                                          const std::vector<std::string>& brands) {
    for (const std::string& brand : brands) {
        if (brand.empty()) continue;
        // The space must come right after the brand: with the brand "Razer", "RazerX" stays whole
        // and "razer Viper" gives "Viper". A name equal to the brand is kept too.
        if (startsWithIgnoringCase(name, brand) && name.size() > brand.size() &&
            name[brand.size()] == ' ')
            return std::string(name.substr(brand.size() + 1));
    }
    return std::string(name);
}

std::string PeripheralIdentity::storageKey(std::string_view text) {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()),
                       text.size());
    static constexpr char hex[] = "0123456789abcdef";
    std::string key;
    key.reserve(16);
    // Each byte gives two digits, high half first: 0xE3 becomes "e3".
    for (std::size_t i = 0; i < 8; ++i) {
        key.push_back(hex[digest[i] >> 4]);
        key.push_back(hex[digest[i] & 0x0F]);
    }
    return key;
}

ConnectionKey PeripheralIdentity::connectionKey(std::string_view fallback) const {
    // Only an absent serial number gives way to the fallback; an empty one is hashed as it is.
    return ConnectionKey{storageKey(serialNumber ? std::string_view(*serialNumber) : fallback)};
}

}  // namespace cobaltine
