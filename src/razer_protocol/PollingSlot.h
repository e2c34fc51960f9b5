#pragma once
// PollingSlot: where a high-frequency device keeps a polling rate. Slot 0 is the memory slot
// (the rate in use, which the rate commands read and write); slots 1 to 6 belong to onboard
// profiles 1 to 6. Each slot's content is kept as a stored region named "rate.<id>".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "peripherals/Bytes.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/PollingRate.h"
#include "razer_protocol/Command.h"

namespace cobaltine::razer {

struct PollingSlot {
    std::uint8_t id = 0;

    static const PollingSlot memory;
    static constexpr ClosedRange profiles{1, 6};

    // The slot of onboard profile 1...6; none for any other number.
    [[nodiscard]] static std::optional<PollingSlot> ofProfile(int profile);
    // The slot whose region is exactly the name ("rate.3"; "rate.03" and "rate.7" are none).
    [[nodiscard]] static std::optional<PollingSlot> ofRegion(std::string_view region);
    // The high-frequency code of the rate as a one-byte list; none for an unlisted rate.
    [[nodiscard]] static std::optional<Bytes> code(const PollingRate& rate);
    // Whether the bytes are exactly one high-frequency code.
    [[nodiscard]] static bool isValid(ByteView bytes);

    [[nodiscard]] std::string region() const;

    // Reads the slot's code as a one-byte list; a reply must repeat the slot id.
    [[nodiscard]] Command<Bytes> read() const;
    // Writes at most one code byte.
    [[nodiscard]] WriteCommand write(ByteView bytes) const;

    friend constexpr bool operator==(const PollingSlot&, const PollingSlot&) = default;
};

inline constexpr PollingSlot PollingSlot::memory{0};

}  // namespace cobaltine::razer
