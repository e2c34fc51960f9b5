/*
 * Lets the user set a keystroke in three ways: modifier switches, a picker of keys, and a capture
 * of the next key pressed. Each sends the whole keystroke through `put_` and leaves `modifiers_`
 * and `usage_` as they are; `setKeystroke` is what changes them, and it redraws through `rebuild`.
 * The switches therefore show the stored keystroke, not the last click.
 */
#include "app/editor/Keystroke.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "app/inputs/CapturedKey.h"
#include "app/inputs/KeyNames.h"
#include "app/kit/KitFont.h"
#include "app/localization/AppLocalizer.h"
#include "app/localization/Tr.h"
#include "app/platform/KeyEvents.h"

namespace cobaltine {

Keystroke::Keystroke(InputLayout layout, std::uint8_t modifiers, std::uint8_t usage, Put put,
                     QWidget* parent)
    : QWidget(parent),
      layout_(std::move(layout)),
      modifiers_(modifiers),
      usage_(usage),
      put_(std::move(put)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    row_ = new QHBoxLayout();
    row_->setSpacing(4);
    row_->setAlignment(Qt::AlignVCenter);
    column->addLayout(row_);

    picker_ = new QComboBox(this);
    picker_->setAccessibleName(cobaltine::tr("action.key.picker"));
    // `activated` comes only from the user's choice, so filling the picker in `rebuild` stores
    // nothing.
    QObject::connect(picker_, &QComboBox::activated, this, [this](int index) {
        const auto picked = picker_->itemData(index).toInt();
        if (put_) put_(modifiers_, std::uint8_t(picked));
    });

    captureSwitch_ = new AccentToggle(cobaltine::tr("action.key.capture"), false, [this](bool on) {
        if (on)
            start();
        else
            capture_.stop();
        // With no active window `start` captures nothing, and this turns the switch back off.
        showCaptureState();
    });
    auto* captureRow = new QHBoxLayout();
    captureRow->addWidget(captureSwitch_);
    captureRow->addStretch();
    column->addLayout(captureRow);

    refusal_ = new KitLabel(cobaltine::tr("action.key.refused"), kitFont(12), KitLabel::Fit::wrap,
                            KitLabel::secondary, this);
    refusal_->setVisible(false);
    column->addWidget(refusal_);

    // The capture also ends by itself, on a key or when the window loses activation; the switch
    // has to follow.
    capture_.setRunningChanged([this](bool) { showCaptureState(); });
    rebuild();
}

void Keystroke::setKeystroke(InputLayout layout, std::uint8_t modifiers, std::uint8_t usage) {
    layout_ = std::move(layout);
    modifiers_ = modifiers;
    usage_ = usage;
    rebuild();
}

void Keystroke::start() {
    isRefused_ = false;
    refusal_->setVisible(false);
    capture_.start(QApplication::activeWindow(), [this](const QKeyEvent& event) {
        const CapturedKey captured = capturedKey(event, layout_);
        switch (captured.kind) {
            case CapturedKey::Kind::key:
                if (put_) put_(captured.modifiers, captured.usage);
                break;
            // The stored keystroke is left alone, and the message stays up until the next `start`
            // hides it.
            case CapturedKey::Kind::refused:
                isRefused_ = true;
                refusal_->setVisible(true);
                break;
            case CapturedKey::Kind::escape:
                break;
        }
    });
    showCaptureState();
}

void Keystroke::hideEvent(QHideEvent* event) {
    // A hidden editor must not swallow the next key.
    capture_.stop();
    QWidget::hideEvent(event);
}

void Keystroke::rebuild() {
    // True in two cases: modifiers are allowed and no switches exist, or they are not allowed and
    // some do.
    if (layout_.allowsModifiers() == switches_.empty()) {
        // Made again only when the layout starts or stops allowing modifiers; never from inside
        // one of their own clicks.
        for (auto* toggle : switches_) {
            toggle->hide();
            toggle->deleteLater();
        }
        switches_.clear();
        if (layout_.allowsModifiers()) {
            int position = 0;
            for (const auto& row : modifierSymbols) {
                const std::uint8_t mask = row.mask;
                auto* toggle = new AccentToggle(
                    QString::fromUtf8(row.symbol.data(), qsizetype(row.symbol.size())), false,
                    [this, mask](bool) {
                        // Flips this one bit and keeps the rest: modifiers 3 with mask 2 become 1,
                        // and 1 with mask 2 becomes 3 again.
                        if (put_) put_(std::uint8_t(modifiers_ ^ mask), usage_);
                        // The switch shows what is stored, which the owner may have changed.
                        showModifiers();
                    },
                    this);
                // Counted from 0, so the switches stand in table order, left of the picker.
                row_->insertWidget(position++, toggle);
                switches_.push_back(toggle);
            }
        }
    }
    showModifiers();
    // True on the first call only; later ones leave the picker where it is.
    if (row_->indexOf(picker_) < 0) {
        row_->addWidget(picker_);
        row_->addStretch();
    }

    std::vector<std::uint8_t> usages = layout_.keys();
    // A stored key the layout does not offer is added at the end so that the picker can show it:
    // with keys 4 and 5 and usage 40, the list is 4, 5, 40 and index 2 is chosen.
    if (std::ranges::find(usages, usage_) == usages.end()) usages.push_back(usage_);
    picker_->clear();
    for (std::uint8_t usage : usages)
        picker_->addItem(QString::fromStdString(keyTitle(usage, appLocalizer())), int(usage));
    picker_->setCurrentIndex(int(std::ranges::find(usages, usage_) - usages.begin()));
    showCaptureState();
}

void Keystroke::showModifiers() {
    // The switches were made in the order of `modifierSymbols`, so one index serves both.
    for (std::size_t i = 0; i < switches_.size(); ++i)
        switches_[i]->setOn((modifiers_ & modifierSymbols[i].mask) != 0);
}

void Keystroke::showCaptureState() {
    const bool isRunning = capture_.isRunning();
    captureSwitch_->setOn(isRunning);
    captureSwitch_->setText(
        cobaltine::tr(isRunning ? "action.key.capturing" : "action.key.capture"));
    // The two texts may differ in width, so the row is laid out again.
    captureSwitch_->updateGeometry();
}

}  // namespace cobaltine
