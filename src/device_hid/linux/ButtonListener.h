#pragma once
// ButtonListener: listens to the buttons, keys and consumer controls of one physical device (a
// vendor and product id at one location: its USB port path or Bluetooth address, so that of two
// units of one model only the one meant is heard) while the user presses one to identify it. It
// reads the evdev nodes of the device's HID devices on a thread of its own: a press is the key
// event with value 1 after the scancode (HID page << 16 | usage) the kernel reports with it; the
// horizontal wheel is consumer AC Pan with the sign of its value. Releases, auto-repeat and pages
// other than button, keyboard and consumer are dropped. Each press reaches the owner on the main
// executor, never on the reader thread. Nodes of the device that appear while it listens join.
// Should the nodes no longer be polled, the reader ends: that is logged and the owner told, on the
// main executor. Nodes the software remapper holds give other readers nothing; their presses come
// through `GrabbedPresses` when the environment names it, and are heard alike when the node is one
// of the device's as the reader found them when it started or at its last look for new nodes, and
// has not ended since: a node's name goes to the next node the kernel makes, perhaps another
// unit's, which is joined, when it is the device's, at the next look.
//
// Started and stopped on the main executor; nothing reaches the owner once stop() has returned
// (or the listener is released, which stops it).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "device_hid/RawInput.h"
#include "device_hid/linux/EvdevSyscalls.h"
#include "device_hid/linux/GrabbedPresses.h"
#include "device_hid/linux/SysfsTree.h"
#include "runtime/Executor.h"

namespace cobaltine {

class ButtonListener {
  public:
    using OnInput = std::function<void(const RawInput&)>;
    // The listener hears nothing more until it is started again.
    using OnEnd = std::function<void()>;

    // Where the listener finds the device's nodes and how it reads them.
    struct Environment {
        SysfsTree tree;
        std::filesystem::path inputFolder = "/dev/input";
        std::shared_ptr<EvdevSyscalls> syscalls = EvdevSyscalls::system();
        // Asks the user for access to input devices (the input-monitoring request).
        std::function<void()> requestAccess = nullptr;
        // How often the reader looks for nodes that appeared.
        std::chrono::milliseconds rescan{1000};
        // The presses of the nodes the software remapper holds; none without remapping.
        std::shared_ptr<GrabbedPresses> grabbed = nullptr;
    };

    // A running listener, or none when no node of the device opens; when access to a node was
    // refused, the access request is made first. `onEnd`, when given, hears that the reader
    // ended by itself.
    [[nodiscard]] static std::unique_ptr<ButtonListener> start(Environment environment,
                                                               Executor& main, int vendorID,
                                                               int productID, std::int64_t location,
                                                               OnInput onInput,
                                                               OnEnd onEnd = nullptr);

    ~ButtonListener();
    ButtonListener(const ButtonListener&) = delete;
    ButtonListener& operator=(const ButtonListener&) = delete;

    // Ends the reader thread and closes the nodes; later presses and presses still on their way
    // to the main executor are dropped. Further calls do nothing.
    void stop();

    struct Reader;
    struct Owner;
    struct Names;

  private:
    ButtonListener(std::shared_ptr<Owner> owner, std::unique_ptr<Reader> reader);

    std::shared_ptr<Owner> owner_;
    std::unique_ptr<Reader> reader_;
    std::thread thread_;
    std::shared_ptr<GrabbedPresses> grabbed_;
    GrabbedPresses::Token grabbedToken_ = 0;
};

}  // namespace cobaltine
