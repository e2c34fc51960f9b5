/*
 * Checks what a log line looks like to a capture and when it is also copied to standard error. Two
 * scoped helpers change process-wide state, the standard error descriptor and an environment
 * variable, and put it back on exit. The copy test points standard error at a pipe or a
 * pseudo-terminal, logs two lines, restores everything and then reads the other end. A capture is
 * alive wherever a test logs, and receives lines whether or not they are copied.
 */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "runtime/LogCapture.h"

namespace cobaltine {
namespace {

// Standard error goes to `target` while this lives.
class StandardErrorTo {
  public:
    explicit StandardErrorTo(int target) : saved_(::dup(STDERR_FILENO)) {
        // Text still buffered belongs to the old target, so it is flushed before the descriptor
        // changes. The destructor flushes for the same reason in the other direction.
        std::fflush(stderr);
        ::dup2(target, STDERR_FILENO);
    }
    ~StandardErrorTo() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    StandardErrorTo(const StandardErrorTo&) = delete;
    StandardErrorTo& operator=(const StandardErrorTo&) = delete;

  private:
    // Owned duplicate of the original standard error, closed after it is restored.
    int saved_;
};

// An environment variable set (or unset, for none) while this lives.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        // The text is copied because a later setenv or unsetenv may invalidate the pointer getenv
        // gave.
        if (const char* old = std::getenv(name)) saved_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable() {
        // A variable that was set but empty is restored as empty; only one that was absent is
        // removed again.
        if (saved_)
            ::setenv(name_, saved_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    // Kept as a bare pointer, so the name must outlive this object, as a string literal does.
    const char* name_;
    std::optional<std::string> saved_;
};

// What arrives on `descriptor` until it ends or `enough` bytes came, within two seconds.
std::string readFrom(int descriptor, std::size_t enough) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // `enough` ends the loop but does not cap the result: a read may bring more than was asked
    // for. With 0 the function returns at once.
    while (text.size() < enough && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{descriptor, POLLIN, 0};
        // Short waits of 50 ms let the deadline be checked again; a timeout and an interrupted
        // poll are both simply retried.
        if (::poll(&ready, 1, 50) <= 0) continue;
        char buffer[512];
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        // Zero is the end of the stream and a negative count a failed read; either way the text so
        // far is returned.
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

TEST(Log, CapturesLevelsCategoriesAndHidesPrivateValues) {
    LogCapture capture;
    const Log store("deteccion");
    const Log runtime("runtime");
    const std::string name = "Basilisk V3";
    store.notice("abierto {}: {}", Log::privately(name), "hid.control");
    store.info("aviso atendido de {}: {}", Log::privately(name), 3);
    runtime.debug("debug {}", 1.5);
    // The thread is joined before the comparison, which fixes this line's place as the last and
    // shows that a capture also takes lines from other threads.
    std::thread([&] { runtime.error("from a worker"); }).join();

    using Level = Log::Level;
    EXPECT_EQ(capture.lines(), (std::vector<LogCapture::Line>{
                                   {Level::default_, "deteccion", "abierto <private>: hid.control"},
                                   {Level::info, "deteccion", "aviso atendido de <private>: 3"},
                                   {Level::debug, "runtime", "debug 1.5"},
                                   {Level::error, "runtime", "from a worker"},
                               }));
    EXPECT_EQ(capture.messages("runtime"),
              (std::vector<std::string>{"debug 1.5", "from a worker"}));
}

TEST(Log, AnInnerCaptureTakesLinesUntilItEnds) {
    LogCapture outer;
    const Log log("runtime");
    {
        // While it lives the inner capture takes the lines; the outer one must end up with its own
        // line alone, not with both.
        LogCapture inner;
        log.notice("inner");
        EXPECT_EQ(inner.messages("runtime"), std::vector<std::string>{"inner"});
    }
    log.notice("outer");
    EXPECT_EQ(outer.messages("runtime"), std::vector<std::string>{"outer"});
}

TEST(Log, CopiesItsLinesToStandardErrorOnATerminalOrWhenAsked) {
    enum class Target { pipe, terminal };
    struct Case {
        Target target;
        const char* choice;  // COBALTINE_LOG; none: unset
        bool isCopied;
    };
    // With the variable unset, the target decides: a pipe gets no copy, a terminal does. The value
    // "stderr" forces the copy even into a pipe.
    const Case cases[] = {
        {Target::pipe, nullptr, false},
        {Target::pipe, "syslog", false},
        {Target::pipe, "stderr", true},
        {Target::terminal, nullptr, true},
    };
    // A device's text may carry an escape sequence: the terminal gets it spelled out.
    const std::string name = "Basilisk V3";
    // The escape byte becomes the four characters \x1b and the inner newline becomes \x0a, so one
    // log call stays one line of output. Private values stay hidden in the copy too.
    const std::string expected =
        "notice deteccion: abierto <private>\n"
        "error hid: nombre \\x1b[2Jraro\\x0asegunda\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice ? c.choice : (c.target == Target::terminal ? "terminal" : "unset"));
        int reader = -1;
        int writer = -1;
        if (c.target == Target::pipe) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            reader = ends[0];
            writer = ends[1];
        } else {
            // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the
            // test process.
            reader = ::posix_openpt(O_RDWR | O_NOCTTY);
            // Skipping ends the whole test, but the terminal case is last, so the pipe cases have
            // been checked by then.
            if (reader < 0 || ::grantpt(reader) != 0 || ::unlockpt(reader) != 0)
                GTEST_SKIP() << "no pseudo-terminal here";
            writer = ::open(::ptsname(reader), O_RDWR | O_NOCTTY);
            ASSERT_GE(writer, 0);
            termios raw{};
            ::tcgetattr(writer, &raw);
            ::cfmakeraw(&raw);  // lines arrive as written, without carriage returns
            ::tcsetattr(writer, TCSANOW, &raw);
        }
        LogCapture capture;  // keeps the lines off the system log
        {
            // Both guards end before the reading starts. Restoring standard error also drops its
            // duplicate of the pipe's write end, without which the reader would never see the end
            // of the stream.
            const ScopedVariable choice("COBALTINE_LOG", c.choice);
            const StandardErrorTo redirect(writer);
            Log("deteccion").notice("abierto {}", Log::privately(name));
            Log("hid").error("nombre {}", "\x1b[2Jraro\nsegunda");
        }
        std::string seen;
        if (c.target == Target::pipe) {
            ::close(writer);
            // Asking for one byte more than expected makes the read go on to the end of the pipe,
            // so surplus output is caught too.
            seen = readFrom(reader, expected.size() + 1);
        } else {
            // The terminal's other end is still open here, so no end of stream comes and the
            // expected size is what stops the read.
            seen = readFrom(reader, c.isCopied ? expected.size() : 0);
            ::close(writer);
        }
        ::close(reader);
        EXPECT_EQ(seen, c.isCopied ? expected : "");
        // The capture still takes every line, unchanged.
        EXPECT_EQ(capture.messages("hid"), std::vector<std::string>{"nombre \x1b[2Jraro\nsegunda"});
    }
}

}  // namespace
}  // namespace cobaltine
