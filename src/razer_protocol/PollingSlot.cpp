/*
 * Maps onboard profiles and stored region names to polling slots, and builds the commands that
 * read and write a slot's code. Codes are looked up in the high-frequency table only.
 */
#include "razer_protocol/PollingSlot.h"

#include <algorithm>

#include "peripherals/Require.h"
#include "razer_protocol/PollingKind.h"

namespace cobaltine::razer {

std::optional<PollingSlot> PollingSlot::ofProfile(int profile) {
    if (!profiles.contains(profile)) return std::nullopt;
    return PollingSlot{static_cast<std::uint8_t>(profile)};
}

std::optional<PollingSlot> PollingSlot::ofRegion(std::string_view region) {
    // Compares against each generated name instead of parsing the number, so only the exact
    // spelling written by region() matches.
    for (int id = profiles.lower; id <= profiles.upper; ++id) {
        const PollingSlot slot{static_cast<std::uint8_t>(id)};
        if (slot.region() == region) return slot;
    }
    // Slot 0 lies outside the profile range and needs its own test.
    if (memory.region() == region) return memory;
    return std::nullopt;
}

std::optional<Bytes> PollingSlot::code(const PollingRate& rate) {
    const auto code = pollingCode(PollingKind::highFrequency, rate.hertz);
    if (!code) return std::nullopt;
    return Bytes{*code};
}

bool PollingSlot::isValid(ByteView bytes) {
    // The size test comes first, so an empty list is never indexed.
    return bytes.size() == 1 && pollingHertz(PollingKind::highFrequency, bytes[0]).has_value();
}

std::string PollingSlot::region() const {
    return "rate." + std::to_string(id);
}

Command<Bytes> PollingSlot::read() const {
    return {0x00, 0xC0, 0x02, {id}, 1, false, [](const Report::Arguments& reply) {
                // Byte 0 of the reply is the slot id; the code follows it.
                return std::optional(Bytes{reply[1]});
            }};
}

WriteCommand PollingSlot::write(ByteView bytes) const {
    COBALTINE_REQUIRE(bytes.size() <= 1, "a polling slot holds one byte");
    Bytes arguments{id};
    arguments.insert(arguments.end(), bytes.begin(), bytes.end());
    return WriteCommand::write(0x00, 0x40, 0x02, arguments, false);
}

}  // namespace cobaltine::razer
