// The mail program through a fake `xdg-email` first on PATH that records its arguments.
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/platform/QtExecutor.h"
#include "app/report/XdgMail.h"
#include "tests/app/shell/LoopbackHttps.h"

namespace cobaltine {
namespace {

// The request and the patience come by value, so the coroutine's frame owns them across the wait.
// The two pointers are only borrowed: what they point to must live until the outcome is written.
// The optional stays empty until then, which is how send() sees the end.
Task<void> mailInto(std::optional<MailRequest::Outcome>* out, Executor* executor,
                    MailRequest request, std::chrono::milliseconds patience) {
    const MailRequest::Outcome outcome =
        co_await XdgMail::send(*executor, std::move(request), patience);
    *out = outcome;
}

class XdgMailTest : public ::testing::Test {
  protected:
    // The old PATH is read in the initializer, before the body replaces it; an unset one is saved
    // as empty.
    XdgMailTest() : savedPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", bin.c_str(), 1);  // only the fake, or nothing
    }
    ~XdgMailTest() override { ::setenv("PATH", savedPath_.c_str(), 1); }

    // A fake mail program: records its arguments one per line, then runs `tail`.
    void fakeProgram(const std::string& tail) {
        std::filesystem::create_directories(bin);
        const auto program = bin / "xdg-email";
        // The script sets a PATH of its own because the fixture's holds only the fake's folder,
        // where `sleep` would not be found. The temporary stream closes at the end of the
        // statement, so the script is complete before it can be run.
        std::ofstream(program)
            << "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
            << (root / "arguments").string() << "'\n"
            << tail << "\n";
        // A file made by a stream has no execute permission.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    std::optional<MailRequest::Outcome> send(
        std::chrono::milliseconds patience = XdgMail::patience) {
        std::optional<MailRequest::Outcome> outcome;
        spawn(executor, mailInto(&outcome, &executor,
                                 {.subject = "Cobaltine 2f1",
                                  .file = root / "Cobaltine 2f1.txt",
                                  .address = "help@example.test"},
                                 patience));
        // Turns the event loop for up to 20 seconds. If time runs out, the returned optional is
        // empty and equals no Outcome, so the caller's comparison fails too.
        EXPECT_TRUE(testing::LoopbackHttps::runUntil([&] { return outcome.has_value(); }));
        return outcome;
    }

    std::string recorded() const {
        std::ifstream in(root / "arguments");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The order matters: root is built from folder, and bin from root.
    QTemporaryDir folder;
    std::filesystem::path root{folder.path().toStdString()};
    std::filesystem::path bin = root / "bin";
    QtExecutor executor;

  private:
    std::string savedPath_;
};

TEST_F(XdgMailTest, ArgumentsReachTheProgramAsTheyAre) {
    fakeProgram("exit 0");
    EXPECT_EQ(send(), MailRequest::Outcome::handedOver);
    // The subject's space stays within one line, which shows that it arrived as a single argument.
    EXPECT_EQ(recorded(), "--subject\nCobaltine 2f1\n--attach\n" +
                              (root / "Cobaltine 2f1.txt").string() + "\nhelp@example.test\n");
}

TEST_F(XdgMailTest, MissingOrRefusingProgramIsUnavailable) {
    // Must come before fakeProgram(), which creates the folder that PATH names.
    EXPECT_EQ(send(), MailRequest::Outcome::unavailable);  // not installed
    fakeProgram("exit 3");
    EXPECT_EQ(send(), MailRequest::Outcome::unavailable);
}

TEST_F(XdgMailTest, ProgramStillRunningAfterThePatienceHasTakenIt) {
    fakeProgram("sleep 1");
    // The program sleeps ten times as long as the 100 ms of patience, so the answer comes while it
    // runs.
    EXPECT_EQ(send(std::chrono::milliseconds(100)), MailRequest::Outcome::handedOver);
    // The program ends by itself; let it, so that nothing outlives the test.
    testing::LoopbackHttps::runUntil([] { return false; }, 1500);
}

}  // namespace
}  // namespace cobaltine
