/*
 * Splits a profile's block of button records into single records and joins them again. Both
 * readers produce the same structure, from which entries() decodes the actions and order() builds
 * the message to send; the isLayer flag does not affect parsing and only selects the order code.
 */
#include "turtle_beach_device/protocol/Swarm2Buttons.h"

#include "turtle_beach_device/protocol/Swarm2Order.h"

namespace cobaltine::turtlebeach::Swarm2 {

namespace {

constexpr std::size_t recordLength = std::tuple_size_v<Button::Record>;
constexpr std::size_t buttonsFirstRecord = 4;

// Does no bounds check; the caller guarantees that offset + 3 lies inside the bytes.
Button::Record recordAt(ByteView bytes, std::size_t offset) {
    return {bytes[offset], bytes[offset + 1], bytes[offset + 2], bytes[offset + 3]};
}

}  // namespace

std::optional<Buttons> Buttons::fromReply(ByteView reply, int profile, bool isLayer) {
    if (reply.size() <= 3 || reply[3] != profile) return std::nullopt;
    // With 2 records the reply has 13 bytes: records are taken at 4 and 8, and offset 12, the
    // check byte, ends the loop.
    Buttons buttons{.profile = profile, .isLayer = isLayer, .records = {}};
    // Records start below the last byte (the check byte) and must lie wholly inside the reply.
    for (std::size_t offset = buttonsFirstRecord;
         offset + 1 < reply.size() && offset + recordLength <= reply.size(); offset += recordLength)
        buttons.records.push_back(recordAt(reply, offset));
    return buttons;
}

std::optional<Buttons> Buttons::fromBytes(ByteView bytes, int profile, bool isLayer) {
    // A partial record is refused here because the loop below checks only where a record starts,
    // not where it ends.
    if (bytes.empty() || bytes.size() % recordLength != 0) return std::nullopt;
    Buttons buttons{.profile = profile, .isLayer = isLayer, .records = {}};
    for (std::size_t offset = 0; offset < bytes.size(); offset += recordLength)
        buttons.records.push_back(recordAt(bytes, offset));
    return buttons;
}

Bytes Buttons::bytes() const {
    Bytes joined;
    joined.reserve(records.size() * recordLength);
    for (const Button::Record& record : records)
        joined.insert(joined.end(), record.begin(), record.end());
    return joined;
}

std::vector<InputEntry> Buttons::entries() const {
    std::vector<InputEntry> list;
    list.reserve(records.size());
    for (std::size_t slot = 0; slot < records.size(); ++slot)
        list.push_back(InputEntry{static_cast<int>(slot), Button::action(records[slot], profile)});
    return list;
}

std::optional<Message> Buttons::order() const {
    // At the limit the payload is 1 + 15 × 4 = 61 bytes; a sixteenth record would make it 65, over
    // the 62 a message carries. The profile range is checked before the cast below could cut it to
    // a byte.
    if (records.size() > orderLimit || profile < 0 || profile > 0xFF) return std::nullopt;
    Bytes payload{static_cast<std::uint8_t>(profile)};
    const Bytes joined = bytes();
    payload.insert(payload.end(), joined.begin(), joined.end());
    return message(isLayer ? Order::layer : Order::buttons, payload);
}

}  // namespace cobaltine::turtlebeach::Swarm2
