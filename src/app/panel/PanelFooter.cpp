/*
 * Keeps a row of buttons in step with the values handed to update, which rebuilds the row when the
 * inputs entry or the software flag differs from the last shape and otherwise only restyles the
 * pin. Clicks leave through the two callbacks taken at construction. The constructor adds no
 * buttons, so pinButton() is null until the first update.
 */
#include "app/panel/PanelFooter.h"

#include <QHBoxLayout>

#include "app/cards/SymbolButton.h"
#include "app/kit/FooterButton.h"
#include "app/kit/LanternlyLink.h"
#include "app/localization/Tr.h"
#include "app/panel/ClearLater.h"

namespace cobaltine {

PanelFooter::PanelFooter(Open open, std::function<void()> togglePin, QWidget* parent)
    : QWidget(parent),
      open_(std::move(open)),
      togglePin_(std::move(togglePin)),
      row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(0, 2, 0, 0);
    row_->setSpacing(2);
}

void PanelFooter::build(const Shape& shape) {
    clearLater(row_);
    row_->addWidget(new LanternlyLink(false));
    const auto open = [this](MainSection section) {
        return [this, section] {
            // Calls a copy on the stack, so the callable being run stays alive even if opening the
            // section destroys the footer.
            const auto open = open_;
            if (open) open(section);
        };
    };
    if (shape.inputs) {
        row_->addWidget(new FooterButton(cobaltine::tr(labelKey(*shape.inputs)),
                                         std::string(symbolName(*shape.inputs)),
                                         open(MainSection::device(DeviceSection::inputs))));
    }
    if (shape.hasSoftware) {
        row_->addWidget(new FooterButton(cobaltine::tr("nav.software"), "arrow.triangle.swap",
                                         open(MainSection::software)));
    }
    row_->addStretch(1);
    row_->addWidget(new FooterButton(cobaltine::tr("nav.settings"), "slider.horizontal.3",
                                     open(MainSection::general)));
    pin_ = new SymbolButton(
        "pin", [](const Theme& theme) { return theme.secondary; }, cobaltine::tr("panel.pin"));
    pin_->setToolTip(cobaltine::tr("panel.pin"));
    pin_->setCheckable(true);
    connect(pin_, &QAbstractButton::clicked, this, [this] {
        const auto toggle = togglePin_;
        if (toggle) toggle();
    });
    row_->addWidget(pin_);
}

void PanelFooter::update(std::optional<InputsEntry> inputs, bool hasSoftware, bool isPinned) {
    const Shape shape{inputs, hasSoftware};
    // shape_ starts empty and so differs from any Shape: the first update builds even with no
    // inputs and no software, which creates the pin_ used below.
    if (shape != shape_) {
        build(shape);
        shape_ = shape;
    }
    if (isPinned) {
        pin_->setSymbol("pin.fill", [](const Theme& theme) { return theme.accent; });
    } else {
        pin_->setSymbol("pin", [](const Theme& theme) { return theme.secondary; });
    }
    // A click flips a checkable button by itself, so this brings the button back to the flag.
    // setChecked does not emit clicked, so it cannot call togglePin_ again.
    pin_->setChecked(isPinned);
}

}  // namespace cobaltine
