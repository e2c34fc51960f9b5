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
#include <optional>
#include <string>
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

    // The file form; none when the entries break its limits (more than 255 entries, a name over
    // 255 UTF-8 bytes, a value over 4,294,967,295 bytes).
    [[nodiscard]] static std::optional<Bytes> bytes(const std::vector<Entry>& entries);
    // The entries, or none when the bytes are not exactly one journal: empty input, any field
    // reaching past the end, or bytes left over. Broken UTF-8 in a name reads as U+FFFD.
    [[nodiscard]] static std::optional<std::vector<Entry>> entries(ByteView bytes);
};

}  // namespace cobaltine
