// The exhaustive press sweep of a first start's probes, run outside CI by `scripts/sweep probes`:
// on every emulated device whose hand has a button that picks what it runs (its profile or its
// stage), one press at every request of the probes, two presses (at request k and at each of the
// next 20) at every request with each pair of buttons, and a stop by each stopper at every
// request, with and without a press. Each point is judged as the store's sweep tests judge theirs
// (SweepJudgement.h), the two presses against what both alone leave.
//
//   probe_sweep plan [--family=TEXT] [--presses=one,two,stopped]
//   probe_sweep run FAMILY KIND PART PARTS
//   probe_sweep table [EARLIER]
//
// `plan` runs each chosen family's probes unpressed and prints what they learn and the work
// items; `run` sweeps one item and prints its counts and its smallest failing case; `table` reads
// what `plan` and every `run` printed and prints a table per family, the smallest failing cases
// and the findings learnt unpressed. It exits non-zero where a point fails outside the limits no
// probe can see past.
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
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptFamilies.h"
#include "tests/store/SweptOtherFamilies.h"
#include "tests/store/SweptTurtleBeachFamilies.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// Whether a press of the hand's button `button`, made while the run's request `held` was held
// (`sent`: the run's requests; `before`: the device just before the press), lies within a limit
// no probe can see past.
using Limit = std::function<bool(const std::vector<Bytes>& sent, std::size_t held,
                                 std::size_t button, const SweptMemory& before)>;

struct SweepFamily {
    SweptFamily family;
    Limit limit;
};

// The Kone II's DPI button (its hand's second) during a write of the active profile's settings
// block: the block itself (report 0x06, the profile in byte 2), or its select (report 0x04, the
// profile in byte 1, 0x80 for the settings block) when the block's write follows it. The mouse
// then runs the pressed stage while its memory holds the one read before the press.
bool isKone2StageOverwritten(const std::vector<Bytes>& sent, std::size_t held, std::size_t button,
                             const SweptMemory& before) {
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
    return report.size() >= 4 && report[2] == onboardProfiles && (report[3] >> 4) == function;
}

// A Logitech mouse's button pressed between the read of its running stage (function 0x0B) and
// the select of a stage that follows it (0x0C), at most one request apart: the press comes after
// the read's answer and before the select, at the one request between them or at the select
// itself. The select sets the stage read before the press.
bool isLogitechStageSelected(const std::vector<Bytes>& sent, std::size_t held, std::size_t,
                             const SweptMemory&) {
    constexpr std::uint8_t readsStage = 0x0B;
    constexpr std::uint8_t selectsStage = 0x0C;
    const auto isStageRequest = [&](std::size_t at) {
        return isOnboardRequest(sent[at], readsStage) || isOnboardRequest(sent[at], selectsStage);
    };
    if (held == 0 || held >= sent.size()) return false;
    std::size_t read = held - 1;
    while (read > 0 && !isStageRequest(read))
        --read;
    std::size_t select = held;
    while (select + 1 < sent.size() && !isStageRequest(select))
        ++select;
    return isOnboardRequest(sent[read], readsStage) &&
           isOnboardRequest(sent[select], selectsStage) && select - read <= 2;
}

// A Razer mouse over Bluetooth LE: its button pressed while a write of its DPI or its stages (the
// pointer class, 0x0B, a write where the command's top bit is clear) is on its way, at its header
// (8 bytes, the payload's length in byte 1, the command in bytes 4 and 5) or at any of the
// 20-byte pieces of payload that follow it. The device takes the write once its last piece is in,
// over the press: the press is on the very write of the bytes it moves.
bool isRazerBluetoothPointerWritten(const std::vector<Bytes>& sent, std::size_t held, std::size_t,
                                    const SweptMemory&) {
    constexpr std::size_t headerLength = 8;
    constexpr std::size_t pieceLength = 20;
    constexpr std::uint8_t pointerClass = 0x0B;
    if (held >= sent.size()) return false;
    for (std::size_t header = held + 1; header-- > 0;) {
        const Bytes& report = sent[header];
        if (report.size() == headerLength) {
            const std::size_t pieces = (report[1] + pieceLength - 1) / pieceLength;
            return report[4] == pointerClass && (report[5] & 0x80) == 0 && held - header <= pieces;
        }
        if (held - header > 3) return false;
    }
    return false;
}

bool isLogitech(const SweptFamily& family) {
    return std::string(family.name).find("Logitech") != std::string::npos;
}

