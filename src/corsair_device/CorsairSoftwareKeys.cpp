// The keyboard drawings the device object hands over for remapping keys in software, and the
// layout a keyboard declares.
#include <set>

#include "corsair_device/CorsairPeripheral.h"
#include "corsair_device/files/CorsairKeyboards.h"
#include "peripherals/input/StandardKeyboard.h"

namespace cobaltine::corsair {

namespace {

// The highest key index that stands for its own keyboard usage.
constexpr int lastPlainKeyCode = 101;
constexpr std::uint64_t ansiLayout = 1;
constexpr std::uint64_t isoLayout = 2;

// The keyboard usages of a profile's key indices: modifier slots to their usages, other indices
// up to 101 as they are, the rest left out.
std::set<int> softwareKeyUsages(const std::vector<int>& codes) {
    std::set<int> usages;
    const auto& modifiers = CorsairKeyboards::ownModifiers();
    for (const int code : codes) {
        if (const auto modifier = modifiers.find(code); modifier != modifiers.end())
            usages.insert(modifier->second);
        else if (code <= lastPlainKeyCode)
            usages.insert(code);
    }
    return usages;
}

}  // namespace

Result<std::optional<bool>> CorsairPeripheral::declaredISO() {
    auto layout = link_->number(Bragi::Property::layout, Bragi::Target::peripheral, 1);
    if (!layout) return fail(layout.error());
    if (*layout == isoLayout) return std::optional<bool>(true);
    if (*layout == ansiLayout) return std::optional<bool>(false);
    return std::optional<bool>{};
}

Result<std::optional<KeyboardArrangement>> CorsairPeripheral::softwareKeys() {
    using Found = std::optional<KeyboardArrangement>;
    auto own = ownKeys();
    if (!own) return fail(own.error());
    if (*own) return Found{};
    auto row = model();
    if (!row) return fail(row.error());
    if (*row && (*row)->keys) return Found((*row)->keys->value);
    return deducedKeys();
}

Result<std::optional<KeyboardArrangement>> CorsairPeripheral::deducedKeys() {
    using Found = std::optional<KeyboardArrangement>;
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (!*stored || (*stored)->inputs.codes.empty()) return Found{};
    const std::set<int> usages = softwareKeyUsages((*stored)->inputs.codes);
    for (int letter = 4; letter <= 29; ++letter)
        if (!usages.contains(letter)) return Found{};
    auto declared = declaredISO();
    if (!declared) return fail(declared.error());
    return StandardKeyboard::arrangement(usages, *declared, false);
}

}  // namespace cobaltine::corsair
