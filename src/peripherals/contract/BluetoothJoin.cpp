/*
 * Matches Bluetooth LE peripherals to HID devices by name, checks a vendor id against PnP bytes
 * and hashes a device's properties into an id. pairs reduces both name lists to keys with the same
 * brand list, then runs settleJoins three times from the strictest test to the loosest. The passes
 * share one map, so what an earlier pass joined is out of reach of the later ones.
 */
#include "peripherals/contract/BluetoothJoin.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <functional>

#include "peripherals/contract/PeripheralIdentity.h"

namespace cobaltine::BluetoothJoin {

namespace {

std::size_t joinKeyLength(const std::string& text) {
    return static_cast<std::size_t>(icu::UnicodeString::fromUTF8(text).countChar32());
}

// One pass of the join: each open peripheral chooses the single free HID that `test` matches;
// choices two peripherals share are dropped; the rest are added together at the end.
void settleJoins(std::map<int, std::string>& joined,
            const std::vector<std::optional<std::string>>& peripherals,
            const std::vector<std::string>& hidNames,
            const std::function<bool(std::size_t peripheral, std::size_t hid)>& test) {
    // HID names joined by earlier passes are no longer candidates; within this pass the set stays
    // fixed.
    std::set<std::string> taken;
    for (const auto& [index, name] : joined)
        taken.insert(name);
    // Choices are gathered first and joined only after the loop, so the result does not depend on
    // the order of the peripherals.
    std::map<int, std::string> choices;
    std::map<std::string, int> chosenBy;
    for (std::size_t index = 0; index < peripherals.size(); ++index) {
        if (!peripherals[index] || joined.contains(static_cast<int>(index))) continue;
        std::optional<std::size_t> match;
        int matches = 0;
        for (std::size_t hid = 0; hid < hidNames.size(); ++hid) {
            if (taken.contains(hidNames[hid]) || !test(index, hid)) continue;
            match = hid;
            ++matches;
        }
        // An ambiguous match joins nothing. Two HID devices with equal names count as two matches,
        // so neither is chosen.
        if (matches != 1) continue;
        choices[static_cast<int>(index)] = hidNames[*match];
        ++chosenBy[hidNames[*match]];
    }
    for (const auto& [index, name] : choices)
        if (chosenBy[name] == 1) joined[index] = name;
}

}  // namespace

std::string key(std::string_view name, const std::vector<std::string>& brands) {
    const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(
        icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
    std::int32_t start = 0;
    // Leading white space goes first because the brand is looked for at the very start of the
    // name.
    while (start < whole.length() && u_isUWhiteSpace(whole.char32At(start)))
        start = whole.moveIndex32(start, 1);
    std::string trimmed;
    whole.tempSubString(start).toUTF8String(trimmed);
    // The brand must go before the filter below, which drops the space that ends it. With brand
    // "Acme", " Acme Key-Board 2" becomes "Key-Board 2" here and "keyboard2" at the end.
    const std::string stripped = PeripheralIdentity::modelName(trimmed, brands);
    icu::UnicodeString lowered = icu::UnicodeString::fromUTF8(stripped);
    // The root locale keeps keys independent of the user's language, whose own casing rules could
    // differ.
    lowered.toLower(icu::Locale::getRoot());
    icu::UnicodeString kept;
    // Steps by code point, so a character stored as a surrogate pair is classified whole.
    for (std::int32_t i = 0; i < lowered.length(); i = lowered.moveIndex32(i, 1)) {
        const UChar32 c = lowered.char32At(i);
        if ((U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0) kept.append(c);
    }
    std::string result;
    kept.toUTF8String(result);
    return result;
}

std::map<int, std::string> pairs(const std::vector<std::optional<std::string>>& peripherals,
                                 const std::vector<std::string>& hidNames,
                                 const std::set<std::string>& brands) {
    const std::vector<std::string> brandList(brands.begin(), brands.end());
    std::vector<std::string> peripheralKeys;
    for (const auto& name : peripherals)
        peripheralKeys.push_back(name ? key(*name, brandList) : std::string());
    std::vector<std::string> hidKeys;
    for (const std::string& name : hidNames)
        hidKeys.push_back(key(name, brandList));

    std::map<int, std::string> joined;
    // Dereferencing the name relies on settleJoins skipping nameless peripherals before it calls
    // the test.
    settleJoins(joined, peripherals, hidNames,
           [&](std::size_t p, std::size_t h) { return *peripherals[p] == hidNames[h]; });
    settleJoins(joined, peripherals, hidNames, [&](std::size_t p, std::size_t h) {
        return !peripheralKeys[p].empty() && peripheralKeys[p] == hidKeys[h];
    });
    settleJoins(joined, peripherals, hidNames, [&](std::size_t p, std::size_t h) {
        const std::string& mine = peripheralKeys[p];
        const std::string& theirs = hidKeys[h];
        // The minimum also rules out empty keys, which every string contains. "abcd" can join
        // "abcdef", while "abc" cannot.
        if (joinKeyLength(mine) < shortestPartial || joinKeyLength(theirs) < shortestPartial)
            return false;
        return mine.find(theirs) != std::string::npos || theirs.find(mine) != std::string::npos;
    });
    return joined;
}

bool confirms(ByteView pnp, int vendorID) {
    if (pnp.size() < 3) return false;
    // Bytes 0x34, 0x12 at positions 1 and 2 give 0x1234.
    return (pnp[1] | (pnp[2] << 8)) == vendorID;
}

std::uint64_t id(int vendorID, int productID, std::string_view name, std::string_view unit) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    const auto mix = [&hash](std::string_view bytes) {
        for (const char c : bytes) {
            // The cast keeps bytes from 0x80 up from being sign-extended into the upper bits of
            // the hash.
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001B3ULL;
        }
    };
    // The dots keep vendor 1, product 23 ("1.23.") apart from vendor 12, product 3 ("12.3.").
    // Changing this text or the order of the mixes changes the ids.
    mix(std::to_string(vendorID) + "." + std::to_string(productID) + ".");
    mix(name);
    mix(unit);
    return hash;
}

}  // namespace cobaltine::BluetoothJoin
