#include "peripherals/contract/HIDInterface.h"

#include <algorithm>
#include <climits>
#include <span>

namespace cobaltine {

namespace {

// Main item tags (the prefix byte with its size bits cleared).
constexpr std::uint8_t inputItem = 0x80;
constexpr std::uint8_t outputItem = 0x90;
constexpr std::uint8_t featureItem = 0xB0;
constexpr std::uint8_t collectionItem = 0xA0;
constexpr std::uint8_t endCollectionItem = 0xC0;
// Global and local item tags the walk reads.
constexpr std::uint8_t usagePageItem = 0x04;
constexpr std::uint8_t reportSizeItem = 0x74;
constexpr std::uint8_t reportIDItem = 0x84;
constexpr std::uint8_t reportCountItem = 0x94;
constexpr std::uint8_t pushItem = 0xA4;
constexpr std::uint8_t popItem = 0xB4;
constexpr std::uint8_t usageItem = 0x08;
constexpr std::uint8_t longItemPrefix = 0xFE;

// No device sends a report anywhere near this size; capping the total of the wanted items here
// keeps every per-report sum, and every length derived from it, inside an int.
constexpr std::uint64_t maxTotalBits = INT_MAX;

constexpr HIDUsage keyboardCollection{0x01, 0x06};
constexpr std::uint32_t keyboardPage = 0x07;

struct MainItem {
    std::uint8_t reportID = 0;
    std::optional<HIDUsage> top;  // usage of the top-level collection the item lies in
    std::uint32_t usagePage = 0;  // the current usage page
    std::uint64_t bits = 0;       // report size × report count
    // Usages of the open collections, outermost first (none for a collection without a usage).
    std::span<const std::optional<HIDUsage>> collections;
};

// Walks `descriptor` item by item and calls `visit` for every main item of the `wanted` kind
// (for Collection items, once the collection is open, with no bits).
// False when the descriptor is malformed: an item that runs past the end (the walk stops there,
// having visited the items before it) or wanted items adding up past maxTotalBits.
template <class Visitor>
bool walk(ByteView descriptor, std::uint8_t wanted, Visitor&& visit) {
    struct Globals {
        std::uint32_t usagePage = 0;
        std::uint32_t reportSize = 0;
        std::uint32_t reportCount = 0;
        std::uint8_t reportID = 0;
    };
    Globals globals;
    std::vector<Globals> pushed;
    std::optional<std::uint32_t> usage;  // the first Usage since the last main item
    bool isExtended = false;             // that Usage had 4 bytes: page in its upper half
    std::vector<std::optional<HIDUsage>> open;
    std::optional<HIDUsage> top;
    std::uint64_t total = 0;

    const std::size_t end = descriptor.size();
    std::size_t at = 0;
    while (at < end) {
        const std::uint8_t prefix = descriptor[at];
        const std::size_t left = end - at;
        if (prefix == longItemPrefix) {
            // Long items: prefix, data size, tag, data. None carries meaning here.
            if (left < 2) return false;
            const std::size_t size = descriptor[at + 1];
            if (left < 3 + size) return false;
            at += 3 + size;
            continue;
        }
        const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
        if (left < 1 + size) return false;
        std::uint32_t data = 0;
        for (std::size_t k = 0; k < size; ++k)
            data |= static_cast<std::uint32_t>(descriptor[at + 1 + k]) << (8 * k);
        at += 1 + size;

        const std::uint8_t tag = prefix & 0xFC;
        switch (tag) {
            case usagePageItem:
                globals.usagePage = data;
                break;
            case reportSizeItem:
                globals.reportSize = data;
                break;
            case reportCountItem:
                globals.reportCount = data;
                break;
            case reportIDItem:
                globals.reportID = static_cast<std::uint8_t>(data & 0xFF);
                break;
            case pushItem:
                pushed.push_back(globals);
                break;
            case popItem:
                if (!pushed.empty()) {
                    globals = pushed.back();
                    pushed.pop_back();
                }
                break;
            case usageItem:
                if (!usage) {
                    usage = data;
                    isExtended = size == 4;
                }
                break;
            case collectionItem: {
                std::optional<HIDUsage> collection;
                if (usage)
                    collection = isExtended ? HIDUsage{*usage >> 16, *usage & 0xFFFF}
                                            : HIDUsage{globals.usagePage, *usage};
                if (open.empty()) top = collection;
                open.push_back(collection);
                usage.reset();
                if (wanted == collectionItem)
                    visit(MainItem{globals.reportID, top, globals.usagePage, 0, open});
                break;
            }
            case endCollectionItem:
                // An End Collection without a Collection changes nothing but the local usage.
                if (!open.empty()) open.pop_back();
                if (open.empty()) top.reset();
                usage.reset();
                break;
            case inputItem:
            case outputItem:
            case featureItem:
                if (tag == wanted) {
                    const std::uint64_t bits =
                        std::uint64_t{globals.reportSize} * std::uint64_t{globals.reportCount};
                    if (bits > maxTotalBits - total) return false;
                    total += bits;
                    visit(MainItem{globals.reportID, top, globals.usagePage, bits, open});
                }
                usage.reset();
                break;
            default:
                break;  // ranges, units, exponents, usage minimum/maximum: not needed here
        }
    }
    return true;
}

int byteLength(std::uint64_t bits) {
    return static_cast<int>((bits + 7) / 8);
}

ReportLengths reportsOf(ByteView descriptor, std::uint8_t wanted, HIDUsage asked) {
    struct Sum {
        std::optional<HIDUsage> top;
        bool isSplit = false;  // items under more than one top-level usage
        std::uint64_t bits = 0;
    };
    std::map<std::uint8_t, Sum> sums;
    const bool complete = walk(descriptor, wanted, [&](const MainItem& item) {
        const auto [entry, isNew] = sums.try_emplace(item.reportID, Sum{item.top});
        Sum& sum = entry->second;
        if (!isNew && sum.top != item.top) sum.isSplit = true;
        sum.bits += item.bits;
    });
    ReportLengths lengths;
    if (!complete) return lengths;
    for (const auto& [id, sum] : sums)
        if (!sum.isSplit && sum.top == asked)
            lengths[id] = byteLength(sum.bits) + (id != 0 ? 1 : 0);
    return lengths;
}

}  // namespace

bool HIDInterface::isVendorOnly() const {
    return !usages.empty() &&
           std::all_of(usages.begin(), usages.end(), [](HIDUsage u) { return u.isVendor(); });
}

std::optional<SystemPermission> HIDInterface::listeningPermission() const {
    if (isVendorOnly()) return std::nullopt;
    return SystemPermission::inputMonitoring;
}

ReportLengths HIDInterface::inputReports(HIDUsage usage) const {
    return reportsOf(descriptor, inputItem, usage);
}

ReportLengths HIDInterface::outputReports(HIDUsage usage) const {
    return reportsOf(descriptor, outputItem, usage);
}

ReportLengths HIDInterface::featureReports(HIDUsage usage) const {
    return reportsOf(descriptor, featureItem, usage);
}

ReportLengths HIDInterface::featureReportsWithin(HIDUsage usage) const {
    std::map<std::uint8_t, std::uint64_t> inside;
    std::set<std::uint8_t> outside;
    const bool complete = walk(descriptor, featureItem, [&](const MainItem& item) {
        const bool isInside = std::any_of(item.collections.begin(), item.collections.end(),
                                          [&](const auto& c) { return c == usage; });
        if (isInside)
            inside[item.reportID] += item.bits;
        else
            outside.insert(item.reportID);
    });
    ReportLengths lengths;
    if (!complete) return lengths;
    for (const auto& [id, bits] : inside)
        if (id != 0 && !outside.contains(id)) lengths[id] = byteLength(bits) + 1;
    return lengths;
}

std::set<std::uint8_t> HIDInterface::inputReportIDs() const {
    std::set<std::uint8_t> ids;
    walk(descriptor, inputItem, [&](const MainItem& item) { ids.insert(item.reportID); });
    return ids;
}

int HIDInterface::keyboardKeyBits() const {
    std::map<std::uint8_t, std::uint64_t> sums;
    walk(descriptor, inputItem, [&](const MainItem& item) {
        if (item.top == keyboardCollection && item.usagePage == keyboardPage)
            sums[item.reportID] += item.bits;
    });
    std::uint64_t widest = 0;
    for (const auto& [id, bits] : sums)
        widest = std::max(widest, bits);
    return static_cast<int>(widest);
}

HIDInterface::LargestReports HIDInterface::largestReports() const {
    const auto largest = [&](std::uint8_t kind) {
        std::map<std::uint8_t, std::uint64_t> sums;
        if (!walk(descriptor, kind,
                  [&](const MainItem& item) { sums[item.reportID] += item.bits; }))
            return 0;
        int length = 0;
        for (const auto& [id, bits] : sums)
            length = std::max(length, byteLength(bits) + (id != 0 ? 1 : 0));
        return length;
    };
    return {largest(inputItem), largest(outputItem), largest(featureItem)};
}

std::vector<HIDUsage> HIDInterface::topLevelUsages() const {
    std::vector<HIDUsage> usages;
    walk(descriptor, collectionItem, [&](const MainItem& item) {
        if (item.collections.size() == 1 && item.top) usages.push_back(*item.top);
    });
    return usages;
}

}  // namespace cobaltine
