/*
 * Checks how command-line arguments become a request, an optional demo set or a refusal, and what
 * the usage and version texts say. A table pairs argument lists with their outcome; each row goes
 * through CommandLine::parse with the program's name in front, and the parsed line or the complete
 * error text is compared.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/CommandLine.h"

namespace cobaltine {
namespace {

TEST(CommandLine, ReadsItsOptionsLeavesQtsToQtAndRefusesTheRest) {
    using Request = CommandLine::Request;
    struct Row {
        std::vector<std::string> arguments;  // after the program's path
        // In a refused row the request and demo set are only placeholders, since the loop then
        // compares nothing but the error.
        Request request;
        std::optional<DemoSet> demo;
        std::string refusal;  // the first line of the message, empty when accepted
    };
    // Help wins over version even when it comes second, and either one drops the demo set:
    // "--demo=all -h" gives help with no set. The short form exists for help only, so "-v" is
    // refused.
    const Row rows[] = {
        {{}, Request::run, std::nullopt, ""},
        {{"--demo"}, Request::run, DemoSet::default_, ""},
        {{"--demo=all"}, Request::run, DemoSet::all, ""},
        {{"--help"}, Request::help, std::nullopt, ""},
        {{"--version"}, Request::version, std::nullopt, ""},
        {{"--version", "--help"}, Request::help, std::nullopt, ""},
        // Neither needs the demo's set to exist.
        {{"--demo=x", "--version"}, Request::version, std::nullopt, ""},
        // Qt's own options, with their values, one dash or two.
        {{"-platform", "offscreen", "--demo=all"}, Request::run, DemoSet::all, ""},
        {{"--platform=offscreen", "-reverse"}, Request::run, std::nullopt, ""},
        {{"-session", "10d0c4", "-display", ":1", "-style=fusion"}, Request::run, std::nullopt, ""},
        {{"--bogus"}, Request::run, std::nullopt, "cobaltine: unknown option \"--bogus\""},
        {{"-h"}, Request::help, std::nullopt, ""},
        {{"--demo=all", "-h"}, Request::help, std::nullopt, ""},
        {{"-v"}, Request::run, std::nullopt, "cobaltine: unknown option \"-v\""},
        {{"--demonstrate"},
         Request::run,
         std::nullopt,
         "cobaltine: unknown option \"--demonstrate\""},
        {{"-reverse=1"}, Request::run, std::nullopt, "cobaltine: unknown option \"-reverse=1\""},
        {{"--demo", "mice"}, Request::run, std::nullopt, "cobaltine: unexpected argument \"mice\""},
        {{"-"}, Request::run, std::nullopt, "cobaltine: unexpected argument \"-\""},
        {{"--demo=x"},
         Request::run,
         std::nullopt,
         "Cobaltine has no demo set \"x\". The demo sets are: default, all."},
    };
    for (const Row& row : rows) {
        std::vector<std::string> arguments{"cobaltine"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        std::string trace;
        for (const std::string& argument : row.arguments)
            trace += argument + " ";
        // Names the row's arguments in any failure, as all rows share the same assertions.
        SCOPED_TRACE(trace);
        const auto line = CommandLine::parse(arguments);
        if (row.refusal.empty()) {
            // Stops the test on a mismatch, because reading the request of a refused line would be
            // invalid.
            ASSERT_TRUE(line.has_value()) << line.error();
            EXPECT_EQ(line->request, row.request);
            EXPECT_EQ(line->demo, row.demo);
        } else {
            ASSERT_FALSE(line.has_value());
            // The lower-case prefix marks refusals that are followed by the usage, stray arguments
            // such as "mice" included. The message for "--demo=x" starts with a capital, so it
            // must end after its own newline.
            const bool isOption = row.refusal.starts_with("cobaltine:");
            // One line naming the argument, then the usage; a demo set's own message alone.
            EXPECT_EQ(line.error(), row.refusal + "\n" + (isOption ? CommandLine::usage() : ""));
        }
    }
}

TEST(CommandLine, TheUsageNamesEveryOptionAndTheVersionLineTheBuild) {
    const std::string usage = CommandLine::usage();
    // The newline and two spaces tie each option to the start of a usage line, and the trailing
    // space stops a longer option name from matching.
    for (const char* option : {"--demo[=SET] ", "--help, -h ", "--version "})
        EXPECT_NE(usage.find(std::string("\n  ") + option), std::string::npos) << option;
    EXPECT_TRUE(usage.starts_with("Usage: cobaltine [--demo[=SET]]\n"));
    // The system field is left empty and has no part in the expected line.
    EXPECT_EQ(CommandLine::versionLine({.version = "0.1.0", .build = "812", .system = {}}),
              "Cobaltine 0.1.0 (812)\n");
}

}  // namespace
}  // namespace cobaltine
