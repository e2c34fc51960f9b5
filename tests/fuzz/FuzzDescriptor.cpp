// Feeds arbitrary bytes to the report-descriptor scanner as an interface's descriptor. Every
// question must answer without reading past the end, overflowing or aborting, and the answers
// must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "peripherals/contract/DeclaredKind.h"
#include "peripherals/contract/HIDInterface.h"

using namespace cobaltine;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes choose the usage asked about; the rest is the descriptor.
    if (size < 2) return 0;
    const HIDUsage asked{data[0] < 0x80 ? data[0] : 0xFF00 + data[0], data[1]};
    HIDInterface interface;
    interface.usagePage = static_cast<int>(asked.page);
    interface.usage = static_cast<int>(asked.usage);
    interface.usages = {asked};
    interface.descriptor.assign(data + 2, data + size);

    for (const ReportLengths& lengths :
         {interface.inputReports(asked), interface.outputReports(asked),
          interface.featureReports(asked), interface.featureReportsWithin(asked)}) {
        for (const auto& [id, length] : lengths)
            check(length >= (id != 0 ? 1 : 0));
    }
    const ReportLengths within = interface.featureReportsWithin(asked);
    for (const auto& [id, length] : within)
        check(id != 0);
    // A numbered feature report of the top-level collection lies within that collection too.
    for (const auto& [id, length] : interface.featureReports(asked)) {
        if (id == 0) continue;
        const auto it = within.find(id);
        check(it != within.end() && it->second == length);
    }
    // An input report of a top-level collection is one of the input report ids.
    const auto ids = interface.inputReportIDs();
    for (const auto& [id, length] : interface.inputReports(asked))
        check(ids.contains(id));
    check(interface.keyboardKeyBits() >= 0);
    (void)declared(std::span<const HIDInterface>(&interface, 1));
    return 0;
}
