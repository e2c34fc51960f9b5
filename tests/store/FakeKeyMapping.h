#pragma once
// FakeKeyMapping: a system key mapping that records every mapping written, by candidate name,
// and answers what the test says (taken unless its unit is absent, refused, left changed, a key is
// held or a node came while it ran). Like the system's, a changed answer takes the mapping (the
// node that came is left out), a left changed one leaves a non-empty mapping on the keyboard as
// the worst of what it may carry (an empty one clears nothing), and any other answer changes
// nothing: each keyboard keeps the last mapping it took until an empty one is taken, and one
// absent is not written to.
#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "device_hid/SystemKeyMapping.h"

namespace cobaltine::testing {

struct FakeKeyMapping final : SystemKeyMapping {
    struct Call {
        std::string candidate;
        std::vector<KeyRemap> remaps;
        friend bool operator==(const Call&, const Call&) = default;
    };
    std::vector<Call> calls;
    std::set<std::string> refusing;       // candidate names whose nodes refuse
    std::set<std::string> leftChanging;   // ... and refuse putting back too
    std::set<std::string> keyHeld;        // candidate names with a key held down
    std::set<std::string> absent;         // candidate names whose nodes are gone
    std::map<std::string, int> changing;  // candidate names -> the calls a node comes during
    std::map<std::string, std::vector<KeyRemap>> held;  // the mapping each keyboard carries

    Answer apply(const std::vector<KeyRemap>& remaps, const DeviceCandidate& candidate) override {
        calls.push_back({candidate.name, remaps});
        if (absent.contains(candidate.name)) return Answer::absent;
        if (refusing.contains(candidate.name)) return Answer::refused;
        if (leftChanging.contains(candidate.name)) {
            if (!remaps.empty()) held[candidate.name] = remaps;
            return Answer::leftChanged;
        }
        if (keyHeld.contains(candidate.name)) return Answer::keyHeld;
        if (remaps.empty())
            held.erase(candidate.name);
        else
            held[candidate.name] = remaps;
        const auto change = changing.find(candidate.name);
        if (change == changing.end() || change->second == 0) return Answer::taken;
        --change->second;
        return Answer::changed;
    }
};

inline void PrintTo(const FakeKeyMapping::Call& call, std::ostream* os) {
    *os << call.candidate << ":";
    for (const KeyRemap& r : call.remaps)
        *os << fmt::format(" {:#x}->{:#x}", r.source, r.destination);
}

}  // namespace cobaltine::testing
