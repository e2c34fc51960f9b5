/*
 * Turns a journal's entries into file bytes and back, without touching a disk itself. `files`
 * tries the single file that `bytes` makes and, when that is refused or too large, packs the
 * entries into links, each encoded by `bytes` again, behind a head that counts them. Reading goes
 * the other way: `entries` decodes one file, `chain` recognises a head, and `joined` decodes the
 * links and checks them against its counts. PersistentStore tries `entries` first and `chain`
 * after it, which works because a head never decodes as a single file.
 */
#include "peripherals/files/Journal.h"

#include <cstdint>
#include <iterator>
#include <limits>

#include "peripherals/RepairedUTF8.h"

namespace cobaltine {
namespace {

// Lowest byte first: 300 becomes 2C 01 00 00. Bits above the 32nd are dropped, so callers check
// the range beforehand.
void appendLength(Bytes& out, std::size_t length) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(length >> shift));
}

// The chained form's head: the bytes that end a journal of no entries, then its own mark.
constexpr std::uint8_t chainedForm = 0x01;
// Two mark bytes and two lengths of four bytes each.
constexpr std::size_t headSize = 10;
// The entries one link holds at most, the count byte of the one-file form.
constexpr std::size_t entriesPerLink = 255;

// The bytes one entry takes in the one-file form.
std::size_t encodedSize(const Journal::Entry& entry) {
    // Must agree with what `bytes` appends per entry, or links would outgrow their limit: a 1-byte
    // name with values of 2 and 3 bytes takes 1 + 1 + 4 + 2 + 4 + 3 = 15.
    return 1 + entry.region.size() + 4 + entry.previous.size() + 4 + entry.wanted.size();
}

// Reads forward through the bytes; every read checks what is left first.
class Reader {
  public:
    explicit Reader(ByteView bytes) : bytes_(bytes) {}

    std::optional<std::uint8_t> byte() {
        if (position_ >= bytes_.size()) return std::nullopt;
        return bytes_[position_++];
    }
    std::optional<std::uint32_t> length() {
        // `position_` never passes the end, so this subtraction cannot wrap; adding to `position_`
        // instead could overflow for a huge count in `take`.
        if (bytes_.size() - position_ < 4) return std::nullopt;
        std::uint32_t value = 0;
        // Starts at the last of the four bytes, the highest one, so each shift makes room for the
        // next lower.
        for (int k = 3; k >= 0; --k)
            value = (value << 8) | bytes_[position_ + static_cast<std::size_t>(k)];
        position_ += 4;
        return value;
    }
    // The part is a view into the reader's bytes, not a copy; `entries` copies it into the entry
    // it builds.
    std::optional<ByteView> take(std::size_t count) {
        if (bytes_.size() - position_ < count) return std::nullopt;
        const ByteView part = bytes_.subspan(position_, count);
        position_ += count;
        return part;
    }
    [[nodiscard]] bool atEnd() const { return position_ == bytes_.size(); }

  private:
    ByteView bytes_;
    std::size_t position_ = 0;
};

}  // namespace

std::optional<Bytes> Journal::bytes(const std::vector<Entry>& entries) {
    constexpr std::size_t largestValue = std::numeric_limits<std::uint32_t>::max();
    if (entries.size() > 255) return std::nullopt;
    Bytes out;
    out.push_back(static_cast<std::uint8_t>(entries.size()));
    for (const Entry& entry : entries) {
        // Checked before the sizes are narrowed to one and four bytes, where a larger one would be
        // cut short without notice.
        if (entry.region.size() > 255 || entry.previous.size() > largestValue ||
            entry.wanted.size() > largestValue)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(entry.region.size()));
        out.insert(out.end(), entry.region.begin(), entry.region.end());
        appendLength(out, entry.previous.size());
        out.insert(out.end(), entry.previous.begin(), entry.previous.end());
        appendLength(out, entry.wanted.size());
        out.insert(out.end(), entry.wanted.begin(), entry.wanted.end());
    }
    return out;
}

