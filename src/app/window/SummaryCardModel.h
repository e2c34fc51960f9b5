#pragma once
// SummaryCardModel: what the summary page of a device says: the facts the device reported, one
// row each in the order connection, firmware, battery (only those present), and the detail line,
// which says whether the device is one the drivers know; a known device with no setting to change
// has none, as nothing is written to it.
#include <string>
#include <vector>

#include "app/cards/CardText.h"
#include "store/DeviceStore.h"

namespace cobaltine {

struct SummaryCardModel {
    struct Row {
        std::string label;  // the label's key
        CardText value;
        friend bool operator==(const Row&, const Row&) = default;
    };

    [[nodiscard]] static SummaryCardModel of(const DeviceStore::Device& device);

    std::vector<Row> rows;
    std::string detail;  // "summary.detail", "summary.detail.unknown", or empty: no line

    friend bool operator==(const SummaryCardModel&, const SummaryCardModel&) = default;
};

}  // namespace cobaltine
