/*
 * Lights a HID lamp array as a single zone through feature reports. make reads the attributes once
 * and builds the object from them; after that setEffect either takes the lamps over through
 * takeOver or returns them through handBack, and both confirm the outcome by reading the control
 * report. holdsLights_ records that the host may be in control and effect_ what was last known to
 * show. Both are guarded by lock_, which the public methods that use them take and the private
 * steps expect to be held.
 */
#include "peripherals/lamparray/LampArray.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "peripherals/device/EffectOption.h"

namespace cobaltine {
namespace {

constexpr std::uint8_t autonomousOn = 0x01;
constexpr std::uint8_t autonomousOff = 0x00;
constexpr std::uint8_t updateComplete = 0x01;
// The attributes up to the lamp kind; the update interval after it is not used.
constexpr std::size_t attributesNeeded = 19;

// LampArrayKind values that name a kind of device.
PeripheralKind kindOf(std::uint16_t lampArrayKind) {
    switch (lampArrayKind) {
        case 1:
            return PeripheralKind::keyboard;
        case 2:
            return PeripheralKind::mouse;
        case 11:
            return PeripheralKind::headset;
        default:
            return PeripheralKind::unknown;
    }
}

// lightingState publishes this list and setEffect checks against it, so what is shown and what is
// accepted stay in step. A kind added here also needs handling in takeOver, which treats
// everything but fixed as dark.
const std::vector<EffectOption>& effects() {
    static const std::vector<EffectOption> options{
        EffectOption(LightEffect::Kind::automatic, {}, {}, std::nullopt, EffectPace::speed, false,
                     false),
        EffectOption(LightEffect::Kind::fixed, {EffectPalette::colors(1)}, {}, std::nullopt,
                     EffectPace::speed, false, false),
        EffectOption(LightEffect::Kind::off, {}, {}, std::nullopt, EffectPace::speed, false, false),
    };
    return options;
}

// The one usage's report id: exactly one feature report of the right length in its collection.
std::optional<std::uint8_t> onlyReport(const HIDInterface& interface, HIDUsage usage, int length) {
    std::optional<std::uint8_t> found;
    for (const auto& [id, size] : interface.featureReportsWithin(usage)) {
        // Reports of another length are skipped, so they do not make the match ambiguous; a second
        // one of the right length does, and gives none.
        if (size != length) continue;
        if (found) return std::nullopt;
        found = id;
    }
    return found;
}

LightEffect kept(const LightEffect& effect) {
    return LightEffect(effect.kind, effect.colors, std::nullopt, false, effect.isVertical);
}

const LightEffect initialEffect{LightEffect::Kind::automatic};

}  // namespace

std::optional<LampArray::Reports> LampArray::Reports::in(const HIDInterface& interface) {
    const auto attributes = onlyReport(interface, attributesUsage, attributesLength);
    const auto range = onlyReport(interface, rangeUsage, rangeLength);
    const auto control = onlyReport(interface, controlUsage, controlLength);
    if (!attributes || !range || !control) return std::nullopt;
    return Reports{*attributes, *range, *control};
}

ReportLengths LampArray::Reports::lengths() const {
    return {{attributes, attributesLength}, {range, rangeLength}, {control, controlLength}};
}

LightZone LampArray::zone() {
    return LightZone(0, LightZone::Place::general);
}

Result<std::shared_ptr<LampArray>> LampArray::make(std::shared_ptr<FeatureTransport> transport,
                                                   Reports reports, std::string name,
                                                   bool isRecognized,
                                                   std::optional<ProductID> product,
                                                   std::optional<Connection> connection,
                                                   bool probesEffect) {
    auto reply = transport->feature(reports.attributes, Reports::attributesLength);
    if (!reply) return fail(peripheralError(reply.error()));
    // The size test comes first, so front is not called on an empty reply, and 19 bytes are enough
    // for the constructor to read up to attributes_[16].
    if (reply->size() < attributesNeeded || reply->front() != reports.attributes)
        return fail(PeripheralError::invalidResponse);
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<LampArray>(new LampArray(std::move(transport), reports, std::move(name),
                                                    isRecognized, product, connection, probesEffect,
                                                    std::move(*reply)));
}

// count_ and kind_ are computed from the member attributes_, not from the parameter, which has
// been moved from; this works because attributes_ is declared before them in the class. Bytes 1
// and 2 hold the count, low byte first: 0x68 0x01 gives 0x68 | 0x01 << 8 = 360. Of the 32-bit kind
// just the low 16 bits are used.
LampArray::LampArray(std::shared_ptr<FeatureTransport> transport, Reports reports, std::string name,
                     bool isRecognized, std::optional<ProductID> product,
                     std::optional<Connection> connection, bool probesEffect, Bytes attributes)
    : reports_(reports),
      transport_(std::move(transport)),
      name_(std::move(name)),
      product_(product),
      isRecognized_(isRecognized),
      attributes_(std::move(attributes)),
      count_(attributes_[1] | attributes_[2] << 8),
      kind_(kindOf(static_cast<std::uint16_t>(attributes_[15] | attributes_[16] << 8))),
      connection_(connection),
      probesEffect_(probesEffect),
      effect_(initialEffect) {}

// Waits for a running exchange with the device to finish, since that holds the same lock.
bool LampArray::holdsLights() const {
    std::lock_guard guard(lock_);
    return holdsLights_;
}

Result<PeripheralIdentity> LampArray::identify() {
    std::optional<UnitKey> unit;
    if (product_) unit = product_->unit(std::nullopt);
    return PeripheralIdentity{name_, connection_,   std::nullopt, std::nullopt,
                              kind_, isRecognized_, product_,     unit};
}

Result<std::optional<BatteryStatus>> LampArray::battery() {
    // A success without a value, so callers do not take the missing battery for a failed read.
    return std::optional<BatteryStatus>();
}

std::vector<std::string> LampArray::report() {
    return {fmt::format("lamps {} kind {}", count_, toText(kind_)),
            fmt::format("lamparray attributes -> {:02x}", fmt::join(attributes_, " "))};
}

Result<LightingState> LampArray::lightingState() {
    std::lock_guard guard(lock_);
    std::vector<LightingState::Zone> zones;
    // A device that reports no lamps shows no zone, and setEffect refuses it as well.
    if (count_ >= 1) zones.emplace_back(zone(), std::nullopt, effect_, effects());
    return LightingState(std::move(zones), std::nullopt, true, std::nullopt, false);
}

Status LampArray::setBrightness(int, const std::vector<LightZone>&, std::optional<int>) {
    return fail(PeripheralError::notSupported);
}

Status LampArray::setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                            std::optional<int>) {
    const bool isOffered = std::ranges::any_of(
        effects(), [&](const EffectOption& option) { return option.accepts(effect); });
    // The list must hold exactly the one zone; an empty list or a repeated zone is refused. From
    // here on count_ is at least 1, which takeOver needs: with 0 its last lamp index would wrap to
    // 65535.
    if (zones != std::vector{zone()} || count_ < 1 || !isOffered || effect.speed ||
        effect.isReversed)
        return fail(PeripheralError::invalidValue);

    std::lock_guard guard(lock_);
    if (effect.kind != LightEffect::Kind::automatic) return takeOver(effect);
    if (holdsLights_) {
        if (Status back = handBack(); !back) return back;
    } else {
        // The device can be under host control without this object having taken it over, so its
        // mode is read, and the lamps are handed back unless it already runs its own lighting.
        const Result<bool> isAutonomous = readAutonomous();
        if (!isAutonomous) return fail(isAutonomous.error());
        if (!*isAutonomous) {
            if (Status back = handBack(); !back) return back;
        }
    }
    effect_ = kept(effect);
    return ok();
}

