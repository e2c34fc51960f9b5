/*
 * Translates between polling rates in hertz and device codes, using one table for each kind. The
 * lookups all go through pollingCodes, so a table edit reaches the options and both directions of
 * translation at once.
 */
#include "razer_protocol/PollingKind.h"

namespace cobaltine::razer {

namespace {

constexpr std::array<PollingCode, 4> classicCodes{{
    {1000, 0x01},
    {500, 0x02},
    {250, 0x04},
    {125, 0x08},
}};

constexpr std::array<PollingCode, 7> highFrequencyCodes{{
    {8000, 0x01},
    {4000, 0x02},
    {2000, 0x04},
    {1000, 0x08},
    {500, 0x10},
    {250, 0x20},
    {125, 0x40},
}};

}  // namespace

std::span<const PollingCode> pollingCodes(PollingKind kind) {
    // The span points at a table with static storage, so callers may keep it.
    if (kind == PollingKind::classic) return classicCodes;
    return highFrequencyCodes;
}

std::vector<int> pollingOptions(PollingKind kind) {
    std::vector<int> hertz;
    for (const auto& entry : pollingCodes(kind))
        hertz.push_back(entry.hertz);
    return hertz;
}

std::optional<std::uint8_t> pollingCode(PollingKind kind, int hertz) {
    // Only exact matches count; nothing is rounded, so 333 Hz gives none.
    for (const auto& entry : pollingCodes(kind))
        if (entry.hertz == hertz) return entry.code;
    return std::nullopt;
}

std::optional<int> pollingHertz(PollingKind kind, std::uint8_t code) {
    for (const auto& entry : pollingCodes(kind))
        if (entry.code == code) return entry.hertz;
    return std::nullopt;
}

std::optional<PollingRate> pollingRate(PollingKind kind, std::uint8_t code) {
    const auto hertz = pollingHertz(kind, code);
    if (!hertz) return std::nullopt;
    return PollingRate::make(pollingOptions(kind), *hertz);
}

PollingKind pollingKind(const PollingRate& rate) {
    static const std::vector<int> classic{125, 250, 500, 1000};
    // Vector equality depends on order, so this needs options() in ascending order, although
    // pollingOptions lists the fastest first.
    return rate.options() == classic ? PollingKind::classic : PollingKind::highFrequency;
}

}  // namespace cobaltine::razer
