/*
 * Builds the stable text of a lock from its kind, adding the permission's own text where one is
 * missing.
 */
#include "peripherals/policies/Lock.h"

namespace cobaltine {

std::string Lock::name() const {
    switch (kind_) {
        case Case::checking:
            return "checking";
        case Case::rejected:
            return "rejected";
        case Case::unproven:
            return "unproven";
        case Case::unbounded:
            return "unbounded";
        case Case::sideEffect:
            return "sideEffect";
        case Case::permission:
            // The dereference relies on `permission()` being the only maker of this kind.
            return "permission." + std::string(toText(*permission_));
    }
    return {};
}

}  // namespace cobaltine
