/*
 * Derives what the panel displays from one PanelInputs snapshot, without going back to the store.
 * The shown device is picked once at construction; message() has a value exactly when there is
 * none, and the device getters then come back empty.
 */
#include "app/panel/PanelModel.h"

namespace cobaltine {

namespace {

std::optional<DeviceStore::Device> shownDevice(const PanelInputs& inputs) {
    if (inputs.selected) return inputs.selected;
    if (const auto* connected = std::get_if<DeviceStore::Status::Connected>(&inputs.idle.value)) {
        return connected->device;
    }
    return std::nullopt;
}

}  // namespace

// shown_ is computed from the member inputs_, since the parameter has been moved from by then.
// This relies on inputs_ being declared before shown_.
PanelModel::PanelModel(PanelInputs inputs)
    : inputs_(std::move(inputs)), shown_(shownDevice(inputs_)) {}

std::optional<PanelModel::Message> PanelModel::message() const {
    if (shown_) return std::nullopt;
    if (const auto* gone = std::get_if<DeviceStore::Status::Unresponsive>(&inputs_.idle.value)) {
        return Message{gone->name, false, "device.unresponsive"};
    }
    return Message{"device.none.title", true, "device.none.detail"};
}

std::vector<std::pair<std::string, std::string>> PanelModel::summaryRows() const {
    if (!shown_ || !shown_->firmware) return {};
    return {{"label.firmware", *shown_->firmware}};
}

std::optional<PanelModel::Battery> PanelModel::battery() const {
    if (!shown_ || !shown_->battery) return std::nullopt;
    // An unknown charging state counts as not charging.
    const bool charging = shown_->battery->isCharging.value_or(false);
    return Battery{shown_->battery->percent, charging,
                   charging ? "battery.charging" : "unit.percent.value"};
}

std::optional<ProfileChoice> PanelModel::profiles() const {
    if (!shown_ || !shown_->state.profiles) return std::nullopt;
    return ProfileChoice::of(*shown_->state.profiles);
}

bool PanelModel::showsUnreadable() const {
    return shown_ && !shown_->state.unreadable.empty();
}

const std::optional<std::string>& PanelModel::noticeKey() const {
    // The result is a reference, so the empty value needs static storage; a local one would
    // dangle.
    static const std::optional<std::string> none;
    return shown_ ? inputs_.notice : none;
}

std::optional<MainSection> PanelModel::restoreTarget() const {
    // With no notice the key is an empty optional, which is unequal to any text, so that case also
    // ends here.
    if (!shown_ || noticeKey() != "change.damaged" || !inputs_.canRestore) return std::nullopt;
    const auto sections = shown_->state.sections();
    // front() needs a non-empty list, so a device without sections leads to the inputs section
    // instead.
    return MainSection::device(sections.empty() ? DeviceSection::inputs : sections.front());
}

std::optional<InputsEntry> PanelModel::inputsButton() const {
    if (!inputs_.selected || !inputs_.selected->state.hasAssignableInputs()) return std::nullopt;
    return inputsEntry(&*inputs_.selected);
}

}  // namespace cobaltine
