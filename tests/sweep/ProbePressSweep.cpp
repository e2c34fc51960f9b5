// The exhaustive press sweep of a first start's probes, run outside CI by `scripts/sweep probes`:
// on every emulated device whose hand has a button that picks what it runs (its profile or its
// stage), in every configuration that changes which requests its probes make, one press at every
// request of the probes, two presses (at request k and at each of the next 25) at every request
// with each pair of buttons, a stop by each stopper at every request, with and without a press,
// and presses that go on for the whole start (one every 3, 10 or 30 requests, with the store's
// clock running, and standing still until the quit). Each point is judged from the rule's
// definition (SweepJudgement.h): the device ends as the presses alone leave it, nothing is locked,
// recorded or warned otherwise than by an unpressed start; a point that fails only in what a press
// inside a stated limit moved is counted under that limit's name, and so is one whose press its
// held write took back at once (lost to the very write).
//
//   probe_sweep plan [--family=TEXT] [--presses=one,two,stopped,moving]
//   probe_sweep run FAMILY KIND PART PARTS
//   probe_sweep table [EARLIER]
//   probe_sweep point FAMILY REQUEST BUTTON [REQUEST BUTTON]
//
// `plan` runs each chosen family's probes unpressed and prints what they learn and the work
// items; `run` sweeps one item and prints its counts, by limit, and the smallest case of each kind
// of failure it met; `table` reads what `plan` and every `run` printed and prints a table per
// family with its counts by limit, each kind of failure once with its smallest case, and the
// findings learnt unpressed. It exits non-zero where a point fails. `point` runs one point of a
// family (its number in the plan, from 0) from the first request, unstopped, and prints how the
// device ended, what the probes learnt and where its requests first part from the unpressed run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "emulators/corsair/CorsairPresets.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweepJudgement.h"
#include "tests/store/SweptConfigurations.h"
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptFamilies.h"
#include "tests/store/SweptOtherFamilies.h"
#include "tests/store/SweptTurtleBeachFamilies.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// The limits no probe can see past, by the name the sweep prints. A point inside one is counted
// under its name; a limit excuses only what its own press (or its two presses) can cause.
enum class StatedLimit {
    veryWrite,
    awayAndBack,
    kone2Settings,
    logitechSelect,
    lowEnergyPointer,
    razerStagePick
};

const char* limitName(StatedLimit limit) {
    switch (limit) {
        case StatedLimit::veryWrite:
            return "press on the very write of what it moves";
        case StatedLimit::awayAndBack:
            return "away and back with no read between";
        case StatedLimit::kone2Settings:
            return "Kone II stage on its settings write";
        case StatedLimit::logitechSelect:
            return "Logitech stage between its read and its select";
        case StatedLimit::lowEnergyPointer:
            return "Bluetooth LE pointer write of what it moved";
        case StatedLimit::razerStagePick:
            return "Razer stage picked onto the stages write's DPI";
    }
    return "";
}

// Whether a press of the hand's button `button`, made while the run's request `held` was held
// (`sent`: the run's requests; `before`: the device just before the press; `moved`: the entries
// of the device the press changed), lies within the family's limit.
using Limit =
    std::function<bool(const std::vector<Bytes>& sent, std::size_t held, std::size_t button,
                       const SweptMemory& before, const std::set<std::string>& moved)>;

struct SweepFamily {
    SweptFamily family;
    StatedLimit limitKind = StatedLimit::veryWrite;
    Limit limit;
};

// The Kone II's DPI button (its hand's second) during a write of the active profile's settings
// block: the block itself (report 0x06, the profile in byte 2), or its select (report 0x04, the
// profile in byte 1, 0x80 for the settings block) when the block's write follows it. The mouse
// then runs the pressed stage while its memory holds the one read before the press.
bool isKone2StageOverwritten(const std::vector<Bytes>& sent, std::size_t held, std::size_t button,
                             const SweptMemory& before, const std::set<std::string>&) {
    constexpr std::size_t dpiButton = 1;
    const auto active = before.find("active");
    if (button != dpiButton || held >= sent.size() || active == before.end() ||
        active->second.empty())
        return false;
    const std::uint8_t profile = active->second[0];
    const auto isBlock = [&](const Bytes& report) {
        return report.size() == turtlebeach::Kone2Emulator::settingsLength && report[0] == 0x06 &&
               report[2] == profile;
    };
    const Bytes& report = sent[held];
    if (isBlock(report)) return true;
    return report.size() >= 4 && report[0] == 0x04 && report[1] == profile && report[2] == 0x80 &&
           held + 1 < sent.size() && isBlock(sent[held + 1]);
}

// Whether a Logitech report is a request of the onboard profiles feature (the mouse's ninth)
// with this function.
bool isOnboardRequest(const Bytes& report, std::uint8_t function) {
    constexpr std::uint8_t onboardProfiles = 8;
    return report.size() >= 5 && report[2] == onboardProfiles && (report[3] >> 4) == function;
}

// A Logitech mouse's button pressed between the read of its running stage (function 0x0B) and
// the select of a stage that follows it (0x0C), at most one request apart: the press comes after
// the read's answer and before the select, at the one request between them or at the select
// itself. Only where the press moved the stage and the select selects the stage the press moved
// away from, the one the read told: the select then puts back what the read saw, over the press.
bool isLogitechStageSelected(const std::vector<Bytes>& sent, std::size_t held, std::size_t,
                             const SweptMemory& before, const std::set<std::string>& moved) {
    constexpr std::uint8_t readsStage = 0x0B;
    constexpr std::uint8_t selectsStage = 0x0C;
    const auto isStageRequest = [&](std::size_t at) {
        return isOnboardRequest(sent[at], readsStage) || isOnboardRequest(sent[at], selectsStage);
    };
    const auto stage = before.find("stage");
    if (held == 0 || held >= sent.size() || !moved.contains("stage") || stage == before.end() ||
        stage->second.empty())
        return false;
    std::size_t read = held - 1;
    while (read > 0 && !isStageRequest(read))
        --read;
    std::size_t select = held;
    while (select + 1 < sent.size() && !isStageRequest(select))
        ++select;
    return isOnboardRequest(sent[read], readsStage) &&
           isOnboardRequest(sent[select], selectsStage) && select - read <= 2 &&
           sent[select][4] == stage->second[0];
}

// A Razer mouse over Bluetooth LE: its button pressed while a write of its DPI or its stages (the
// pointer class, 0x0B, a write where the command's top bit is clear) is on its way, at its header
// (8 bytes, the payload's length in byte 1, the command in bytes 4 and 5) or at any of the
// 20-byte pieces of payload that follow it. The device takes the write once its last piece is in,
// over the press: the press is on the very write of the bytes it moves. Only a write of what the
// press moved: the stages (command 0x04) where it moved the active stage, the DPI (0x01) where it
// moved the DPI.
bool isRazerBluetoothPointerWritten(const std::vector<Bytes>& sent, std::size_t held, std::size_t,
                                    const SweptMemory&, const std::set<std::string>& moved) {
    constexpr std::size_t headerLength = 8;
    constexpr std::size_t pieceLength = 20;
    constexpr std::uint8_t pointerClass = 0x0B;
    constexpr std::uint8_t writesDPI = 0x01;
    constexpr std::uint8_t writesStages = 0x04;
    if (held >= sent.size()) return false;
    for (std::size_t header = held + 1; header-- > 0;) {
        const Bytes& report = sent[header];
        if (report.size() == headerLength) {
            const std::size_t pieces = (report[1] + pieceLength - 1) / pieceLength;
            const bool isOfMoved = (report[5] == writesDPI && moved.contains("dpi")) ||
                                   (report[5] == writesStages && moved.contains("stages"));
            return report[4] == pointerClass && isOfMoved && held - header <= pieces;
        }
        if (held - header > 3) return false;
    }
    return false;
}

