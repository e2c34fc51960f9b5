#pragma once
// PointerTap: what the software remapper needs of the system to take mouse buttons over. While
// started, it holds the pointer nodes that declare an assigned button, swallows the presses of
// those buttons and hands their downs to the remapper on the main executor; everything else of
// those nodes reaches the system unchanged. It also presses synthetic keys on a virtual keyboard
// made when it starts. Buttons are numbered from 0 (left), 1 (right), 2 (middle) on.
//
// Called on the main executor only; `OnDown` is called there too.
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace cobaltine {

class PointerTap {
  public:
    using OnDown = std::function<void(int button)>;

    // One synthetic key press: the modifier keys held around the key, as Linux key codes.
    struct Stroke {
        std::uint16_t key = 0;
        std::vector<std::uint16_t> modifiers;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };

    virtual ~PointerTap() = default;

    // Whether the virtual devices can be made and the pointer nodes to hold open.
    [[nodiscard]] virtual bool hasAccess() = 0;
    // Whether the system offers virtual input devices at all: false when their node does not
    // exist (the kernel module is not loaded), which no access rule can mend.
    [[nodiscard]] virtual bool hasVirtualInput() { return true; }
    // Starts holding the nodes of the assigned buttons, with a virtual keyboard that declares
    // exactly `keys`; false when access is refused (nothing started then).
    [[nodiscard]] virtual bool start(std::set<int> assigned, std::set<std::uint16_t> keys,
                                     OnDown onDown) = 0;
    // The buttons that have an action now; the nodes held follow them.
    virtual void setAssigned(std::set<int> assigned) = 0;
    // Releases every node and removes the virtual devices; harmless when not started.
    virtual void stop() = 0;
    // Presses the stroke on the virtual keyboard: the modifiers down, the key down and up, the
    // modifiers up. Nothing while not started.
    virtual void press(const Stroke& stroke) = 0;
};

}  // namespace cobaltine
