// TEMPORARY: replaced by the stored profile and the region names.
#include <fmt/format.h>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

// Reads the text after the last hyphen, or all of it when there is none, as lowercase hex: "0-1f"
// gives 1 * 16 + 15 = 31. Uppercase digits are refused; namer writes ids in lowercase, so they
// read back.
std::optional<std::uint16_t> CorsairPeripheral::file(std::string_view region) {
    const auto hyphen = region.rfind('-');
    const auto last = hyphen == std::string_view::npos ? region : region.substr(hyphen + 1);
    // Four hex digits reach at most 0xFFFF, so this limit keeps the final cast from dropping bits.
    // "3-" leaves nothing to read and is refused.
    if (last.empty() || last.size() > 4) return std::nullopt;
    std::uint32_t value = 0;
    for (const char digit : last) {
        if (digit >= '0' && digit <= '9')
            value = value * 16 + static_cast<std::uint32_t>(digit - '0');
        else if (digit >= 'a' && digit <= 'f')
            value = value * 16 + static_cast<std::uint32_t>(digit - 'a' + 10);
        else
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

Result<std::optional<BragiProfile>> CorsairPeripheral::storedProfile() {
    auto active = link_->number(Bragi::Property::activeProfile, Bragi::Target::peripheral, 1);
    if (!active) return fail(active.error());
    if (!*active) return std::optional<BragiProfile>{};
    // Only a failure matters here: it ends the load before any file is read.
    auto known = model();
    if (!known) return fail(known.error());
    auto loaded = link_->files<std::optional<BragiProfile>>(
        [&](BragiLink::Files& files) -> Result<std::optional<BragiProfile>> {
            return BragiProfile::load(static_cast<int>(**active), 255,
                                      [&files](std::uint16_t id) { return files.read(id); });
        });
    if (!loaded) return fail(loaded.error());
    // Without a loaded profile or a unit, the earlier value stays until forget() clears it.
    if (*loaded && !unit_.empty()) copyUnit_ = unit_;
    return *loaded;
}

void CorsairPeripheral::forget() {
    copyUnit_.reset();
    legacyUnit_.reset();
}

Result<std::optional<ProfileState>> CorsairPeripheral::profileState() {
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (!*stored) return std::optional<ProfileState>{};
    std::vector<int> all;
    // Profiles are numbered from 1 here but indexed from 0 in storage: three files give 1, 2, 3,
    // and index 0 is reported active as 1.
    for (std::size_t i = 0; i < (*stored)->files.size(); ++i)
        all.push_back(static_cast<int>(i) + 1);
    ProfileState state;
    state.active = (*stored)->index + 1;
    state.stored = all;
    return std::optional(state);
}

Result<std::optional<CorsairPeripheral::Copies>> CorsairPeripheral::copies() {
    if (!store_) return std::optional<Copies>{};
    auto product = checkProduct();
    if (!product) return fail(product.error());
    // Stored before the check, so an empty answer also replaces an earlier product.
    product_ = *product;
    if (!*product) return std::optional<Copies>{};
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (!*stored) return std::optional<Copies>{};
    auto originals = unitOriginals(**product);
    if (!originals) return std::optional<Copies>{};
    return std::optional(Copies{*originals, **product, **stored});
}

CorsairPeripheral::Namer CorsairPeripheral::namer(const UnitOriginals&, int, int index,
                                                  const BragiProfile&) {
    // The index is captured by value, so the returned function stays valid after this call; index
    // 2 with id 0x1f gives "2-1f".
    return [index](std::uint16_t id) -> std::string {
        if (id == BragiProfile::listFile) return "0-f";
        return fmt::format("{}-{:x}", index, id);
    };
}

}  // namespace cobaltine::corsair
