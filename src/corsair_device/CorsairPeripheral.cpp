/*
 * Establishes which device is behind the link, reads its identity and battery, and sends setting
 * changes. The product number ties these together: checkProduct() reads it from the device,
 * model() caches it in `product_` for table lookups, and identify() and apply() read it anew and
 * refresh that cache. Products found in the model table take their name and kind from there; for
 * others the kind is worked out from which properties the device answers. Unanswered properties
 * mostly become empty values, while link errors are passed on to the caller.
 */
#include "corsair_device/CorsairPeripheral.h"

#include <fmt/format.h>
#include <algorithm>

#include "peripherals/EnumNames.h"

namespace cobaltine::corsair {

namespace corsairperipheral {

// The listed name without a receiver suffix and without the brand word.
std::optional<std::string> modelNameOf(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    std::string_view text = *name;
    // The longer suffix is tried first, because a name ending in " USB Receiver" also ends in "
    // Receiver"; the other order would leave " USB" behind. At most one suffix is removed.
    for (const std::string_view suffix : {" USB Receiver", " Receiver"}) {
        if (text.ends_with(suffix)) {
            text.remove_suffix(suffix.size());
            break;
        }
    }
    return PeripheralIdentity::modelName(text, {"CORSAIR"});
}

// "bragi-1b1c-<product>-<unit>-": the prefix originals were once kept under.
std::string formerPrefix(int product, const std::string& unit) {
    return fmt::format("bragi-{:x}-{:x}-{}-", CorsairPeripheral::vendorID, product, unit);
}

}  // namespace corsairperipheral

CorsairPeripheral::CorsairPeripheral(std::shared_ptr<ReportTransport> transport, int length,
                                     std::optional<std::string> name, bool isReceiver, bool isModel,
                                     std::shared_ptr<OriginalStore> originals, std::string unit,
                                     BragiLink::Pause pause,
                                     std::shared_ptr<const MonotonicClock> clock)
    : readings_(std::make_shared<ReadingNotes>()),
      listedName_(corsairperipheral::modelNameOf(name)),
      isReceiver_(isReceiver),
      store_(std::move(originals)),
      unit_(std::move(unit)) {
    // Three states: a receiver is never direct, a known model without a receiver is direct, and
    // anything else is left open for the link. The receiver flag wins if both are set.
    const std::optional<bool> isDirect =
        isReceiver ? std::optional<bool>(false)
                   : (isModel ? std::optional<bool>(true) : std::optional<bool>());
    link_ = std::make_unique<BragiLink>(std::move(transport), length, *readings_, isDirect,
                                        std::move(clock), std::move(pause));
}

// An absent or foreign vendor, or an absent product, gives an empty value, not an error. The
// vendor is checked first because a product number means nothing under another vendor.
Result<std::optional<int>> CorsairPeripheral::checkProduct() {
    auto vendor = link_->number(Bragi::Property::vendor, Bragi::Target::peripheral, 2);
    if (!vendor) return fail(vendor.error());
    if (!*vendor || **vendor != static_cast<std::uint64_t>(vendorID)) return std::optional<int>{};
    auto product = link_->number(Bragi::Property::product, Bragi::Target::peripheral, 2);
    if (!product) return fail(product.error());
    if (!*product) return std::optional<int>{};
    return std::optional<int>(static_cast<int>(**product));
}

// Three outcomes: an error if the device could not be asked, null for a product that is absent or
// not listed, or a pointer into the model table.
Result<const CorsairPeripheral::Model*> CorsairPeripheral::model() {
    // The outer optional says whether the device was asked, the inner one whether it gave a
    // product. An empty answer is therefore cached too, while a failed query is not and will be
    // repeated.
    if (!product_) {
        auto checked = checkProduct();
        if (!checked) return fail(checked.error());
        product_ = *checked;
    }
    if (!*product_) return nullptr;
    const auto found = models().find(**product_);
    return found == models().end() ? nullptr : &found->second;
}

// Needs both a store and a unit to key the originals by. The former prefixes are passed along for
// the current and the legacy unit, skipping whichever is unset or empty.
std::optional<UnitOriginals> CorsairPeripheral::unitOriginals(int product) const {
    if (!store_ || !copyUnit_) return std::nullopt;
    std::vector<std::string> formerly;
    for (const auto* name : {&copyUnit_, &legacyUnit_})
        if (*name && !(*name)->empty())
            formerly.push_back(corsairperipheral::formerPrefix(product, **name));
    return UnitOriginals(store_, "bragi", UnitKey(vendorID, product, *copyUnit_),
                         std::move(formerly));
}

// Built from values set at construction, without any request to the device, so product, unit and
// firmware stay empty.
PeripheralIdentity CorsairPeripheral::listing() const {
    return PeripheralIdentity{
        .name = listedName_,
        .connection = isReceiver_ ? std::optional(Connection::wireless) : std::nullopt,
        .firmware = std::nullopt,
        .serialNumber = std::nullopt,
        .kind = PeripheralKind::unknown,
        .isRecognized = isReceiver_,
        .product = std::nullopt,
        .unit = std::nullopt,
    };
}

std::optional<std::string> CorsairPeripheral::firmwareText(ByteView bytes) {
    if (bytes.size() < 4) return std::nullopt;
    // The last part is a little-endian 16-bit number: bytes 5, 2, 0x10, 0x01 give "5.2.272". Bytes
    // after the fourth are ignored.
    return fmt::format("{}.{}.{}", bytes[0], bytes[1], bytes[2] | (bytes[3] << 8));
}

int CorsairPeripheral::percentOf(std::uint64_t tenths) {
    // Rounds to the nearest percent: 994 gives 99 and 995 gives 100. The inner limit keeps the
    // added 5 from wrapping around on a huge value; the outer one caps the result at 100.
    return static_cast<int>(
        std::min<std::uint64_t>((std::min<std::uint64_t>(tenths, 10000) + 5) / 10, 100));
}

Status CorsairPeripheral::apply(const std::vector<Bragi::Change>& changes,
                                BragiLink::Resending resending) {
    // The product is read again instead of taken from the cache, so changes go out only after the
    // device has just confirmed its vendor and product.
    auto checked = checkProduct();
    if (!checked) return fail(checked.error());
    product_ = *checked;
    if (!*checked) return fail(PeripheralError::notSupported);
    hosted_.reset();  // the next kept() reads under host control again
    return link_->apply(changes, resending);
}

// Tries the signs in turn: the keyboard property, then key travel files in the stored profile,
// then a DPI value for a mouse. A device showing none of them is `unknown`, which is not an error.
Result<PeripheralKind> CorsairPeripheral::detectedKind() {
    // A rejected or refused read fails as `failure`; an absent peripheral as `timeout`.
    auto answers = answersKeyboardProperty();
    if (!answers) return fail(answers.error());
    if (*answers) return PeripheralKind::keyboard;
    // Key travel files belong to keyboards with analog keys.
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (*stored && ((*stored)->actuation() || (*stored)->trigger())) return PeripheralKind::keyboard;
    auto dpi = link_->number(Bragi::Property::dpi, Bragi::Target::peripheral, 4);
    if (!dpi) return fail(dpi.error());
    return *dpi ? PeripheralKind::mouse : PeripheralKind::unknown;
}

Result<PeripheralIdentity> CorsairPeripheral::identify() {
    forget();
    auto checked = checkProduct();
    if (!checked) {
        // A wireless peripheral that does not answer while its receiver reports no link sleeps.
        if (checked.error() == PeripheralError::timeout && link_->framing() &&
            link_->isDirect() == false) {
            // Only a link count of zero turns the timeout into `asleep`. If the receiver does not
            // answer or reports a link, the original error stands.
            auto links = link_->number(Bragi::Property::links, Bragi::Target::receiver, 1);
            if (links && *links && **links == 0) return fail(PeripheralError::asleep);
        }
        return fail(checked.error());
    }
    product_ = *checked;
    const Model* known = nullptr;
    if (*checked) {
        const auto found = models().find(**checked);
        if (found != models().end()) known = &found->second;
    }

    auto settled = link_->settle(Bragi::Target::peripheral);
    if (!settled) return fail(settled.error());
    std::optional<std::string> firmware;
    auto raw =
        link_->send(Bragi::Request::read(Bragi::Property::firmware, Bragi::Target::peripheral));
    // A device that does not support the firmware property is still identified, just without a
    // version; other errors end the identification.
    if (raw) {
        firmware = firmwareText(*raw);
    } else if (raw.error() != PeripheralError::notSupported) {
        return fail(raw.error());
    }

    PeripheralKind kind = PeripheralKind::unknown;
    if (known) {
        kind = known->kind;
    } else {
        auto detected = detectedKind();
        if (!detected) return fail(detected.error());
        kind = *detected;
    }
    auto wired = link_->isWired();
    if (!wired) return fail(wired.error());

    PeripheralIdentity identity{
        .name = known ? std::optional(known->name.value) : listedName_,
        .connection = *wired ? Connection::wired : Connection::wireless,
        .firmware = firmware,
        .serialNumber = unit_.empty() ? std::nullopt : std::optional(unit_),
        .kind = kind,
        .isRecognized = known != nullptr,
        .product = std::nullopt,
        .unit = std::nullopt,
    };
    // Both keys contain the product number, so they stay empty when the device gave none.
    if (*checked) {
        identity.product = ProductID{vendorID, **checked};
        identity.unit = UnitKey(vendorID, **checked, unit_);
    }
    return identity;
}

Result<std::optional<BatteryStatus>> CorsairPeripheral::battery() {
    auto level = link_->number(Bragi::Property::batteryLevel, Bragi::Target::peripheral, 2);
    if (!level) return fail(level.error());
    // No level means no battery reading at all, whereas a missing status below only leaves the
    // charging state unknown.
    if (!*level) return std::optional<BatteryStatus>{};
    auto status = link_->number(Bragi::Property::batteryStatus, Bragi::Target::peripheral, 1);
    if (!status) return fail(status.error());
    BatteryStatus reading{.percent = percentOf(**level), .isCharging = std::nullopt};
    // Status 1 counts as charging, any other answer as not charging.
    if (*status) reading.isCharging = **status == 1;
    return std::optional(reading);
}

}  // namespace cobaltine::corsair
