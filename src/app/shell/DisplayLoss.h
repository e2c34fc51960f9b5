#pragma once
// DisplayLoss: the end of the program when its display goes away (a logout, a virtual display or
// a compositor ended). Qt then logs one of its messages, as a warning or, in other Qt versions, as
// a fatal message, and ends the process itself once the handler returns: X11's
// "The X11 connection broke …" is followed by exit(), which skips the end of main and runs the
// static destructors while device workers may still be in a call; Wayland's
// "The Wayland connection broke …" and "The Wayland connection experienced a fatal error …"
// come from Qt's Wayland event thread and are followed by _exit() or an abort, so the demo's folder
// stayed behind and no device left its temporary mode.
//
// This sees those messages in Qt's message handler (after the handler it replaced has logged
// them) and, once for the whole process, ends it as the quit path and main end it: the quit steps
// run (`steps`, see QuitSteps: no display, no nested event loop, bounded in time), then `last`
// (the demo's folder goes), output is flushed and the process ends with status 1 through
// quick_exit, without the static destructors. The handler never returns on such a message.
//
// The steps read the store's state, so they run on the main executor's thread: at once when the
// message arrived there, else handed to it (a post to its event loop, or the main thread itself
// when it logs the loss too) while the thread that got the message waits at most `seconds` and
// a grace for them; the process ends then all the same, and the main thread, once it ran them,
// waits for that end rather than go on with what it was doing. Another loss message meanwhile,
// from any thread, waits for that end. The previous handler comes back when this goes.
#include <QString>
#include <QtGlobal>
#include <functional>

#include "runtime/Executor.h"

namespace cobaltine {

class DisplayLoss {
  public:
    // How long the thread that got the message waits past the steps' own limit for them.
    static constexpr double stepsGrace = 1.0;  // seconds

    // `last` runs on the thread that got the message, right before the end.
    explicit DisplayLoss(std::function<void()> last);
    ~DisplayLoss();
    DisplayLoss(const DisplayLoss&) = delete;
    DisplayLoss& operator=(const DisplayLoss&) = delete;

    // The quit steps to run before `last`, on the thread of `main` (the calling thread), where
    // they take at most `seconds`; replaces those set before. Without steps only `last` runs.
    void setSteps(Executor& main, std::function<void()> steps, double seconds);
    void clearSteps();

    // Whether a message is Qt's word that the display connection broke.
    [[nodiscard]] static bool isLoss(QtMsgType type, const QString& message);
};

}  // namespace cobaltine
