/*
 * Offers a choice between devices and hides itself when there are fewer than two. `setDevices` is
 * the single way in: it rebuilds the choice when the ids or names differ, and otherwise only moves
 * the selection. A pick goes out through the callback, and the selector stores no selection of its
 * own.
 */
#include "app/kit/DeviceSelector.h"

#include <algorithm>

namespace cobaltine {

namespace {

// The choice shows ids and names only: a new battery reading keeps it (and an open pop-up) as is.
bool sameChoices(const std::vector<DeviceEntry>& a, const std::vector<DeviceEntry>& b) {
    // Order counts too: the same devices in another order are a different choice.
    return std::ranges::equal(a, b, [](const DeviceEntry& x, const DeviceEntry& y) {
        return x.id == y.id && x.name == y.name;
    });
}

}  // namespace

DeviceSelector::DeviceSelector(QString label, Select select, QWidget* parent)
    : QWidget(parent),
      label_(std::move(label)),
      select_(std::move(select)),
      row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Starts with an empty list, so the selector is hidden until there are two devices.
    setDevices({}, std::nullopt);
}

void DeviceSelector::setDevices(std::vector<DeviceEntry> devices,
                                std::optional<std::string> selected) {
    if (devices.size() < 2) selected.reset();
    if (!sameChoices(devices, devices_) || (devices.size() >= 2) != static_cast<bool>(choice_)) {
        devices_ = std::move(devices);
        if (choice_) {
            // The pick that led here may still be running inside the old choice.
            choice_->hide();
            row_->removeWidget(choice_);
            // Deleted only once control is back in the event loop, since the pick's callback may
            // have called `setDevices`.
            choice_->deleteLater();
            choice_ = nullptr;
        }
        if (devices_.size() >= 2) {
            std::vector<ChoiceOption<std::string>> options;
            for (const DeviceEntry& device : devices_)
                options.push_back({device.id, device.name});
            choice_ = new Choice<std::string>(label_, std::move(options), selected,
                                              [this](const std::string& id) {
                                                  if (select_) select_(id);
                                              });
            row_->addWidget(choice_, 0, Qt::AlignHCenter);
        }
    } else if (choice_) {
        choice_->setSelection(selected);
    }
    // Reads `devices_` because `devices` may have been moved from; in the other branches both have
    // the same count.
    setHidden(devices_.size() < 2);
}

}  // namespace cobaltine