// A Razer mouse on its cable or receiver (entries by command class and number, the store in
// the last byte: "0584" the running profile, "0485SS" a store's DPI, "0486SS" its stages): the
// profile ran a DPI off its active stage as found, and the probe's stages write makes it run that
// stage's DPI while the settings in effect (store 0) keep theirs. A stage picked on the mouse on
// or after that write, and left on the stage as found (picked away and back, or once where it
// goes no further), loads that stage's DPI into the profile, as the write left it, and into the
// settings in effect: just as an activation of the profile after the write loads them, where the
// probe's put-back of the DPI as found is right. No read tells the two apart, so the put-back
// goes over the pick. Only the profile's DPI and that of the settings in effect, each ending as
// the DPI the profile held as found, where the presses alone leave the stage's; every stage press
// within the first stages write to that profile's own round (from the write to the put-back's
// last DPI write), and every answer between the first of them and the last the one an unpressed
// run gets.
struct RazerStagePick {
    const SweptMemory& found;
    const SweptMemory& alone;
    const SweptMemory& end;
    const std::set<std::string>& changed;
    const std::vector<Bytes>& sent;
    const std::vector<SweepPress>& presses;
    const std::vector<std::set<std::string>>& movedBy;

    bool holds(const std::function<bool(std::size_t, std::size_t)>& isAnsweredAlike) const {
        const auto running = end.find("0584");
        const auto runningAlone = alone.find("0584");
        if (running == end.end() || running->second.empty() || runningAlone == alone.end() ||
            runningAlone->second != running->second || running->second[0] == 0)
            return false;
        const std::uint8_t profile = running->second[0];
        const std::string profileDPI = fmt::format("0485{:02x}", profile);
        const std::string inEffectDPI = "048500";
        const std::string stages = fmt::format("0486{:02x}", profile);
        if (!changed.contains(profileDPI) ||
            !std::ranges::all_of(changed, [&](const std::string& name) {
                return name == profileDPI || name == inEffectDPI;
            }))
            return false;
        const auto dpi = [](const SweptMemory& memory,
                            const std::string& name) -> std::optional<Bytes> {
            const auto entry = memory.find(name);
            if (entry == memory.end() || entry->second.size() != 5) return std::nullopt;
            return Bytes(entry->second.begin() + 1, entry->second.end());
        };
        const auto runs = dpi(found, profileDPI);
        if (!runs || dpi(end, profileDPI) != runs || dpi(end, inEffectDPI) != runs) return false;
        // The stage the profile runs as found, and its DPI; the presses alone leave both.
        const auto activeDPI = [&](const SweptMemory& memory) -> std::optional<Bytes> {
            const auto entry = memory.find(stages);
            if (entry == memory.end() || entry->second.size() < 3) return std::nullopt;
            const Bytes& list = entry->second;
            constexpr std::size_t stageLength = 7;
            for (std::size_t at = 3; at + stageLength <= list.size(); at += stageLength)
                if (list[at] == list[1]) return Bytes(list.begin() + at + 1, list.begin() + at + 5);
            return std::nullopt;
        };
        const auto stage = activeDPI(found);
        const auto foundStages = found.find(stages);
        const auto aloneStages = alone.find(stages);
        if (!stage || *stage == *runs || aloneStages == alone.end() ||
            aloneStages->second.size() < 2 || aloneStages->second[1] != foundStages->second[1] ||
            activeDPI(alone) != stage || dpi(alone, profileDPI) != stage ||
            dpi(alone, inEffectDPI) != stage)
            return false;
        // The first stages write to the profile (class 0x04, command 0x06, the store first).
        std::size_t written = sent.size();
        for (std::size_t at = 0; at < sent.size(); ++at)
            if (sent[at].size() > 8 && sent[at][6] == 0x04 && sent[at][7] == 0x06 &&
                sent[at][8] == profile) {
                written = at;
                break;
            }
        // That write's own round: the write, its read-back and the readings after it, up to the
        // put-back of the DPI as found: the next write, where it is of the profile's DPI (class
        // 0x04, command 0x05), and the write into the settings in effect where that comes next.
        // A pick after them is none that put-back goes over.
        const auto nextWrite = [&](std::size_t after) {
            constexpr std::uint8_t readsBit = 0x80;
            for (std::size_t at = after + 1; at < sent.size(); ++at)
                if (sent[at].size() > 8 && (sent[at][7] & readsBit) == 0) return at;
            return sent.size();
        };
        const auto isDPIWrite = [&](std::size_t at, std::uint8_t store) {
            return at < sent.size() && sent[at][6] == 0x04 && sent[at][7] == 0x05 &&
                   sent[at][8] == store;
        };
        std::size_t round = written;
        if (const std::size_t putBack = nextWrite(written); isDPIWrite(putBack, profile)) {
            round = putBack;
            if (const std::size_t inEffect = nextWrite(putBack); isDPIWrite(inEffect, 0))
                round = inEffect;
        }
        std::vector<std::size_t> picks;
        for (std::size_t at = 0; at < presses.size(); ++at) {
            const std::set<std::string>& moved = movedBy.at(at);
            if (moved.contains("0584")) continue;
            if (moved.contains(profileDPI) || moved.contains(inEffectDPI) ||
                moved.contains(stages))
                picks.push_back(presses[at].request);
        }
        if (picks.empty() || picks.front() < written || picks.back() > round) return false;
        return isAnsweredAlike(picks.front(), picks.back());
    }
};

bool isLogitech(const SweptFamily& family) {
    return std::string(family.name).find("Logitech") != std::string::npos;
}

// Every family of the store's sweep tests whose hand has a button, the Razer mouse over
// Bluetooth LE and the Kone II with their hands' every button, once each, and the configurations
// of the emulators that change which requests a probe makes: one and two stored profiles, stages
// kept in each profile or live, on the cable and behind the receiver.
const std::vector<SweepFamily>& sweepFamilies() {
    static const std::vector<SweepFamily> families = [] {
        std::vector<SweptFamily> all;
        for (const auto* list :
             {&sweptFamilies(), &otherSweptFamilies(true), &turtleBeachFamilies()})
            all.insert(all.end(), list->begin(), list->end());
        for (const SweptFamily& family : configuredFamilies())
            all.push_back(family);
        std::vector<SweepFamily> chosen;
        std::set<std::string> names;
        for (SweptFamily& family : all) {
            const std::string name = family.name;
            if (name == "a ROCCAT Kone II")
                family.make = [](std::shared_ptr<RequestGate> gate) {
                    return kone2Unit(std::move(gate), true);
                };
            if (!names.insert(name).second) continue;
            if (family.make(std::make_shared<RequestGate>()).hand.empty()) continue;
            SweepFamily swept{std::move(family), StatedLimit::veryWrite, Limit()};
            if (name == "a ROCCAT Kone II")
                swept = {std::move(swept.family), StatedLimit::kone2Settings,
                         isKone2StageOverwritten};
            else if (isLogitech(swept.family))
                swept = {std::move(swept.family), StatedLimit::logitechSelect,
                         isLogitechStageSelected};
            else if (name.find("over Bluetooth LE") != std::string::npos)
                swept = {std::move(swept.family), StatedLimit::lowEnergyPointer,
                         isRazerBluetoothPointerWritten};
            chosen.push_back(std::move(swept));
        }
        return chosen;
    }();
    return families;
}

