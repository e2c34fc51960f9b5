#pragma once
// Swarm2Record: the Swarm II driver's own record in a unit store (its "made" file). The shared
// store's record lists the cables with a usable serial that have written the mouse's memory
// through their own stores, so that the receiver finds their journals and originals. Every
// store's record holds the program's last write to each table through that store: the table it
// was written over and the bytes written, recorded before the write begins.
//
//   serial, line feed        once per cable: ASCII letters and digits
//   0x00, then the writes    in the journal's one-file form; only when a write is recorded
//
// A record of serial lines alone is what earlier versions wrote: it lists cables and no write.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/files/Journal.h"

namespace cobaltine::turtlebeach {

struct Swarm2Record {
    std::vector<std::string> cables;
    // One entry per region: the table before the write (previous) and what was written (wanted).
    std::vector<Journal::Entry> writes;
    // The regions whose kept original is untied, each once.
    std::vector<std::string> untied;

    // An empty record for empty bytes. A line that is no usable serial names no cable, and
    // writes that do not decode read as none.
    [[nodiscard]] static Swarm2Record fromBytes(ByteView bytes);
    // None when the writes break the journal form's limits.
    [[nodiscard]] std::optional<Bytes> bytes() const;

    // The last write recorded for the region, or none.
    [[nodiscard]] const Journal::Entry* write(std::string_view region) const;
    // Records a write, in place of the region's earlier one.
    void setWrite(Journal::Entry entry);
    [[nodiscard]] bool isUntied(std::string_view region) const;
    void untie(std::string region);

    friend bool operator==(const Swarm2Record&, const Swarm2Record&) = default;
};

}  // namespace cobaltine::turtlebeach
