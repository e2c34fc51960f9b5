// bench_remapper_latency: the latency the software remapper's pointer tap adds to a mouse's
// motion. It makes a uinput mouse and writes 10 000 motion events at 1000 Hz twice: read from
// the mouse's own node with remapping off, then from the tap's clone with remapping on and an
// action on button 3. Each event's X motion is its number, so a read is matched with the moment
// its event was written. Prints the median and 99th percentile of both runs and what the tap
// adds, and fails unless it adds at most 0.5 ms to the median and 2 ms to the 99th percentile.
// With --emulated (the kernel bench's virtual machine, whose processor is emulated and times the
// emulator) the figures are marked so and judged as a ratio instead: the added median at most
// the baseline's median. The tap holds only the benchmark's own mouse.
//
// Needs /dev/uinput: the udev rule of the README's device access, or root.
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/InputNodesNamed.h"
#include "device_hid/linux/EvdevPointerTap.h"
#include "runtime/ThreadExecutor.h"

using namespace cobaltine;

namespace {

constexpr int eventCount = 10'000;
constexpr long periodNanoseconds = 1'000'000;  // 1000 Hz
constexpr const char* latencyMouseName = "Cobaltine latency mouse";

std::int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct Figures {
    double median = 0;  // milliseconds
    double p99 = 0;
    int received = 0;
};

// Writes the motion through the mouse and reads it at `node`: the latency of every event read.
Figures measure(libevdev_uinput* mouse, const std::string& node) {
    const int reader = ::open(("/dev/input/" + node).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reader < 0) {
        std::fprintf(stderr, "/dev/input/%s does not open: %s\n", node.c_str(),
                     std::strerror(errno));
        return {};
    }
    std::vector<std::int64_t> sent(eventCount + 1, 0);
    std::vector<double> latencies;
    latencies.reserve(eventCount);
    std::atomic<bool> isWriting = true;
    // A node written right after it was made is not heard yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::thread writer([&] {
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (int i = 1; i <= eventCount; ++i) {
            next.tv_nsec += periodNanoseconds;
            if (next.tv_nsec >= 1'000'000'000) {
                next.tv_nsec -= 1'000'000'000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
            sent[std::size_t(i)] = monotonicNanoseconds();
            libevdev_uinput_write_event(mouse, EV_REL, REL_X, i);
            libevdev_uinput_write_event(mouse, EV_SYN, SYN_REPORT, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        isWriting = false;
    });
    while (isWriting) {
        pollfd ready{.fd = reader, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        input_event event{};
        while (::read(reader, &event, sizeof event) == static_cast<ssize_t>(sizeof event)) {
            const std::int64_t now = monotonicNanoseconds();
            if (event.type == EV_REL && event.code == REL_X && event.value >= 1 &&
                event.value <= eventCount && sent[std::size_t(event.value)] != 0)
                latencies.push_back(double(now - sent[std::size_t(event.value)]) / 1e6);
        }
    }
    writer.join();
    ::close(reader);
    Figures figures;
    figures.received = int(latencies.size());
    if (latencies.empty()) return figures;
    std::sort(latencies.begin(), latencies.end());
    figures.median = latencies[latencies.size() / 2];
    figures.p99 = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    return figures;
}

void print(const char* run, const Figures& figures) {
    std::printf("%-34s median %.3f ms, 99th percentile %.3f ms (%d of %d events)\n", run,
                figures.median, figures.p99, figures.received, eventCount);
}

}  // namespace

int main(int argc, char** argv) {
    const bool isEmulated = argc > 1 && std::strcmp(argv[1], "--emulated") == 0;
    const int uinput = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (uinput < 0) {
        std::fprintf(stderr,
                     "bench_remapper_latency: /dev/uinput does not open (%s): it needs the udev "
                     "rule of the README's device access, or root\n",
                     std::strerror(errno));
        return 2;
    }
    libevdev* description = libevdev_new();
    libevdev_set_name(description, latencyMouseName);
    libevdev_enable_event_type(description, EV_REL);
    libevdev_enable_event_code(description, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(description, EV_REL, REL_Y, nullptr);
    libevdev_enable_event_type(description, EV_KEY);
    for (const int code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
        libevdev_enable_event_code(description, EV_KEY, unsigned(code), nullptr);
    libevdev_uinput* mouse = nullptr;
    if (const int made = libevdev_uinput_create_from_device(description, uinput, &mouse);
        made < 0) {
        std::fprintf(stderr, "bench_remapper_latency: no uinput mouse: %s\n", std::strerror(-made));
        return 2;
    }
    const char* devnode = libevdev_uinput_get_devnode(mouse);
    const std::string own = devnode ? std::filesystem::path(devnode).filename().string() : "";
    if (own.empty()) {
        std::fprintf(stderr, "bench_remapper_latency: the uinput mouse has no node\n");
        return 2;
    }

    const Figures off = measure(mouse, own);

    ThreadExecutor executor(".latency");
    EvdevPointerTap tap(executor,
                        {.rescan = std::chrono::milliseconds(100),
                         .admits = [own](const std::string& name) { return name == own; }});
    if (!tap.start({3}, {KEY_A}, [](int) {})) {
        std::fprintf(stderr, "bench_remapper_latency: the tap does not start\n");
        return 2;
    }
    std::string clone;
    for (int tries = 0; tries < 100 && clone.empty(); ++tries) {
        for (const auto& node : bench::inputNodesNamed(latencyMouseName))
            if (node != own) clone = node;
        if (clone.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (clone.empty()) {
        std::fprintf(stderr, "bench_remapper_latency: the tap made no clone of the mouse\n");
        return 1;
    }
    const Figures on = measure(mouse, clone);
    tap.stop();
    libevdev_uinput_destroy(mouse);
    libevdev_free(description);
    ::close(uinput);

    const double addedMedian = on.median - off.median;
    const double addedP99 = on.p99 - off.p99;
    if (isEmulated)
        std::printf("taken on an emulated processor: judged as ratios to the baseline\n");
    print("remapping off (the mouse's node)", off);
    print("remapping on (the clone)", on);
    std::printf("added by the remapper: median %.3f ms, 99th percentile %.3f ms\n", addedMedian,
                addedP99);
    bool passes = off.received == eventCount && on.received == eventCount;
    if (!passes) std::printf("FAIL: events were lost\n");
    if (isEmulated) {
        const double ratio = off.median > 0 ? addedMedian / off.median : 0;
        std::printf("added median / baseline median: %.2f (at most 1)\n", ratio);
        if (ratio > 1.0) {
            std::printf("FAIL: the added median exceeds the baseline median\n");
            passes = false;
        }
    } else {
        if (addedMedian > 0.5) {
            std::printf("FAIL: the added median exceeds 0.5 ms\n");
            passes = false;
        }
        if (addedP99 > 2.0) {
            std::printf("FAIL: the added 99th percentile exceeds 2 ms\n");
            passes = false;
        }
    }
    std::printf("bench_remapper_latency: %s\n", passes ? "pass" : "FAIL");
    return passes ? 0 : 1;
}
