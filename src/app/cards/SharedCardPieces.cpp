/*
 * Builds small card widgets from values and callbacks, and writes numbers as text in their units.
 * The colour row and the default colours read one shared table, so what a user can pick and what
 * effects are completed from stay the same. An adjustable row becomes a toggle or a drop-down by
 * its unit and is then wrapped in a Lockable that carries its lock.
 */
#include "app/cards/SharedCardPieces.h"

#include <QBoxLayout>
#include <QToolButton>
#include <array>

#include "app/kit/Dropdown.h"
#include "app/kit/FittedRow.h"
#include "app/kit/ToggleRow.h"
#include "app/localization/Tr.h"

namespace cobaltine {

namespace {

constexpr std::array<RGB, 8> colors{{
    {255, 0, 0},
    {255, 128, 0},
    {255, 255, 0},
    {0, 255, 0},
    {0, 255, 255},
    {0, 0, 255},
    {160, 0, 255},
    {255, 255, 255},
}};

}  // namespace

// The span points into a constant with static lifetime, so callers may keep it.
std::span<const RGB> lightingDefaults() {
    return colors;
}

QWidget* colorPicker(RGB selection, std::function<void(RGB)> select) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (const RGB& color : colors) {
        auto* swatch = new QToolButton;
        swatch->setFixedSize(18, 18);
        swatch->setAccessibleName(cobaltine::tr("label.color"));
        // A selection outside the eight colours leaves every swatch unmarked.
        const bool isMarked = color == selection;
        // The 9px radius is half of the 18 pixel side, which makes the swatch a disc.
        swatch->setStyleSheet(QString("QToolButton { background: rgb(%1,%2,%3); border-radius: 9px;"
                                      " border: %4px solid %5; }")
                                  .arg(color.red)
                                  .arg(color.green)
                                  .arg(color.blue)
                                  .arg(isMarked ? 2 : 1)
                                  .arg(isMarked ? "palette(text)" : "palette(mid)"));
        // Captures copies, because the handler runs long after this function and its loop variable
        // are gone.
        QObject::connect(swatch, &QToolButton::clicked, swatch, [select, color] {
            if (select) select(color);
        });
        line->addWidget(swatch);
    }
    line->addStretch();
    return row;
}

QWidget* adjustableRow(AdjustableRowPiece piece) {
    QWidget* row = nullptr;
    if (piece.choice.unit == Adjustable::Unit::toggle) {
        auto* toggle =
            new ToggleRow(piece.label, piece.choice.isOn(), [apply = piece.apply](bool on) {
                if (apply) apply(Adjustable::toggleValue(on));
            });
        toggle->box()->setEnabled(piece.choice.isEditable());
        row = toggle;
    } else {
        Dropdown<int>::Options options;
        // Without a naming function the options show the bare number.
        for (int value : piece.choice.values())
            options.push_back({value, piece.name ? piece.name(value) : QString::number(value)});
        auto* choice = new Dropdown<int>(piece.label, std::move(options), piece.choice.value,
                                         [apply = piece.apply](const int& value) {
                                             if (apply) apply(value);
                                         });
        choice->setEnabled(piece.choice.isEditable());
        row = new FittedRow(piece.label, choice);
    }
    auto* lockable = new Lockable({row}, piece.lockText, piece.request);
    lockable->setLock(piece.lock);
    return lockable;
}

QString durationText(int seconds) {
    // The largest unit that divides evenly is used, so nothing is rounded: 7200 is 2 hours, 5400
    // is 90 minutes and 90 is 90 seconds. Zero divides by everything and reads as 0 hours.
    if (seconds % 3600 == 0) return cobaltine::tr("unit.hours", seconds / 3600);
    if (seconds % 60 == 0) return cobaltine::tr("unit.minutes", seconds / 60);
    return cobaltine::tr("unit.seconds", seconds);
}

QString adjustableText(int value, const Adjustable& choice) {
    switch (choice.unit) {
        case Adjustable::Unit::seconds:
            return durationText(value);
        case Adjustable::Unit::percent:
            return cobaltine::tr("unit.percent", value);
        case Adjustable::Unit::milliseconds:
            return cobaltine::tr("unit.milliseconds", value);
        case Adjustable::Unit::degrees:
            return cobaltine::tr("unit.degrees", value);
        // Units without a text of their own show the plain number.
        default:
            return QString::number(value);
    }
}

}  // namespace cobaltine
