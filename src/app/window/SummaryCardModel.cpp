#include "app/window/SummaryCardModel.h"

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
    model.detail = device.isKnown ? "summary.detail" : "summary.detail.unknown";
    return model;
}

}  // namespace cobaltine
