// The "CBC" archive of a profile's assignments that the application keeps in the user's files:
// the magic, version 1, then per slot its action file, or an empty record for its default.
#include <array>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace {

constexpr std::array<std::uint8_t, 3> archiveMagic{'C', 'B', 'C'};
constexpr std::uint8_t archiveVersion = 1;
// Three magic bytes plus the version byte, so the first record starts at offset 4.
constexpr std::size_t archiveHead = 4;
// A record stores its file length in one byte, which caps the file at 255 bytes.
constexpr std::size_t longestArchivedFile = 255;
constexpr int highestArchivedSlot = 255;

}  // namespace

// Sets count from 1 and inputs() from 0, hence set - 1. An entry becomes slot, length and file
// bytes: a 10-byte file for slot 3 gives 3, 10 and the bytes, while its default gives just 3, 0.
// An entry that fits neither form adds no record.
Result<Bytes> CorsairPeripheral::inputArchive(const std::vector<InputEntry>& entries, int set) {
    Bytes archive(archiveMagic.begin(), archiveMagic.end());
    archive.push_back(archiveVersion);
    auto found = inputs(set - 1);
    if (!found) return fail(found.error());
    std::vector<DefaultAction> defaults;
    // With no stored inputs the defaults stay empty, so only entries with a file of their own can
    // be written.
    if (*found) {
        auto listed = buttons(**found);
        if (!listed) return fail(listed.error());
        defaults = std::move(*listed);
    }
    for (const InputEntry& entry : entries) {
        // Checked before the cast, which would otherwise wrap slot 256 to 0.
        if (entry.slot < 0 || entry.slot > highestArchivedSlot)
            return fail(PeripheralError::invalidValue);
        const auto slot = static_cast<std::uint8_t>(entry.slot);
        if (const auto file = BragiProfile::file(entry.action);
            file && file->size() <= longestArchivedFile) {
            archive.push_back(slot);
            archive.push_back(static_cast<std::uint8_t>(file->size()));
            archive.insert(archive.end(), file->begin(), file->end());
        } else if (static_cast<std::size_t>(entry.slot) < defaults.size() &&
                   defaults[static_cast<std::size_t>(entry.slot)].second == entry.action) {
            archive.push_back(slot);
            archive.push_back(0);
        }
    }
    return archive;
}

// Reverses inputArchive against the defaults of the given set, so a zero-length record takes the
// default of that set, not of the one archived. One bad record fails the whole archive.
Result<std::vector<InputEntry>> CorsairPeripheral::inputEntries(const Bytes& archive, int set) {
    // More than three bytes also guarantees that archive[3], the version, can be read below.
    if (archive.size() <= 3 || !std::equal(archiveMagic.begin(), archiveMagic.end(), archive.begin()))
        return fail(PeripheralError::invalidValue);
    auto found = inputs(set - 1);
    if (!found) return fail(found.error());
    if (!*found) return fail(PeripheralError::invalidValue);
    if (archive[3] != archiveVersion) return fail(PeripheralError::notSupported);
    auto defaults = buttons(**found);
    if (!defaults) return fail(defaults.error());
    std::vector<InputEntry> entries;
    std::size_t at = archiveHead;
    while (at < archive.size()) {
        if (archive.size() - at < 2) return fail(PeripheralError::invalidValue);
        const std::size_t slot = archive[at];
        const std::size_t length = archive[at + 1];
        at += 2;
        // Comparing with the bytes left keeps a truncated file from being read past the end. The
        // slot bound covers the lookup in defaults.
        if (archive.size() - at < length || slot >= defaults->size())
            return fail(PeripheralError::invalidValue);
        const ByteView file(archive.data() + at, length);
        entries.push_back(InputEntry{static_cast<int>(slot), length > 0
                                                                 ? BragiProfile::action(file)
                                                                 : (*defaults)[slot].second});
        at += length;
    }
    return entries;
}

}  // namespace cobaltine::corsair