// Every family of the store's sweep tests whose hand has a button, the Razer mouse over
// Bluetooth LE and the Kone II with their hands' every button, once each.
const std::vector<SweepFamily>& sweepFamilies() {
    static const std::vector<SweepFamily> families = [] {
        std::vector<SweptFamily> all;
        for (const auto* list :
             {&sweptFamilies(), &otherSweptFamilies(true), &turtleBeachFamilies()})
            all.insert(all.end(), list->begin(), list->end());
        all.push_back({"a Corsair mouse keeping its stages in its profiles",
                       [](std::shared_ptr<RequestGate> gate) {
                           return sweptCorsair(corsair::CorsairPresets::storedStages(),
                                               std::move(gate));
                       }});
        all.push_back(
            {"a Razer Naga V3 Pro on its cable holding two profiles, the second "
             "running 900 DPI off its 800 stage",
             [](std::shared_ptr<RequestGate> gate) {
                 return twoProfileNagaUnit(std::move(gate), 900);
             }});
        all.push_back({"a Logitech mouse with a profile cycle button", profileCyclingLogitech});
        all.push_back(
            {"a Turtle Beach Burst II Pro behind its receiver, its profile picked",
             [](std::shared_ptr<RequestGate> gate) { return swarm2Unit(std::move(gate), true); }});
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
            Limit limit;
            if (name == "a ROCCAT Kone II") limit = isKone2StageOverwritten;
            if (isLogitech(family)) limit = isLogitechStageSelected;
            if (name.find("over Bluetooth LE") != std::string::npos)
                limit = isRazerBluetoothPointerWritten;
            chosen.push_back({std::move(family), std::move(limit)});
        }
        return chosen;
    }();
    return families;
}

// The kinds of point: one press, two presses, and the stops.
constexpr const char* kinds[] = {"one", "two", "stopped"};
// The second press of two follows the first within so many requests.
constexpr std::size_t secondPressReach = 20;
// About this many runs of the probes make one work item: the items then share the processors
// evenly, and each item's own unpressed runs (its reference and its starts) stay a small part.
constexpr std::size_t runsPerItem = 300;

