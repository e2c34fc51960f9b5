#pragma once
// CommandLine: what the program's arguments ask for, read before anything needs a display:
// `--help` or `-h` (the usage), `--version` (the version line), or a run, with or without
// `--demo[=SET]`. Qt's own options (`-platform NAME`, `-display NAME`, `-session ID`, ...) are left
// to Qt. Any other option, or an argument that is no option, is refused with one line naming it.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/DemoSources.h"
#include "app/shell/RunningVersion.h"

namespace cobaltine {

struct CommandLine {
    enum class Request { run, help, version };

    Request request = Request::run;
    // The demo's set for a run; none without `--demo`.
    std::optional<DemoSet> demo;

    // `arguments` are the program's, its own path first. A refused argument gives the message for
    // the user: one line naming it, then the usage. `--help` wins over `--version`.
    [[nodiscard]] static std::expected<CommandLine, std::string> parse(
        const std::vector<std::string>& arguments);

    // The usage: the forms of the command and what each option does, ending in a line feed.
    [[nodiscard]] static std::string usage();
    // "Cobaltine <version> (<build>)" and a line feed.
    [[nodiscard]] static std::string versionLine(const RunningVersion& running);
};

}  // namespace cobaltine
