/*
 * Stacks the section's notes above a card with a warning text. Both parts are made once in the
 * constructor; `update` then changes their content and visibility, and hides the whole widget when
 * neither part shows.
 */
#include "app/window/SectionStatus.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/localization/Tr.h"

namespace cobaltine {

SectionStatus::SectionStatus(SectionNotes::Read read, SectionNotes::Perform perform,
                             Confirm confirm, QWidget* parent)
    : QWidget(parent),
      notes_(new SectionNotes(SectionNotes::Form::full, std::move(read), std::move(perform),
                              std::move(confirm), this)),
      unreadable_(new Card(std::nullopt, nullptr, this)),
      unreadableText_(new QLabel) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(Card::spacing);
    stack->addWidget(notes_);
    // Plain text keeps the label from reading markup into the translated text.
    unreadableText_->setTextFormat(Qt::PlainText);
    unreadableText_->setWordWrap(true);
    unreadableText_->setFont(kitFont(unreadableTextSize));
    QPalette palette = unreadableText_->palette();
    palette.setColor(QPalette::WindowText, warningRed());
    unreadableText_->setPalette(palette);
    unreadable_->addContent(unreadableText_);
    unreadable_->hide();
    stack->addWidget(unreadable_);
}

void SectionStatus::update(std::vector<DeviceNote> notes, bool isUnreadable) {
    notes_->setNotes(std::move(notes));
    // Looked up at each update, so the text follows the language even though the label is kept.
    unreadableText_->setText(cobaltine::tr("device.unreadable"));
    unreadable_->setVisible(isUnreadable);
    // `isHidden` tells whether the notes themselves were hidden. `isVisible` would also be false
    // while this widget is hidden, and notes alone could then not bring it back.
    setVisible(!notes_->isHidden() || isUnreadable);
}

}  // namespace cobaltine
