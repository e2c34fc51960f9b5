/*
 * Turns probe outcomes and the user's own writes into tables keyed by setting name, and moves
 * those tables to and from JSON. The `record` overloads change the tables through `setVerdict`,
 * `forget` or single entries, and `markMeans` keeps the permission mark beside them. For a device
 * that declares probe revisions, `revised` has to run before anything is recorded, because a new
 * verdict copies its revision from `declared`, which `revised` fills. `expire` and `revised` drop
 * findings so that a setting counts as unknown again, and `fromJSON` never returns a partly read
 * file.
 */
#include "peripherals/policies/Findings.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace cobaltine {
namespace {

using Json = nlohmann::json;

double secondsSince1970(Findings::Date date) {
    // Whole seconds and the fraction apart, so that 0.25 s past a second stays exactly 0.25.
    const auto whole = std::chrono::floor<std::chrono::seconds>(date);
    // Flooring rounds down before 1970 too, so the fraction is never negative: 0.25 s before the
    // epoch gives −1 + 0.75 = −0.25.
    return static_cast<double>(whole.time_since_epoch().count()) +
           std::chrono::duration<double>(date - whole).count();
}

template <class Map>
bool contains(const Map& map, const std::string& name) {
    return map.find(name) != map.end();
}

// Strict readers: a value of the wrong JSON type makes the whole file unreadable.
std::optional<std::int64_t> integer(const Json& value) {
    // The unsigned test comes first because `is_number_integer` is also true for unsigned values.
    // A number above the signed maximum, such as 9223372036854775808, is refused here instead of
    // wrapping to a negative one.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(n);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

std::optional<std::string> text(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

// Whole numbers pass as well, so 5 reads as 5.0.
std::optional<double> number(const Json& value) {
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}

std::optional<Finding> verdict(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    return fromText<Finding>(value.get<std::string>());
}

// An object of name → value read with `element`; none when it is not an object or any value is
// refused.
template <class T, class Read>
bool readTable(const Json& object, const char* member, std::map<std::string, T>& table,
               Read element, bool isRequired) {
    const auto found = object.find(member);
    // A missing member is fine for an optional table, which then stays empty; a member that is
    // present must be an object either way.
    if (found == object.end()) return !isRequired;
    if (!found->is_object()) return false;
    for (const auto& [name, value] : found->items()) {
        auto read = element(value);
        // Entries read before a refused one stay in `table`, so the caller must discard the table
        // when this returns false.
        if (!read) return false;
        table[name] = std::move(*read);
    }
    return true;
}

}  // namespace

std::optional<Finding> Findings::operator[](const Stored& key) const {
    const auto found = verdicts.find(key.name());
    if (found == verdicts.end()) return std::nullopt;
    return found->second;
}

bool Findings::isCurrent(const Stored& key, std::optional<Means> means) const {
    // While the means are unknown or unavailable, a new probe could learn no more than the old
    // one, so the finding stands. Once they are available, only a setting marked in `withMeans` is
    // current.
    if (!means || !means->isAvailable()) return true;
    return withMeans.contains(key.name());
}

// An entry counts only for the version it was recorded under, so another version makes the setting
// open to probing again.
bool Findings::isUnprobed(const Stored& key, std::string_view version) const {
    const auto found = unprobed.find(key.name());
    return found != unprobed.end() && found->second == version;
}

bool Findings::hasSideEffect(const Stored& key, std::string_view version) const {
    const auto found = sideEffects.find(key.name());
    return found != sideEffects.end() && found->second == version;
}

// Leaves `withMeans`, `declared` and `waiting` alone. Callers that also need the permission mark
// changed call `markMeans` themselves.
void Findings::forget(const std::string& name) {
    verdicts.erase(name);
    silences.erase(name);
    unprobed.erase(name);
    sideEffects.erase(name);
    rejectedAt.erase(name);
    revisions.erase(name);
}

// A verdict replaces all weaker knowledge of the setting, so the silence count starts again from
// zero. The time is kept for rejections only, because `expire` ages nothing else.
void Findings::setVerdict(const std::string& name, Finding verdict, Date now) {
    verdicts[name] = verdict;
    silences.erase(name);
    unprobed.erase(name);
    sideEffects.erase(name);
    if (verdict == Finding::rejected)
        rejectedAt[name] = secondsSince1970(now);
    else
        rejectedAt.erase(name);
    // Revision 1 is stored as no entry, in `declared` and `revisions` alike; an old entry must
    // therefore be erased, or the verdict would seem to belong to the earlier revision.
    if (const auto found = declared.find(name); found != declared.end())
        revisions[name] = found->second;
    else
        revisions.erase(name);
}

bool Findings::markMeans(const std::string& name, bool hasMeans) {
    if (hasMeans) return withMeans.insert(name).second;
    return withMeans.erase(name) > 0;
}

bool Findings::record(Probe::Outcome outcome, const Stored& key, std::string_view version, Date now,
                      bool hasMeans) {
    const std::string name = key.name();
    switch (outcome) {
        case Probe::Outcome::editable:
        case Probe::Outcome::rejected:
            setVerdict(name,
                       outcome == Probe::Outcome::editable ? Finding::editable : Finding::rejected,
                       now);
            markMeans(name, hasMeans);
            return true;
        case Probe::Outcome::unprobed: {
            // The mark is updated before the early return, so a repeated outcome under the same
            // version still reports a change when only the permission state differs. A verdict
            // already held is kept.
            const bool marked = markMeans(name, hasMeans);
            if (isUnprobed(key, version)) return marked;
            unprobed[name] = std::string(version);
            return true;
        }
        case Probe::Outcome::silent: {
            // A name without an entry starts at 0, so its first silence makes the count 1.
            auto& count = silences[name];
            // A file may hold any count; saturate instead of overflowing.
            if (count < std::numeric_limits<std::int64_t>::max()) ++count;
            // The revision is noted with each silence, so that `revised` can drop a count gathered
            // under another revision.
            if (const auto found = declared.find(name); found != declared.end())
                revisions[name] = found->second;
            else
                revisions.erase(name);
            if (count < Probe::silences) return true;
            // `setVerdict` erases the entry that `count` refers to, so `count` must not be used
            // after this call.
            setVerdict(name, Finding::rejected, now);
            markMeans(name, hasMeans);
            return true;
        }
        // These outcomes say nothing about the setting, so even the permission mark stays as it
        // was.
        case Probe::Outcome::unknown:
        case Probe::Outcome::damaged:
            return false;
        case Probe::Outcome::sideEffect:
        case Probe::Outcome::unrestored:
            return recordSideEffect(key, version, now, hasMeans);
    }
    return false;
}

bool Findings::recordSideEffect(const Stored& key, std::string_view version, Date, bool hasMeans) {
    const std::string name = key.name();
    const bool marked = markMeans(name, hasMeans);
    // Seeing the same side effect again under this version changes at most the mark. If a verdict
    // has been recorded meanwhile, it has to give way, so the entry is written anew.
    if (hasSideEffect(key, version) && !contains(verdicts, name)) return marked;
    // Must come before the assignment, since `forget` also erases the side effect entry.
    forget(name);
    sideEffects[name] = std::string(version);
    return true;
}

bool Findings::record(std::optional<PeripheralError> write, const Stored& key, Date now,
                      bool hasMeans) {
    const std::string name = key.name();
    const auto current = (*this)[key];
    switch (Probe::outcome(write)) {
        case Probe::Outcome::editable:
            // A successful write fills a gap only; any verdict already there stands.
            if (current) return false;
            setVerdict(name, Finding::editable, now);
            break;
        case Probe::Outcome::rejected:
            if (current == Finding::rejected) return false;
            // A setting that took writes before and now refuses one is examined again rather
            // than marked rejected.
            if (current)
                forget(name);
            else
                setVerdict(name, Finding::rejected, now);
            break;
        default:
            return false;
    }
    // Reached only after a table has changed, so the result is true whatever the mark does.
    markMeans(name, hasMeans);
    return true;
}

bool Findings::expire(const ModelKey& key, Date now) {
    // A firmware change gives a new key, so findings of a known firmware never go stale.
    if (key.hasFirmware()) return false;
    // A rejection made exactly at the cutoff is kept; only an earlier one expires.
    const double cutoff = secondsSince1970(now) - Probe::rejectionDays * 86'400;
    std::vector<std::string> expired;
    for (const auto& [name, verdict] : verdicts) {
        if (verdict != Finding::rejected) continue;
        const auto at = rejectedAt.find(name);
        // A rejection without a recorded time counts as made in 1970, so it expires at once
        // instead of staying forever.
        if ((at == rejectedAt.end() ? 0.0 : at->second) < cutoff) expired.push_back(name);
    }
    // Names are collected first because `forget` erases from `verdicts`, which would invalidate
    // the iterator of the loop above.
    for (const std::string& name : expired)
        forget(name);
    return !expired.empty();
}

Findings Findings::revised(const std::map<Stored, int>& declaredNow) const {
    // Holds only revisions other than 1, so a lookup without a match means 1 on both sides. A
    // verdict with no entry is forgotten when the device now declares 2, and kept when it declares
    // 1 or nothing.
    std::map<std::string, std::int64_t> d;
    for (const auto& [key, revision] : declaredNow)
        if (revision != 1) d[key.name()] = revision;
    const auto revisionIn = [](const std::map<std::string, std::int64_t>& table,
                               const std::string& name) -> std::int64_t {
        const auto found = table.find(name);
        return found == table.end() ? 1 : found->second;
    };
    Findings result = *this;
    // Settings known only by an unprobed or side effect entry are not gathered, as those entries
    // depend on a version, not on a revision.
    std::set<std::string> names;
    for (const auto& entry : verdicts)
        names.insert(entry.first);
    for (const auto& entry : silences)
        names.insert(entry.first);
    for (const auto& entry : revisions)
        names.insert(entry.first);
    for (const std::string& name : names)
        if (revisionIn(revisions, name) != revisionIn(d, name)) result.forget(name);
    result.declared = std::move(d);
    return result;
}

std::string Findings::json() const {
    // The ordered type keeps members in the order they are added here, so equal findings give
    // equal text.
    nlohmann::ordered_json file = nlohmann::ordered_json::object();
    const auto table = [](const auto& map) {
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (const auto& [name, value] : map)
            object[name] = value;
        return object;
    };
    file["format"] = format;
    nlohmann::ordered_json verdictTable = nlohmann::ordered_json::object();
    for (const auto& [name, verdict] : verdicts)
        verdictTable[name] = std::string(toText(verdict));
    file["verdicts"] = std::move(verdictTable);
    file["silences"] = table(silences);
    file["unprobed"] = table(unprobed);
    file["rejectedAt"] = table(rejectedAt);
    file["sideEffects"] = table(sideEffects);
    nlohmann::ordered_json means = nlohmann::ordered_json::array();
    for (const std::string& name : withMeans)
        means.push_back(name);
    file["withMeans"] = std::move(means);
    file["revisions"] = table(revisions);
    // Texts are the program's own; should one ever hold broken UTF-8, write a replacement
    // character rather than fail.
    return file.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<Findings> Findings::fromJSON(std::string_view text) {
    // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
    // tests.
    const Json file = Json::parse(text.begin(), text.end(), nullptr, false);
    if (file.is_discarded() || !file.is_object()) return std::nullopt;
    const auto formatMember = file.find("format");
    if (formatMember == file.end()) return Findings();
    const auto fileFormat = integer(*formatMember);
    // A format of the wrong type makes the file unreadable, while a whole number other than
    // `format` gives empty findings.
    if (!fileFormat) return std::nullopt;
    if (*fileFormat != format) return Findings();

    Findings findings;
    // The parameter `text` hides the reader function of that name, hence the qualified
    // `cobaltine::text`.
    if (!readTable(file, "sideEffects", findings.sideEffects, cobaltine::text, false))
        return std::nullopt;
    if (const auto means = file.find("withMeans"); means != file.end()) {
        if (!means->is_array()) return std::nullopt;
        for (const Json& name : *means) {
            if (!name.is_string()) return std::nullopt;
            findings.withMeans.insert(name.get<std::string>());
        }
    }
    // `verdicts` is the one table a file of this format must have, even if it is empty.
    if (!readTable(file, "verdicts", findings.verdicts, verdict, true) ||
        !readTable(file, "silences", findings.silences, integer, false) ||
        !readTable(file, "unprobed", findings.unprobed, cobaltine::text, false) ||
        !readTable(file, "rejectedAt", findings.rejectedAt, number, false) ||
        !readTable(file, "revisions", findings.revisions, integer, false))
        return std::nullopt;
    return findings;
}

}  // namespace cobaltine
