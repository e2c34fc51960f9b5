#pragma once
// The hand of a probe sweep (ProbeSweep.h) at chosen requests of a first start's probes: a probe
// whose fault lies between two of its own requests (the read of a value and the write of it back,
// a few requests apart) is missed by the spread of the sweep's press points. The points are picked
// from the requests the probes send unpressed, by what those requests are, so that they follow
// the probes wherever the requests before them come to be more or fewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "tests/store/ProbeSweep.h"

namespace cobaltine::testing {

using PressPoint = SweepPress;

// The points to press at, from the requests of the first start's probes unpressed.
using PressPicker = std::function<std::vector<PressPoint>(const std::vector<Bytes>& sent)>;

// The presses at each request from `before` requests ahead of each request `isWrite` tells, up to
// the one before it: where a probe reads a value, asks the device other things and then writes
// the value back. A press on the write itself is one no read can tell.
inline PressPicker pressesBefore(std::function<bool(const Bytes&)> isWrite, std::size_t before,
                                 std::size_t button) {
    return [isWrite = std::move(isWrite), before, button](const std::vector<Bytes>& sent) {
        std::vector<PressPoint> points;
        for (std::size_t at = 0; at < sent.size(); ++at)
            if (isWrite(sent[at]))
                for (std::size_t ahead = std::min(before, at); ahead >= 1; --ahead)
                    points.push_back({at - ahead, button});
        return points;
    };
}

// The family's first start's probes, its hand pressing at each point `pick` gives, the probes then
// running on unstopped: the device ends as the press alone leaves it (what the user picked stays,
// the rest is as found), or, where the probes change the device unpressed, with the notice; a
// press that the held request overwrote at once leaves it as found. No setting is locked that the
// probes leave free unpressed, nor recorded otherwise. Each point's run starts from its setting's
// probes where that start is sound (ProbeStarts).
inline void sweepPressPoints(const SweptFamily& family, const PressPicker& pick) {
    SCOPED_TRACE(family.name);
    SweepRun unpressed(family);
    ASSERT_NE(unpressed.unit.peripheral, nullptr) << "the device was not opened";
    const SweptMemory before = unpressed.unit.memory();
    const auto reference = unpressed.run(std::nullopt, SweepStopper::none, std::nullopt, true);
    ASSERT_TRUE(reference.has_value());
    const std::vector<Bytes> sent = unpressed.gate->sent();
    const std::optional<Findings> learnt = unpressed.f->link().device.findings;
    ASSERT_TRUE(learnt.has_value());
    const std::vector<PressPoint> points = pick(sent);
    ASSERT_FALSE(points.empty()) << "no request of the probes to press at";
    ProbeStarts starts(family, before, *reference, sent);
    const std::size_t buttons = unpressed.unit.hand.size();
    std::vector<SweptMemory> alone;
    for (std::size_t button = 0; button < buttons; ++button) {
        const SweptUnit unit = family.make(std::make_shared<RequestGate>());
        unit.hand.at(button)();
        alone.push_back(unit.memory());
    }
    for (const PressPoint& point : points) {
        const auto from = starts.resume(point.request);
        SCOPED_TRACE(fmt::format("button {} pressed at request {} of {}{}", point.button,
                                 point.request, sent.size(), startName(from)));
        SweepRun pressed(family, from ? from->first->findings : Findings());
        const auto end =
            pressed.run(from ? from->second : point.request, SweepStopper::none, point.button);
        ASSERT_TRUE(end.has_value()) << "the request was never sent";
        const SweptMemory& expected = end->isPressTaken ? alone.at(point.button) : before;
        const std::optional<Findings> found = pressed.f->link().device.findings;
        ASSERT_TRUE(found.has_value());
        std::vector<std::string> faults =
            pressedMemoryFaults(expected, before, reference->memory, end->memory, end->notice);
        for (std::vector<std::string> more :
             {lockFaults(reference->locks, end->locks), findingFaults(*learnt, *found)})
            faults.insert(faults.end(), more.begin(), more.end());
        for (const std::string& fault : faults)
            ADD_FAILURE() << fault;
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace cobaltine::testing
