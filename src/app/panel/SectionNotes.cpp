/*
 * Turns a device's notes into rows of text with the buttons that recover or set aside its write
 * journal. Each new set of notes clears the rows and builds them again from the notes and a fresh
 * reading of the store. A click does not trust what was read at that render: it reads the store
 * again and performs an action only if the new reading still yields one.
 */
#include "app/panel/SectionNotes.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/NoteButton.h"
#include "app/localization/Tr.h"
#include "app/panel/ClearLater.h"
#include "app/panel/UnderWayLine.h"

namespace cobaltine {

SectionNotes::SectionNotes(Form form, Read read, Perform perform, Confirm confirm, QWidget* parent)
    : QWidget(parent),
      form_(form),
      read_(std::move(read)),
      perform_(std::move(perform)),
      confirm_(std::move(confirm)),
      stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(form_ == Form::compact ? 4 : Card::spacing);
}

void SectionNotes::setNotes(std::vector<DeviceNote> notes) {
    notes_ = std::move(notes);
    render();
}

// The search reaches buttons nested in rows and cards, and leaves out those marked stale, which
// can still be children while they wait to be deleted.
std::vector<QPushButton*> SectionNotes::buttons() const {
    std::vector<QPushButton*> found;
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (!button->property("stale").toBool()) found.push_back(button);
    }
    return found;
}

void SectionNotes::render() {
    clearLater(stack_);
    const NotesContext context = read_ ? read_() : NotesContext{};
    const bool isCompact = form_ == Form::compact;
    const QFont font = kitFont(noteTextSize(isCompact));
    // The warning colour does not depend on the theme; the parameter is there to fit the label's
    // colour function.
    const auto red = [](const Theme&) { return warningRed(); };
    for (const NoteRow& row : noteRows(notes_, context)) {
        auto* body = new QWidget;
        auto* lines = new QVBoxLayout(body);
        lines->setSpacing(4);
        lines->setContentsMargins(isCompact ? 4 : 0, 0, isCompact ? 4 : 0, 0);
        lines->addWidget(new KitLabel(
            cobaltine::tr(row.textKey), font, KitLabel::Fit::wrap,
            row.isRed ? KitLabel::Colour(red) : KitLabel::Colour(&KitLabel::secondary)));
        if (row.hasRecover) {
            QPushButton* recover = new NoteButton(cobaltine::tr("journal.recover"), body);
            recover->setEnabled(!context.isBusy && !context.isJournalUnderWay);
            QObject::connect(recover, &QPushButton::clicked, this, [this] {
                const auto action = recoverAction(read_ ? read_() : NotesContext{});
                if (action && perform_) perform_(*action);
            });
            lines->addWidget(recover, 0, Qt::AlignLeft);
        }
        if (row.hasSetAside) {
            if (row.failureKey) {
                lines->addWidget(
                    new KitLabel(cobaltine::tr(*row.failureKey), font, KitLabel::Fit::wrap, red));
            }
            QPushButton* aside = new NoteButton(cobaltine::tr("journal.setAside"), body);
            aside->setEnabled(!context.isBusy && !context.isJournalUnderWay);
            QObject::connect(aside, &QPushButton::clicked, this, [this] { setAside(); });
            lines->addWidget(aside, 0, Qt::AlignLeft);
        }
        // One line explains both disabled buttons, so a row that has the two still gets it once.
        if ((row.hasRecover || row.hasSetAside) && context.isJournalUnderWay)
            lines->addWidget(underWayLine(font));
        if (isCompact) {
            stack_->addWidget(body);
            body->show();
        } else {
            auto* card = new Card;
            card->addContent(body);
            stack_->addWidget(card);
            card->show();
        }
    }
    setVisible(!notes_.empty());
    updateGeometry();
}

// The confirmation may run its own event loop, in which notes can be rendered again or this widget
// deleted. The flag belongs to the widget, not the button, so a rebuilt button cannot open a
// second dialog meanwhile.
void SectionNotes::setAside() {
    if (settingAside_) return;
    settingAside_ = true;
    const auto askedAbout = (read_ ? read_() : NotesContext{}).selected;
    QPointer<SectionNotes> self(this);
    const bool confirmed = confirm_ && confirm_(this, cobaltine::tr("journal.setAside.confirm"),
                                                cobaltine::tr("journal.setAside"));
    // Once the widget is gone no member may be touched, not even the flag.
    if (!self) return;
    // Cleared before the answer is looked at; otherwise one refusal would block every later
    // attempt.
    settingAside_ = false;
    if (!confirmed) return;
    // The journal may have been recovered, or the selection moved, while the dialog was open.
    const auto action = setAsideAction(askedAbout, read_ ? read_() : NotesContext{});
    if (action && perform_) perform_(*action);
}

}  // namespace cobaltine
