#pragma once
// The judgement of one point of a probe sweep (ProbeSweep.h): how the device ended against what
// the presses alone leave and against the probes' unpressed, unstopped run (the reference), each
// fault as a
// sentence. The sweep tests report them as failures; the press sweep program counts them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "peripherals/device/Stored.h"
#include "peripherals/policies/Findings.h"
#include "peripherals/policies/Lock.h"
#include "tests/store/SweptMemory.h"

namespace cobaltine::testing {

// A pressed point's memory: the device ends as the presses alone leave it (`expected`: what the
// user picked stays, the rest is as found), or, where the probes change the device unpressed,
// with the notice.
inline std::vector<std::string> pressedMemoryFaults(const SweptMemory& expected,
                                                    const SweptMemory& before,
                                                    const SweptMemory& reference,
                                                    const SweptMemory& memory,
                                                    const std::optional<std::string>& notice) {
    if (memory == expected) return {};
    std::vector<std::string> faults;
    if (reference == before)
        faults.push_back(fmt::format("{}:{}",
                                     expected == before
                                         ? "left otherwise than as found"
                                         : "the pick by hand or the rest is not as the "
                                           "presses alone leave it",
                                     sweptDifference(expected, memory)));
    if (!notice)
        faults.push_back(
            fmt::format("left changed with no notice:{}", sweptDifference(expected, memory)));
    return faults;
}

// A stopped point's memory: the device ends as found, or as the probes leave it unstopped with
// the notice.
inline std::vector<std::string> stoppedMemoryFaults(const SweptMemory& before,
                                                    const SweptMemory& reference,
                                                    const SweptMemory& memory,
                                                    const std::optional<std::string>& notice) {
    if (memory == before) return {};
    std::vector<std::string> faults;
    if (memory != reference)
        faults.push_back(
            fmt::format("left otherwise than unstopped:{}", sweptDifference(reference, memory)));
    if (!notice)
        faults.push_back(
            fmt::format("left changed with no notice:{}", sweptDifference(before, memory)));
    return faults;
}

// No setting is locked that the probes leave free unpressed, nor locked otherwise.
inline std::vector<std::string> lockFaults(const std::map<Stored, Lock>& reference,
                                           const std::map<Stored, Lock>& locks) {
    std::vector<std::string> faults;
    for (const auto& [key, lock] : locks) {
        const auto found = reference.find(key);
        if (found == reference.end() || found->second != lock)
            faults.push_back(fmt::format("{} is locked ({}), which the probes leave free unpressed",
                                         key.name(), lock.name()));
    }
    return faults;
}

// A probe the presses left learning nothing runs again: none records what it does not record
// unpressed (`unprobed`, a side effect, another verdict). Without `isEditableJudged`, a setting
// found editable is not judged: a press before a probe's first read leaves it another device to
// learn from (a DPI on its stage, which the stages write then no longer moves).
inline std::vector<std::string> findingFaults(const Findings& learnt, const Findings& found,
                                              bool isEditableJudged = true) {
    std::vector<std::string> faults;
    for (const auto& [name, verdict] : found.verdicts) {
        const auto unpressed = learnt.verdicts.find(name);
        if (!isEditableJudged && verdict == Finding::editable) continue;
        if (unpressed == learnt.verdicts.end() || unpressed->second != verdict)
            faults.push_back(fmt::format("{} recorded {}, unpressed {}", name, toText(verdict),
                                         unpressed == learnt.verdicts.end()
                                             ? std::string("nothing")
                                             : std::string(toText(unpressed->second))));
    }
    for (const auto& [name, version] : found.unprobed)
        if (!learnt.unprobed.contains(name)) faults.push_back(name + " recorded unprobed");
    for (const auto& [name, version] : found.sideEffects)
        if (!learnt.sideEffects.contains(name)) faults.push_back(name + " recorded a side effect");
    return faults;
}

}  // namespace cobaltine::testing
