#pragma once
// SideEffect: a write went through but changed other settings too. `isRestored` tells whether
// every one of them was put back afterwards.
namespace cobaltine {

struct SideEffect {
    bool isRestored = false;

    friend bool operator==(const SideEffect&, const SideEffect&) = default;
};

}  // namespace cobaltine
