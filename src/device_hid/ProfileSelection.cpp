/*
 * Matches HID interfaces against the four kinds of profile by usages, report ids and exact report
 * lengths. Most rules judge one interface by itself, and the low-energy report lookup serves both
 * selection and the permission answer, so the two cannot disagree. Control profiles differ: chosen
 * weighs all seen interfaces together, because the role of one depends on what else sits at its
 * location.
 */
#include "device_hid/ProfileSelection.h"

#include <algorithm>
#include <set>

namespace cobaltine {

namespace {

// A USB interface: one that sits on a USB device (has a number) and is not Bluetooth LE.
bool isUSB(const HIDInterface& interface) {
    return interface.number.has_value() && !interface.isLowEnergy();
}

// A profile without a product list accepts every product; an empty list accepts none.
bool lists(const std::optional<std::set<int>>& productIDs, int productID) {
    return !productIDs || productIDs->contains(productID);
}

bool declares(const HIDInterface& interface, HIDUsage usage) {
    return std::ranges::find(interface.usages, usage) != interface.usages.end();
}

// Whether any of the report ids is also an input report id of the interface: a report id shared
// with input would mix the device's input with the profile's exchanges.
template <class Reports>
bool sharesInputID(const Reports& reports, const HIDInterface& interface) {
    const std::set<std::uint8_t> inputIDs = interface.inputReportIDs();
    return std::ranges::any_of(reports,
                               [&](const auto& report) { return inputIDs.contains(report.first); });
}

}  // namespace

bool selects(const HIDProfile& profile, const SeenInterface& seen) {
    if (!lists(profile.productIDs, seen.productID)) return false;
    const HIDInterface& interface = seen.interface;
    // Over Bluetooth LE the report layout decides; the usages the system lists there differ.
    if (interface.isLowEnergy()) return report(profile, interface).has_value();
    // all_of is true for an empty list, so an interface without usages has to be refused here.
    if (interface.usages.empty()) return false;
    // One usage on a foreign page rules the interface out, while the profile's own usage, if it
    // names one, needs to appear only once.
    const bool onPage = std::ranges::all_of(
        interface.usages, [&](const HIDUsage& u) { return u.page == profile.usagePage; });
    if (!onPage) return false;
    if (!profile.usage) return true;
    return std::ranges::any_of(interface.usages,
                               [&](const HIDUsage& u) { return u.usage == *profile.usage; });
}

std::optional<ProfileReport> report(const HIDProfile& profile, const HIDInterface& interface) {
    if (!interface.isLowEnergy() || !profile.lowEnergy || !profile.format) return std::nullopt;
    // The output size picks the format first; the loop then checks that the low-energy collection
    // really carries it.
    const std::optional<ReportFormat> format = profile.format(interface.outputSize);
    if (!format) return std::nullopt;
    const ReportLengths outputs = interface.outputReports(*profile.lowEnergy);
    const ReportLengths inputs = interface.inputReports(*profile.lowEnergy);
    // Both directions must fit under the same id. If id 1 has only a fitting output and id 2 has a
    // fitting output and input, the answer is 2.
    for (const std::uint8_t id : format->reportIDs()) {  // ascending
        const auto output = outputs.find(id);
        const auto input = inputs.find(id);
        if (output != outputs.end() && output->second == format->output() &&
            input != inputs.end() && format->inputs().contains(input->second))
            return ProfileReport{id, *format};
    }
    return std::nullopt;
}

std::optional<SystemPermission> permission(const HIDProfile& profile, const SeenInterface& seen) {
    if (!report(profile, seen.interface)) return std::nullopt;
    return seen.interface.listeningPermission();
}

bool selects(const FeatureProfile& profile, const SeenInterface& seen) {
    const HIDInterface& interface = seen.interface;
    if (interface.isLowEnergy() != profile.isLowEnergy) return false;
    if (!interface.isLowEnergy() && !interface.number) return false;
    if (!lists(profile.productIDs, seen.productID)) return false;
    const ReportLengths features = interface.featureReports(profile.channel);
    // Each report of the format must exist with exactly its length; extra feature reports on the
    // interface do no harm.
    for (const auto& [id, length] : profile.format.reports()) {
        const auto found = features.find(id);
        if (found == features.end() || found->second != length) return false;
    }
    // The shared-id test is skipped for a vendor-only interface, so there a feature report may
    // have the same id as an input report.
    if (interface.isVendorOnly()) return true;
    return !sharesInputID(profile.format.reports(), interface);
}

bool hears(const FeatureProfile& profile, const HIDInterface& interface) {
    if (!profile.events || !isUSB(interface)) return false;
    const ReportLengths inputs = interface.inputReports(profile.events->channel());
    // Same exact match as for feature reports, but against input reports, since events arrive from
    // the device.
    for (const auto& [id, length] : profile.events->reports()) {
        const auto found = inputs.find(id);
        if (found == inputs.end() || found->second != length) return false;
    }
    return true;
}

bool selects(const UsageProfile& profile, const SeenInterface& seen) {
    const HIDInterface& interface = seen.interface;
    if (!isUSB(interface) || !declares(interface, profile.usage)) return false;
    // Here the lengths come from the interface itself, not from the profile, so an empty map means
    // there is nothing to exchange and the interface is refused.
    const ReportLengths features = reports(profile, interface);
    return !features.empty() && !sharesInputID(features, interface);
}

ReportLengths reports(const UsageProfile& profile, const HIDInterface& interface) {
    return interface.featureReportsWithin(profile.usage);
}

bool isAnchor(const ControlProfile& profile, const HIDInterface& interface) {
    return HIDUsage{interface.usagePage, interface.usage} == profile.anchor;
}

bool isLamps(const ControlProfile& profile, const HIDInterface& interface) {
    // The size limit keeps lamps apart from control interfaces, which need at least reportLength.
    // With a reportLength of 64, a feature size of 64 can be control but not lamps.
    return profile.lampUsage && !isAnchor(profile, interface) &&
           interface.featureSize < profile.reportLength && declares(interface, *profile.lampUsage);
}

// Works in three passes over the same sorted list, where taken carries each pass's locations to
// the next. If location 5 has an anchor with key 1 and large enough interfaces with keys 2 and 3,
// the answer holds 2 and 3 as control, and the anchor is left out.
std::vector<ChosenInterface> chosen(const ControlProfile& profile,
                                    const std::vector<SeenInterface>& seen,
                                    const IsComplete& isComplete) {
    std::vector<const SeenInterface*> kept;
    for (const SeenInterface& s : seen)
        if (isUSB(s.interface)) kept.push_back(&s);
    // Sorting by key makes the result independent of the order in which interfaces were seen;
    // equal keys keep their given order.
    std::ranges::stable_sort(kept, {}, &SeenInterface::key);

    // Location 0 is no device in particular, so it never makes interfaces control interfaces.
    std::set<std::int64_t> anchorLocations;
    for (const SeenInterface* s : kept)
        if (isAnchor(profile, s->interface) && s->location != 0)
            anchorLocations.insert(s->location);

    std::vector<ChosenInterface> answer;
    std::set<std::int64_t> taken;
    for (const SeenInterface* s : kept) {
        // Control interfaces do not wait for the location to be complete, and one location may
        // give several.
        if (s->interface.featureSize >= profile.reportLength &&
            anchorLocations.contains(s->location)) {
            answer.push_back({s->key, ControlProfile::Role::control});
            taken.insert(s->location);
        }
    }
    // The fallback roles wait for completeness, because a control interface seen later would have
    // taken the location instead. Marking the location then limits it to one fallback.
    const auto takes = [&](const SeenInterface& s, ControlProfile::Role role) {
        if (taken.contains(s.location) || !isComplete(s.location)) return;
        answer.push_back({s.key, role});
        taken.insert(s.location);
    };
    for (const SeenInterface* s : kept)
        if (isAnchor(profile, s->interface)) takes(*s, ControlProfile::Role::anchor);
    if (profile.lampUsage) {
        for (const SeenInterface* s : kept)
            if (isLamps(profile, s->interface)) takes(*s, ControlProfile::Role::lamps);
    }
    return answer;
}

}  // namespace cobaltine
