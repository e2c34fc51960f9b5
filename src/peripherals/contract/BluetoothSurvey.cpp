/*
 * Records which services a peripheral offers and decides when nothing more is awaited from it.
 * Until discovered accepts a result, offers and isReady both answer false.
 */
#include "peripherals/contract/BluetoothSurvey.h"

#include "peripherals/contract/BluetoothUUID.h"

namespace cobaltine {

bool BluetoothSurvey::discovered(const std::optional<std::vector<std::string>>& uuids,
                                 bool failed) {
    // With two retries, the first and second failures return false; the third falls through and
    // takes whatever is listed.
    if (failed && failures < retries) {
        ++failures;
        return false;
    }
    std::set<std::string> found;
    if (uuids)
        for (const std::string& uuid : *uuids)
            found.insert(BluetoothUUID::upper(uuid));
    services = std::move(found);
    return true;
}

bool BluetoothSurvey::offers(const std::optional<std::string>& uuid) const {
    if (!uuid || !services) return false;
    return services->contains(BluetoothUUID::upper(*uuid));
}

bool BluetoothSurvey::isReady(const BluetoothProfile& profile) const {
    if (!services) return false;
    // A service that is not offered holds nothing up; an offered one waits for its value or its
    // silent flag.
    if (offers(std::string(battery)) && !percent && !isBatterySilent) return false;
    if (profile.service && offers(profile.service->service) && !isLinked && !isLinkSilent)
        return false;
    if (offers(std::string(information)) && !isIdentified && !isIdentitySilent) return false;
    return true;
}

}  // namespace cobaltine