Status LampArray::takeOver(const LightEffect& effect) {
    const bool isFixed = effect.kind == LightEffect::Kind::fixed;
    const RGB color = isFixed ? effect.colors.front() : RGB{};
    const auto last = static_cast<std::uint16_t>(count_ - 1);
    // One range from lamp 0 to the last covers the whole array, so the single report can already
    // carry the complete flag. For 360 lamps the last index is 359, or 0x0167, sent as 0x67 then
    // 0x01. Off is sent as intensity 0.
    const Bytes update{reports_.range,
                       updateComplete,
                       0x00,
                       0x00,
                       static_cast<std::uint8_t>(last & 0xFF),
                       static_cast<std::uint8_t>(last >> 8),
                       color.red,
                       color.green,
                       color.blue,
                       static_cast<std::uint8_t>(isFixed ? 0xFF : 0x00)};

    // Set before the first write: a write that fails may still have reached the device, and
    // leaveTemporaryMode must then know that there is something to hand back.
    holdsLights_ = true;
    // Each later step runs only while step is a success, so it ends up holding the first failure.
    Status step = write({reports_.control, autonomousOff});
    if (step) step = write(update);
    if (step) {
        const Result<bool> isAutonomous = readAutonomous();
        if (!isAutonomous)
            step = fail(isAutonomous.error());
        else if (*isAutonomous)
            step = fail(PeripheralError::unverified);
    }
    if (step) {
        effect_ = kept(effect);
        return ok();
    }

    // Never leave the lamps dark or half-set under a host that gave up: hand them back.
    const Status back = handBack();
    // The device runs its lighting again, so effect_ goes back to automatic, while the caller
    // still gets the failure that stopped the takeover.
    if (back) {
        effect_ = initialEffect;
        return step;
    }
    // An unconfirmed hand-back outranks the first error, because it is then unknown who drives the
    // lamps. If the hand-back could not even be written, the first error is returned. In both
    // cases holdsLights_ stays true, so leaveTemporaryMode can try again.
    if (back.error() == PeripheralError::unverified) return back;
    return step;
}

