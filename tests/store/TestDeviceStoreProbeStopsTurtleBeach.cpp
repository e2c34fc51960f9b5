// The store's probes of a first start against the emulated Turtle Beach and ROCCAT mice, stopped
// at every request they send (ProbeSweep.h): the Burst II Air behind its receiver, the Burst II
// Pro behind its receiver, the Kone II and the Kone Pro Air behind its receiver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "tests/store/ProbePressPoints.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweptTurtleBeachFamilies.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using namespace cobaltine::turtlebeach;

namespace {

class DeviceStoreProbeStopsTurtleBeach
    : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

}  // namespace

// A probe stopped at any request ends as it would unstopped: it reads the state once more and
// puts back what its write changed, and no probe writes what its driver cannot read back. The
// mice's own buttons that pick their running stage or profile are pressed at a spread of the
// requests (ProbeSweep.h, the hand): what the press picks stays, and no setting is locked that
// the probes leave free without it. The Burst II Pro has no such button. A stage picked on the
// Kone Pro Air while a rewrite of its profile records was under way used to be written over: a
// read-back showing the user's stage was taken for a record the mouse refused and the old stage
// put back (the setting locked as rejected), and a record read before the user's pick was written
// after it.
TEST_P(DeviceStoreProbeStopsTurtleBeach, AFirstStartsProbesLeaveTheMouseAsItWasWhateverStopsThem) {
    sweepProbeStops(turtleBeachFamilies()[std::get<0>(GetParam())], std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    EachFamily, DeviceStoreProbeStopsTurtleBeach,
    ::testing::Combine(::testing::Range<std::size_t>(0, turtleBeachFamilies().size()),
                       ::testing::Range<std::size_t>(0, sweepParts)));

// The Burst II Pro's probes of the running profile and of power saving read the profiles record,
// check the running profile's left click and write the record back: another profile picked on
// the mouse amid those requests (its order code 0x12 is the record's write) stays. The record
// read before the check used to be written back, the mouse back on the profile it ran.
TEST(DeviceStoreProbePressesTurtleBeach, AProfilePickedBeforeTheBurstIIProsRecordWriteStays) {
    sweepPressPoints(
        {"a Turtle Beach Burst II Pro behind its receiver, its profile picked",
         [](std::shared_ptr<RequestGate> gate) { return swarm2Unit(std::move(gate), true); }},
        pressesBefore([](const Bytes& report) { return report[1] == 0x12; }, 4, 0));
}
