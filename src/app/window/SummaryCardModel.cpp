#include "app/window/SummaryCardModel.h"

#include <algorithm>

namespace cobaltine {

SummaryCardModel SummaryCardModel::of(const DeviceStore::Device& device) {
    SummaryCardModel model;
    if (device.connection) {
        model.rows.push_back(
            {"label.connection",
             CardText::key("connection." + std::string(toText(*device.connection)))});
    }
    if (device.firmware) {
        // The device's own text, shown as it stands.
        model.rows.push_back({"label.firmware", {CardText::Kind::plain, *device.firmware, {}}});
    }
    if (device.battery) {
        model.rows.push_back(
            {"label.battery", CardText::key("unit.percent", device.battery->percent)});
    }
    // Only a device with a setting to change has settings written to it.
    const auto settings = device.state.settings();
    const bool hasSettings = std::ranges::any_of(
        settings, [](const auto& setting) { return setting.second.isEditable; });
    if (!device.isKnown)
        model.detail = "summary.detail.unknown";
    else if (hasSettings)
        model.detail = "summary.detail";
    return model;
}

}  // namespace cobaltine