// The kinds of point: one press, two presses, the stops, and presses that go on for the whole
// start.
constexpr const char* kinds[] = {"one", "two", "stopped", "moving"};
// The second press of two follows the first within so many requests: past the reads and the
// write of one setting's probe.
constexpr std::size_t secondPressReach = 25;
// About this many runs of the probes make one work item: the items then share the processors
// evenly, and each item's own unpressed runs (its reference and its starts) stay a small part.
constexpr std::size_t runsPerItem = 300;
// The presses that go on for the whole start come every so many requests, with the store's clock
// running and standing still.
constexpr std::size_t movingPeriods[] = {3, 10, 30};
constexpr MovingClock movingClocks[] = {MovingClock::running, MovingClock::still};
// A start under such presses ends within so many times the requests of an unpressed start (each
// probe that learns nothing runs again a bounded number of times); the presses stop at the cap.
constexpr std::size_t movingBound = 8;
constexpr std::size_t movingCap = 30;

std::size_t runsPerRequest(const std::string& kind, std::size_t buttons) {
    if (kind == "one") return buttons;
    if (kind == "two") return secondPressReach * buttons * buttons;
    return 3 + 3 * buttons;
}

// The buttons pressed in turn by the presses that go on: each button alone, and all of them in
// turn (a stage moved up and down, away and back) where the hand has more than one.
std::vector<std::vector<std::size_t>> movingPatterns(std::size_t buttons) {
    std::vector<std::vector<std::size_t>> patterns;
    for (std::size_t button = 0; button < buttons; ++button)
        patterns.push_back({button});
    if (buttons > 1) {
        patterns.emplace_back();
        for (std::size_t button = 0; button < buttons; ++button)
            patterns.back().push_back(button);
    }
    return patterns;
}

std::string oneLine(std::string text) {
    std::string line;
    for (const char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\\')
            line += "\\\\";
        else
            line += c;
    }
    return line;
}

std::string manyLines(const std::string& line) {
    std::string text;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) {
            text += line[at + 1] == 'n' ? '\n' : line[at + 1];
            ++at;
        } else {
            text += line[at];
        }
    }
    return text;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::stringstream stream(line);
    std::string part;
    while (std::getline(stream, part, '\t'))
        parts.push_back(part);
    return parts;
}

// What a first start's probes learn unpressed and unstopped: the verdicts, the refusals kept and
// the side effects recorded, and the locks the user then sees.
std::string learntText(const Findings& findings, const std::map<Stored, Lock>& locks) {
    std::vector<std::string> lines;
    for (const auto& [name, verdict] : findings.verdicts)
        lines.push_back(fmt::format("{}: {}", name, toText(verdict)));
    for (const auto& [name, version] : findings.unprobed)
        lines.push_back(fmt::format("{}: unprobed", name));
    for (const auto& [name, effect] : findings.sideEffects)
        lines.push_back(fmt::format("{}: side effect", name));
    for (const auto& [key, lock] : locks)
        lines.push_back(fmt::format("{}: locked ({})", key.name(), lock.name()));
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += "\n    " + line;
    return text;
}

int plan(const std::string& familyFilter, const std::set<std::string>& chosenKinds) {
    const auto& families = sweepFamilies();
    for (std::size_t index = 0; index < families.size(); ++index) {
        const SweptFamily& family = families[index].family;
        if (std::string(family.name).find(familyFilter) == std::string::npos) continue;
        SweepRun unpressed(family);
        if (!unpressed.unit.peripheral) {
            std::cerr << "probe_sweep: " << family.name << ": the device was not opened\n";
            return 1;
        }
        const auto reference = unpressed.run(std::nullopt, SweepStopper::none, std::nullopt, true);
        const std::optional<Findings> learnt = unpressed.f->link().device.findings;
        if (!reference || !learnt) {
            std::cerr << "probe_sweep: " << family.name << ": the probes did not end\n";
            return 1;
        }
        const std::size_t requests = unpressed.gate->count();
        const std::size_t buttons = unpressed.unit.hand.size();
        std::cout << fmt::format("LEARNT\t{}\t{}\t{}\t{}\n", family.name, requests, buttons,
                                 oneLine(learntText(*learnt, reference->locks)));
        for (const std::string kind : kinds) {
            if (!chosenKinds.contains(kind)) continue;
            const std::size_t parts =
                kind == std::string("moving")
                    ? std::size(movingClocks) * std::size(movingPeriods) *
                          movingPatterns(buttons).size()
                    : std::max<std::size_t>(
                          1, std::min(requests,
                                      (requests * runsPerRequest(kind, buttons) + runsPerItem - 1) /
                                          runsPerItem));
            for (std::size_t part = 0; part < parts; ++part)
                std::cout << fmt::format("ITEM {} {} {} {}\n", index, kind, part, parts);
        }
    }
    return 0;
}

// One point of the sweep: its presses (of the first start's requests), its stopper.
struct Point {
    std::vector<SweepPress> presses;
    SweepStopper stopper = SweepStopper::none;
    std::size_t held = 0;
};

// Fewest presses first, then the earliest requests.
std::tuple<std::size_t, std::size_t, std::size_t> pointOrder(const Point& point) {
    return {point.presses.size(), point.held,
            point.presses.size() > 1 ? point.presses[1].request : 0};
}

std::string pointName(const Point& point, const std::vector<Bytes>& sent) {
    std::string text;
    for (const SweepPress& press : point.presses) {
        const Bytes& request = sent.at(press.request);
        text += fmt::format(
            "{}button {} pressed at request {} of {} ({}...)", text.empty() ? "" : ", ",
            press.button, press.request, sent.size(),
            sweptHex(Bytes(request.begin(),
                           request.begin() + std::min<std::ptrdiff_t>(12, std::ssize(request)))));
    }
    if (point.presses.empty())
        text = fmt::format("held at request {} of {}", point.held, sent.size());
    return text + ", then " + stopperName(point.stopper);
}

// A fault of a point: its kind (the same for every point that fails the same way, so that each
// kind is printed once, with its smallest case) and what the point showed.
struct Fault {
    std::string kind;
    std::string text;
};

