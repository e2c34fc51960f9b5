/*
 * Shows the sensor settings as rows and separates two kinds of redraw. When the list of settings
 * changes, the card and its rows are built anew; otherwise the existing widgets only receive new
 * values and locks.
 */
#include "app/cards/SensorCard.h"

namespace cobaltine {

SensorCard::SensorCard(const SensorState& sensor, const SettingLocks& locks,
                       const CardEnvironment& environment, QWidget* parent)
    : CardFrame(parent), environment_(environment) {
    update(sensor, locks);
}

void SensorCard::update(const SensorState& sensor, const SettingLocks& locks) {
    const auto model = SensorCardModel::make(sensor, locks);
    std::vector<SensorSetting> settings;
    for (const auto& row : model.rows)
        settings.push_back(row.setting);
    // The null check gives a device without sensor settings its card too, since an empty list
    // equals the initial shown_.
    if (card() == nullptr || settings != shown_) {
        shown_ = settings;
        rows_.clear();
        Card* card = replace(environment_.key(model.title));
        for (const auto& row : model.rows) {
            const SensorSetting setting = row.setting;
            auto* widget = new AdjustableRow(
                environment_.key(row.label), row.choice, row.lock,
                [this, setting](int v) {
                    environment_.act(StoreAction::SetSensor{setting, v});
                },
                environment_);
            card->addContent(widget);
            rows_.push_back(widget);
        }
        return;
    }
    // The settings equal shown_ here, so both vectors have the same length and order.
    for (std::size_t i = 0; i < model.rows.size(); ++i)
        rows_[i]->update(model.rows[i].choice, model.rows[i].lock);
}

}  // namespace cobaltine
