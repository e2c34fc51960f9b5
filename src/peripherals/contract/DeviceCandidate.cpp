/*
 * Derives two things from a candidate: the address text by which candidates of one place are
 * matched, and a hash over the same fields that equality compares.
 */
#include "peripherals/contract/DeviceCandidate.h"

#include <fmt/format.h>

namespace cobaltine {

std::string DeviceCandidate::address() const {
    // Tests for presence, not value: slot 0 at location 20 gives "20.0", not "20".
    if (slot) return fmt::format("{}.{}", location, *slot);
    return fmt::format("{}", location);
}

}  // namespace cobaltine

namespace {

// Mixing in the shifted running seed makes the order of the calls count, so fields must be
// combined in one fixed order.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t std::hash<cobaltine::DeviceCandidate>::operator()(
    const cobaltine::DeviceCandidate& c) const noexcept {
    std::size_t seed = 0;
    combine(seed, std::hash<std::uint64_t>{}(c.id));
    combine(seed, std::hash<std::string>{}(c.source));
    combine(seed, std::hash<std::int64_t>{}(c.location));
    // An absent slot hashes a 0 marker, a present one a 1 marker and then its value.
    combine(seed, c.slot ? 1 : 0);
    if (c.slot) combine(seed, std::hash<int>{}(*c.slot));
    combine(seed, std::hash<int>{}(c.vendorID));
    combine(seed, std::hash<int>{}(c.productID));
    combine(seed, std::hash<std::string>{}(c.name));
    combine(seed, std::hash<std::string>{}(c.manufacturer));
    combine(seed, std::hash<std::string>{}(c.serialNumber));
    return seed;
}
