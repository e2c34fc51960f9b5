#pragma once
// UserMoves: tells a probe that what the user moves on the device with its own buttons (the
// running profile, the running stage, the DPI, a held-DPI value) read otherwise at one of the
// reads made during the probe than at an earlier one, beyond what the probe's own write moved.
// A probe opens one around its rewrite and put-back on its own thread; a driver that reads such a
// value twice within a probe (before its write and again just before it, or in the read-back
// after it) and finds it moved notes it here. A probe that saw the user move learnt nothing: it
// records no verdict and runs again later, but still puts back its own write where that still
// reads as the write left it.
#include "peripherals/device/ThreadScope.h"

namespace cobaltine {

class UserMoves final : public ThreadScope<UserMoves> {
  public:
    UserMoves() = default;

    // Notes a move in the innermost open scope on this thread, if any.
    static void note() {
        if (UserMoves* open = innermost()) open->isSeen_ = true;
    }
    // Notes a move of the running profile: another profile than the one the probe read runs, or
    // ran at one of its reads and was picked back since.
    static void noteProfile() {
        if (UserMoves* open = innermost()) open->isSeen_ = open->isProfileSeen_ = true;
    }

    // Whether a move was noted inside this scope; whether one of them was of the profile.
    [[nodiscard]] bool isSeen() const { return isSeen_; }
    [[nodiscard]] bool isProfileSeen() const { return isProfileSeen_; }

  private:
    bool isSeen_ = false;
    bool isProfileSeen_ = false;
};

}  // namespace cobaltine