std::size_t runsPerRequest(const std::string& kind, std::size_t buttons) {
    if (kind == "one") return buttons;
    if (kind == "two") return secondPressReach * buttons * buttons;
    return 3 + 3 * buttons;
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
            const std::size_t parts = std::max<std::size_t>(
                1, std::min(requests, (requests * runsPerRequest(kind, buttons) + runsPerItem - 1) /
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

struct Tally {
    std::size_t points = 0;
    std::size_t passed = 0;
    std::size_t failed = 0;
    std::size_t limited = 0;
    std::size_t unreached = 0;
};

int sweepItem(std::size_t index, const std::string& kind, std::size_t part, std::size_t parts) {
    const SweepFamily& chosen = sweepFamilies().at(index);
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

    // What the presses alone leave: the device as found, each button pressed in turn.
    std::map<std::vector<std::size_t>, SweptMemory> alone;
    const auto leftBy = [&](const std::vector<std::size_t>& pressed) -> const SweptMemory& {
        auto found = alone.find(pressed);
        if (found != alone.end()) return found->second;
        const SweptUnit unit = family.make(std::make_shared<RequestGate>());
        for (const std::size_t button : pressed)
            unit.hand.at(button)();
        return alone.emplace(pressed, unit.memory()).first->second;
    };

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

    Tally tally;
    std::optional<std::pair<Point, std::string>> smallest;
    auto& checks = ::testing::UnitTest::GetInstance()->ad_hoc_test_result();
    for (const Point& point : points) {
        const auto from = starts.resume(point.held);
        // The run's own request numbers: a run from a setting's probes sends the first start's
        // requests from there on after its own lookups.
        const auto own = [&](std::size_t request) {
            return from ? request - point.held + from->second : request;
        };
        std::vector<SweepPress> presses;
        for (const SweepPress& press : point.presses)
            presses.push_back({own(press.request), press.button});
        const int checked = checks.total_part_count();
        SweepRun run(family, from ? from->first->findings : Findings());
        const auto end = run.run(own(point.held), point.stopper, presses, true);
        if (!end) {
            ++tally.unreached;
            continue;
        }
        ++tally.points;
        std::vector<std::string> faults;
        for (int at = checked; at < checks.total_part_count(); ++at)
            faults.push_back(fmt::format("a check of the run failed: {}",
                                         checks.GetTestPartResult(at).message()));
        if (!end->isQuitDone) faults.push_back("the quit did not end the probes' work");
        std::vector<std::string> memory;
        std::vector<std::string> locks;
        std::vector<std::string> findings;
        if (point.presses.empty()) {
            memory = stoppedMemoryFaults(before, reference->memory, end->memory, end->notice);
            if (point.stopper == SweepStopper::userWrite && end->locks != reference->locks)
                locks.push_back(fmt::format("the locks are not those of the probes unstopped:{}",
                                            learntText(Findings(), end->locks)));
        } else {
            std::vector<std::size_t> taken;
            for (std::size_t at = 0; at < point.presses.size(); ++at)
                if (end->pressesTaken.at(at)) taken.push_back(point.presses[at].button);
            memory = pressedMemoryFaults(leftBy(taken), before, reference->memory, end->memory,
                                         end->notice);
            if (point.stopper == SweepStopper::none || point.stopper == SweepStopper::userWrite)
                locks = lockFaults(reference->locks, end->locks);
            const std::optional<Findings> found = run.f->link().device.findings;
            if (point.stopper == SweepStopper::none && found)
                findings = findingFaults(*learnt, *found, false);
        }
        for (const std::vector<std::string>* list : {&locks, &findings})
            faults.insert(faults.end(), list->begin(), list->end());
        if (faults.empty() && memory.empty()) {
            ++tally.passed;
            continue;
        }
        // Only how the device ends may lie inside a limit: a press no read can see leaves no
        // verdict either.
        if (faults.empty()) {
            bool isLimited = end->isPressOverwritten;
            const std::vector<Bytes> sentByRun = run.gate->sent();
            for (std::size_t at = 0; at < presses.size() && !isLimited && chosen.limit; ++at)
                isLimited = chosen.limit(sentByRun, presses[at].request, presses[at].button,
                                         end->beforePresses.at(at));
            if (isLimited) {
                ++tally.limited;
                continue;
            }
        }
        faults.insert(faults.begin(), memory.begin(), memory.end());
        ++tally.failed;
        if (smallest && pointOrder(smallest->first) <= pointOrder(point)) continue;
        std::string trace = pointName(point, sent) + startName(from);
        for (const std::string& fault : faults)
            trace += "\n  " + fault;
        trace += fmt::format("\n  notice: {}", end->notice ? *end->notice : "none");
        smallest = {point, trace};
    }
    std::cout << fmt::format("COUNT\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", family.name, kind, tally.points,
                             tally.passed, tally.failed, tally.limited, tally.unreached);
    if (smallest) {
        const auto [presses, held, later] = pointOrder(smallest->first);
        std::cout << fmt::format("CASE\t{}\t{}\t{}\t{}\t{}\n", family.name, presses, held, later,
                                 oneLine(smallest->second));
    }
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

int table(const std::optional<std::map<std::string, std::set<std::string>>>& earlier) {
    struct Family {
        std::map<std::string, Tally> kinds;
        std::optional<std::tuple<std::size_t, std::size_t, std::size_t, std::string>> smallest;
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
        } else if (parts.size() == 6 && parts[0] == "CASE") {
            Family& f = family(parts[1]);
            const std::tuple<std::size_t, std::size_t, std::size_t, std::string> found{
                std::stoul(parts[2]), std::stoul(parts[3]), std::stoul(parts[4]),
                manyLines(parts[5])};
            if (!f.smallest || found < *f.smallest) f.smallest = found;
        }
    }
    bool isFailed = false;
    Tally total;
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
            const std::string label = kind == std::string("one")   ? "one press"
                                      : kind == std::string("two") ? "two presses"
                                                                   : "stopped";
            std::cout << fmt::format("  {:<22}{:>9}{:>9}{:>7}{:>9}{:>13}\n", label, t.points,
                                     t.passed, t.failed, t.limited, t.unreached);
            total.points += t.points;
            total.passed += t.passed;
            total.failed += t.failed;
            total.limited += t.limited;
            total.unreached += t.unreached;
            isFailed = isFailed || t.failed > 0;
        }
        if (f.smallest)
            std::cout << "  smallest failing case: " << std::get<3>(*f.smallest) << "\n";
    }
    std::cout << fmt::format(
        "\nall families: {} points, {} pass, {} fail, {} inside a stated "
        "limit, {} not reached\n",
        total.points, total.passed, total.failed, total.limited, total.unreached);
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
    std::cerr << "usage: probe_sweep plan [--family=TEXT] [--presses=one,two,stopped]\n"
                 "       probe_sweep run FAMILY KIND PART PARTS\n"
                 "       probe_sweep table [EARLIER]\n";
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
