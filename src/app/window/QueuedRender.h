#pragma once
// QueuedRender: renders a page on the next turn of the event loop, once however often it is asked
// before then. A page rebuilds its controls when what it shows changes, and a control may not be
// replaced inside its own signal.
#include <QPointer>
#include <QWidget>
#include <functional>

namespace cobaltine {

class QueuedRender {
  public:
    // `render` runs while `page` exists.
    QueuedRender(QWidget* page, std::function<void()> render);

    void request();

  private:
    QPointer<QWidget> page_;
    std::function<void()> render_;
    bool isQueued_ = false;
};

}  // namespace cobaltine
