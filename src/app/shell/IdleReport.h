#pragma once
// IdleReport: the figures of the idle benchmark (bench/ui-idle), and nothing at all unless the
// environment variable COBALTINE_IDLE_REPORT names the file they go to.
//
// When it is set, `start` shows the surfaces the benchmark measures (through the caller's
// `showSurfaces`, which returns the main window) and then:
// - at the main window's first expose, notes the time since the process started (the kernel's
//   start time of the process, so the loading of the libraries before main counts too);
// - lets the application settle for `settle`, then stays idle for COBALTINE_IDLE_SECONDS seconds
//   (default 60), counting each thread's voluntary context switches (its wake-ups) and the
//   processor time it used over that window (a busy loop never sleeps, so it shows in the time,
//   not in the switches);
// - writes the report, then quits the application through its ordinary quit path.
// With COBALTINE_IDLE_SECONDS=0 it reports and quits at the first expose, for launch timings.
// With COBALTINE_IDLE_SURFACES=none nothing is shown (the tray icon only, as the application
// idles most of its life): the launch is timed to the event loop's first turn instead, and the
// settling and the idle window follow from there.
//
// Report lines, one figure each ("thread" lines name the thread last, since names hold spaces):
//   pid <pid>               the process, whose id is also its main thread's
//   launch_ms <ms>          process start to the main window's first expose
//   idle_s <seconds>        the idle window the switches were counted over
//   rss_kb <kB>             resident set at the end (/proc/self/status VmRSS)
//   rss_anon_kb <kB>        of which anonymous (RssAnon)
//   rss_file_kb <kB>        of which mapped from files (RssFile)
//   heap_bytes <bytes>      heap in use at the end (mallinfo2 uordblks, all arenas)
//   visible_windows <n>     top-level widgets visible at the end
//   thread <tid> <voluntary> <involuntary> <cpu ms> <name>   over the idle window
//   mapping <kB> <name>     resident set at the end by mapping, largest first (below)
//
// Mappings group /proc/self/smaps by what they map: a file by its name (every segment of a
// library together), anonymous memory by its kind: "[heap]" (the main arena), "[stack]", and
// "[anon]" for the rest (thread stacks, other threads' arenas, large allocations).
//
// Only the standard library and Qt Widgets, so a bare Qt program can report the same figures.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cobaltine {

class IdleReport {
  public:
    static constexpr const char* fileVariable = "COBALTINE_IDLE_REPORT";
    static constexpr const char* secondsVariable = "COBALTINE_IDLE_SECONDS";
    static constexpr const char* surfacesVariable = "COBALTINE_IDLE_SURFACES";
    static constexpr std::chrono::seconds defaultIdle{60};
    // Device opening and the first readings finish within this after the first expose.
    static constexpr std::chrono::seconds settle{5};

    struct Switches {
        std::string name;
        std::uint64_t voluntary = 0;
        std::uint64_t involuntary = 0;
        double cpuMs = 0;  // user and system time
    };
    // Each thread's switches so far, by thread id.
    using ThreadSwitches = std::map<int, Switches>;

    // The resident set of one group of mappings.
    struct Mapping {
        std::string name;
        std::uint64_t rssKb = 0;
        bool operator==(const Mapping&) const = default;
    };

    struct Memory {
        std::uint64_t rssKb = 0;        // VmRSS
        std::uint64_t anonymousKb = 0;  // RssAnon: heap, stacks, private mappings
        std::uint64_t fileKb = 0;       // RssFile: program, libraries, fonts
        std::uint64_t heapBytes = 0;    // mallinfo2 uordblks
        std::vector<Mapping> mappings;  // largest first
    };

    // Null when COBALTINE_IDLE_REPORT is unset or empty; else shows the surfaces and reports on
    // them. Keep the result alive until the application quits.
    [[nodiscard]] static std::unique_ptr<IdleReport> start(
        const std::function<QWidget*()>& showSurfaces);

    // The idle window of COBALTINE_IDLE_SECONDS: whole or fractional seconds, 0 or more; unset,
    // empty or malformed gives the default.
    [[nodiscard]] static std::chrono::milliseconds idleWindow(const char* text);
    // Milliseconds from the process's start to now.
    [[nodiscard]] static std::optional<double> sinceProcessStart();
    [[nodiscard]] static ThreadSwitches threadSwitches();
    // The resident mappings of an smaps text, grouped as above, largest first (equal sizes by
    // name); those with nothing resident are left out.
    [[nodiscard]] static std::vector<Mapping> mappings(const std::string& smaps);
    // The figures of the report, in the format above, from the switches at both ends of the
    // window.
    [[nodiscard]] static std::string format(double launchMs, std::chrono::milliseconds idle,
                                            const Memory& memory, int visibleWindows,
                                            const ThreadSwitches& before,
                                            const ThreadSwitches& after);

    ~IdleReport();
    IdleReport(const IdleReport&) = delete;
    IdleReport& operator=(const IdleReport&) = delete;

  private:
    class ExposeFilter;

    IdleReport(std::string file, std::chrono::milliseconds idle);
    // The launch ended (the window's first expose, or the first turn with nothing shown).
    void exposed();
    void finish();

    std::string file_;
    std::chrono::milliseconds idle_;
    std::unique_ptr<ExposeFilter> filter_;
    QPointer<QObject> watched_;
    double launchMs_ = 0;
    ThreadSwitches before_;
    bool wasExposed_ = false;
};

}  // namespace cobaltine
