#pragma once
// Refresh: when the device store reads a device again, and what it reads. Pure decisions; the
// store owns the clocks and timers and passes the times in.
#include <array>
#include <optional>
#include <set>

#include "peripherals/EnumNames.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/device/Capability.h"
#include "peripherals/device/ChangeNotice.h"
#include "peripherals/device/DeviceState.h"

namespace cobaltine::Refresh {

// Seconds.
inline constexpr double shortest = 5;  // least period between two whole refreshes of a device
inline constexpr double share = 0.05;  // share of the time whole refreshes may take
inline constexpr double absence = 8;   // a vanished device stays listed this long
// The store's background period; also the rest of a dozing device while the user watches.
inline constexpr double background = 180;
inline constexpr double dormant = 900;  // rest of a dozing device while nobody watches

// The capabilities read on every frequent refresh.
[[nodiscard]] const std::set<Capability>& frequent();

// `whole` reads the whole device state, `frequent` only the frequent capabilities.
enum class Step { whole, frequent };

// What one refresh of a device reads.
struct Plan {
    bool battery = false;
    std::set<Capability> capabilities;
    bool state = false;  // read the listed capabilities, or the gaps

    // Reads nothing: neither the battery nor the state (the capabilities do not count).
    [[nodiscard]] bool isIdle() const { return !battery && !state; }
    // The battery, the frequent capabilities and the state.
    [[nodiscard]] static const Plan& everything();

    friend bool operator==(const Plan&, const Plan&) = default;
};

// The least time between two whole refreshes of a device whose whole refresh took `cost`
// seconds: whole refreshes take at most `share` of the time and never come closer than
// `shortest`. A cost that is not a number gives `shortest`.
[[nodiscard]] double period(double cost);
// A whole refresh is due once `period(cost)` has passed since the last one (`since` in the
// future counts as negative time passed).
[[nodiscard]] bool isDue(MonotonicClock::TimePoint since, MonotonicClock::TimePoint now,
                         double cost);
[[nodiscard]] Step step(MonotonicClock::TimePoint since, MonotonicClock::TimePoint now,
                        double cost);
// The same, with now read from the store's clock.
[[nodiscard]] bool isDue(MonotonicClock::TimePoint since, const MonotonicClock& clock, double cost);
[[nodiscard]] Step step(MonotonicClock::TimePoint since, const MonotonicClock& clock, double cost);
// A frequent reading that differs from the known state, or gaps in the known state, call for a
// whole refresh.
[[nodiscard]] bool needsWhole(const DeviceState& known, const DeviceState& frequent);
// How long a dozing device is left alone; forever when it says by itself when it wakes.
[[nodiscard]] double rest(bool isWatched, bool wakes);
// `announced` is what the device reports by itself (none for a device without change notices),
// `batteryAge` the seconds since the battery was read, `hasGaps` whether the known state lists
// unreadable capabilities.
[[nodiscard]] Plan plan(bool isWatched, const std::optional<ChangeNotice>& announced,
                        double batteryAge, bool hasGaps);

}  // namespace cobaltine::Refresh

namespace cobaltine {

template <>
struct EnumNames<Refresh::Step> {
    static constexpr std::array cases{
        NamedCase{Refresh::Step::whole, "whole"},
        NamedCase{Refresh::Step::frequent, "frequent"},
    };
};

}  // namespace cobaltine
