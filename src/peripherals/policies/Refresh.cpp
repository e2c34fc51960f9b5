/*
 * Turns ages, costs and change notices into refresh decisions, keeping no state but two constant
 * tables built on first use. The isDue and step overloads that take a clock read it once and
 * forward to those that take two time points, which compare the elapsed seconds with period. What
 * a refresh then reads comes from plan, which takes no part in that timing.
 */
#include "peripherals/policies/Refresh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace cobaltine::Refresh {
namespace {

// Both points as seconds before subtracting: the difference of two extreme time points (a
// "never" far in the past) would overflow the clock's integer count.
double secondsBetween(MonotonicClock::TimePoint since, MonotonicClock::TimePoint now) {
    using std::chrono::duration;
    return duration<double>(now.time_since_epoch()).count() -
           duration<double>(since.time_since_epoch()).count();
}

}  // namespace

const std::set<Capability>& frequent() {
    static const std::set<Capability> capabilities{Capability::pointer, Capability::rate,
                                                   Capability::profiles};
    return capabilities;
}

const Plan& Plan::everything() {
    static const Plan plan{true, frequent(), true};
    return plan;
}

double period(double cost) {
    // Tested first because std::max would return the NaN, and isDue would then be false at any
    // age.
    if (std::isnan(cost)) return shortest;
    // A cost of 0.5 s gives 0.5 / 0.05 = 10 s; 0.1 s gives 2 s, raised to 5 s.
    return std::max(cost / share, shortest);
}

bool isDue(MonotonicClock::TimePoint since, MonotonicClock::TimePoint now, double cost) {
    return secondsBetween(since, now) >= period(cost);
}

Step step(MonotonicClock::TimePoint since, MonotonicClock::TimePoint now, double cost) {
    return isDue(since, now, cost) ? Step::whole : Step::frequent;
}

bool isDue(MonotonicClock::TimePoint since, const MonotonicClock& clock, double cost) {
    return isDue(since, clock.now(), cost);
}

Step step(MonotonicClock::TimePoint since, const MonotonicClock& clock, double cost) {
    return step(since, clock.now(), cost);
}

bool needsWhole(const DeviceState& known, const DeviceState& frequent) {
    return known != frequent || !known.unreadable.empty();
}

double rest(bool isWatched, bool wakes) {
    if (wakes) return std::numeric_limits<double>::infinity();
    return isWatched ? background : dormant;
}

Plan plan(bool isWatched, const std::optional<ChangeNotice>& announced, double batteryAge,
          bool hasGaps) {
    Plan result;
    const bool batteryAnnounced = announced && announced->battery;
    const bool batteryOld = batteryAge >= background;
    // A watched device without change notices has its battery read on every refresh.
    result.battery = !batteryAnnounced && (batteryOld || (isWatched && !announced));
    // Unwatched, only the battery can be read: gaps are ignored too.
    if (!isWatched) return result;

    for (Capability capability : frequent())
        if (!announced || !announced->capabilities.contains(capability))
            result.capabilities.insert(capability);
    // Gaps alone set this with an empty capability set, as when the notices cover all the frequent
    // capabilities.
    result.state = !result.capabilities.empty() || hasGaps;
    return result;
}

}  // namespace cobaltine::Refresh