std::optional<std::vector<Journal::Entry>> Journal::entries(ByteView bytes) {
    Reader reader(bytes);
    const auto count = reader.byte();
    if (!count) return std::nullopt;
    std::vector<Entry> entries;
    entries.reserve(*count);
    for (int i = 0; i < *count; ++i) {
        const auto nameLength = reader.byte();
        if (!nameLength) return std::nullopt;
        const auto name = reader.take(*nameLength);
        if (!name) return std::nullopt;
        const auto previousLength = reader.length();
        if (!previousLength) return std::nullopt;
        const auto previous = reader.take(*previousLength);
        if (!previous) return std::nullopt;
        const auto wantedLength = reader.length();
        if (!wantedLength) return std::nullopt;
        const auto wanted = reader.take(*wantedLength);
        if (!wanted) return std::nullopt;
        entries.push_back(Entry{repairedUTF8(*name), Bytes(previous->begin(), previous->end()),
                                Bytes(wanted->begin(), wanted->end())});
    }
    // Also what turns a chain's head away: its first byte reads as a count of 0, and nine bytes
    // are left over.
    if (!reader.atEnd()) return std::nullopt;
    return entries;
}

std::optional<Bytes> Journal::note(const std::vector<Entry>& entries) {
    for (const Entry& entry : entries)
        if (isNote(entry)) return entry.wanted;
    return std::nullopt;
}

std::optional<std::vector<Bytes>> Journal::files(const std::vector<Entry>& entries,
                                                 std::size_t largest) {
    // `bytes` also gives none for a name that is too long; that case passes on to the links below
    // and fails there.
    if (auto whole = bytes(entries); whole && whole->size() <= largest)
        return std::vector<Bytes>{std::move(*whole)};
    // A chain names at least one entry, so an empty list has no other form to fall back on.
    if (entries.empty()) return std::nullopt;

    // Each link takes entries in order while it stays within 255 entries and `largest` bytes.
    std::vector<std::vector<Entry>> links;
    std::size_t linkSize = 0;
    for (const Entry& entry : entries) {
        const std::size_t size = encodedSize(entry);
        // The extra byte is the link's own count, so an entry that passes fits a fresh link.
        if (size + 1 > largest) return std::nullopt;
        // With `largest` 100 and entries of 40, 50 and 30 bytes, the first link grows to 41, then
        // 91; the third would make 121, so it opens a second link of 31.
        if (links.empty() || links.back().size() == entriesPerLink || linkSize + size > largest) {
            links.emplace_back();
            linkSize = 1;
        }
        links.back().push_back(entry);
        linkSize += size;
    }
    if (links.size() > std::numeric_limits<std::uint32_t>::max() ||
        entries.size() > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;

    std::vector<Bytes> files;
    // The head is finished before any link is added, since growing `files` may move its elements
    // and leave this reference dangling.
    Bytes& head = files.emplace_back(Bytes{0x00, chainedForm});
    appendLength(head, links.size());
    appendLength(head, entries.size());
    for (const auto& link : links) {
        auto linkBytes = bytes(link);
        if (!linkBytes) return std::nullopt;
        files.push_back(std::move(*linkBytes));
    }
    return files;
}

std::optional<Journal::Chain> Journal::chain(ByteView head) {
    // The exact size also guarantees that both lengths below can be read.
    if (head.size() != headSize || head[0] != 0x00 || head[1] != chainedForm) return std::nullopt;
    Reader reader(head.subspan(2));
    const auto links = reader.length();
    const auto entries = reader.length();
    if (!links || !entries || *links == 0 || *entries == 0) return std::nullopt;
    return Chain{.links = *links, .entries = *entries};
}

std::optional<std::vector<Journal::Entry>> Journal::joined(const Chain& chain,
                                                           const std::vector<Bytes>& links) {
    // PersistentStore stops collecting at the first link it cannot read, so a gap shows here as
    // too few.
    if (links.size() != chain.links) return std::nullopt;
    std::vector<Entry> all;
    for (const Bytes& link : links) {
        auto part = entries(link);
        if (!part || part->empty()) return std::nullopt;
        all.insert(all.end(), std::make_move_iterator(part->begin()),
                   std::make_move_iterator(part->end()));
        // Ends early once there are too many entries; too few can be told only after the last
        // link.
        if (all.size() > chain.entries) return std::nullopt;
    }
    if (all.size() != chain.entries) return std::nullopt;
    return all;
}

}  // namespace cobaltine
