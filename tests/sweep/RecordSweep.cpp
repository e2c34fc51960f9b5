// The exhaustive check of what a cut recovery's record vouches for (RecordSweep.h), run outside
// CI by `scripts/sweep records`:
//
//   record_sweep parts [--regions=N] [--pieces=N]
//   record_sweep run PART PARTS [--regions=N] [--pieces=N]
//   record_sweep table
//
// `parts` prints how many journals the space holds, `run` sweeps every journal whose number is
// PART modulo PARTS and prints its counts and its smallest disagreement, and `table` reads what
// every `run` printed and prints the table; it exits non-zero on any disagreement.
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "tests/peripherals/files/RecordSweep.h"

using namespace cobaltine::testing::records;

namespace {

bool spaceOf(const std::vector<std::string>& options, SweepSpace& space) {
    for (const std::string& option : options) {
        const auto number = [&option](std::string_view name, std::size_t& into) {
            if (!option.starts_with(name)) return false;
            into = std::stoul(option.substr(name.size()));
            return into > 0;
        };
        if (!number("--regions=", space.regions) && !number("--pieces=", space.pieces))
            return false;
    }
    return space.pieces <= 16;
}

int table() {
    SweepCounts total;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "COUNTS") {
            std::uint64_t cases = 0, agree = 0, disagree = 0;
            fields >> cases >> agree >> disagree;
            total.cases += cases;
            total.agree += agree;
            total.disagree += disagree;
        } else if (kind == "SMALLEST") {
            std::size_t size = 0;
            fields >> size;
            std::string text;
            std::getline(fields >> std::ws, text);
            if (total.smallest.empty() || size < total.smallestSize) {
                total.smallest = text;
                total.smallestSize = size;
            }
        }
    }
    std::cout << fmt::format("{:>12} {:>12} {:>9}  {}\n{:>12} {:>12} {:>9}  {}\n", "cases", "agree",
                             "disagree", "smallest disagreement", total.cases, total.agree,
                             total.disagree, total.smallest.empty() ? "none" : total.smallest);
    return total.disagree == 0 && total.cases == total.agree ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    SweepSpace space;
    if (!arguments.empty() && arguments[0] == "parts" &&
        spaceOf({arguments.begin() + 1, arguments.end()}, space)) {
        std::cout << journalsOf(space) << "\n";
        return 0;
    }
    if (arguments.size() >= 3 && arguments[0] == "run" &&
        spaceOf({arguments.begin() + 3, arguments.end()}, space)) {
        const SweepCounts counts = sweep(space, std::stoul(arguments[1]), std::stoul(arguments[2]));
        std::cout << "COUNTS " << counts.cases << " " << counts.agree << " " << counts.disagree
                  << "\n";
        if (!counts.smallest.empty())
            std::cout << "SMALLEST " << counts.smallestSize << " " << counts.smallest << "\n";
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "table") return table();
    std::cerr << "usage: record_sweep parts|run PART PARTS|table [--regions=N] [--pieces=N]\n";
    return 2;
}
