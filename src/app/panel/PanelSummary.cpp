/*
 * Shows the device's name, connection, detail rows, profile choice and battery on one card.
 * shapeOf reduces the model to what decides which widgets exist, build makes those widgets mostly
 * without values, and update builds when the shape has changed and then writes the values. The
 * card has no content until the first update. That call needs a model with a shown device, since
 * shown() is dereferenced without a check. A profile click only calls activate_; the selection is
 * set again from the model at the next update.
 */
#include "app/panel/PanelSummary.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/kit/BatteryGlyph.h"
#include "app/kit/ConnectionGlyph.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/Lockable.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

// A one-argument form of tr, which the connection glyph and the profile lock take as their text
// callback.
QString summaryText(std::string_view key) {
    return cobaltine::tr(key);
}

}  // namespace

PanelSummary::PanelSummary(Activate activate, QWidget* parent)
    : CardFrame(parent), activate_(std::move(activate)) {
    setObjectName(QStringLiteral("summary"));
}

// Takes in labels and the presence of parts, but not the changing values. A battery going from 80
// to 79 percent leaves the shape equal and keeps the widgets, while a renamed profile or a battery
// that disappears gives a new shape.
PanelSummary::Shape PanelSummary::shapeOf(const PanelModel& model) {
    Shape shape;
    shape.hasConnection = model.shown()->connection.has_value();
    for (const auto& [labelKey, value] : model.summaryRows())
        shape.rowLabels.push_back(labelKey);
    if (const auto profiles = model.profiles()) {
        // Makes an empty list first, so a device with profiles but no options still differs from
        // one without profiles.
        shape.profiles.emplace();
        for (const auto& option : profiles->options)
            shape.profiles->emplace_back(option.number, option.label);
    }
    shape.hasBattery = model.battery().has_value();
    return shape;
}

void PanelSummary::build(const PanelModel& model, const Shape& shape) {
    // Only the parts in the shape are made again below, so the others must be null rather than
    // point at widgets of the replaced content. update relies on this when it tests connection_.
    connection_ = nullptr;
    values_.clear();
    profileLock_ = nullptr;
    profiles_ = nullptr;
    battery_ = nullptr;
    percent_ = nullptr;
    glyph_ = nullptr;
    Card* card = replace(std::nullopt);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* info = new QVBoxLayout;
    info->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    if (shape.hasConnection) {
        connection_ = new ConnectionGlyph(*model.shown()->connection, summaryText);
        connection_->setFixedHeight(15);
        header->addWidget(connection_);
    }
    // Created empty, like the row values and the percentage; update fills them in straight after
    // build.
    name_ = new KitLabel(QString(), kitFont(17, QFont::DemiBold), KitLabel::Fit::shrink);
    header->addWidget(name_, 1);
    header->setContentsMargins(0, 0, 0, 2);
    info->addLayout(header);

    if (!shape.rowLabels.empty()) {
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(4);
        int line = 0;
        // The values are stored in the order of the labels, which is the order of summaryRows(),
        // so update can match them by index.
        for (const std::string& labelKey : shape.rowLabels) {
            grid->addWidget(new KitLabel(summaryText(labelKey), kitFont(13), KitLabel::Fit::natural,
                                         &KitLabel::secondary),
                            line, 0);
            auto* value = new KitLabel(QString(), kitFont(13, QFont::Medium), KitLabel::Fit::elide);
            values_.push_back(value);
            grid->addWidget(value, line, 1);
            ++line;
        }
        grid->setColumnStretch(1, 1);
        info->addLayout(grid);
    }

    if (const auto profiles = model.profiles()) {
        auto* line = new QWidget;
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        lineRow->setSpacing(10);
        lineRow->addWidget(new KitLabel(summaryText("label.profile"), kitFont(13),
                                        KitLabel::Fit::natural, &KitLabel::secondary));
        profiles_ = new Segmented<int>(profiles->segments(translatedText), profiles->active,
                                       profiles->selectable(), [this](const int& number) {
                                           // Runs a copy, so the callable survives if activating
                                           // the profile leads to this card being rebuilt or
                                           // destroyed.
                                           const auto activate = activate_;
                                           if (activate) activate(number);
                                       });
        lineRow->addWidget(profiles_);
        profileLock_ = new Lockable({line}, summaryText, {});
        info->addWidget(profileLock_);
    }
    row->addLayout(info, 1);

    if (shape.hasBattery) {
        battery_ = new QWidget;
        auto* column = new QVBoxLayout(battery_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* figures = new QHBoxLayout;
        figures->setSpacing(2);
        percent_ = new KitLabel(QString(), kitFont(40, QFont::DemiBold), KitLabel::Fit::natural);
        // The figure and its percent sign differ in size, 40 against 18, so both ask for baseline
        // alignment rather than being centred on each other.
        figures->addWidget(percent_, 0, Qt::AlignBaseline);
        figures->addWidget(new KitLabel(QStringLiteral("%"), kitFont(18, QFont::Medium),
                                        KitLabel::Fit::natural, &KitLabel::secondary),
                           0, Qt::AlignBaseline);
        column->addLayout(figures);
        // Placeholder charge, overwritten by update in the same pass.
        glyph_ = new BatteryGlyph(0, false);
        column->addWidget(glyph_, 0, Qt::AlignRight);
        // The name stays fixed for the life of the widget; the changing percentage goes into the
        // accessible description in update.
        battery_->setAccessibleName(summaryText("label.battery"));
        battery_->setObjectName(QStringLiteral("battery"));
        battery_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(battery_, 0, Qt::AlignTop);
    }
    card->addContent(body);
}

void PanelSummary::update(const PanelModel& model, const SettingLocks& locks) {
    const Shape shape = shapeOf(model);
    // shape_ is empty before the first update, so that call builds and name_ is set before it is
    // used below.
    if (shape != shape_) {
        build(model, shape);
        shape_ = shape;
    }
    const DeviceStore::Device& device = *model.shown();
    // The presence of a connection is part of the shape, so a non-null glyph means that the device
    // has one to dereference.
    if (connection_ != nullptr) connection_->setConnection(*device.connection);
    name_->setPlain(QString::fromStdString(device.name));
    const auto rows = model.summaryRows();
    // The labels are part of the shape, so after the check above there are as many rows as values.
    // With no firmware known both are empty and nothing is written.
    for (std::size_t index = 0; index < values_.size(); ++index)
        values_[index]->setPlain(QString::fromStdString(rows[index].second));
    // Whether there are profiles is part of the shape too, so profiles_ and profileLock_ exist
    // whenever this branch runs. The same holds for the battery widgets further down.
    if (const auto profiles = model.profiles()) {
        profiles_->setSelection(profiles->active);
        profiles_->setEnabledValues(profiles->selectable());
        profileLock_->setLock(lockOf(locks, Stored::activeProfile));
        // Separate from the lock: a device that is shown without being selected has its profile
        // row disabled even when no lock applies.
        profileLock_->setEnabled(model.isProfileRowEnabled());
    }
    if (const auto battery = model.battery()) {
        percent_->setPlain(QString::number(battery->percent));
        // The glyph takes a fraction, so 80 percent becomes 0.8. Dividing by 100.0 matters: with
        // an integer 100, anything below a full charge would come out as 0.
        glyph_->setCharge(battery->percent / 100.0, battery->isCharging);
        // The inner call formats the percentage and the outer one puts that text into the sentence
        // the model chose, for charging or not.
        battery_->setAccessibleDescription(cobaltine::tr(
            battery->accessibilityKey, cobaltine::tr("unit.percent", battery->percent)));
    }
}

}  // namespace cobaltine
