/*
 * Turns the selected device and the remapper switch into rows, labels and the section to show,
 * without storing any result. Availability and the fallback both build on deviceRows(), so the
 * sidebar and the detail column agree on what a device offers. The static functions cover what
 * does not depend on the model's own device: the application rows, device clicks and the device
 * shown when none is selected. The model keeps only a pointer to the device, which must outlive
 * it.
 */
#include "app/window/MainWindowModel.h"

#include <algorithm>

namespace cobaltine {

std::vector<MainSection> MainWindowModel::deviceRows() const {
    if (selected_ == nullptr) return {};
    const auto sections = selected_->state.sections();
    if (sections.empty()) return {MainSection::summary};
    std::vector<MainSection> rows;
    rows.reserve(sections.size());
    for (DeviceSection section : sections)
        rows.push_back(MainSection::device(section));
    return rows;
}

bool MainWindowModel::isAvailable(const MainSection& section) const {
    switch (section.kind()) {
        case MainSection::Kind::general:
        case MainSection::Kind::permissions:
        case MainSection::Kind::protocols:
        case MainSection::Kind::about:
            return true;
        case MainSection::Kind::summary:
            // True only when the summary is the sole row. Without a device the rows are empty, so
            // the comparison fails then too.
            return deviceRows() == std::vector{MainSection::summary};
        case MainSection::Kind::software:
            // The switch alone is not enough: the selected device must also have pointer state.
            return remapperEnabled_ && selected_ != nullptr && selected_->state.pointer.has_value();
        case MainSection::Kind::device: {
            if (selected_ == nullptr) return false;
            const auto sections = selected_->state.sections();
            return std::ranges::find(sections, *section.deviceSection()) != sections.end();
        }
    }
    // Reached only by a value outside the enumeration, as each kind returns above.
    return false;
}

// For a device with inputs and pointer sections, a stored `power` is not available and gives the
// first row. With no rows at all the answer is the inputs section although isAvailable() denies
// it, so callers must cope with a section that has no selected device behind it.
MainSection MainWindowModel::shown(const std::optional<MainSection>& chosen) const {
    const MainSection wanted = chosen.value_or(MainSection::device(DeviceSection::inputs));
    if (isAvailable(wanted)) return wanted;
    const auto rows = deviceRows();
    return rows.empty() ? MainSection::device(DeviceSection::inputs) : rows.front();
}

std::string MainWindowModel::deviceGroupTitle() const {
    // A null device has no kind to read, so it gets a fixed title.
    if (selected_ == nullptr) return "nav.mouse";
    switch (selected_->kind) {
        case PeripheralKind::unknown:
            return "nav.device";
        default:
            return "nav." + std::string(toText(selected_->kind));
    }
}

std::vector<MainSection> MainWindowModel::deviceGroup() const {
    auto rows = deviceRows();
    if (isAvailable(MainSection::software)) rows.push_back(MainSection::software);
    return rows;
}

std::vector<MainSection> MainWindowModel::applicationGroup() {
    return {MainSection::general, MainSection::permissions, MainSection::protocols,
            MainSection::about};
}

namespace {

// Holds views only, so the text behind them must outlive the label; the string literals below do.
struct Label {
    std::string_view key;
    std::string_view symbol;
};

Label label(const MainSection& section, InputsEntry entry) {
    switch (section.kind()) {
        case MainSection::Kind::summary:
            return {"nav.summary", "info.circle"};
        case MainSection::Kind::software:
            return {"nav.software", "arrow.triangle.swap"};
        case MainSection::Kind::general:
            return {"nav.general", "gearshape"};
        case MainSection::Kind::permissions:
            return {"nav.permissions", "lock"};
        case MainSection::Kind::protocols:
            return {"nav.protocols", "point.3.connected.trianglepath.dotted"};
        case MainSection::Kind::about:
            return {"nav.about", "info.circle"};
        case MainSection::Kind::device:
            // A device section has no label of its own kind; the second switch picks it by the
            // section inside.
            break;
    }
    switch (*section.deviceSection()) {
        case DeviceSection::inputs:
            return {labelKey(entry), symbolName(entry)};
        case DeviceSection::pointer:
            return {"nav.pointer", "cursorarrow.motionlines"};
        case DeviceSection::response:
            return {"nav.response", "speedometer"};
        case DeviceSection::keys:
            return {"keyboard.keys", "keyboard"};
        case DeviceSection::lighting:
            return {"label.lighting", "lightbulb"};
        case DeviceSection::audio:
            return {"nav.audio", "headphones"};
        case DeviceSection::hosts:
            return {"nav.hosts", "laptopcomputer.and.iphone"};
        case DeviceSection::power:
            return {"nav.power", "bolt"};
        case DeviceSection::indicators:
            return {"nav.receiver", "dot.radiowaves.left.and.right"};
    }
    return {};
}

}  // namespace

std::string_view MainWindowModel::nameKey(const MainSection& section) const {
    return label(section, inputsEntry(selected_)).key;
}

std::string_view MainWindowModel::symbol(const MainSection& section) const {
    return label(section, inputsEntry(selected_)).symbol;
}

MainWindowModel::DeviceClick MainWindowModel::clickDevice(
    const std::string& id, const std::optional<MainSection>& chosen) {
    // With nothing chosen there is nothing to clear, so this is false. `protocols` gives true,
    // `summary` gives false.
    const bool applicationPage = chosen && chosen->kind() != MainSection::Kind::device &&
                                 chosen->kind() != MainSection::Kind::summary;
    return {StoreAction::Select{id}, applicationPage};
}

std::string_view MainWindowModel::noDeviceKey(bool hasSelected, const DeviceStore::Status& idle) {
    // A selected device rules out the unresponsive text, whatever the idle status says.
    if (!hasSelected && std::holds_alternative<DeviceStore::Status::Unresponsive>(idle.value))
        return "device.unresponsive";
    return "device.none.title";
}

MainWindowModel::DetailDevice MainWindowModel::detailDevice(const DeviceStore::Device* selected,
                                                            const DeviceStore::Status& idle) {
    // The selected device wins over a connected one in the idle status. Either is copied into the
    // result, which therefore stays valid after the source is gone.
    if (selected != nullptr) return {*selected, true};
    if (const auto* connected = std::get_if<DeviceStore::Status::Connected>(&idle.value))
        return {connected->device, false};
    return {std::nullopt, false};
}

}  // namespace cobaltine
