// The store's probes of a first start against the emulated LampArray, Bose headset, Razer mouse
// over Bluetooth LE and a Logitech mouse running other settings than its memory holds, stopped at
// every request they send (ProbeSweep.h). The Apple devices have no setting to probe: they are
// only listed with their battery. Beside them, the hand presses between a probe's read and its
// write (ProbePressPoints.h) on a Corsair mouse behind its receiver, on one keeping its stages in
// its profiles, on a Logitech mouse with a profile cycle button and on a Razer Naga holding two
// profiles.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "emulators/corsair/CorsairPresets.h"
#include "tests/store/ProbePressPoints.h"
#include "tests/store/ProbeSweep.h"
#include "tests/store/SweptCorsair.h"
#include "tests/store/SweptFamilies.h"
#include "tests/store/SweptLogitech.h"
#include "tests/store/SweptOtherFamilies.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

class DeviceStoreProbeStopsOthers
    : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

// Whether a report sets the property `id`, as the sessions framing sends it: address, marker 1,
// session, order 1, the id low byte first.
bool setsCorsairProperty(const Bytes& report, std::uint16_t id) {
    return report.size() >= 6 && report[1] == 0x01 && report[3] == 0x01 &&
           (report[4] | (report[5] << 8)) == id;
}

// Whether a report reads part of the first profile's sector: the onboard profiles feature (the
// mouse's ninth), its read function, sector 0x0001.
bool readsFirstLogitechSector(const Bytes& report) {
    return report.size() >= 6 && report[2] == 8 && (report[3] >> 4) == 5 && report[4] == 0x00 &&
           report[5] == 0x01;
}

// The profile cycle pressed amid each read of the first profile's sector.
std::vector<PressPoint> amidFirstSectorReads(const std::vector<Bytes>& sent) {
    std::vector<PressPoint> points;
    for (std::size_t at = 0; at < sent.size();) {
        if (!readsFirstLogitechSector(sent[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < sent.size() && readsFirstLogitechSector(sent[end]))
            ++end;
        points.push_back({(at + end) / 2, 1});
        at = end;
    }
    return points;
}

// Whether a report activates a stored profile of a Razer mouse: class 0x05, command 0x04.
bool activatesRazerProfile(const Bytes& report) {
    return report.size() > 8 && report[6] == 0x05 && report[7] == 0x04;
}

// The Naga's profile button (its hand's third) pressed at each request of the activation probe's
// last reads (its stages, its DPI and, last, the running profile) and at the read-back of its
// write, as those are held. A press on the write itself, after the last read, is lost to it: it
// loads the profile read over the pick, which no read can tell from a press that never came.
std::vector<PressPoint> aroundActivations(const std::vector<Bytes>& sent) {
    constexpr std::size_t profileButton = 2;
    constexpr std::size_t lastReads = 3;
    constexpr std::size_t readBacks = 2;
    std::vector<PressPoint> points;
    for (std::size_t at = lastReads; at + readBacks < sent.size(); ++at) {
        if (!activatesRazerProfile(sent[at])) continue;
        for (std::size_t request = at - lastReads; request <= at + readBacks; ++request)
            if (request != at) points.push_back({request, profileButton});
    }
    return points;
}

struct PressedFamily {
    SweptFamily family;
    PressPicker pick;
};

const std::vector<PressedFamily>& pressedFamilies() {
    static const std::vector<PressedFamily> families{
        // The running profile's probe reads it, asks the product and the mode, takes host
        // control and writes it back: the profile picked meanwhile used to be undone.
        {{"a Corsair mouse behind its receiver",
          [](std::shared_ptr<RequestGate> gate) {
              return sweptCorsair(corsair::CorsairPresets::receiver(), std::move(gate));
          }},
         pressesBefore([](const Bytes& report) { return setsCorsairProperty(report, 0x006E); }, 6,
                       0)},
        // So does the running stage's probe with the stage the profile keeps.
        {{"a Corsair mouse keeping its stages in its profiles",
          [](std::shared_ptr<RequestGate> gate) {
              return sweptCorsair(corsair::CorsairPresets::storedStages(), std::move(gate));
          }},
         pressesBefore([](const Bytes& report) { return setsCorsairProperty(report, 0x004F); }, 6,
                       1)},
        // A pointer probe read the first profile's sector while the user picked the second: the
        // DPI probe sent the first profile's DPI to the sensor, the others refused as settings
        // the mouse does not offer.
        {{"a Logitech mouse with a profile cycle button", profileCyclingLogitech},
         amidFirstSectorReads},
        // The last steps of a first start's probes: the running profile's probe reads what the
        // profile runs, the profile last, writes it back and reads it back. A profile picked
        // meanwhile stays, with what it runs.
        {{"a Razer Naga V3 Pro on its cable holding two profiles, the second running 900 DPI "
          "off its 800 stage",
          secondOffStageNagaUnit},
         aroundActivations},
    };
    return families;
}

class DeviceStoreProbePressesOthers : public ::testing::TestWithParam<std::size_t> {};

}  // namespace

// As for the other families: a probe stopped at any request its probes send ends as it would
// unstopped, and the device ends as it was, or as the probes leave it unstopped with the notice.
TEST_P(DeviceStoreProbeStopsOthers, AFirstStartsProbesLeaveTheDeviceAsItWasWhateverStopsThem) {
    sweepProbeStops(otherSweptFamilies()[std::get<0>(GetParam())], std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    EachFamily, DeviceStoreProbeStopsOthers,
    ::testing::Combine(::testing::Range<std::size_t>(0, otherSweptFamilies().size()),
                       ::testing::Range<std::size_t>(0, sweepParts)));

// A button pressed between a probe's read of what the button moves and its write of it back: the
// pick stays, and the probe learns nothing that it does not learn unpressed.
TEST_P(DeviceStoreProbePressesOthers, APickBetweenAProbesReadAndItsWriteStays) {
    sweepPressPoints(pressedFamilies()[GetParam()].family, pressedFamilies()[GetParam()].pick);
}

INSTANTIATE_TEST_SUITE_P(EachFamily, DeviceStoreProbePressesOthers,
                         ::testing::Range<std::size_t>(0, pressedFamilies().size()));
