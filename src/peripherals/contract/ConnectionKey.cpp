/*
 * Builds settings keys per profile: "abc" with profile 2 gives "abc.2", with profile 1 "abc".
 */
#include "peripherals/contract/ConnectionKey.h"

namespace cobaltine {

std::string ConnectionKey::profile(std::optional<int> profile) const {
    if (!profile || *profile == sharedWithNoProfiles) return text;
    return text + "." + std::to_string(*profile);
}

}  // namespace cobaltine