// The names of entries, one line.
std::string entriesOf(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The faults of a recording: each verdict, refusal or side effect recorded otherwise than in
// any of `references` (what the probes learn unpressed from the device as found, and from the
// device as the presses alone leave it: a setting probed after a press no read saw has another
// device to learn from, while one probed before it learnt from the device as found), a kind for
// each setting. The faults are told against the first reference, the unpressed start's.
std::vector<Fault> recordedFaults(const std::vector<const Findings*>& references,
                                  const Findings& found) {
    std::vector<Fault> faults;
    const auto isIn = [&](const Findings& one) {
        for (const Findings* reference : references)
            if (reference && findingFaults(*reference, one, true).empty()) return true;
        return false;
    };
    for (const auto& [name, verdict] : found.verdicts) {
        Findings one;
        one.verdicts[name] = verdict;
        if (isIn(one)) continue;
        for (const std::string& fault : findingFaults(*references.front(), one, true))
            faults.push_back({"recorded " + fault.substr(0, fault.find(',')), fault});
    }
    for (const auto& [name, version] : found.unprobed) {
        Findings one;
        one.unprobed[name] = version;
        if (!isIn(one))
            faults.push_back({"recorded " + name + " unprobed", name + " recorded unprobed"});
    }
    for (const auto& [name, effect] : found.sideEffects) {
        Findings one;
        one.sideEffects.insert_or_assign(name, effect);
        if (!isIn(one))
            faults.push_back(
                {"recorded " + name + " a side effect", name + " recorded a side effect"});
    }
    return faults;
}

std::vector<Fault> lockedFaults(const std::map<Stored, Lock>& reference,
                                const std::map<Stored, Lock>& locks, const std::string& against) {
    std::vector<Fault> faults;
    for (const std::string& fault : lockFaults(reference, locks))
        faults.push_back({"locks " + fault.substr(0, fault.find(" is locked")) + " " + against,
                          fault + " " + against});
    return faults;
}

// The locks a quit leaves that outlast it. A setting still to be probed that the findings hold
// nothing of is probed again at the next start, as every probe the quit cut short is: where a
// press made its probe learn nothing and the quit came before its run again, that is all the
// press changed, and the next start learns it as an unpressed one does.
std::map<Stored, Lock> lockedPastQuit(const std::map<Stored, Lock>& locks,
                                      const std::optional<Findings>& found) {
    std::map<Stored, Lock> outlasting;
    for (const auto& [setting, lock] : locks) {
        const std::string name = setting.name();
        const bool isUnlearnt = found && !found->verdicts.contains(name) &&
                                !found->unprobed.contains(name) &&
                                !found->sideEffects.contains(name);
        if (lock == Lock::checking && isUnlearnt) continue;
        outlasting.emplace(setting, lock);
    }
    return outlasting;
}

std::vector<Fault> memoryFaults(const std::vector<std::string>& faults, const SweptMemory& expected,
                                const SweptMemory& memory) {
    std::vector<Fault> found;
    for (const std::string& fault : faults)
        found.push_back({fmt::format("{}: {}", fault.substr(0, fault.find(':')),
                                     entriesOf(sweptDiffering(expected, memory))),
                         fault});
    return found;
}

struct Tally {
    std::size_t points = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t limited = 0;
    std::size_t unreached = 0;
};

// What one work item counts and the smallest case of each kind of failure it met.
struct ItemResult {
    Tally tally;
    std::map<std::string, std::size_t> byLimit;
    std::map<std::string, std::pair<std::tuple<std::size_t, std::size_t, std::size_t>, std::string>>
        smallest;
    // How many points failed so, by kind.
    std::map<std::string, std::size_t> counts;

    void fail(const std::vector<Fault>& faults,
              std::tuple<std::size_t, std::size_t, std::size_t> order, const std::string& name,
              const std::optional<std::string>& notice) {
        ++tally.failed;
        std::string trace = name;
        for (const Fault& fault : faults)
            trace += "\n  " + fault.text;
        trace += fmt::format("\n  notice: {}", notice ? *notice : "none");
        std::set<std::string> met;
        for (const Fault& fault : faults) {
            if (met.insert(fault.kind).second) ++counts[fault.kind];
            const auto found = smallest.find(fault.kind);
            if (found == smallest.end() || order < found->second.first)
                smallest[fault.kind] = {order, trace};
        }
    }

    void print(const std::string& family, const std::string& kind) const {
        std::cout << fmt::format("COUNT\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", family, kind, tally.points,
                                 tally.passed, tally.failed, tally.limited, tally.unreached);
        for (const auto& [limit, count] : byLimit)
            std::cout << fmt::format("LIMIT\t{}\t{}\t{}\t{}\n", family, kind, limit, count);
        for (const auto& [faultKind, found] : smallest) {
            const auto& [order, trace] = found;
            const auto [presses, held, later] = order;
            std::cout << fmt::format("CASE\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", oneLine(faultKind),
                                     family, presses, held, later, oneLine(trace),
                                     counts.at(faultKind));
        }
    }
};

// What the presses alone leave: the device as found, the hand's buttons pressed in turn, each
// list of buttons made once.
class LeftAlone {
  public:
    explicit LeftAlone(const SweptFamily& family) : family_(family) {}

    const SweptMemory& operator()(const std::vector<std::size_t>& pressed) {
        const auto found = left_.find(pressed);
        if (found != left_.end()) return found->second;
        const SweptUnit unit = family_.make(std::make_shared<RequestGate>());
        for (const std::size_t button : pressed)
            unit.hand.at(button)();
        return left_.emplace(pressed, unit.memory()).first->second;
    }

  private:
    const SweptFamily& family_;
    std::map<std::vector<std::size_t>, SweptMemory> left_;
};

// What a point's run leaves for the judgement of how the device ended inside the stated limits.
struct LimitedRun {
    const SweepFamily& chosen;
    // The device as found, as the presses alone leave it, and as the run left it.
    const SweptMemory& before;
    const SweptMemory& expected;
    const SweptMemory& memory;
    // The presses, by the run's own request numbers, and what each one and its held request did.
    const std::vector<SweepPress>& presses;
    const SweptPresses& pressed;
    // The run's requests and answers, and the answers of the unpressed run it is told against.
    std::vector<Bytes> sent;
    std::vector<RequestGate::Answer> answers;
    const std::vector<RequestGate::Answer>& unpressedAnswers;
    // What the presses alone leave, the buttons pressed in turn on the device as found.
    std::function<const SweptMemory&(const std::vector<std::size_t>&)> leftBy;
    // The same run with the presses up to the one numbered so, that one's request held and let
    // through unpressed: what its held request alone does; none where it never went out.
    std::function<std::optional<SweptPresses>(std::size_t)> heldAlone;
};

// The stated limit, by name, that a point whose only faults are in how the device ended lies
// inside, if any: only what the presses inside it moved ended otherwise than the presses alone
// leave it.
std::optional<std::string> statedLimitOf(const LimitedRun& run) {
    const SweptPresses& pressed = run.pressed;
    const std::vector<SweepPress>& presses = run.presses;
    const std::set<std::string> changed = sweptDiffering(run.expected, run.memory);
    const auto covers = [&](const std::set<std::string>& moved) {
        return std::includes(moved.begin(), moved.end(), changed.begin(), changed.end());
    };
    // Whether every answer the device gave once the request `first` went out, up to the
    // request `last`, is the one the unpressed run got.
    const auto isAnsweredAlike = [&](std::size_t first, std::size_t last) {
        const auto between = [&](const std::vector<RequestGate::Answer>& answers) {
            std::vector<RequestGate::Answer> window;
            for (const RequestGate::Answer& answer : answers)
                if (answer.after > first && answer.after <= last) window.push_back(answer);
            return window;
        };
        return between(run.answers) == between(run.unpressedAnswers);
    };
    // Whether the press's held request, let through unpressed, leaves every entry the press
    // moved just as the press left it: a write on its way whose own effect (a stages write that
    // makes the profile run its active stage's DPI) is the press's, which no read can tell from
    // the write alone.
    const auto isWrittenAlike = [&](std::size_t at) {
        if (pressed.movedBy.at(at).empty() || !run.heldAlone) return false;
        const std::optional<SweptPresses> held = run.heldAlone(at);
        if (!held || held->afterHeld.size() != at + 1 ||
            held->beforePresses.back() != pressed.beforePresses.at(at))
            return false;
        const SweptMemory& after = held->afterHeld.back();
        const SweptMemory& left = pressed.afterPresses.at(at);
        return std::ranges::all_of(pressed.movedBy.at(at), [&](const std::string& name) {
            const auto is = after.find(name);
            const auto was = left.find(name);
            return (is == after.end()) == (was == left.end()) &&
                   (is == after.end() || is->second == was->second);
        });
    };
    std::set<std::string> limitedMoves;
    std::set<std::string> limitNames;
    for (std::size_t at = 0; at < presses.size(); ++at) {
        std::optional<std::string> pressLimit;
        if (pressed.pressesOverwritten.at(at))
            pressLimit = limitName(StatedLimit::veryWrite);
        else if (run.chosen.limit &&
                 run.chosen.limit(run.sent, presses[at].request, presses[at].button,
                                  pressed.beforePresses.at(at), pressed.movedBy.at(at)))
            pressLimit = limitName(run.chosen.limitKind);
        else if (isWrittenAlike(at))
            pressLimit = limitName(StatedLimit::veryWrite);
        if (!pressLimit) continue;
        if (covers(pressed.movedBy.at(at))) return pressLimit;
        limitNames.insert(*pressLimit);
        limitedMoves.insert(pressed.movedBy[at].begin(), pressed.movedBy[at].end());
    }
    if (limitNames.size() > 0 && presses.size() > 1 && limitNames.size() + 0 == presses.size() &&
        covers(limitedMoves))
        return entriesOf(limitNames);
    // Two presses that move a stage or a profile away and back (pressed so on the device as
    // found, they leave it as found; or the second leaves the device as it was just before the
    // first) with no read of what they move between them: every answer the device gave from the
    // first press to the second is the one an unpressed run got. The device then reads as the
    // probe's own write left it.
    if (presses.size() == 2 && pressed.pressesTaken[0] && pressed.pressesTaken[1] &&
        (run.leftBy({presses[0].button, presses[1].button}) == run.before ||
         pressed.afterPresses[1] == pressed.beforePresses[0])) {
        std::set<std::string> moved = pressed.movedBy[0];
        moved.insert(pressed.movedBy[1].begin(), pressed.movedBy[1].end());
        if (covers(moved) && isAnsweredAlike(presses[0].request, presses[1].request))
            return limitName(StatedLimit::awayAndBack);
    }
    if (std::ranges::all_of(pressed.pressesTaken, [](bool taken) { return taken; })) {
        const RazerStagePick pick{run.before, run.expected, run.memory,     changed,
                                  run.sent,   presses,      pressed.movedBy};
        if (pick.holds(isAnsweredAlike)) return limitName(StatedLimit::razerStagePick);
    }
    return std::nullopt;
}

// The sweep of one family's presses that go on for the whole start: a press every P requests,
// the buttons of a pattern in turn, for as long as the probes go on. The probes end within a
// bounded number of requests (no probe that learns nothing runs again and again), the other
// mouse's DPI, moved on it meanwhile, shows after a refresh pass or two, and once the presses
// stop and the store settled, the device ends as the presses it took alone leave it (or changed,
// with the notice), no setting is locked that an unpressed start leaves free and none is
// recorded otherwise than an unpressed start records; the next start then learns what an
// unpressed first start learns.
int sweepMoving(const SweepFamily& chosen, std::size_t part) {
    const SweptFamily& family = chosen.family;
    SweepRun unpressed(family);
    if (!unpressed.unit.peripheral) return 1;
    const SweptMemory before = unpressed.unit.memory();
    const auto reference = unpressed.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    const std::optional<Findings> learnt = unpressed.f->link().device.findings;
    if (!reference || !learnt) return 1;
    const std::size_t requests = unpressed.gate->count();
    const auto patterns = movingPatterns(unpressed.unit.hand.size());
    const std::size_t perClock = std::size(movingPeriods) * patterns.size();
    const MovingClock clock = movingClocks[part / perClock];
    const std::size_t period = movingPeriods[part % perClock / patterns.size()];
    const std::vector<std::size_t>& pattern = patterns.at(part % patterns.size());

    ItemResult result;
    ++result.tally.points;
    auto& checks = ::testing::UnitTest::GetInstance()->ad_hoc_test_result();
    const int checked = checks.total_part_count();
    SweepRun run(family);
    const MovingEnd end = runMoving(run, period, pattern, movingCap * requests, clock);
    std::vector<Fault> faults;
    for (int at = checked; at < checks.total_part_count(); ++at)
        faults.push_back(
            {"moving: a check of the run failed",
             fmt::format("a check of the run failed: {}", checks.GetTestPartResult(at).message())});
    if (end.isStalled)
        faults.push_back({"moving: the probes stalled while the presses went on",
                          fmt::format("the probes stood still after {} requests, neither idle "
                                      "nor sending",
                                      end.requests)});
    else if (!end.isEnded || end.requests > movingBound * requests)
        faults.push_back({"moving: no end within the bound",
                          fmt::format("the probes sent {} requests{} ({} unpressed)", end.requests,
                                      end.isEnded ? "" : " and went on", requests)});
    if (!end.isLinked)
        faults.push_back({"moving: the device was let go", "the device was let go as gone"});
    if (end.stalePasses > 0)
        faults.push_back(
            {"moving: the other mouse's refresh starved",
             fmt::format("{} moves of the other mouse's DPI on it unshown after three refresh "
                         "passes while the store was idle ({} passes; {} of them with a write "
                         "begun by the passes)",
                         end.stalePasses, end.passes, end.writesByRefresh)});
    if (!end.isSettled)
        faults.push_back({"moving: the store did not settle once the presses stopped",
                          "the store did not settle once the presses stopped"});
    // After the quit nothing is shown (the last reading the store made was taken between two
    // presses): what the start recorded and what the next start learns are judged, not its locks.
    const std::map<Stored, Lock> noLocks;
    for (Fault& fault :
         lockedFaults(reference->locks, clock == MovingClock::still ? noLocks : end.locks,
                      "once the presses stopped"))
        faults.push_back({"moving: " + fault.kind,
                          fault.text + (end.findings ? "; recorded:" + learntText(*end.findings, {})
                                                     : std::string())});
    // The device as the presses leave it, on a device as found, and what an unpressed start
    // learns from it: a probe that ran after the presses moved the device learns from that.
    const auto pressedAsLeft = [&](SweepRun& on) {
        for (std::size_t at = 0; at < end.presses; ++at)
            on.unit.hand.at(pattern[at % pattern.size()])();
    };
    SweepRun left(family);
    pressedAsLeft(left);
    (void)left.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    const std::optional<Findings> learntLeft = left.f->link().device.findings;
    if (end.findings)
        for (Fault& fault :
             recordedFaults({&*learnt, learntLeft ? &*learntLeft : nullptr}, *end.findings))
            faults.push_back({"moving: " + fault.kind, fault.text});
    // The next start, with what this one recorded: it learns the rest, as an unpressed start
    // learns it from the device as found or as the presses leave it.
    SweepRun next(family, end.findings.value_or(Findings()));
    pressedAsLeft(next);
    const auto nextEnd = next.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    std::optional<Findings> nextLearnt = next.f->link().device.findings;
    if (nextLearnt) nextLearnt->waiting.clear();
    const bool isAsUnpressed =
        nextLearnt && (*nextLearnt == *learnt || (learntLeft && *nextLearnt == *learntLeft));
    if (!nextEnd || !isAsUnpressed)
        faults.push_back(
            {"moving: the next start learns otherwise than an unpressed start",
             fmt::format("the next start learnt:{}\n  an unpressed start learns:{}",
                         nextLearnt ? learntText(*nextLearnt, {}) : std::string(" nothing"),
                         learntText(*learnt, {}))});
    // How the device ended: as the presses the device took, alone, leave it, or changed with the
    // notice, as at every other point, and inside the stated limits only in what their presses
    // moved. No held request is let through unpressed here (the presses that follow it would
    // meet another run), so a write whose own effect is its press's is no limit of this kind.
    std::vector<std::size_t> taken;
    for (std::size_t at = 0; at < end.pressedAt.size(); ++at)
        if (end.pressed.pressesTaken.at(at)) taken.push_back(end.pressedAt[at].button);
    LeftAlone leftBy(family);
    const SweptMemory& expected = leftBy(taken);
    std::vector<Fault> memory;
    for (Fault& fault :
         memoryFaults(pressedMemoryFaults(expected, before, reference->memory, end.memory,
                                          end.notice),
                      expected, end.memory))
        memory.push_back({"moving: " + fault.kind, fault.text});
    if (end.memory == expected && end.notice && !reference->notice)
        faults.push_back({"moving: warns otherwise than unpressed",
                          fmt::format("a notice the unpressed start has not: {}", *end.notice)});
    std::string buttons;
    for (const std::size_t button : pattern)
        buttons += (buttons.empty() ? "" : ", ") + std::to_string(button);
    const std::string name = fmt::format(
        "button {} pressed every {} requests for the whole start{} ({} presses, {} requests, {} "
        "unpressed; {} refresh passes)",
        buttons, period,
        clock == MovingClock::still ? ", the store's clock standing still, then the quit" : "",
        end.presses, end.requests, requests, end.passes);
    std::optional<std::string> limit;
    if (faults.empty() && !memory.empty())
        limit = statedLimitOf({chosen, before, expected, end.memory, end.pressedAt, end.pressed,
                               run.gate->sent(), run.gate->answers(), unpressed.gate->answers(),
                               std::ref(leftBy), {}});
    if (faults.empty() && memory.empty()) {
        ++result.tally.passed;
    } else if (limit) {
        ++result.tally.limited;
        ++result.byLimit[*limit];
    } else {
        faults.insert(faults.end(), memory.begin(), memory.end());
        result.fail(faults, {99, period, part}, name, end.notice);
    }
    result.print(family.name, "moving");
    return 0;
}

int sweepItem(std::size_t index, const std::string& kind, std::size_t part, std::size_t parts) {
    const SweepFamily& chosen = sweepFamilies().at(index);
    if (kind == "moving") return sweepMoving(chosen, part);
    const SweptFamily& family = chosen.family;
    SweepRun unpressed(family);
    if (!unpressed.unit.peripheral) return 1;
    const SweptMemory before = unpressed.unit.memory();
    const auto reference = unpressed.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    const std::optional<Findings> learnt = unpressed.f->link().device.findings;
    if (!reference || !learnt) return 1;
    const std::vector<Bytes> sent = unpressed.gate->sent();
    const std::size_t requests = sent.size();
    const std::size_t buttons = unpressed.unit.hand.size();
    ProbeStarts starts(family, before, *reference, sent);

    // What the presses alone leave: the device as found, each button pressed in turn; and what
    // an unpressed first start learns from the device so left.
    LeftAlone leftBy(family);
    std::map<std::vector<std::size_t>, std::optional<Findings>> learntAlone;
    const auto learntBy = [&](const std::vector<std::size_t>& pressed) -> const Findings* {
        auto found = learntAlone.find(pressed);
        if (found == learntAlone.end()) {
            SweepRun left(family);
            for (const std::size_t button : pressed)
                left.unit.hand.at(button)();
            const auto end = left.run(std::nullopt, SweepStopper::none, std::nullopt, true);
            found = learntAlone
                        .emplace(pressed,
                                 end ? left.f->link().device.findings : std::optional<Findings>())
                        .first;
        }
        return found->second ? &*found->second : nullptr;
    };
    // The answers an unpressed run from a start gives, by the run's own requests.
    std::map<const ProbeStart*, std::vector<RequestGate::Answer>> unpressedAnswers;
    unpressedAnswers[nullptr] = unpressed.gate->answers();
    const auto answersFrom =
        [&](const ProbeStart* start) -> const std::vector<RequestGate::Answer>& {
        auto found = unpressedAnswers.find(start);
        if (found != unpressedAnswers.end()) return found->second;
        SweepRun run(family, start->findings);
        (void)run.run(std::nullopt, SweepStopper::none, std::nullopt, true);
        return unpressedAnswers.emplace(start, run.gate->answers()).first->second;
    };
    // How many requests a run with the first press alone sends, by its request and button.
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> firstAlone;
    // How the unpressed point stopped at a request ends, by its request and stopper.
    std::map<std::pair<std::size_t, SweepStopper>, std::map<Stored, Lock>> stoppedLocks;

    std::vector<Point> points;
    for (std::size_t held = requests * part / parts; held < requests * (part + 1) / parts; ++held) {
        if (kind == "one") {
            for (std::size_t button = 0; button < buttons; ++button)
                points.push_back({{{held, button}}, SweepStopper::none, held});
        } else if (kind == "two") {
            for (std::size_t later = held + 1; later <= held + secondPressReach && later < requests;
                 ++later)
                for (std::size_t first = 0; first < buttons; ++first)
                    for (std::size_t second = 0; second < buttons; ++second)
                        points.push_back(
                            {{{held, first}, {later, second}}, SweepStopper::none, held});
        } else {
            for (const SweepStopper stopper :
                 {SweepStopper::userWrite, SweepStopper::quit, SweepStopper::both}) {
                points.push_back({{}, stopper, held});
                for (std::size_t button = 0; button < buttons; ++button)
                    points.push_back({{{held, button}}, stopper, held});
            }
        }
    }

    ItemResult result;
    Tally& tally = result.tally;
    auto& checks = ::testing::UnitTest::GetInstance()->ad_hoc_test_result();
    for (const Point& point : points) {
        const auto from = starts.resume(point.held);
        const ProbeStart* start = from ? from->first : nullptr;
        // The run's own request numbers: a run from a setting's probes sends the first start's
        // requests from there on after its own lookups.
        const auto own = [&](std::size_t request) {
            return from ? request - point.held + from->second : request;
        };
        std::vector<SweepPress> presses;
        for (const SweepPress& press : point.presses)
            presses.push_back({own(press.request), press.button});
        const std::string name = pointName(point, sent) + startName(from);
        const int checked = checks.total_part_count();
        SweepRun run(family, start ? start->findings : Findings());
        const auto end = run.run(own(point.held), point.stopper, presses, true);
        ++tally.points;
        if (!end) {
            // Two presses whose second request never went out: the first press alone explains
            // it where a run with that press alone ends before that request (the press took the
            // probes another way, a shorter one). Anything else (a run that stalled) fails.
            if (presses.size() > 1) {
                const auto key = std::pair(point.held, point.presses[0].button);
                if (!firstAlone.contains(key)) {
                    SweepRun first(family, start ? start->findings : Findings());
                    (void)first.run(presses[0].request, SweepStopper::none,
                                    std::vector<SweepPress>{presses[0]}, false);
                    firstAlone[key] = first.gate->count();
                }
                if (firstAlone[key] <= presses[1].request) {
                    ++tally.unreached;
                    continue;
                }
            }
            result.fail({{"not reached", "the run never sent the request of a press"}},
                        pointOrder(point), name, std::nullopt);
            continue;
        }
        std::vector<Fault> faults;
        for (int at = checked; at < checks.total_part_count(); ++at)
            faults.push_back(
                {"a check of the run failed", fmt::format("a check of the run failed: {}",
                                                          checks.GetTestPartResult(at).message())});
        if (!end->isQuitDone)
            faults.push_back({"the quit did not end", "the quit did not end the probes' work"});
        const std::optional<Findings> found = run.f->link().device.findings;
        const bool isQuit =
            point.stopper == SweepStopper::quit || point.stopper == SweepStopper::both;
        std::vector<std::size_t> taken;
        for (std::size_t at = 0; at < point.presses.size(); ++at)
            if (end->pressed.pressesTaken.at(at)) taken.push_back(point.presses[at].button);
        const SweptMemory& expected = point.presses.empty() ? before : leftBy(taken);
        std::vector<Fault> memory;
        if (point.presses.empty()) {
            memory = memoryFaults(
                stoppedMemoryFaults(before, reference->memory, end->memory, end->notice), before,
                end->memory);
            if (point.stopper == SweepStopper::userWrite) {
                if (end->locks != reference->locks)
                    faults.push_back({"stopped: locks otherwise than unstopped",
                                      fmt::format("the locks are not those of the probes "
                                                  "unstopped:{}",
                                                  learntText(Findings(), end->locks))});
            } else {
                stoppedLocks[{point.held, point.stopper}] = end->locks;
            }
        } else {
            memory = memoryFaults(
                pressedMemoryFaults(expected, before, reference->memory, end->memory, end->notice),
                expected, end->memory);
            if (!isQuit) {
                for (Fault& fault : lockedFaults(reference->locks, end->locks, "unpressed"))
                    faults.push_back(std::move(fault));
            } else if (const auto stopped = stoppedLocks.find({point.held, point.stopper});
                       stopped != stoppedLocks.end()) {
                for (Fault& fault : lockedFaults(stopped->second, lockedPastQuit(end->locks, found),
                                                 "stopped unpressed"))
                    faults.push_back(std::move(fault));
            }
        }
        // What the probes record: nothing that an unpressed start does not record, whether
        // stopped or not. A press no read saw leaves another device to learn from: the one the
        // presses alone leave.
        if (found) {
            std::vector<const Findings*> references{&*learnt};
            if (!taken.empty()) references.push_back(learntBy(taken));
            if (!point.presses.empty()) references.push_back(learntBy({point.presses[0].button}));
            for (Fault& fault : recordedFaults(references, *found))
                faults.push_back(std::move(fault));
        }
        // A notice where the unpressed start has none, over a device left as the presses leave it.
        if (end->memory == expected && end->notice && !reference->notice)
            faults.push_back(
                {"warns otherwise than unpressed",
                 fmt::format("a notice the unpressed start has not: {}", *end->notice)});
        if (faults.empty() && memory.empty()) {
            // A press its held request, a write on its way, wrote back at once is lost to that
            // write, which no read can tell from a press that never came: the device ends as the
            // other presses alone leave it, inside the limit of a press on the very write of what
            // it moves (a profile picked as the activation of the one read goes out), never a pass.
            if (std::ranges::any_of(end->pressed.pressesOvertaken,
                                    [](bool overtaken) { return overtaken; })) {
                ++tally.limited;
                ++result.byLimit[limitName(StatedLimit::veryWrite)];
            } else {
                ++tally.passed;
            }
            continue;
        }
        // Only how the device ends may lie inside a limit, and only in what the press in the
        // limit moved: a press no read can see leaves no verdict, no lock and no notice either.
        std::optional<std::string> limit;
        if (faults.empty()) {
            const auto heldAlone = [&](std::size_t at) {
                std::vector<SweepPress> unpressed(presses.begin(), presses.begin() + at + 1);
                unpressed.back().button = noButton;
                SweepRun alone(family, start ? start->findings : Findings());
                const auto held = alone.run(own(point.held), SweepStopper::none, unpressed, true);
                if (!held) return std::optional<SweptPresses>();
                return std::optional<SweptPresses>(held->pressed);
            };
            limit = statedLimitOf({chosen, before, expected, end->memory, presses, end->pressed,
                                   run.gate->sent(), run.gate->answers(), answersFrom(start),
                                   std::ref(leftBy), heldAlone});
        }
        if (limit) {
            ++tally.limited;
            ++result.byLimit[*limit];
            continue;
        }
        memory.insert(memory.end(), faults.begin(), faults.end());
        result.fail(memory, pointOrder(point), name, end->notice);
    }
    result.print(family.name, kind);
    return 0;
}

constexpr const char* learntHeading = "What the first start's probes learn unpressed, each family:";

// What an earlier sweep's output says each family's probes learn unpressed, by family.
std::map<std::string, std::set<std::string>> earlierLearnt(std::istream& output) {
    std::map<std::string, std::set<std::string>> families;
    std::string line;
    bool isLearnt = false;
    std::string family;
    while (std::getline(output, line)) {
        if (line == learntHeading) {
            isLearnt = true;
        } else if (isLearnt && line.starts_with("    ")) {
            families[family].insert(line.substr(4));
        } else if (isLearnt && line.starts_with("  ") && line.ends_with(":")) {
            family = line.substr(2, line.size() - 3);
            families[family];
        } else if (isLearnt && !line.starts_with("  ")) {
            isLearnt = false;
        }
    }
    return families;
}

std::string kindLabel(const std::string& kind) {
    if (kind == "one") return "one press";
    if (kind == "two") return "two presses";
    if (kind == "stopped") return "stopped";
    return "pressed all along";
}

int table(const std::optional<std::map<std::string, std::set<std::string>>>& earlier) {
    struct Family {
        std::map<std::string, Tally> kinds;
        std::map<std::string, std::map<std::string, std::size_t>> limits;
        std::string learnt;
        std::string requests;
        std::string buttons;
    };
    std::vector<std::string> order;
    std::map<std::string, Family> families;
    const auto family = [&](const std::string& name) -> Family& {
        if (!families.contains(name)) order.push_back(name);
        return families[name];
    };
    // Each kind of failure, its smallest case and the families it was met in.
    struct Kind {
        std::tuple<std::size_t, std::size_t, std::size_t, std::string> smallest;
        std::set<std::string> families;
        std::size_t points = 0;
    };
    std::map<std::string, Kind> failures;
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> parts = fields(line);
        if (parts.size() == 5 && parts[0] == "LEARNT") {
            Family& f = family(parts[1]);
            f.requests = parts[2];
            f.buttons = parts[3];
            f.learnt = manyLines(parts[4]);
        } else if (parts.size() == 8 && parts[0] == "COUNT") {
            Tally& t = family(parts[1]).kinds[parts[2]];
            t.points += std::stoul(parts[3]);
            t.passed += std::stoul(parts[4]);
            t.failed += std::stoul(parts[5]);
            t.limited += std::stoul(parts[6]);
            t.unreached += std::stoul(parts[7]);
        } else if (parts.size() == 5 && parts[0] == "LIMIT") {
            family(parts[1]).limits[parts[2]][parts[3]] += std::stoul(parts[4]);
        } else if (parts.size() == 8 && parts[0] == "CASE") {
            const std::tuple<std::size_t, std::size_t, std::size_t, std::string> found{
                std::stoul(parts[3]), std::stoul(parts[4]), std::stoul(parts[5]),
                parts[2] + ": " + manyLines(parts[6])};
            const std::string kind = manyLines(parts[1]);
            const bool isNew = !failures.contains(kind);
            Kind& k = failures[kind];
            if (isNew || found < k.smallest) k.smallest = found;
            k.families.insert(parts[2]);
            k.points += std::stoul(parts[7]);
        }
    }
    bool isFailed = false;
    Tally total;
    std::map<std::string, std::size_t> totalLimits;
    for (const std::string& name : order) {
        const Family& f = families[name];
        std::cout << fmt::format("\n{} ({} requests unpressed, {} buttons)\n", name, f.requests,
                                 f.buttons);
        std::cout << fmt::format("  {:<22}{:>9}{:>9}{:>7}{:>9}{:>13}\n", "", "points", "pass",
                                 "fail", "limit", "not reached");
        for (const std::string kind : kinds) {
            const auto found = f.kinds.find(kind);
            if (found == f.kinds.end()) continue;
            const Tally& t = found->second;
            std::cout << fmt::format("  {:<22}{:>9}{:>9}{:>7}{:>9}{:>13}\n", kindLabel(kind),
                                     t.points, t.passed, t.failed, t.limited, t.unreached);
            if (const auto limits = f.limits.find(kind); limits != f.limits.end())
                for (const auto& [limit, count] : limits->second) {
                    std::cout << fmt::format("    inside \"{}\": {}\n", limit, count);
                    totalLimits[limit] += count;
                }
            total.points += t.points;
            total.passed += t.passed;
            total.failed += t.failed;
            total.limited += t.limited;
            total.unreached += t.unreached;
            isFailed = isFailed || t.failed > 0;
        }
    }
    std::cout << fmt::format(
        "\nall families: {} points, {} pass, {} fail, {} inside a stated limit, {} not reached "
        "(the first press alone ends the probes before the second's request)\n",
        total.points, total.passed, total.failed, total.limited, total.unreached);
    for (const auto& [limit, count] : totalLimits)
        std::cout << fmt::format("  inside \"{}\": {}\n", limit, count);
    if (!failures.empty()) {
        std::cout << "\nEach kind of failure, with its smallest case:\n";
        for (const auto& [kind, k] : failures)
            std::cout << fmt::format("  {} ({} points, {} families)\n    {}\n", kind, k.points,
                                     k.families.size(), std::get<3>(k.smallest));
    }
    std::cout << "\n" << learntHeading << "\n";
    for (const std::string& name : order)
        std::cout << "  " << name << ":" << families[name].learnt << "\n";
    if (earlier) {
        std::cout << "\nAgainst the earlier sweep:\n";
        for (const std::string& name : order) {
            const auto found = earlier->find(name);
            if (found == earlier->end()) {
                std::cout << "  " << name << ": not in the earlier sweep\n";
                continue;
            }
            std::set<std::string> now;
            std::stringstream lines(families[name].learnt);
            std::string line;
            while (std::getline(lines, line))
                if (line.starts_with("    ")) now.insert(line.substr(4));
            std::string text;
            for (const std::string& item : found->second)
                if (!now.contains(item)) text += "\n    no longer: " + item;
            for (const std::string& item : now)
                if (!found->second.contains(item)) text += "\n    now: " + item;
            std::cout << "  " << name << ": " << (text.empty() ? "learns as before" : "differs")
                      << text << "\n";
        }
    }
    return isFailed ? 1 : 0;
}

