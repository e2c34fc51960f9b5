/*
 * Converts the record to bytes and back, and looks up or replaces its entries by region. Reading
 * takes serial lines up to the first zero byte and hands the rest to Journal; writing produces the
 * same layout. Untied regions travel in the journal part as entries whose region carries a prefix,
 * so reading has to sort them out again from the real writes. setWrite and untie add a region only
 * when it is not there yet.
 */
#include "turtle_beach_device/Swarm2Record.h"

#include <algorithm>

#include "peripherals/contract/UnitKey.h"

namespace cobaltine::turtlebeach {

namespace {

namespace swarm2Record {

constexpr std::uint8_t lineEnd = '\n';
// Ends the serial lines where writes follow; no serial holds it.
constexpr std::uint8_t writesMark = 0x00;
// Names the entry of an untied table, before the table's region.
constexpr std::string_view untiedPrefix = "untied.";

}  // namespace swarm2Record

}  // namespace

Swarm2Record Swarm2Record::fromBytes(ByteView bytes) {
    using namespace swarm2Record;
    Swarm2Record record;
    const auto mark = std::ranges::find(bytes, writesMark);
    std::string line;
    for (auto at = bytes.begin(); at != mark; ++at) {
        if (*at != lineEnd) {
            line.push_back(static_cast<char>(*at));
            continue;
        }
        // Only what the unit key keeps unchanged names a cable's files.
        if (UnitKey::cleanedSerial(line) == line) record.cables.push_back(line);
        line.clear();
    }
    // Without a mark there is nothing after it to decode, and std::next would step past the end.
    if (mark != bytes.end())
        if (auto entries = Journal::entries(ByteView(std::next(mark), bytes.end())))
            for (Journal::Entry& entry : *entries) {
                if (entry.region.starts_with(untiedPrefix))
                    record.untie(entry.region.substr(untiedPrefix.size()));
                else
                    record.writes.push_back(std::move(entry));
            }
    return record;
}

std::optional<Bytes> Swarm2Record::bytes() const {
    using namespace swarm2Record;
    Bytes out;
    for (const std::string& serial : cables) {
        out.insert(out.end(), serial.begin(), serial.end());
        out.push_back(lineEnd);
    }
    std::vector<Journal::Entry> entries = writes;
    // An untied region "a" is stored as region "untied.a" with both tables empty; fromBytes strips
    // the prefix again.
    for (const std::string& region : untied)
        entries.push_back(Journal::Entry{std::string(untiedPrefix) + region, {}, {}});
    // The mark is left out when no entry follows, so such a record is serial lines alone.
    if (entries.empty()) return out;
    const auto form = Journal::bytes(entries);
    if (!form) return std::nullopt;
    out.push_back(writesMark);
    out.insert(out.end(), form->begin(), form->end());
    return out;
}

// The pointer refers into writes, so it does not outlive a setWrite that adds an entry.
const Journal::Entry* Swarm2Record::write(std::string_view region) const {
    const auto found =
        std::ranges::find_if(writes, [region](const Journal::Entry& e) { return e.region == region; });
    return found == writes.end() ? nullptr : &*found;
}

void Swarm2Record::setWrite(Journal::Entry entry) {
    const auto found = std::ranges::find_if(
        writes, [&entry](const Journal::Entry& e) { return e.region == entry.region; });
    if (found == writes.end())
        writes.push_back(std::move(entry));
    else
        *found = std::move(entry);
}

bool Swarm2Record::isUntied(std::string_view region) const {
    return std::ranges::find(untied, region) != untied.end();
}

void Swarm2Record::untie(std::string region) {
    if (!isUntied(region)) untied.push_back(std::move(region));
}

}  // namespace cobaltine::turtlebeach
