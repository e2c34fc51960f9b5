#include "app/panel/PanelCards.h"

#include <QLabel>

#include "app/cards/AudioCard.h"
#include "app/cards/DPISlider.h"
#include "app/cards/HoldRow.h"
#include "app/cards/KeyboardRows.h"
#include "app/cards/LiftOffRow.h"
#include "app/cards/LightingEditor.h"
#include "app/cards/PollingSelector.h"
#include "app/cards/PowerCard.h"
#include "app/cards/ReceiverCard.h"
#include "app/cards/SensorCard.h"
#include "app/cards/StageSelector.h"
#include "app/cards/SwitchCard.h"
#include "app/cards/WheelCard.h"
#include "app/kit/Card.h"
#include "app/kit/FittedRow.h"
#include "app/kit/KitFont.h"
#include "app/kit/MetricRow.h"

namespace cobaltine {

namespace {

QWidget* locked(QWidget* row, const SettingLocks& locks, const Stored& key,
                const CardEnvironment& environment) {
    auto* lockable = new Lockable({row}, environment.kitText, environment.requestPermission);
    lockable->setLock(lockOf(locks, key));
    return lockable;
}

Card* titled(const CardEnvironment& environment, const char* key, std::vector<QWidget*> rows) {
    auto* card = new Card(environment.key(key));
    for (QWidget* row : rows)
        card->addContent(row);
    return card;
}

}  // namespace

std::vector<QWidget*> pointerRows(const DeviceStore::Device& device, const SettingLocks& locks,
                                  const CardEnvironment& environment) {
    const DeviceState& state = device.state;
    const auto& pointer = state.pointer;
    const std::set<PointerSetting> editable =
        pointer ? pointer->editable : std::set<PointerSetting>{};
    const auto can = [&](PointerSetting setting) { return editable.contains(setting); };
    std::vector<QWidget*> rows;
    if (pointer && pointer->dpi) {
        QWidget* row = nullptr;
        if (pointer->range && can(PointerSetting::dpi)) {
            const std::optional<int> vertical = pointer->vertical;
            row = new DPISlider(environment.key("label.dpi"), *pointer->dpi, *pointer->range,
                                [environment, vertical](int value) {
                                    environment.act(StoreAction::SetDPI{value, vertical});
                                });
        } else {
            auto* value = new QLabel(QString::number(*pointer->dpi));
            value->setFont(kitFont(13, QFont::Medium));
            row = new MetricRow(environment.key("label.dpi"), value);
        }
        rows.push_back(locked(row, locks, Stored::pointer(PointerSetting::dpi), environment));
    }
    if (pointer && pointer->stages) {
        const DPIStages stages = *pointer->stages;
        auto* selector = new StageSelector(stages, can(PointerSetting::activeStage),
                                           [environment, stages](std::uint8_t id) {
                                               DPIStages chosen = stages;
                                               chosen.activeID = id;
                                               environment.act(StoreAction::SetStages{chosen});
                                           });
        rows.push_back(locked(new FittedRow(environment.key("label.stages.short"), selector), locks,
                              Stored::pointer(PointerSetting::activeStage), environment));
    }
    if (pointer && pointer->hold) {
        auto* hold = new HoldRow(
            *pointer->hold, pointer->range, can(PointerSetting::stageColors),
            [environment](const HoldStage& stage) {
                environment.act(StoreAction::SetHoldStage{stage});
            },
            environment);
        hold->setEnabled(can(PointerSetting::hold));
        rows.push_back(locked(hold, locks, Stored::pointer(PointerSetting::hold), environment));
    }
    if (state.rate && device.kind != PeripheralKind::keyboard) {
        auto* polling = new PollingSelector(state.rate->polling, environment);
        auto* row = new FittedRow(environment.key("label.polling.short"), polling);
        row->setEnabled(state.rate->isEditable);
        rows.push_back(locked(row, locks, Stored::rate, environment));
    }
    if (pointer && pointer->liftOff) {
        auto* liftOff =
            new LiftOffRow(environment.key("label.liftOff.short"), *pointer->liftOff, environment);
        liftOff->setEnabled(can(PointerSetting::liftOff));
        rows.push_back(
            locked(liftOff, locks, Stored::pointer(PointerSetting::liftOff), environment));
    }
    return rows;
}

PanelView::CardBuilder panelCards(
    CardEnvironment environment,
    std::function<std::map<int, LightEffect>(const std::string& id)> effects) {
    return [environment, effects](PanelCard card, const DeviceStore::Device& device,
                                  const SettingLocks& locks) -> QWidget* {
        const DeviceState& state = device.state;
        const bool isKeyboard = device.kind == PeripheralKind::keyboard;
        switch (card) {
            case PanelCard::pointer:
                return titled(environment, "nav.pointer", pointerRows(device, locks, environment));
            case PanelCard::keyboard:
                return new SwitchCard(state.switches, isKeyboard ? state.rate : std::nullopt, true,
                                      locks, environment);
            case PanelCard::analog:
                if (!state.keys) return nullptr;
                return titled(environment, "keyboard.keys",
                              {new KeyboardRows(*state.keys, state, locks, environment)});
            case PanelCard::audio:
                // The panel never shows the prompt language or the device's name.
                return new AudioCard({.audio = state.audio, .name = std::nullopt, .locks = locks},
                                     {AudioSetting::noiseCancelling, AudioSetting::voicePrompts,
                                      AudioSetting::sidetone},
                                     environment);
            case PanelCard::lighting:
                if (!state.lighting) return nullptr;
                return new LightingEditor(
                    {.lighting = *state.lighting,
                     .effects = effects ? effects(device.id) : std::map<int, LightEffect>{},
                     .locks = locks},
                    environment);
            case PanelCard::wheel:
                if (!state.wheel) return nullptr;
                return new WheelCard(*state.wheel, locks, environment);
            case PanelCard::sensor:
                if (!state.sensor) return nullptr;
                return new SensorCard(*state.sensor, locks, environment);
            case PanelCard::receiver:
                if (!state.indicators) return nullptr;
                return new ReceiverCard(
                    *state.indicators,
                    {.battery = device.battery,
                     .hertz = state.rate ? std::optional(state.rate->polling.hertz) : std::nullopt},
                    lockOf(locks, Stored::indicators), environment);
            case PanelCard::power:
                if (!state.power) return nullptr;
                return new PowerCard(*state.power, locks, environment);
        }
        return nullptr;
    };
}

}  // namespace cobaltine
