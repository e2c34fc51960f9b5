/*
 * Counts the names, builds one for each device, then numbers those still equal.
 */
#include "app/panel/ListedNames.h"

#include <map>

#include "app/localization/Tr.h"

namespace cobaltine {

std::vector<QString> listedNames(const std::vector<DeviceStore::Device>& devices) {
    // Counted before any name is built, so the first of two equal names gets its connection too.
    std::map<std::string, int> uses;
    for (const auto& device : devices)
        ++uses[device.name];
    std::vector<QString> names;
    names.reserve(devices.size());
    for (const auto& device : devices) {
        QString name = QString::fromStdString(device.name);
        // Without a known connection the name stays bare and is left to the numbering.
        if (uses[device.name] > 1 && device.connection)
            name += QStringLiteral(" (") +
                    cobaltine::tr("connection." + std::string(toText(*device.connection))) +
                    QStringLiteral(")");
        names.push_back(std::move(name));
    }
    // The same model twice on the same connection: numbered from the second on.
    std::map<QString, int> shown;
    // Counted by the name before its number: three "Mouse (Wired)" end as "Mouse (Wired)", "Mouse
    // (Wired) 2" and "Mouse (Wired) 3".
    for (QString& name : names)
        if (const int seen = ++shown[name]; seen > 1) name += QStringLiteral(" ") + QString::number(seen);
    return names;
}

}  // namespace cobaltine
