#pragma once
// DisplayLoss: the end of the program when its X server goes away (a logout, a virtual display
// ended). Qt's X11 platform then logs "The X11 connection broke …" and calls exit(), which skips
// the end of main and runs the static destructors while device workers may still be in a call,
// pulling their tables away beneath them. This sees that warning in Qt's message handler (after
// the handler it replaced has logged it) and ends the process as main ends: `last` runs (the
// demo's folder goes), output is flushed, and the process ends with status 1 through
// quick_exit, without the static destructors. The previous handler comes back when this goes.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace cobaltine {

class DisplayLoss {
  public:
    explicit DisplayLoss(std::function<void()> last);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // Whether a message is Qt's word that the X connection broke.
    [[nodiscard]] static bool isLoss(QtMsgType type, const QString& message);

  private:
    std::function<void()> last_;
};

}  // namespace cobaltine
