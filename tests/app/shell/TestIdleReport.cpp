// The idle benchmark's report: off without its variable, the idle window's text, the figures it
// writes at the main window's first expose or with nothing shown, the switches counted over the
// window, and the resident set grouped by mapping.
#include <unistd.h>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/shell/IdleReport.h"
#include "tests/app/shell/PrivateBus.h"

namespace cobaltine {
namespace {

using std::chrono::milliseconds;

// Sets an environment variable for one test and puts the old value back.
class Variable {
  public:
    // A null value removes the variable rather than setting it to an empty string, so a test can
    // tell "unset" from "set but empty".
    Variable(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before the change, since the pointer from getenv
        // may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Objects for one name can nest: they are destroyed in reverse order, so the inner one
    // restores what the outer one set and the outer one then restores the value from before the
    // test.
    ~Variable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the destructor still reads
    // it.
    const char* name_;
    // Empty means the variable was not set at all, which the destructor restores with unsetenv; a
    // variable set to "" is held as an empty string.
    std::optional<std::string> old_;
};

TEST(IdleReport, OffWithoutItsVariable) {
    Variable file(IdleReport::fileVariable, nullptr);
    bool shown = false;
    // The callback records its call, so the test shows that a report that is off returns null and
    // also leaves the surface unopened.
    EXPECT_EQ(IdleReport::start([&] {
                  shown = true;
                  return nullptr;
              }),
              nullptr);
    EXPECT_FALSE(shown);
    // A variable that is set but empty counts as off too. This nests inside the unset done by
    // `file` above.
    Variable empty(IdleReport::fileVariable, "");
    EXPECT_EQ(IdleReport::start([] { return nullptr; }), nullptr);
}

TEST(IdleReport, IdleWindowFromItsText) {
    // Zero and fractions of a second are valid: "2.5" gives 2500 ms. Unset, empty, negative,
    // suffixed, non-finite and very large texts all fall back to the default instead of failing.
    const std::vector<std::pair<const char*, milliseconds>> cases{
        {nullptr, IdleReport::defaultIdle},
        {"", IdleReport::defaultIdle},
        {"0", milliseconds(0)},
        {"2.5", milliseconds(2500)},
        {"60", milliseconds(60000)},
        {"-1", IdleReport::defaultIdle},
        {"5s", IdleReport::defaultIdle},
        {"inf", IdleReport::defaultIdle},
        {"nan", IdleReport::defaultIdle},
        {"1e9", IdleReport::defaultIdle},
    };
    // The unset case has a null text, which must not be streamed as a C string, hence the
    // substitute in the message.
    for (const auto& [text, window] : cases)
        EXPECT_EQ(IdleReport::idleWindow(text), window) << (text ? text : "(unset)");
}

TEST(IdleReport, SwitchesCountedOverTheWindow) {
    // Thread 10 is in both samples, so its line holds differences: 130 - 100 = 30, 6 - 5 = 1 and
    // 50.0 - 40.0 = 10.0. Threads are matched by id.
    const IdleReport::ThreadSwitches before{{10, {"cobaltine", 100, 5, 40.0}},
                                            {11, {"gone", 7, 0, 1.0}}};
    const IdleReport::ThreadSwitches after{{10, {"cobaltine", 130, 6, 50.0}},
                                           {12, {"dconf worker", 3, 1, 0.0}}};
    const IdleReport::Memory memory{
        30000, 8000, 22000, 2000000, {{"libQt6Gui.so.6.4.2", 6000}, {"[heap]", 4000}}};
    // Times are printed with one decimal, so 123.45 becomes 123.5 and 60000 ms becomes 60.0 s.
    const std::string text =
        IdleReport::format(123.45, milliseconds(60000), memory, 2, before, after);
    // A thread that began within the window counts from zero; one that ended is not listed.
    EXPECT_EQ(text.substr(text.find("launch_ms")),
              "launch_ms 123.5\n"
              "idle_s 60.0\n"
              "rss_kb 30000\n"
              "rss_anon_kb 8000\n"
              "rss_file_kb 22000\n"
              "heap_bytes 2000000\n"
              "visible_windows 2\n"
              "thread 10 30 1 10.0 cobaltine\n"
              "thread 12 3 1 0.0 dconf worker\n"
              "mapping 6000 libQt6Gui.so.6.4.2\n"
              "mapping 4000 [heap]\n");
    // The pid line comes first and differs from run to run, so it is checked apart from the fixed
    // text.
    EXPECT_EQ(text.substr(0, text.find('\n')), "pid " + std::to_string(getpid()));
}

TEST(IdleReport, MappingsGroupedByWhatTheyMap) {
    // Segments of one library join, also from another folder or replaced on disk; unnamed
    // mappings and thread stacks are anonymous; nothing resident is left out.
    const std::string smaps =
        "55d000000000-55d000001000 r--p 00000000 08:01 11   /usr/bin/cobaltine\n"
        "Size:                  4 kB\n"
        "Rss:                   4 kB\n"
        "Pss:                   4 kB\n"
        "55d000001000-55d000009000 r-xp 00001000 08:01 11   /usr/bin/cobaltine\n"
        "Rss:                  32 kB\n"
        "VmFlags: rd ex mr mw me dw sd\n"
        "55d000100000-55d000200000 rw-p 00000000 00:00 0    [heap]\n"
        "Rss:                 900 kB\n"
        "7f0000000000-7f0000100000 rw-p 00000000 00:00 0 \n"
        "Rss:                 200 kB\n"
        "7f0000100000-7f0000200000 rw-p 00000000 00:00 0\n"
        "Rss:                  40 kB\n"
        "7f0000200000-7f0000300000 r--p 00000000 08:01 12   /usr/lib/libicudata.so.72.1\n"
        "Rss:                   0 kB\n"
        "7f0000300000-7f0000400000 r-xp 00000000 08:01 13   /lib/libQt6Gui.so.6\n"
        "Rss:                 500 kB\n"
        "7f0000400000-7f0000500000 r-xp 00000000 08:01 14   /usr/lib/libQt6Gui.so.6\n"
        "Rss:                 100 kB\n"
        "7f0000500000-7f0000510000 r--p 00000000 08:01 15   /old/libQt6Gui.so.6 (deleted)\n"
        "Rss:                  20 kB\n"
        "7f0000500000-7f0000501000 rw-p 00000000 00:00 0    [stack:1234]\n"
        "Rss:                   4 kB\n"
        "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0    [stack]\n"
        "Rss:                  12 kB\n"
        "7f0000600000-7f0000601000 rw-s 00000000 00:01 99   /memfd:wayland-shm (deleted)\n"
        "Rss:                   4 kB\n";
    // The Rss values add up by name: 500 + 100 + 20 = 620 for libQt6Gui.so.6, 200 + 40 = 240 for
    // [anon], 4 + 32 = 36 for cobaltine and 4 + 12 = 16 for the stacks. Size and Pss add nothing,
    // and libicudata, with 0 kB, gets no entry.
    const std::vector<IdleReport::Mapping> expected{
        {"[heap]", 900},   {"libQt6Gui.so.6", 620}, {"[anon]", 240},
        {"cobaltine", 36}, {"[stack]", 16},         {"memfd:wayland-shm", 4},
    };
    // Comparing vectors checks the order as well: the largest resident size comes first.
    EXPECT_EQ(IdleReport::mappings(smaps), expected);
    EXPECT_TRUE(IdleReport::mappings("").empty());
}

TEST(IdleReport, ThisProcessFigures) {
    const auto since = IdleReport::sinceProcessStart();
    ASSERT_TRUE(since);
    EXPECT_GT(*since, 0);
    const auto threads = IdleReport::threadSwitches();
    // On Linux the main thread's id equals the process id, so this key must exist; the assertion
    // also guards the at() below.
    ASSERT_TRUE(threads.contains(getpid()));
    EXPECT_FALSE(threads.at(getpid()).name.empty());
}

TEST(IdleReport, ReportsAtTheFirstExposeWithoutIdling) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("report").toStdString();
    Variable file(IdleReport::fileVariable, path.c_str());
    // A window of zero seconds lets the report come without a wait, and both samples of the
    // switches then fall together.
    Variable seconds(IdleReport::secondsVariable, "0");
    QWidget window;
    window.resize(200, 100);
    // `window` is declared before `report`, so it outlives the report that was given its address.
    auto report = IdleReport::start([&] {
        window.show();
        return &window;
    });
    ASSERT_NE(report, nullptr);
    // No events have been processed yet, so the callback must have run inside start().
    EXPECT_TRUE(window.isVisible());
    // The file's existence is taken as the sign that the report is complete, because it is read
    // just once afterwards.
    ASSERT_TRUE(testing::processEventsUntil([&] { return std::ifstream(path).good(); }));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The leading newline ties the key to the start of a line, so a longer key ending in the same
    // text cannot match.
    EXPECT_NE(text.str().find("\nidle_s 0.0\n"), std::string::npos) << text.str();
    // With no idle time between the samples, the main thread's first switch count must be 0.
    EXPECT_NE(text.str().find("\nthread " + std::to_string(getpid()) + " 0 "), std::string::npos)
        << text.str();
    // No partial file may remain beside the report once it stands under its final name.
    EXPECT_FALSE(std::ifstream(path + ".part").good());
    EXPECT_NE(text.str().find("\nvisible_windows 1\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nmapping "), std::string::npos) << text.str();
}

TEST(IdleReport, NothingShownReportsFromTheFirstTurn) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("report").toStdString();
    Variable file(IdleReport::fileVariable, path.c_str());
    Variable seconds(IdleReport::secondsVariable, "0");
    // With "none" the report must be written without opening a surface, so there is no expose to
    // wait for.
    Variable surfaces(IdleReport::surfacesVariable, "none");
    bool shown = false;
    auto report = IdleReport::start([&] {
        shown = true;
        return nullptr;
    });
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(testing::processEventsUntil([&] { return std::ifstream(path).good(); }));
    // Checked after the report exists, so a late call of the callback during the event loop would
    // be caught as well.
    EXPECT_FALSE(shown);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nvisible_windows 0\n"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace cobaltine
