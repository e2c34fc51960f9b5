#include "app/shell/IdleReport.h"

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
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

// The group an smaps header's path falls in: a file by its name (also once it was replaced on
// disk, as a rebuilt program is), an anonymous mapping by kind.
std::string mappingGroup(std::string path) {
    if (path.empty()) return "[anon]";
    if (path.front() == '[') return path.starts_with("[stack") ? "[stack]" : path;
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of an smaps header line ("start-end perms offset dev inode   path"), or nullopt when
// the line is not a header (its first field is no address range).
std::optional<std::string> headerPath(const std::string& line) {
    std::istringstream fields(line);
    std::string range;
    if (!(fields >> range)) return std::nullopt;
    const auto dash = range.find('-');
    if (dash == std::string::npos || dash == 0 ||
        !std::all_of(range.begin(), range.end(),
                     [](unsigned char c) { return c == '-' || std::isxdigit(c); }))
        return std::nullopt;
    std::string skipped;
    for (int field = 0; field < 4; ++field)
        if (!(fields >> skipped)) return std::nullopt;
    std::string path;
    std::getline(fields, path);
    const auto first = path.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : path.substr(first);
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
    if (const char* surfaces = std::getenv(surfacesVariable);
        surfaces && std::string_view(surfaces) == "none") {
        QTimer::singleShot(0, report->filter_.get(), [raw = report.get()] { raw->exposed(); });
        return report;
    }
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

std::vector<IdleReport::Mapping> IdleReport::mappings(const std::string& smaps) {
    std::map<std::string, std::uint64_t> groups;
    std::istringstream lines(smaps);
    std::string line;
    std::optional<std::string> group;
    while (std::getline(lines, line)) {
        if (const auto path = headerPath(line)) {
            group = mappingGroup(*path);
            continue;
        }
        if (group && line.starts_with("Rss:"))
            groups[*group] += std::strtoull(line.c_str() + 4, nullptr, 10);
    }
    std::vector<Mapping> result;
    for (const auto& [name, kb] : groups)
        if (kb > 0) result.push_back(Mapping{name, kb});
    std::stable_sort(result.begin(), result.end(),
                     [](const Mapping& a, const Mapping& b) { return a.rssKb > b.rssKb; });
    return result;
}

std::string IdleReport::format(double launchMs, std::chrono::milliseconds idle,
                               const Memory& memory, int visibleWindows,
                               const ThreadSwitches& before, const ThreadSwitches& after) {
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << "pid " << getpid() << "\n";
    out << "launch_ms " << launchMs << "\n";
    out << "idle_s " << static_cast<double>(idle.count()) / 1000.0 << "\n";
    out << "rss_kb " << memory.rssKb << "\n";
    out << "rss_anon_kb " << memory.anonymousKb << "\n";
    out << "rss_file_kb " << memory.fileKb << "\n";
    out << "heap_bytes " << memory.heapBytes << "\n";
    out << "visible_windows " << visibleWindows << "\n";
    for (const auto& [tid, now] : after) {
        // A thread started within the window counts from zero.
        Switches start;
        if (const auto found = before.find(tid); found != before.end()) start = found->second;
        out << "thread " << tid << " " << now.voluntary - start.voluntary << " "
            << now.involuntary - start.involuntary << " " << now.cpuMs - start.cpuMs << " "
            << now.name << "\n";
    }
    for (const Mapping& mapping : memory.mappings)
        out << "mapping " << mapping.rssKb << " " << mapping.name << "\n";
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
                        statusField(status, "RssFile"), mallinfo2().uordblks,
                        mappings(readFile("/proc/self/smaps"))};
    const QWidgetList topLevels = QApplication::topLevelWidgets();
    const auto visible = std::count_if(topLevels.begin(), topLevels.end(),
                                       [](const QWidget* widget) { return widget->isVisible(); });
    const std::string text =
        format(launchMs_, idle_, memory, static_cast<int>(visible), before_, after);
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
