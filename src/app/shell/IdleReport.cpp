#include "app/shell/IdleReport.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cobaltine {

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number after `key` in a /proc status file ("VmRSS:\t  1234 kB"), 0 when absent.
std::uint64_t statusField(const std::string& status, const std::string& key) {
    const auto at = status.find("\n" + key + ":");
    if (at == std::string::npos) return 0;
    return std::strtoull(status.c_str() + at + key.size() + 2, nullptr, 10);
}

// Field `index` (counted from 1) of a /proc stat line. The name in field 2 may hold spaces and
// parentheses, so fields count from its last ')'.
std::optional<double> statField(const std::string& stat, int index) {
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int at = 3; at <= index; ++at)
        if (!(fields >> field)) return std::nullopt;
    return std::strtod(field.c_str(), nullptr);
}

double msPerTick() {
    const long perSecond = sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? 1000.0 / static_cast<double>(perSecond) : 10.0;
}

}  // namespace

// Hears the main window's expose events.
class IdleReport::ExposeFilter final : public QObject {
  public:
    explicit ExposeFilter(IdleReport& report) : report_(report) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Expose) {
            if (const auto* window = qobject_cast<QWindow*>(object); window && window->isExposed())
                report_.exposed();
        }
        return false;
    }

  private:
    IdleReport& report_;
};

std::unique_ptr<IdleReport> IdleReport::start(const std::function<QWidget*()>& showSurfaces) {
    const char* file = std::getenv(fileVariable);
    if (!file || !*file) return nullptr;
    std::unique_ptr<IdleReport> report(
        new IdleReport(file, idleWindow(std::getenv(secondsVariable))));
    QWidget* window = showSurfaces();
    if (!window) {
        std::fprintf(stderr, "idle report: no main window to measure\n");
        return report;
    }
    window->winId();  // makes the window handle, which hears of exposure
    QWindow* handle = window->windowHandle();
    if (!handle) return report;
    handle->installEventFilter(report->filter_.get());
    report->watched_ = handle;
    // Exposed already: counted from now, on the next turn.
    if (handle->isExposed())
        QTimer::singleShot(0, report->filter_.get(), [raw = report.get()] { raw->exposed(); });
    return report;
}

IdleReport::IdleReport(std::string file, std::chrono::milliseconds idle)
    : file_(std::move(file)), idle_(idle), filter_(std::make_unique<ExposeFilter>(*this)) {}

IdleReport::~IdleReport() {
    if (watched_) watched_->removeEventFilter(filter_.get());
}

std::chrono::milliseconds IdleReport::idleWindow(const char* text) {
    if (!text || !*text) return defaultIdle;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(seconds) || seconds < 0 || seconds > 24 * 3600)
        return defaultIdle;
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

std::optional<double> IdleReport::sinceProcessStart() {
    // The start time is in clock ticks since boot, on the boot-time clock. Ticks are 10 ms on
    // most kernels, which bounds the precision.
    const auto ticks = statField(readFile("/proc/self/stat"), 22);
    timespec now{};
    if (!ticks || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - *ticks * msPerTick();
}

IdleReport::ThreadSwitches IdleReport::threadSwitches() {
    ThreadSwitches threads;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string tid = entry.path().filename().string();
        const std::string status = readFile(entry.path() / "status");
        if (status.empty()) continue;  // the thread ended meanwhile
        std::string name = readFile(entry.path() / "comm");
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        // Fields 14 and 15: user and system time in clock ticks.
        const std::string stat = readFile(entry.path() / "stat");
        const double ticks = statField(stat, 14).value_or(0) + statField(stat, 15).value_or(0);
        threads[std::atoi(tid.c_str())] =
            Switches{name, statusField(status, "voluntary_ctxt_switches"),
                     statusField(status, "nonvoluntary_ctxt_switches"), ticks * msPerTick()};
    }
    return threads;
}

std::string IdleReport::format(double launchMs, std::chrono::milliseconds idle,
                               const Memory& memory, const ThreadSwitches& before,
                               const ThreadSwitches& after) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << "pid " << getpid() << "\n";
    out << "launch_ms " << launchMs << "\n";
    out << "idle_s " << static_cast<double>(idle.count()) / 1000.0 << "\n";
    out << "rss_kb " << memory.rssKb << "\n";
    out << "rss_anon_kb " << memory.anonymousKb << "\n";
    out << "rss_file_kb " << memory.fileKb << "\n";
    out << "heap_bytes " << memory.heapBytes << "\n";
    for (const auto& [tid, now] : after) {
        // A thread started within the window counts from zero.
        Switches start;
        if (const auto found = before.find(tid); found != before.end()) start = found->second;
        out << "thread " << tid << " " << now.voluntary - start.voluntary << " "
            << now.involuntary - start.involuntary << " " << now.cpuMs - start.cpuMs << " "
            << now.name << "\n";
    }
    return out.str();
}

void IdleReport::exposed() {
    if (wasExposed_) return;
    wasExposed_ = true;
    launchMs_ = sinceProcessStart().value_or(-1);
    const auto settling =
        idle_.count() > 0 ? std::chrono::milliseconds(settle) : std::chrono::milliseconds(0);
    // The timers belong to the filter, which this report owns: none fires after it is gone.
    QTimer::singleShot(settling, filter_.get(), [this] {
        before_ = threadSwitches();
        QTimer::singleShot(idle_, filter_.get(), [this] { finish(); });
    });
}

void IdleReport::finish() {
    const ThreadSwitches after = threadSwitches();
    const std::string status = readFile("/proc/self/status");
    const Memory memory{statusField(status, "VmRSS"), statusField(status, "RssAnon"),
                        statusField(status, "RssFile"), mallinfo2().uordblks};
    const std::string text = format(launchMs_, idle_, memory, before_, after);
    // Written whole under another name, then renamed, so the bench never reads half a report.
    const std::string part = file_ + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << text;
    }
    std::error_code error;
    std::filesystem::rename(part, file_, error);
    if (error) std::fprintf(stderr, "idle report: cannot write %s\n", file_.c_str());
    QCoreApplication::quit();
}

}  // namespace cobaltine
