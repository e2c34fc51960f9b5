// The Kone II's write journal (its state, recovery and setting it aside) and the first line of
// its diagnostic report.
#include <fmt/format.h>

#include "peripherals/EnumNames.h"
#include "turtle_beach_device/Kone2Mouse.h"

namespace cobaltine::turtlebeach {

Result<Journal::State> Kone2Mouse::journalState() {
    return store().state();
}

Status Kone2Mouse::recoverJournal() {
    // Every entry is matched to its block's step, whose soundness test the store applies to the
    // entry's bytes before any of them goes back to the mouse.
    const Status recovered =
        store().recover([this](const Journal::Entry& entry) -> Result<std::optional<Step>> {
            return regionStep(entry.region, {});
        });
    emptyPass();
    return recovered;
}

Status Kone2Mouse::setJournalAside() {
    return store().setAside();
}

std::vector<std::string> Kone2Mouse::report() {
    std::vector<std::string> lines;
    const auto info = link_->read(Kone2::Report::info);
    const auto firmware = info ? Kone2::firmware(*info) : std::nullopt;
    if (firmware)
        lines.push_back(fmt::format("kone2 product {:x} firmware {}", productID_, *firmware));
    else
        lines.push_back(fmt::format(
            "kone2 -> {}", toText(info ? PeripheralError::invalidResponse : info.error())));
    return lines;
}

}  // namespace cobaltine::turtlebeach
