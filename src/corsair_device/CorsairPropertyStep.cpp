#include "corsair_device/CorsairPropertyStep.h"

#include <fmt/format.h>

#include <cstdint>

namespace cobaltine::corsair {

namespace corsairpropertystep {

constexpr std::string_view regionPrefix = "property.";

// The change that writes `value` into a journaled property; none for any other property, or a
// value the property does not take.
std::optional<Bragi::Change> change(Bragi::Property property, std::uint8_t value) {
    if (property == Bragi::Property::activeProfile) return Bragi::Change::activeProfile(value);
    for (int profile = 0;; ++profile) {
        const auto first = Bragi::Change::profileStage(profile, Bragi::Stage::first);
        if (!first) return std::nullopt;
        if (first->property() != property) continue;
        const auto stage = Bragi::stageFromRaw(value);
        if (!stage) return std::nullopt;
        return Bragi::Change::profileStage(profile, *stage);
    }
}

}  // namespace corsairpropertystep

std::string CorsairPropertyStep::region(Bragi::Property property) {
    return fmt::format("{}{}", corsairpropertystep::regionPrefix, toText(property));
}

std::optional<Step> CorsairPropertyStep::step(std::string_view region, ByteView wanted,
                                              BragiLink::Files& files) {
    using corsairpropertystep::change;
    if (!region.starts_with(corsairpropertystep::regionPrefix)) return std::nullopt;
    const auto property =
        fromText<Bragi::Property>(region.substr(corsairpropertystep::regionPrefix.size()));
    if (!property) return std::nullopt;
    const auto takes = [which = *property](const Bytes& bytes) {
        return bytes.size() == 1 && change(which, bytes[0]).has_value();
    };
    Bytes value(wanted.begin(), wanted.end());
    if (!takes(value)) return std::nullopt;
    BragiLink::Files* access = &files;
    Step written(
        std::string(region), std::move(value), takes,
        [access, which = *property]() -> Result<Bytes> {
            // One byte, as the device's profile and stage are read everywhere.
            auto number = access->number(which, 1);
            if (!number) return fail(number.error());
            if (!*number) return fail(PeripheralError::notSupported);
            return Bytes{static_cast<std::uint8_t>(**number)};
        },
        [access, which = *property](const Bytes& bytes) -> Status {
            const auto written = bytes.size() == 1 ? change(which, bytes[0]) : std::nullopt;
            if (!written) return fail(PeripheralError::invalidValue);
            return access->set(*written);
        });
    // The device's own buttons pick its profile and stage too.
    written.userSetsOnDevice = true;
    return written;
}

}  // namespace cobaltine::corsair
