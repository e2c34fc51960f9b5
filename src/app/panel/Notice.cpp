/*
 * Rebuilds its column of labels and the restore button from each context it is given. A click on
 * the button starts a confirmation, during which events may still be handled, so the context can
 * be replaced or the notice itself deleted before the answer comes. The selection is therefore
 * read before and after the question, and the action goes to `perform_` only when both readings
 * name the same device.
 */
#include "app/panel/Notice.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/NoteButton.h"
#include "app/localization/Tr.h"
#include "app/panel/ClearLater.h"
#include "app/panel/FileNoticeText.h"
#include "app/panel/UnderWayLine.h"

namespace cobaltine {

Notice::Notice(double size, Perform perform, ReadSelection selection, Confirm confirm,
               QWidget* parent)
    : QWidget(parent),
      size_(size),
      perform_(std::move(perform)),
      selection_(std::move(selection)),
      confirm_(std::move(confirm)),
      stack_(new QVBoxLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(4);
    // Stays hidden until the first `setContext` decides whether there is something to show.
    hide();
}

void Notice::setContext(const NoticeContext& context) {
    clearLater(stack_);
    // The old button exists until the event loop deletes it, but `restoreButton()` must no longer
    // return it. The pointer stays null unless this context offers a restore.
    restore_ = nullptr;
    for (const FileNotice& file : context.files)
        stack_->addWidget(new KitLabel(fileNoticeText(file), kitFont(size_), KitLabel::Fit::wrap,
                                       [](const Theme&) { return warningRed(); }));
    if (context.notice) {
        stack_->addWidget(new KitLabel(cobaltine::tr(*context.notice), kitFont(size_),
                                       KitLabel::Fit::wrap,
                                       [](const Theme&) { return warningRed(); }));
    }
    if (context.canRestore) {
        restore_ = new NoteButton(cobaltine::tr("restore.title"));
        restore_->setEnabled(!context.isBusy && !context.isRestoring);
        QObject::connect(restore_, &QPushButton::clicked, this, [this] { confirmRestore(); });
        stack_->addWidget(restore_, 0, Qt::AlignLeft);
        if (context.isRestoring) stack_->addWidget(underWayLine(kitFont(size_)));
    } else if (context.holdsRestorePlace) {
        // The same button, never shown: its place is exactly what the offer will take.
        auto* place = new NoteButton(cobaltine::tr("restore.title"));
        // A layout gives a hidden widget no room unless its policy retains the size.
        // `sizePolicy()` returns a copy, so the change has to be set back.
        QSizePolicy policy = place->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        place->setSizePolicy(policy);
        place->hide();
        stack_->addWidget(place, 0, Qt::AlignLeft);
    }
    // A held place counts as content: hiding the whole notice would give up the room kept inside
    // it.
    setVisible(!context.files.empty() || context.notice || context.canRestore ||
               context.holdsRestorePlace);
}

void Notice::confirmRestore() {
    // A further click while the question is open must not open a second one.
    if (confirming_) return;
    confirming_ = true;
    const auto selected = [this] { return selection_ ? selection_() : std::nullopt; };
    const auto askedAbout = selected();
    QPointer<Notice> self(this);
    const bool confirmed = confirm_ && confirm_(this, cobaltine::tr("restore.confirm"),
                                                cobaltine::tr("restore.title"));
    // The notice may have been deleted during the question, so no member, nor the `selected`
    // lambda that uses `this`, may be touched before this check.
    if (!self) return;
    confirming_ = false;
    // Another device selected meanwhile would have its originals restored.
    if (!confirmed || !isStillSelected(askedAbout, selected())) return;
    // Called through a local copy, since the member would be destroyed in mid-call if the action
    // led to this notice's deletion.
    const auto perform = perform_;
    if (perform) perform(StoreAction::RestoreOriginal{});
}

}  // namespace cobaltine
