#pragma once
// EvdevPointerTap: the pointer tap on Linux. While started, a reader thread of its own holds
// (EVIOCGRAB) every relative pointer event node (a mouse, a pointing stick; never a touchpad or
// tablet) that declares an assigned button, once that node holds no key down, and re-emits through
// a uinput clone of the node whatever the remapper does not swallow; hot-plugged nodes join at the
// next scan. A clone lives exactly as long as its grab: removing it makes the kernel release what
// it held, so no program is left with a button down. Own clones and the virtual keyboard are never
// held; a node another program holds is logged and left. After SYN_DROPPED the reader resyncs the
// node's state (libevdev) and passes the difference on. The presses of held nodes go to
// `GrabbedPresses` with the node's name, since no other reader hears them now; a listener there
// hears only the nodes of its own unit. Synthetic strokes go through one uinput keyboard made
// when the tap starts.
#include <linux/input.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "device_hid/PointerTap.h"
#include "device_hid/linux/GrabbedPresses.h"
#include "runtime/Executor.h"

struct libevdev;
struct libevdev_uinput;

namespace cobaltine {

class EvdevPointerTap final : public PointerTap {
  public:
    struct Environment {
        std::filesystem::path inputFolder = "/dev/input";
        // Where the nodes' capabilities are read without opening them.
        std::filesystem::path sysfsInput = "/sys/class/input";
        std::filesystem::path uinput = "/dev/uinput";
        // How often the reader looks for nodes that appeared; sooner while a node to hold still
        // has a key down.
        std::chrono::milliseconds rescan{1000};
        std::chrono::milliseconds heldKeyRetry{50};
        std::shared_ptr<GrabbedPresses> grabbed = nullptr;
        // The node names ("event3") the tap may hold; all by default. The demo admits none of
        // the computer's own nodes.
        std::function<bool(const std::string& name)> admits = nullptr;
    };

    EvdevPointerTap(Executor& main, Environment environment);
    ~EvdevPointerTap() override;
    EvdevPointerTap(const EvdevPointerTap&) = delete;
    EvdevPointerTap& operator=(const EvdevPointerTap&) = delete;

    // uinput opens for writing, and every relative pointer node with a button of 2...7 opens for
    // reading (their capabilities are read from sysfs, which needs no access).
    [[nodiscard]] bool hasAccess() override;
    // The uinput node exists.
    [[nodiscard]] bool hasVirtualInput() override;
    [[nodiscard]] bool start(std::set<int> assigned, std::set<std::uint16_t> keys,
                             OnDown onDown) override;
    void setAssigned(std::set<int> assigned) override;
    void stop() override;
    void press(const Stroke& stroke) override;

    // The events of one stroke, in order, each followed by SYN_REPORT.
    [[nodiscard]] static std::vector<input_event> strokeEvents(const Stroke& stroke);
    // The event code of a button: BTN_LEFT + n.
    [[nodiscard]] static int buttonCode(int button) { return BTN_LEFT + button; }

    struct Reader;
    struct Owner;

  private:
    Executor& main_;
    Environment environment_;
    std::shared_ptr<Owner> owner_;
    std::unique_ptr<Reader> reader_;
    std::thread thread_;
    int keyboardFd_ = -1;
    libevdev* keyboardDevice_ = nullptr;
    libevdev_uinput* keyboard_ = nullptr;
};

}  // namespace cobaltine
