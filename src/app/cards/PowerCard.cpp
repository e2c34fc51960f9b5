/*
 * Shows the power switches and settings as lockable rows and turns each change into a store
 * action. Every update makes a fresh model and compares its shape with the one last built: a
 * different shape replaces the card and its rows, an equal one keeps them. Either way the current
 * values, enabled states and locks are then written into the rows by index, so switches_ and
 * settings_ must stay in the model's order.
 */
#include "app/cards/PowerCard.h"

#include "app/kit/MetricRow.h"
#include "app/kit/ToggleRow.h"

namespace cobaltine {
namespace {

// What decides the rows' widgets: the switches, and each setting's kind of row with its options.
std::vector<std::string> shapeOf(const PowerCardModel& model) {
    // Values, selections, enabled states and locks are left out, so a change in those alone keeps
    // the widgets.
    std::vector<std::string> shape;
    for (const auto& row : model.switches)
        shape.push_back(row.label);
    for (const auto& row : model.settings) {
        if (const auto* dropdown = std::get_if<PowerCardModel::Dropdown>(&row)) {
            std::string entry = dropdown->label + ":";
            // A drop-down labelled "a" with the texts "b" without argument and "c" with argument 5
            // gives "a:b0,c5,", so a changed option text or number rebuilds the card.
            for (const auto& [choice, text] : dropdown->options)
                entry += text.text + std::to_string(text.argument.value_or(0)) + ",";
            shape.push_back(entry);
        } else {
            shape.push_back(std::get<ValueRowModel<PowerSetting>>(row).label);
        }
    }
    return shape;
}

}  // namespace

PowerCard::PowerCard(const PowerState& power, const SettingLocks& locks,
                     const CardEnvironment& environment, QWidget* parent)
    : CardFrame(parent), environment_(environment) {
    update(power, locks);
}

Dropdown<PowerChoice>* PowerCard::dropdown(std::size_t index) const {
    // An index past the last row throws from at(); null only means that the row is of the other
    // kind.
    const auto* row = std::get_if<DropdownRow>(&settings_.at(index));
    return row != nullptr ? row->dropdown : nullptr;
}

AdjustableRow* PowerCard::adjustableRow(std::size_t index) const {
    // The variant stores a pointer, so get_if gives a pointer to that pointer, hence the
    // dereference below.
    const auto* row = std::get_if<AdjustableRow*>(&settings_.at(index));
    return row != nullptr ? *row : nullptr;
}

void PowerCard::update(const PowerState& power, const SettingLocks& locks) {
    const auto model = PowerCardModel::make(power, locks);
    // Before the first build shown_ is empty and differs from every shape, even one without rows,
    // so the constructor's call builds the card.
    if (shown_ != shapeOf(model)) {
        shown_ = shapeOf(model);
        // Both lists hold plain pointers to the old rows. They start again from nothing so that
        // new rows get the indices the loops below use.
        switches_.clear();
        settings_.clear();
        Card* card = replace(environment_.key(model.title));
        for (const auto& row : model.switches) {
            // Copied for the lambda, which outlives the model that row refers to.
            const PowerSwitch power_ = row.setting;
            auto* toggle =
                new ToggleRow(environment_.key(row.label), row.isOn, [this, power_](bool on) {
                    environment_.act(StoreAction::SetPowerSwitch{power_, on});
                });
            auto* lockable =
                new Lockable({toggle}, environment_.kitText, environment_.requestPermission);
            card->addContent(lockable);
            switches_.emplace_back(lockable, toggle);
        }
        for (const auto& row : model.settings) {
            if (const auto* menu = std::get_if<PowerCardModel::Dropdown>(&row)) {
                const PowerSetting setting = menu->setting;
                Dropdown<PowerChoice>::Options options;
                for (const auto& [choice, text] : menu->options)
                    options.push_back({choice, environment_.text(text)});
                const QString label = environment_.key(menu->label);
                auto* dropdown = new Dropdown<PowerChoice>(
                    label, std::move(options), menu->selection,
                    [this, setting](const PowerChoice& choice) {
                        // The picked choice carries the whole state to write, so this handler
                        // needs no case of its own for "never".
                        environment_.act(StoreAction::SetPowerTo{setting, choice.after});
                    });
                dropdown->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // its ideal size
                auto* metric = new MetricRow(label, dropdown);
                auto* lockable =
                    new Lockable({metric}, environment_.kitText, environment_.requestPermission);
                card->addContent(lockable);
                settings_.emplace_back(DropdownRow{lockable, metric, dropdown});
            } else {
                const auto& value = std::get<ValueRowModel<PowerSetting>>(row);
                const PowerSetting setting = value.setting;
                auto* widget = new AdjustableRow(
                    environment_.key(value.label), value.choice, value.lock,
                    [this, setting](int v) {
                        environment_.act(StoreAction::SetPower{setting, v});
                    },
                    environment_);
                card->addContent(widget);
                settings_.emplace_back(widget);
            }
        }
    }
    // Runs after a build too: this is where the switches and drop-downs get their enabled state
    // and lock, which their construction above leaves out.
    for (std::size_t i = 0; i < model.switches.size(); ++i) {
        switches_[i].second->setOn(model.switches[i].isOn);
        switches_[i].second->setEnabled(model.switches[i].isEnabled);
        switches_[i].first->setLock(model.switches[i].lock);
    }
    for (std::size_t i = 0; i < model.settings.size(); ++i) {
        if (const auto* menu = std::get_if<PowerCardModel::Dropdown>(&model.settings[i])) {
            // std::get throws on the wrong kind; the shape check guards against that, as the colon
            // in a drop-down's entry sets it apart from a bare label.
            const auto& widgets = std::get<DropdownRow>(settings_[i]);
            widgets.dropdown->setSelection(menu->selection);
            widgets.row->setEnabled(menu->isEnabled);
            widgets.lockable->setLock(menu->lock);
        } else {
            const auto& value = std::get<ValueRowModel<PowerSetting>>(model.settings[i]);
            std::get<AdjustableRow*>(settings_[i])->update(value.choice, value.lock);
        }
    }
}

}  // namespace cobaltine
