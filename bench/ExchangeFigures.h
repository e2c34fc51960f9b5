#pragma once
// ExchangeFigures: times exchanges (one request, one reply) and prints what they cost: exchanges
// per second, the median and 99th percentile in microseconds, and the kernel calls each made.
#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace cobaltine::bench {

struct ExchangeFigures {
    std::string road;  // what was measured
    int exchanges = 0;
    int failures = 0;
    double perSecond = 0;
    double medianMicroseconds = 0;
    double p99Microseconds = 0;
    double callsPerExchange = 0;

    void print() const {
        utsname machine{};
        ::uname(&machine);
        std::printf(
            "%s: %d exchanges (%d failed), %.0f exchanges/s, median %.1f us, p99 %.1f us, "
            "%.2f kernel calls per exchange, machine %s %s %s\n",
            road.c_str(), exchanges, failures, perSecond, medianMicroseconds, p99Microseconds,
            callsPerExchange, machine.sysname, machine.release, machine.machine);
    }
};

// Runs `exchange` `count` times; `calls` reads the kernel calls made so far.
inline ExchangeFigures measure(std::string road, int count, const std::function<bool()>& exchange,
                               const std::function<std::uint64_t()>& calls) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(count));
    ExchangeFigures figures{.road = std::move(road), .exchanges = count};
    const std::uint64_t callsBefore = calls();
    const auto started = Clock::now();
    for (int i = 0; i < count; ++i) {
        const auto begin = Clock::now();
        if (!exchange()) ++figures.failures;
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (count == 0) return figures;
    std::sort(times.begin(), times.end());
    figures.perSecond = seconds > 0 ? count / seconds : 0;
    figures.medianMicroseconds = times[times.size() / 2];
    figures.p99Microseconds = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    figures.callsPerExchange = static_cast<double>(calls() - callsBefore) / count;
    return figures;
}

}  // namespace cobaltine::bench
