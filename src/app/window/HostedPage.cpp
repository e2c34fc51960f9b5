/*
 * Shows an empty titled card and holds an action for later use.
 */
#include "app/window/HostedPage.h"

#include <QVBoxLayout>

#include "app/kit/Card.h"
#include "app/localization/Tr.h"

namespace cobaltine {

HostedPage::HostedPage(std::string titleKey, std::function<void()> action, QWidget* parent)
    : QWidget(parent), titleKey_(std::move(titleKey)), action_(std::move(action)) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(new Card(cobaltine::tr(titleKey_)));
}

void HostedPage::act() const {
    // The local copy keeps the callable alive even if running it destroys this page.
    const auto action = action_;
    if (action) action();
}

}  // namespace cobaltine
