#pragma once
// Claims: the arbiter that gives every HID interface of a vendor to at most one catalogue
// profile. Every HID source runs the same arbiter over the same interfaces and keeps the
// interfaces its own profile owns, so each interface reaches the device store through exactly
// one source. Built once from the catalogues in registry order; immutable, shared by copy.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_hid/ProfileSelection.h"
#include "peripherals/contract/DriverCatalog.h"
#include "peripherals/contract/HIDUsage.h"
#include "peripherals/contract/SeenInterface.h"
#include "peripherals/device/SystemPermission.h"

namespace cobaltine {

class Claims {
  public:
    // Whether the system grants a permission; called from the sources' own threads.
    using IsGranted = std::function<bool(SystemPermission)>;
    // Interface key -> id of the owning profile.
    using Owners = std::map<int, std::string>;

    // Stops the program when `isGranted` is empty.
    Claims(const std::vector<DriverCatalog>& catalogs, IsGranted isGranted);

    [[nodiscard]] const std::vector<ControlProfile>& controls() const { return controls_; }
    [[nodiscard]] const std::vector<HIDProfile>& profiles() const { return profiles_; }
    [[nodiscard]] const std::vector<FeatureProfile>& features() const { return features_; }
    [[nodiscard]] const std::vector<UsageProfile>& usages() const { return usages_; }
    // The brand of the first catalogue naming each vendor id in a control, vendor report or
    // feature profile.
    [[nodiscard]] const std::map<int, std::string>& brands() const { return brands_; }
    // Vendor ids listed by the catalogues' system profiles.
    [[nodiscard]] const std::set<int>& system() const { return system_; }

    // The vendor ids with a brand that are not system vendors, ascending.
    [[nodiscard]] std::vector<int> vendorIDs() const;
    // Every vendor id with a brand or of a system profile, ascending.
    [[nodiscard]] std::vector<int> boundVendorIDs() const;
    // The usages generic report profiles name, then those of the usage profiles.
    [[nodiscard]] std::vector<HIDUsage> genericUsages() const;
    [[nodiscard]] std::optional<std::string> brand(int vendorID) const;

    // Who owns each of the interfaces of one vendor (every device of the vendor the caller sees,
    // in a stable order). Decides afresh on every call; the first claim wins: control profiles,
    // then the vendor's report profiles, then its feature profiles, and only then, for devices no
    // vendor profile owns any interface of, the generic report and usage profiles.
    [[nodiscard]] Owners owners(const std::vector<SeenInterface>& seen, int vendorID,
                                const IsComplete& isComplete) const;

  private:
    std::vector<ControlProfile> controls_;
    std::vector<HIDProfile> profiles_;
    std::vector<FeatureProfile> features_;
    std::vector<UsageProfile> usages_;
    std::map<int, std::string> brands_;
    std::set<int> system_;
    IsGranted isGranted_;
};

}  // namespace cobaltine
