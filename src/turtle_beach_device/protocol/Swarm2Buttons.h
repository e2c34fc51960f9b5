#pragma once
// Swarm2::Buttons: one profile's block of 4-byte button records, the button table or the layer
// table, read from a Swarm II reply or from stored bytes (an original, a journal entry, an
// archive) and written with the buttons or layer order.
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/input/InputEntry.h"
#include "turtle_beach_device/protocol/Swarm2Button.h"
#include "turtle_beach_device/protocol/Swarm2Message.h"

namespace cobaltine::turtlebeach::Swarm2 {

struct Buttons {
    int profile = 0;                      // profile index, from 0
    bool isLayer = false;                 // the layer table rather than the button table
    std::vector<Button::Record> records;  // slot 0 first

    // The most records one order carries (a payload of 62 bytes holds the profile and 15).
    static constexpr std::size_t orderLimit = 15;

    // From an accepted buttons or layer reply (4n + 5 bytes: header, profile byte, n records,
    // check byte): none when byte 3 is not `profile`. Only whole records before the check byte
    // are taken.
    [[nodiscard]] static std::optional<Buttons> fromReply(ByteView reply, int profile,
                                                          bool isLayer);
    // From stored bytes: none when they are empty or not a multiple of 4.
    [[nodiscard]] static std::optional<Buttons> fromBytes(ByteView bytes, int profile,
                                                          bool isLayer);

    // The records joined in slot order.
    [[nodiscard]] Bytes bytes() const;
    // Slot i with the action of record i.
    [[nodiscard]] std::vector<InputEntry> entries() const;
    // The layer order (isLayer) or the buttons order with the payload [profile] + bytes; none
    // for more than 15 records or a profile outside a byte.
    [[nodiscard]] std::optional<Message> order() const;

    friend bool operator==(const Buttons&, const Buttons&) = default;
};

}  // namespace cobaltine::turtlebeach::Swarm2
