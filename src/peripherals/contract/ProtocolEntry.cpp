/*
 * Checks protocol entries as they are built, and folds lists of them into one entry per name and
 * company. Merging builds each combined entry through the same constructor, so it has to meet the
 * same requirements as its parts.
 */
#include "peripherals/contract/ProtocolEntry.h"

#include "peripherals/Collections.h"

#include <algorithm>

#include "peripherals/Require.h"

namespace cobaltine {

namespace {

// Keeps `first` in its order and appends what it lacks: {a, b} and {b, c} give {a, b, c}. Repeats
// already inside `first` stay.
template <class T>
std::vector<T> union_(std::vector<T> first, const std::vector<T>& second) {
    for (const T& value : second)
        if (!contains(first, value)) first.push_back(value);
    return first;
}

}  // namespace

ProtocolEntry::ProtocolEntry(std::string name, std::string company,
                             std::optional<std::string> identifier,
                             std::vector<PeripheralKind> kinds, std::vector<Connection> connections,
                             std::vector<TestedDevice> tested)
    : name(std::move(name)),
      company(std::move(company)),
      identifier(std::move(identifier)),
      kinds(std::move(kinds)),
      connections(std::move(connections)),
      tested(std::move(tested)) {
    // `this->` matters in these checks: the plain names would mean the parameters, which have been
    // moved from by now.
    COBALTINE_REQUIRE(!this->name.empty() && !this->company.empty(),
                      "a protocol entry has a name and a company");
    COBALTINE_REQUIRE(!this->identifier || !this->identifier->empty(),
                      "a protocol identifier is absent or not empty");
    COBALTINE_REQUIRE(!this->kinds.empty() && !contains(this->kinds, PeripheralKind::unknown),
                      "a protocol entry lists known kinds");
    COBALTINE_REQUIRE(!this->connections.empty(), "a protocol entry lists connections");
    for (const TestedDevice& device : this->tested) {
        COBALTINE_REQUIRE(contains(this->kinds, device.kind), "a tested device's kind is listed");
        COBALTINE_REQUIRE(contains(this->connections, device.connection),
                          "a tested device's connection is listed");
    }
}

std::vector<ProtocolEntry> ProtocolEntry::merged(const std::vector<ProtocolEntry>& entries) {
    std::vector<ProtocolEntry> result;
    for (const ProtocolEntry& entry : entries) {
        // Name and company must both match exactly, letter case included.
        auto same = std::find_if(result.begin(), result.end(), [&](const ProtocolEntry& e) {
            return e.name == entry.name && e.company == entry.company;
        });
        if (same == result.end()) {
            result.push_back(entry);
            continue;
        }
        // Tested devices are joined with their repeats, unlike kinds and connections. Their kinds
        // and connections are all in the two unions, so the constructor's checks still hold. The
        // first identifier present wins. The new entry is complete before it replaces `*same`,
        // which its arguments still read.
        std::vector<TestedDevice> tested = same->tested;
        tested.insert(tested.end(), entry.tested.begin(), entry.tested.end());
        *same = ProtocolEntry(same->name, same->company,
                              same->identifier ? same->identifier : entry.identifier,
                              union_(same->kinds, entry.kinds),
                              union_(same->connections, entry.connections), std::move(tested));
    }
    return result;
}

}  // namespace cobaltine