// Tests writing by sending the control report the mode just read from it, then reading it once
// more. The refusals before the write go through refusedUnsent; holdsLights_ and effect_ are left
// alone.
Status LampArray::rewrite(const Stored& key) {
    if (key != Stored::effect || !probesEffect_ || count_ < 1)
        return refusedUnsent(PeripheralError::notSupported);
    std::lock_guard guard(lock_);
    const Result<bool> before = readAutonomous();
    if (!before) return fail(before.error());
    // Under host control there is no own lighting to write again.
    if (!*before) return refusedUnsent(PeripheralError::notSupported);
    if (Status written = write({reports_.control, autonomousOn}); !written) return written;
    const Result<bool> after = readAutonomous();
    if (!after) return fail(after.error());
    if (!*after) return fail(PeripheralError::unverified);
    return ok();
}

Status LampArray::leaveTemporaryMode() {
    std::lock_guard guard(lock_);
    // Without a takeover, or on a second call after a success, nothing is sent. After a failed
    // hand-back the flag is still set, so calling again repeats the attempt.
    if (!holdsLights_) return ok();
    if (Status back = handBack(); !back) return back;
    effect_ = initialEffect;
    return ok();
}

Result<bool> LampArray::readAutonomous() {
    const auto reply = transport_->feature(reports_.control, Reports::controlLength);
    if (!reply) return fail(PeripheralError::transport);
    // The length is checked before the bytes are indexed. A mode byte of 2 or more is neither on
    // nor off and is refused rather than read as one of them.
    if (reply->size() != Reports::controlLength || (*reply)[0] != reports_.control ||
        (*reply)[1] > autonomousOn)
        return fail(PeripheralError::invalidResponse);
    return (*reply)[1] == autonomousOn;
}

Status LampArray::write(const Bytes& report) {
    if (!transport_->setFeature(report)) return fail(PeripheralError::transport);
    return ok();
}

Status LampArray::handBack() {
    if (Status written = write({reports_.control, autonomousOn}); !written) return written;
    const Result<bool> isAutonomous = readAutonomous();
    // A failed read counts as unverified too: the write has gone out, so the mode is unknown.
    // holdsLights_ is cleared only after the device confirms, and effect_ is left to the callers.
    if (!isAutonomous || !*isAutonomous) return fail(PeripheralError::unverified);
    holdsLights_ = false;
    return ok();
}

}  // namespace cobaltine
