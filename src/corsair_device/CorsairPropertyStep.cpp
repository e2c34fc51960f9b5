#include "corsair_device/CorsairPropertyStep.h"

#include <fmt/format.h>

#include <cstdint>

namespace cobaltine::corsair {

namespace corsairpropertystep {

constexpr std::string_view regionPrefix = "property.";

// The list position whose stage `property` is; none for any other property.
std::optional<int> stagePosition(Bragi::Property property) {
    for (int profile = 0;; ++profile) {
        const auto first = Bragi::Change::profileStage(profile, Bragi::Stage::first);
        if (!first) return std::nullopt;
        if (first->property() == property) return profile;
    }
}

// The change that writes `value` into a journaled property; none for any other property, or a
// value the property does not take.
std::optional<Bragi::Change> change(Bragi::Property property, std::uint8_t value) {
    if (property == Bragi::Property::activeProfile) return Bragi::Change::activeProfile(value);
    const auto profile = stagePosition(property);
    const auto stage = Bragi::stageFromRaw(value);
    if (!profile || !stage) return std::nullopt;
    return Bragi::Change::profileStage(*profile, *stage);
}

// The property a journaled region names; none for a region of a file.
std::optional<Bragi::Property> propertyOf(std::string_view region) {
    if (!region.starts_with(regionPrefix)) return std::nullopt;
    return fromText<Bragi::Property>(region.substr(regionPrefix.size()));
}

}  // namespace corsairpropertystep

std::string CorsairPropertyStep::region(Bragi::Property property) {
    return fmt::format("{}{}", corsairpropertystep::regionPrefix, toText(property));
}

std::optional<Step> CorsairPropertyStep::step(std::string_view region, ByteView wanted,
                                              BragiLink::Files& files) {
    using corsairpropertystep::change;
    const auto property = corsairpropertystep::propertyOf(region);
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

std::optional<std::size_t> CorsairPropertyStep::stagePosition(std::string_view region) {
    const auto property = corsairpropertystep::propertyOf(region);
    const auto position = property ? corsairpropertystep::stagePosition(*property) : std::nullopt;
    if (!position) return std::nullopt;
    return static_cast<std::size_t>(*position);
}

}  // namespace cobaltine::corsair