int usage() {
    std::cerr << "usage: probe_sweep plan [--family=TEXT] [--presses=one,two,stopped,moving]\n"
                 "       probe_sweep run FAMILY KIND PART PARTS\n"
                 "       probe_sweep table [EARLIER]\n"
                 "       probe_sweep point FAMILY REQUEST BUTTON [REQUEST BUTTON]\n";
    return 2;
}

std::optional<std::size_t> number(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoul(text);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return usage();
    if (arguments[0] == "point" && arguments.size() >= 3) {
        const SweptFamily& family = sweepFamilies().at(*number(arguments[1])).family;
        std::vector<SweepPress> presses;
        for (std::size_t at = 2; at + 1 < arguments.size(); at += 2)
            presses.push_back({*number(arguments[at]), *number(arguments[at + 1])});
        SweepRun unpressed(family);
        const SweptMemory before = unpressed.unit.memory();
        const auto reference = unpressed.run(std::nullopt, SweepStopper::none, std::nullopt, true);
        SweepRun run(family);
        const auto end = run.run(presses.front().request, SweepStopper::none, presses, true);
        if (!end) {
            std::cout << "not reached\n";
            return 0;
        }
        std::cout << "taken:";
        for (const bool taken : end->pressed.pressesTaken)
            std::cout << " " << taken;
        std::cout << " overwritten " << end->isPressOverwritten << " overtaken";
        for (const bool overtaken : end->pressed.pressesOvertaken)
            std::cout << " " << overtaken;
        std::cout << "\n";
        std::cout << "against before:" << sweptDifference(before, end->memory) << "\n";
        std::cout << "against reference:" << sweptDifference(reference->memory, end->memory)
                  << "\n";
        std::cout << "notice: " << end->notice.value_or("none") << "\n";
        std::cout << "requests " << run.gate->count() << "\n";
        std::cout << "learnt:" << learntText(*run.f->link().device.findings, end->locks) << "\n";
        SweepRun left(family);
        for (const SweepPress& press : presses)
            left.unit.hand.at(press.button)();
        std::cout << "left by the presses:" << sweptDifference(before, left.unit.memory()) << "\n";
        const auto leftEnd = left.run(std::nullopt, SweepStopper::none, std::nullopt, true);
        std::cout << "learnt from there:"
                  << learntText(*left.f->link().device.findings, leftEnd->locks) << "\n";
        const auto mine = run.gate->sent();
        const auto theirs = unpressed.gate->sent();
        for (std::size_t at = 0; at < mine.size(); ++at)
            if (at >= theirs.size() || mine[at] != theirs[at]) {
                std::cout << "first difference at " << at << "\n";
                for (std::size_t k = at; k < std::min(mine.size(), at + 40); ++k)
                    std::cout << k << " " << sweptHex(mine[k]).substr(0, 40) << "  "
                              << (k < theirs.size() ? sweptHex(theirs[k]).substr(0, 40) : "")
                              << "\n";
                break;
            }
        return 0;
    }
    if (arguments[0] == "plan") {
        std::string familyFilter;
        std::set<std::string> chosen(std::begin(kinds), std::end(kinds));
        for (std::size_t at = 1; at < arguments.size(); ++at) {
            const std::string& argument = arguments[at];
            if (argument.starts_with("--family=")) {
                familyFilter = argument.substr(9);
            } else if (argument.starts_with("--presses=")) {
                chosen.clear();
                std::stringstream list(argument.substr(10));
                std::string kind;
                while (std::getline(list, kind, ',')) {
                    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds))
                        return usage();
                    chosen.insert(kind);
                }
                if (chosen.empty()) return usage();
            } else {
                return usage();
            }
        }
        return plan(familyFilter, chosen);
    }
    if (arguments[0] == "run" && arguments.size() == 5) {
        const auto index = number(arguments[1]);
        const auto part = number(arguments[3]);
        const auto parts = number(arguments[4]);
        if (!index || *index >= sweepFamilies().size() || !part || !parts || *part >= *parts ||
            std::find(std::begin(kinds), std::end(kinds), arguments[2]) == std::end(kinds))
            return usage();
        return sweepItem(*index, arguments[2], *part, *parts);
    }
    if (arguments[0] == "table" && arguments.size() <= 2) {
        if (arguments.size() == 1) return table(std::nullopt);
        std::ifstream output(arguments[1]);
        if (!output) {
            std::cerr << "probe_sweep: cannot read the earlier sweep's output " << arguments[1]
                      << "\n";
            return 2;
        }
        return table(earlierLearnt(output));
    }
    return usage();
}
