// The idle benchmark's report: off without its variable, the idle window's text, the figures it
// writes at the main window's first expose, and the switches counted over the window.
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
    Variable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Variable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(IdleReport, OffWithoutItsVariable) {
    Variable file(IdleReport::fileVariable, nullptr);
    bool shown = false;
    EXPECT_EQ(IdleReport::start([&] {
                  shown = true;
                  return nullptr;
              }),
              nullptr);
    EXPECT_FALSE(shown);
    Variable empty(IdleReport::fileVariable, "");
    EXPECT_EQ(IdleReport::start([] { return nullptr; }), nullptr);
}

TEST(IdleReport, IdleWindowFromItsText) {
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
    for (const auto& [text, window] : cases)
        EXPECT_EQ(IdleReport::idleWindow(text), window) << (text ? text : "(unset)");
}

TEST(IdleReport, SwitchesCountedOverTheWindow) {
    const IdleReport::ThreadSwitches before{{10, {"cobaltine", 100, 5, 40.0}},
                                            {11, {"gone", 7, 0, 1.0}}};
    const IdleReport::ThreadSwitches after{{10, {"cobaltine", 130, 6, 50.0}},
                                           {12, {"dconf worker", 3, 1, 0.0}}};
    const std::string text = IdleReport::format(123.45, milliseconds(60000),
                                                {30000, 8000, 22000, 2000000}, before, after);
    // A thread that began within the window counts from zero; one that ended is not listed.
    EXPECT_EQ(text.substr(text.find("launch_ms")),
              "launch_ms 123.5\n"
              "idle_s 60.0\n"
              "rss_kb 30000\n"
              "rss_anon_kb 8000\n"
              "rss_file_kb 22000\n"
              "heap_bytes 2000000\n"
              "thread 10 30 1 10.0 cobaltine\n"
              "thread 12 3 1 0.0 dconf worker\n");
    EXPECT_EQ(text.substr(0, text.find('\n')), "pid " + std::to_string(getpid()));
}

TEST(IdleReport, ThisProcessFigures) {
    const auto since = IdleReport::sinceProcessStart();
    ASSERT_TRUE(since);
    EXPECT_GT(*since, 0);
    const auto threads = IdleReport::threadSwitches();
    ASSERT_TRUE(threads.contains(getpid()));
    EXPECT_FALSE(threads.at(getpid()).name.empty());
}

TEST(IdleReport, ReportsAtTheFirstExposeWithoutIdling) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("report").toStdString();
    Variable file(IdleReport::fileVariable, path.c_str());
    Variable seconds(IdleReport::secondsVariable, "0");
    QWidget window;
    window.resize(200, 100);
    auto report = IdleReport::start([&] {
        window.show();
        return &window;
    });
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(testing::processEventsUntil([&] { return std::ifstream(path).good(); }));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("\nidle_s 0.0\n"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\nthread " + std::to_string(getpid()) + " 0 "), std::string::npos)
        << text.str();
    EXPECT_FALSE(std::ifstream(path + ".part").good());
}

}  // namespace
}  // namespace cobaltine
