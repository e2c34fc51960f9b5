// The store's probes of a first start against the emulated Razer, Corsair, VIA and Logitech
// devices, stopped at every request they send (ProbeSweep.h).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "emulators/corsair/CorsairPresets.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptFamilies.h"
#include "tests/store/SweptLogitech.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// The families whose hand presses at every request: the Naga holding two profiles and the one
// holding its only profile, each running a DPI off its stages, whose probes write the stages
// (which move the DPI) and activate the running profile. The second one's probes are stopped as
// the first one's are: its sweep is of the presses alone.
bool isPressedEveryRequest(std::size_t family) {
    return family == 0 || family == 7;
}
bool isStopSwept(std::size_t family) {
    return family != 7;
}

class DeviceStoreProbeStops
    : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

}  // namespace

// A probe stopped at any request ends as it would unstopped: it reads the state once more and
// puts back what its write changed, whatever the answer of the write (a zone refused as an
// unknown command after the one before it was written included); and no probe writes what its
// driver cannot read back (the sensor's DPI and the running stage of a Logitech mouse that does
// not tell its stage, the running DPI of a Razer mouse whose firmware does not answer its read).
// The Logitech mouse used to be left at 800 DPI on its sensor (from 1600) and on its default
// stage, with no notice; the Razer mouse at its 1600 DPI stage (from 1200). The Razer mice's own
// DPI and profile buttons (the Naga's among them, holding two profiles), and the Corsair mouse's
// profile button, are pressed at a spread of the requests (ProbeSweep.h, the hand): what the
// press picks stays, and no setting is locked that the probes leave free without it. A profile
// picked on the Corsair mouse or the Naga while a probe's second read was under way, once that
// read had its running profile, left a read naming the first profile with the other's
// assignments: the probe recorded that as its side effect and locked the setting (the Corsair
// active stage, the Naga's assignments). The Logitech mice's DPI cycle button is pressed too: a
// probe's reload of the profile used to restart it at its default stage and then select the stage
// read before the press, undoing the user's pick (left at stage 0, picked 1, no notice). The two
// Razer Nagas running a DPI off their stages are pressed at every request: the put-back wrote the
// DPI read before the probe under a stage picked meanwhile, the profile picked after the stages
// write kept the DPI that write moved in the first profile, the only profile activated again
// loaded it, and a pick during the activation's reads was recorded unprobed or switched back.
TEST_P(DeviceStoreProbeStops, AFirstStartsProbesLeaveTheDeviceAsItWasWhateverStopsThem) {
    const std::size_t family = std::get<0>(GetParam());
    sweepProbeStops(sweptFamilies()[family], std::get<1>(GetParam()), isPressedEveryRequest(family),
                    isStopSwept(family));
}

INSTANTIATE_TEST_SUITE_P(EachFamily, DeviceStoreProbeStops,
                         ::testing::Combine(::testing::Range<std::size_t>(0,
                                                                          sweptFamilies().size()),
                                            ::testing::Range<std::size_t>(0, sweepParts)));
