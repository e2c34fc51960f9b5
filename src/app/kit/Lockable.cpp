/*
 * Stacks the wrapped views, a reason text and a grant button, and leaves it to setLock to decide
 * which of them show or respond. The constructor ends by calling it without a lock, so the widget
 * starts unlocked.
 */
#include "app/kit/Lockable.h"

#include <QBoxLayout>

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"

namespace cobaltine {

std::string lockReasonKey(const Lock& lock) {
    return "lock." + lock.name();
}

Lockable::Lockable(std::vector<QWidget*> content, TextLookup text, RequestPermission request,
                   QWidget* parent)
    : QWidget(parent),
      text_(std::move(text)),
      request_(std::move(request)),
      content_(new QWidget(this)),
      reason_(new KitLabel({}, kitFont(11), KitLabel::Fit::wrap, KitLabel::secondary, this)),
      grant_(new QPushButton(this)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    auto* views = new QVBoxLayout(content_);
    views->setContentsMargins(0, 0, 0, 0);
    views->setSpacing(contentSpacing);
    for (QWidget* view : content)
        views->addWidget(view);
    stack->addWidget(content_);
    stack->addWidget(reason_);
    stack->addWidget(grant_, 0, Qt::AlignLeft);
    grant_->setFont(kitFont(11));  // the small control size
    QObject::connect(grant_, &QPushButton::clicked, this, [this] {
        // The lock is read at the click, not at construction. An owner may also have passed no
        // request function, and calling an empty std::function throws.
        if (!lock_ || !request_) return;
        if (auto permission = lock_->permissionNeeded()) request_(*permission);
    });
    setLock(std::nullopt);
}

void Lockable::setLock(const std::optional<Lock>& lock) {
    lock_ = lock;
    // Disabling the container disables the views in it; the reason and the button are its
    // siblings, so the button still takes clicks.
    content_->setEnabled(!lock);
    reason_->setVisible(lock.has_value());
    reason_->setPlain(lock && text_ ? text_(lockReasonKey(*lock)) : QString());
    const bool asksPermission = lock && lock->permissionNeeded();
    grant_->setVisible(asksPermission);
    grant_->setText(asksPermission && text_ ? text_("lock.permission.grant") : QString());
}

}  // namespace cobaltine
