/*
 * Joins the version and build number compiled into the program with the running kernel's release,
 * read as three numbers; if uname fails, the release counts as empty and all three are 0.
 */
#include "app/shell/RunningVersion.h"

#include <sys/utsname.h>

#include "app/shell/RunningBuild.h"

namespace cobaltine {

RunningVersion RunningVersion::current() {
    RunningVersion running;
    running.version = RunningBuild::version;
    running.build = RunningBuild::number;
    utsname names{};
    running.system = kernelVersion(::uname(&names) == 0 ? names.release : "");
    return running;
}

std::vector<std::int64_t> RunningVersion::kernelVersion(std::string_view release) {
    std::vector<std::int64_t> numbers;
    // The numbers lead the release, separated by dots; anything else ends them.
    while (numbers.size() < 3) {
        std::int64_t number = 0;
        std::size_t digits = 0;
        while (digits < release.size() && release[digits] >= '0' && release[digits] <= '9' &&
               digits < 9) {
            number = number * 10 + (release[digits] - '0');
            ++digits;
        }
        if (digits == 0) break;
        numbers.push_back(number);
        release.remove_prefix(digits);
        if (!release.starts_with('.')) break;
        release.remove_prefix(1);
    }
    // A short release is filled up here: "6.8-rc1" ends at the hyphen with 6 and 8, and becomes 6,
    // 8, 0.
    numbers.resize(3, 0);
    return numbers;
}

}  // namespace cobaltine
