#pragma once
// ProtocolsViewModel: the texts of the protocols page, without widgets: the companies that group
// the protocol entries, and for each entry its details line (identifier and connections) and its
// devices line. Main thread only.
#include <QLocale>
#include <QString>
#include <string>
#include <vector>

#include "peripherals/contract/ProtocolEntry.h"

namespace cobaltine {

struct ProtocolsViewModel {
    // The distinct company names, sorted as a file browser sorts names in `locale`: without
    // regard to case, runs of digits by their value.
    [[nodiscard]] static std::vector<std::string> companies(
        const std::vector<ProtocolEntry>& entries, const QLocale& locale);
    // The entries of one company (exactly that name), in their order.
    [[nodiscard]] static std::vector<ProtocolEntry> entriesOf(
        const std::vector<ProtocolEntry>& entries, const std::string& company);
    // The identifier when there is one, " · ", then the connections' texts joined by ", ".
    [[nodiscard]] static QString details(const ProtocolEntry& entry);
    // The tested devices' names without repeats, joined by ", "; "protocols.untested" for none.
    [[nodiscard]] static QString devices(const ProtocolEntry& entry);
};

}  // namespace cobaltine
