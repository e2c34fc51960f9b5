#pragma once
// Journal: the write journal of a unit: which regions a transaction writes, with their previous
// and wanted bytes, and its binary file form:
//
//   count        1 byte         number of entries N, 0 to 255
//   N entries, each:
//     name length  1 byte       L
//     name         L bytes      region name, UTF-8
//     previous     4 bytes LE   P, then P bytes: the region before the transaction
//     wanted       4 bytes LE   W, then W bytes: what the transaction writes
//
// The file ends exactly after the N-th entry.
//
// A journal that this form cannot hold in one file (more than 255 entries, or more bytes than
// one file of the store takes) is kept as a chain: a head file and S link files, each link a
// journal of the form above with 1 to 255 entries. The head:
//
//   0x00         1 byte         where the one-file form of no entries ends, so a reader of that
//                               form alone finds bytes left over and calls the head unreadable
//   0x01         1 byte         the chained form
//   links        4 bytes LE     S, at least 1
//   entries      4 bytes LE     N, the entries of all links together, at least 1
//
// The journal's entries are those of the links in order. Every journal the one-file form holds
// is still written in that form, byte for byte.
//
// A transaction may carry a note of its driver for the journal's recovery (which profile the
// whole write leaves running, say): one more entry, last, named `noteRegion`, with no previous
// bytes and the note as its wanted bytes. No region takes that name (names beginning with
// "journal." are reserved), and recovery writes nothing for it. A journal without one reads as
// before.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine {

struct Journal {
    struct Entry {
        std::string region;
        Bytes previous;
        Bytes wanted;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A journal file exists and decodes (the list may be empty).
    struct Pending {
        std::vector<Entry> entries;
        friend bool operator==(const Pending&, const Pending&) = default;
    };
    // No journal file, or a store without originals.
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    // A journal file exists and does not decode.
    struct Unreadable {
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    using State = std::variant<Pending, None, Unreadable>;

    // The name of the entry that carries a transaction's note.
    static constexpr std::string_view noteRegion = "journal.note";
    // Whether the entry is a note rather than a region's write.
    [[nodiscard]] static bool isNote(const Entry& entry) { return entry.region == noteRegion; }
    // The note among the entries; none without one.
    [[nodiscard]] static std::optional<Bytes> note(const std::vector<Entry>& entries);

    // What the head of a chained journal names.
    struct Chain {
        std::uint32_t links = 0;
        std::uint32_t entries = 0;
        friend bool operator==(const Chain&, const Chain&) = default;
    };

    // The one-file form; none when the entries break its limits (more than 255 entries, a name over
    // 255 UTF-8 bytes, a value over 4,294,967,295 bytes).
    [[nodiscard]] static std::optional<Bytes> bytes(const std::vector<Entry>& entries);
    // The entries, or none when the bytes are not exactly one journal: empty input, any field
    // reaching past the end, or bytes left over. Broken UTF-8 in a name reads as U+FFFD.
    [[nodiscard]] static std::optional<std::vector<Entry>> entries(ByteView bytes);

    // The files that hold the entries when no file may exceed `largest` bytes: the one-file form
    // alone when it fits, else a head followed by its links, each filled in entry order. None
    // when a name is over 255 UTF-8 bytes or one entry alone does not fit a link.
    [[nodiscard]] static std::optional<std::vector<Bytes>> files(
        const std::vector<Entry>& entries, std::size_t largest);
    // What a chained journal's head names; none for any other bytes.
    [[nodiscard]] static std::optional<Chain> chain(ByteView head);
    // The entries of a chain read from its links, in order; none when a link is not a journal
    // of 1 to 255 entries, or the links hold other than the entries the head names.
    [[nodiscard]] static std::optional<std::vector<Entry>> joined(const Chain& chain,
                                                                  const std::vector<Bytes>& links);
};

}  // namespace cobaltine
