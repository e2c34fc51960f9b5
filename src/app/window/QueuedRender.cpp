/*
 * Merges requests into one zero-delay timer call, clearing the flag before `render_` runs so that
 * a request made while rendering queues another.
 */
#include "app/window/QueuedRender.h"

#include <QTimer>

namespace cobaltine {

QueuedRender::QueuedRender(QWidget* page, std::function<void()> render)
    : page_(page), render_(std::move(render)) {}

void QueuedRender::request() {
    if (isQueued_ || !page_) return;
    isQueued_ = true;
    QTimer::singleShot(0, page_.data(), [this] {
        isQueued_ = false;
        render_();
    });
}

}  // namespace cobaltine
