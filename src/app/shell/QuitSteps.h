#pragma once
// QuitSteps: the steps that end a run, one piece of code for the two ways a run ends: the quit path
// (AppDelegate::terminate, on aboutToQuit) and a lost display (DisplayLoss).
//
// 1. Every device in a temporary mode is asked to leave it on its own worker, and waited for at
//    most the quit limit. `Wait::eventLoop` (the quit path) runs the store's quit in a nested
//    event loop, so what was queued is written as well; `Wait::blocking` (the display is gone, no
//    event loop may run) blocks the calling thread on a plain deadline and writes nothing queued.
// 2. The keyboards' software key mappings are undone. One that waits for a key held down (the
//    quit shortcut may be one of its keys) is tried again until the quit limit, counted from the
//    start of the steps, has passed, waiting the same way as step 1; one whose key is still held
//    then is left, and so is one whose clearing the system refused (its key state or its keymap
//    could not be read or written); each is named in the last line with its cause by the
//    keyboard's name as the device list shows it, quoted with its control characters escaped (the
//    next start clears it). The line says the mappings were removed, without a "but", only when
//    every clearing was taken.
//
// Each step runs once, whichever way of ending reaches it first: a display lost while the quit
// path waits for the devices skips the asking and still undoes the mappings; a display lost
// while the quit path waits for a held key takes that wait over, blocking, within the same
// limit, and gives the last line itself (the process ends within it); a quit path that starts
// after the display's loss ran them does nothing. Each step is logged, and the last line goes to
// standard error as well. On the main executor's thread.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/StoreLifecycle.h"
#include "store/SoftwareKeyboards.h"

namespace cobaltine {

class QuitSteps {
  public:
    enum class Wait { eventLoop, blocking };

    // `keyboards` may be null (no software keyboards).
    QuitSteps(StoreLifecycle& lifecycle, std::shared_ptr<SoftwareKeyboards> keyboards,
              double seconds);

    // Runs the steps not begun yet, waiting for the devices as `wait` says.
    void run(Wait wait);

  private:
    enum class Unmapping { notBegun, waiting, done };

    // Undoes the mappings, waiting as `wait` says until `deadline`, and gives the last line,
    // unless a run nested in the wait gave it already.
    void unmap(Wait wait, std::chrono::steady_clock::time_point deadline);
    // The last line, naming the keyboards left mapped with their causes.
    [[nodiscard]] static std::string lastLine(
        const std::vector<SoftwareKeyboards::LeftMapped>& left);

    StoreLifecycle& lifecycle_;
    const std::shared_ptr<SoftwareKeyboards> keyboards_;
    const double seconds_;
    std::atomic<bool> isLeaving_{false};
    std::atomic<Unmapping> unmapping_{Unmapping::notBegun};
    std::chrono::steady_clock::time_point unmapDeadline_{};  // set as the unmapping begins
};

}  // namespace cobaltine
