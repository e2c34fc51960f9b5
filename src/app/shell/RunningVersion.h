#pragma once
// RunningVersion: what the running program is and runs on: the project's version, the build
// number compiled in (RunningBuild: COBALTINE_BUILD, else the commit count of HEAD, else "0") and
// the Linux kernel's version as three numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cobaltine {

struct RunningVersion {
    std::string version;               // the short version, such as "0.1.0"
    std::optional<std::string> build;  // the build number in decimal digits (current() sets it)
    std::vector<std::int64_t> system;  // the kernel's major, minor and patch

    // This program on this computer (the kernel release from uname(2)).
    [[nodiscard]] static RunningVersion current();
    // The first three numbers of a kernel release ("6.1.0-18-amd64" gives 6, 1, 0); a missing
    // one counts as 0.
    [[nodiscard]] static std::vector<std::int64_t> kernelVersion(std::string_view release);
};

}  // namespace cobaltine
