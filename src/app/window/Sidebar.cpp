/*
 * Shows the window's devices and sections as clickable rows and reports clicks through two
 * callbacks. `contents` gathers plain data from the model, `render` turns it into translated texts
 * with `shape`, and `rebuild` makes the widgets when that shape differs from the last. Marks and
 * battery texts are then set on the rows that stand. A click changes nothing here by itself: a new
 * mark comes with the next `render`.
 */
#include "app/window/Sidebar.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"
#include "app/window/SidebarDeviceRow.h"
#include "app/window/SidebarSectionRow.h"

namespace cobaltine {

Sidebar::Sidebar(OnDevice onDevice, OnSection onSection, QWidget* parent)
    : QWidget(parent),
      onDevice_(std::move(onDevice)),
      onSection_(std::move(onSection)),
      stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setSpacing(spacing);
}

Sidebar::Contents Sidebar::contents(const MainWindowModel& model,
                                    const std::vector<DeviceEntry>& devices,
                                    const std::optional<std::string>& selected,
                                    const MainSection& current) {
    const auto group = [&model](std::string titleKey, const std::vector<MainSection>& sections) {
        Group made{std::move(titleKey), {}};
        for (const MainSection& section : sections)
            made.rows.push_back(
                {section, std::string(model.nameKey(section)), std::string(model.symbol(section))});
        return made;
    };
    Contents contents;
    // With no selection the comparison of the empty optional with an id is false, so no device is
    // marked.
    for (const DeviceEntry& device : devices)
        contents.devices.push_back(
            {device.id, device.name, device.batteryPercent, selected == device.id});
    contents.deviceGroup = group(model.deviceGroupTitle(), model.deviceGroup());
    contents.applicationGroup = group("nav.application", MainWindowModel::applicationGroup());
    contents.current = current;
    return contents;
}

// Selection, battery and current section are left out on purpose of the comparison in `render`: a
// reading that goes from 80 to 79 gives an equal shape and keeps the rows.
Sidebar::Shape Sidebar::shape(const Contents& contents) {
    const auto lines = [](const Group& group) {
        std::vector<Line> made;
        for (const Row& row : group.rows)
            made.push_back({row.section, cobaltine::tr(row.nameKey), row.symbol});
        return made;
    };
    Shape shape;
    if (!contents.devices.empty()) shape.devicesTitle = cobaltine::tr("nav.devices");
    for (const Device& device : contents.devices)
        shape.devices.emplace_back(device.id, device.name);
    shape.deviceTitle = cobaltine::tr(contents.deviceGroup.titleKey);
    shape.deviceLines = lines(contents.deviceGroup);
    shape.applicationTitle = cobaltine::tr(contents.applicationGroup.titleKey);
    shape.applicationLines = lines(contents.applicationGroup);
    return shape;
}

void Sidebar::render(const Contents& contents) {
    // The texts are looked up at every render, so that a render pass follows the language.
    Shape wanted = shape(contents);
    // The shape holds translated labels, not keys, so a change of language counts as a difference.
    // The first render finds no shape and builds.
    if (!shape_ || *shape_ != wanted) {
        rebuild(wanted);
        shape_ = std::move(wanted);
    }
    // The index fits both lists: `rebuild` makes one row per device in order, and an equal shape
    // means the same ids and names in the same order.
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        const Device& device = contents.devices[i];
        devices_[i]->setMarked(device.isSelected);
        devices_[i]->setBattery(device.batteryPercent
                                    ? cobaltine::tr("unit.percent", *device.batteryPercent)
                                    : QString());
    }
    // Goes over both groups, so the mark leaves the former row in the same pass. A section without
    // a row leaves them all unmarked.
    for (const auto& [section, row] : sections_)
        row->setMarked(section == contents.current);
}

void Sidebar::rebuild(const Shape& shape) {
    // Later, not at once: the row being clicked may be among them.
    while (QLayoutItem* item = stack_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The row lives on until the event loop deletes it, so it is hidden now to keep it
            // from showing along with the new rows.
            widget->hide();
            widget->deleteLater();
        }
        // `takeAt` hands the item to the caller. Deleting it does not delete its widget, and for
        // spacings and the stretch the item is all there is.
        delete item;
    }
    // These lists point to the rows just given up, so they are emptied before new ones are added.
    devices_.clear();
    sections_.clear();

    if (!shape.devices.empty()) {
        addTitle(shape.devicesTitle);
        for (const auto& [id, name] : shape.devices) {
            auto* row = new SidebarDeviceRow(id, name, this);
            // The id is captured by value, because `shape` is a local of `render` and is gone or
            // moved from by the time of a click.
            QObject::connect(row, &QAbstractButton::clicked, this, [this, id] {
                if (onDevice_) onDevice_(id);
            });
            stack_->addWidget(row);
            devices_.push_back(row);
        }
        // A blank element of its own, so the stack's spacing lies on either side of it.
        auto* gap = new QWidget(this);
        // With a stack spacing of 2 the free room comes to 2 + 12 + 2 = 16.
        gap->setFixedHeight(deviceListGap);
        stack_->addWidget(gap);
    }

    // No device, no section of one: no empty heading either.
    if (!shape.deviceLines.empty()) addTitle(shape.deviceTitle);
    for (const Line& line : shape.deviceLines)
        addSectionRow(line);

    // The extra room goes above every element of the application group, not once above it.
    stack_->addSpacing(MainWindowModel::applicationPadding);
    addTitle(shape.applicationTitle);
    for (const Line& line : shape.applicationLines) {
        // A spacing item gets no stack spacing of its own, so neighbouring rows here lie 12 + 2 =
        // 14 apart, against 2 in the device group.
        stack_->addSpacing(MainWindowModel::applicationPadding);
        addSectionRow(line);
    }
    // Takes the height left over, so the rows stay together at the top.
    stack_->addStretch(1);
}

void Sidebar::addTitle(const QString& text) {
    auto* title = new KitLabel(text, kitFont(11, QFont::DemiBold), KitLabel::Fit::elide,
                               KitLabel::secondary, this);
    title->setContentsMargins(titlePadding, 0, titlePadding, 0);
    stack_->addWidget(title);
}

void Sidebar::addSectionRow(const Line& line) {
    auto* row = new SidebarSectionRow(line.label, line.symbol, this);
    QObject::connect(row, &QAbstractButton::clicked, this, [this, section = line.section] {
        if (onSection_) onSection_(section);
    });
    stack_->addWidget(row);
    sections_.emplace_back(line.section, row);
}

// Null when no row shows the section, as for a device section while the device group is empty.
SidebarSectionRow* Sidebar::sectionRow(const MainSection& section) const {
    for (const auto& [shows, row] : sections_)
        if (shows == section) return row;
    return nullptr;
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), currentTheme().sidebar);
}

}  // namespace cobaltine
