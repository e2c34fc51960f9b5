/*
 * Turns protocol entries into the strings and groups a page shows. The functions are static and
 * keep no state: `companies` gives the group names, each of which `entriesOf` matches exactly,
 * while `details` and `devices` each make one line of an entry.
 */
#include "app/window/ProtocolsViewModel.h"

#include <QCollator>
#include <QStringList>
#include <algorithm>

#include "app/localization/Tr.h"
#include "peripherals/EnumNames.h"

namespace cobaltine {

std::vector<std::string> ProtocolsViewModel::companies(const std::vector<ProtocolEntry>& entries,
                                                       const QLocale& locale) {
    std::vector<std::string> names;
    // Compares exact spelling, so two names that differ only in case remain two companies.
    for (const ProtocolEntry& entry : entries)
        if (std::ranges::find(names, entry.company) == names.end()) names.push_back(entry.company);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // With numeric mode "Lab 9" sorts before "Lab 10"; by characters alone it would come after.
    collator.setNumericMode(true);
    // Names the collator holds equal, such as "Acme" and "ACME", keep the order in which the
    // entries first named them.
    std::ranges::stable_sort(names, [&](const std::string& a, const std::string& b) {
        return collator.compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
    return names;
}

std::vector<ProtocolEntry> ProtocolsViewModel::entriesOf(const std::vector<ProtocolEntry>& entries,
                                                         const std::string& company) {
    std::vector<ProtocolEntry> found;
    for (const ProtocolEntry& entry : entries)
        if (entry.company == company) found.push_back(entry);
    return found;
}

QString ProtocolsViewModel::details(const ProtocolEntry& entry) {
    QStringList connections;
    for (const Connection connection : entry.connections)
        connections.push_back(tr("connection." + std::string(toText(connection))));
    const QString joined = connections.join(QStringLiteral(", "));
    // Without an identifier the separator is left out too, so the line starts with the first
    // connection.
    if (!entry.identifier) return joined;
    return QString::fromStdString(*entry.identifier) + QStringLiteral(" · ") + joined;
}

QString ProtocolsViewModel::devices(const ProtocolEntry& entry) {
    QStringList names;
    for (const TestedDevice& device : entry.tested) {
        const QString name = QString::fromStdString(device.name);
        if (!names.contains(name)) names.push_back(name);
    }
    if (names.isEmpty()) return tr("protocols.untested");
    return names.join(QStringLiteral(", "));
}

}  // namespace cobaltine
