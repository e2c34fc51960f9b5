// The Kone II's assignment archive "CBK2": the magic, version 1, then one 5-byte entry per
// button (slot, record). Archives are files the user opens, so the reader checks magic, version
// and length before it reads a record and decodes all entries or none; neither side touches the
// mouse.
#include <algorithm>
#include <array>

#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/BurstAirButtons.h"
#include "turtle_beach_device/protocol/Swarm2Buttons.h"

namespace cobaltine::turtlebeach {

namespace {

namespace kone2Archive {

constexpr std::array<std::uint8_t, 4> magic{'C', 'B', 'K', '2'};
constexpr std::uint8_t version = 1;
constexpr std::size_t headerSize = 5;
constexpr std::size_t entrySize = 5;

}  // namespace kone2Archive

}  // namespace

Result<Bytes> Kone2Mouse::inputArchive(const std::vector<InputEntry>& entries, int set) {
    using namespace kone2Archive;
    Bytes bytes(magic.begin(), magic.end());
    bytes.push_back(version);
    for (const InputEntry& entry : entries) {
        if (entry.slot < 0 || entry.slot >= Kone2::Buttons::slots)
            return fail(PeripheralError::invalidValue);
        const auto record = buttonRecord(entry.action, profileOfSet(set));
        if (!record) return fail(PeripheralError::invalidValue);
        bytes.push_back(static_cast<std::uint8_t>(entry.slot));
        bytes.insert(bytes.end(), record->begin(), record->end());
    }
    return bytes;
}

Result<std::vector<InputEntry>> Kone2Mouse::inputEntries(const Bytes& archive, int set) {
    using namespace kone2Archive;
    if (archive.size() < headerSize || !std::ranges::equal(magic, ByteView(archive).first(4)) ||
        (archive.size() - headerSize) % entrySize != 0)
        return fail(PeripheralError::invalidValue);
    if (archive[4] != version) return fail(PeripheralError::notSupported);
    std::vector<InputEntry> entries;
    for (std::size_t at = headerSize; at < archive.size(); at += entrySize) {
        const int slot = archive[at];
        if (slot >= Kone2::Buttons::slots) return fail(PeripheralError::invalidValue);
        const Swarm2::Buttons one{
            .profile = profileOfSet(set),
            .isLayer = false,
            .records = {{archive[at + 1], archive[at + 2], archive[at + 3], archive[at + 4]}}};
        entries.push_back(InputEntry{slot, BurstAir::Buttons::entries(one).front().action});
    }
    return entries;
}

}  // namespace cobaltine::turtlebeach
