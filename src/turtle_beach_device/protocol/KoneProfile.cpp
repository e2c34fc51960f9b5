/*
 * Holds one profile record as a flat byte buffer and gives typed access to its blocks. offset()
 * locates a block, the getters copy it into a Sensor or Light, and the setters copy such a value
 * back, so a change to a returned value takes effect only once it is set again. The last three
 * methods deal with light bytes that change without a write, so that two records can be compared
 * or merged.
 */
#include "turtle_beach_device/protocol/KoneProfile.h"

#include <algorithm>

#include "peripherals/EnumNames.h"
#include "turtle_beach_device/protocol/KoneButton.h"

namespace cobaltine::turtlebeach::Kone {

std::optional<Profile> Profile::make(ByteView bytes) {
    if (bytes.size() != length) return std::nullopt;
    return Profile(Bytes(bytes.begin(), bytes.end()));
}

// Adds the lengths of all blocks listed before this one to the table entry: light starts at 5 + 20
// = 25 and functions at 25 + 11 = 36. The order of the Block cases therefore defines the record
// layout.
std::size_t Profile::offset(Block block) const {
    std::size_t at = entryLength;
    for (const Block earlier : allCases<Block>()) {
        if (earlier == block) break;
        at += blockLength(earlier);
    }
    return at;
}

ByteView Profile::tableEntry() const {
    return ByteView(bytes_).first(entryLength);
}

// The view points into bytes_, so it must not outlive the profile, and later setters show through
// it.
ByteView Profile::block(Block block) const {
    return ByteView(bytes_).subspan(offset(block), blockLength(block));
}

Sensor Profile::sensor() const {
    Sensor sensor;
    const ByteView bytes = block(Block::sensor);
    std::copy(bytes.begin(), bytes.end(), sensor.bytes.begin());
    return sensor;
}

void Profile::setSensor(const Sensor& sensor) {
    std::copy(sensor.bytes.begin(), sensor.bytes.end(), bytes_.begin() + offset(Block::sensor));
}

Light Profile::light() const {
    Light light;
    const ByteView bytes = block(Block::light);
    std::copy(bytes.begin(), bytes.end(), light.bytes.begin());
    return light;
}

void Profile::setLight(const Light& light) {
    std::copy(light.bytes.begin(), light.bytes.end(), bytes_.begin() + offset(Block::light));
}

int Profile::number() const {
    return bytes_[offset(Block::sensor)];
}

void Profile::setNumber(std::uint8_t number) {
    bytes_[offset(Block::sensor)] = number;
}

std::vector<InputEntry> Profile::buttons(bool isLayer) const {
    const ByteView functions = block(Block::functions);
    const ByteView entries = block(isLayer ? Block::shifted : Block::entries);
    std::vector<InputEntry> list;
    for (int slot = 0; slot < slots; ++slot) {
        // The functions block holds the base codes at 0 to 7 and the layer codes at 8 to 15,
        // whereas the entry bytes of base and layer lie in separate blocks.
        const std::uint8_t code = functions[static_cast<std::size_t>(slot + (isLayer ? slots : 0))];
        const ByteView entry = entries.subspan(static_cast<std::size_t>(3 * slot), 3);
        list.push_back(InputEntry{slot, Button::action(code, entry, slot, number(), isLayer)});
    }
    return list;
}

bool Profile::assign(const InputAction& action, int slot, bool isLayer) {
    if (slot < 0 || slot >= slots) return false;
    // The binding is found before anything is written, so a refused action leaves the record as it
    // was.
    const auto binding = Button::binding(action, number());
    if (!binding) return false;
    bytes_[offset(Block::functions) + static_cast<std::size_t>(slot + (isLayer ? slots : 0))] =
        binding->code;
    // A binding without an entry writes three zeros, which clears what an earlier 0x40 binding
    // left in the slot.
    const Button::Entry entry = binding->entry.value_or(Button::Entry{0, 0, 0});
    std::copy(entry.begin(), entry.end(),
              bytes_.begin() +
                  static_cast<std::ptrdiff_t>(offset(isLayer ? Block::shifted : Block::entries) +
                                              static_cast<std::size_t>(3 * slot)));
    return true;
}

Profile Profile::steady() const {
    Profile copy = *this;
    // The effect code picks the range: automatic clears light bytes 5 to 10, which are record
    // bytes 30 to 35.
    const auto range = Light::selfDriven().find(block(Block::light)[0]);
    if (range == Light::selfDriven().end()) return copy;
    const std::size_t light = offset(Block::light);
    for (int i = range->second.lower; i <= range->second.upper; ++i)
        copy.bytes_[light + static_cast<std::size_t>(i)] = 0x00;
    return copy;
}

bool Profile::drivenLike(const Profile& other) const {
    const std::uint8_t code = block(Block::light)[0];
    return Light::selfDriven().contains(code) && other.block(Block::light)[0] == code;
}

Profile Profile::settled(const Profile& other) const {
    Profile copy = *this;
    if (!drivenLike(other)) return copy;
    // The lookup cannot miss, since drivenLike() has just found this code in the map.
    const auto range = Light::selfDriven().find(block(Block::light)[0]);
    const std::size_t light = offset(Block::light);
    for (int i = range->second.lower; i <= range->second.upper; ++i)
        copy.bytes_[light + static_cast<std::size_t>(i)] =
            other.bytes_[light + static_cast<std::size_t>(i)];
    return copy;
}

}  // namespace cobaltine::turtlebeach::Kone
