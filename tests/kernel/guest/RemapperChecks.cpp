/*
 * Puts a five-button mouse behind uhid, lets an EvdevPointerTap hold it, and compares what
 * separate evdev readers see on the mouse's own node, the clone and the virtual keyboard. Input
 * goes in through UhidHost, and results come back as kernel events read from the nodes or as
 * callbacks that land in vectors while the ManualExecutor is run. The steps build on each other:
 * the original node is found before the tap first starts, and each start is paired with a stop
 * before the next one. The last part unplugs the mouse while the tap is still running, so the
 * outcome there is the tap's own doing.
 */
#include "tests/kernel/guest/RemapperChecks.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

#include "bench/InputNodesNamed.h"
#include "device_hid/linux/ButtonListener.h"
#include "device_hid/linux/EvdevPointerTap.h"
#include "emulators/hid/EchoHidDevice.h"
#include "runtime/LogCapture.h"
#include "tests/kernel/guest/UhidHost.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine::kernelbench {

namespace {

using Event = std::tuple<int, int, int>;  // type, code, value

constexpr std::uint32_t remapVendor = 0x1532;
constexpr std::uint32_t remapProduct = 0x0086;
constexpr const char* remapMouseName = "Cobaltine Emulated Remap Mouse";
constexpr const char* virtualKeyboardName = "Cobaltine virtual keyboard";

// Five buttons (HID buttons 1 to 5: left, right, middle, side, extra), three bits of padding,
// relative X and Y of one byte each.
const Bytes fiveButtonMouse{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00,
                            0x05, 0x09, 0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01,
                            0x95, 0x05, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x03,
                            0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81,
                            0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0};
// Buttons are counted from 0 here, so button n is bit n of the report's first byte: 1 << 2 is
// 0x04, which the descriptor calls HID button 3.
constexpr std::uint8_t middleBit = 0x04;  // button 2
constexpr std::uint8_t sideBit = 0x08;    // button 3

// The event node paths of the input devices with that name.
std::vector<std::string> nodesNamed(const std::string& name) {
    std::vector<std::string> paths;
    for (const auto& node : bench::inputNodesNamed(name))
        paths.push_back("/dev/input/" + node);
    return paths;
}

// Waits until `holds` or the deadline.
bool waitFor(const std::function<bool()>& holds, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The events other than SYN and MSC that arrive at the node within the time.
std::vector<Event> drainEvents(int fd, std::chrono::milliseconds within) {
    std::vector<Event> events;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 20) <= 0) continue;
        input_event event{};
        // Empties the queue until a read comes back short. This relies on the descriptor being
        // non-blocking, as openReader makes it, since a blocking read would wait here past the
        // deadline.
        while (::read(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
            if (event.type != EV_SYN && event.type != EV_MSC)
                events.emplace_back(event.type, event.code, event.value);
    }
    return events;
}

// Ignores the value, so a press and a release both match; a negated check therefore rules out
// both.
bool hasEvent(const std::vector<Event>& events, int type, int code) {
    for (const auto& [t, c, v] : events)
        if (t == type && c == code) return true;
    return false;
}

// Asks the kernel for the device's present key state, one bit for each key code, instead of
// waiting for events. A failed ioctl counts as a held key, so a check that no key is down fails
// when the state can't be read.
bool holdsAnyKey(int fd) {
    std::array<unsigned char, KEY_MAX / 8 + 1> bits{};
    if (::ioctl(fd, EVIOCGKEY(bits.size()), bits.data()) < 0) return true;
    for (const unsigned char byte : bits)
        if (byte != 0) return true;
    return false;
}

// Gives -1 on failure. Every open of an event node has its own queue that starts empty, so a
// reader must be opened before the input it is meant to see.
int openReader(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

void remapper(const Bench& bench) {
    const auto device =
        std::make_shared<EchoHidDevice>(HidNodeProperties{.reportDescriptor = fiveButtonMouse});
    ManualExecutor executor;
    // Shared by the tap and the button listener, which gives the listener a way to hear presses on
    // a mouse that the tap holds.
    const auto grabbed = std::make_shared<GrabbedPresses>();
    std::vector<int> downs;
    EvdevPointerTap tap(executor, {.rescan = std::chrono::milliseconds(100), .grabbed = grabbed});
    // Used for all three starts, so each runs with the same action on button 3 and the same two
    // keys for the virtual keyboard.
    const auto start = [&] {
        return tap.start({3}, {KEY_A, KEY_LEFTSHIFT}, [&](int button) { downs.push_back(button); });
    };
    // The clone carries the mouse's own name, so only the path tells them apart: the first node of
    // that name that is not the original is taken as the clone. Gives an empty string when there
    // is none.
    const auto cloneOf = [](const std::string& original) {
        for (const auto& path : nodesNamed(remapMouseName))
            if (path != original) return path;
        return std::string();
    };
    std::string clone;
    // Declared outside the block because the block's end unplugs the mouse, and this reader of the
    // clone has to stay open across that.
    int heldClone = -1;
    {
        UhidHost host(device, {.bus = 0x03,
                               .vendorID = remapVendor,
                               .productID = remapProduct,
                               .name = remapMouseName});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "uhid remap mouse arrives");
        if (!node) return;
        // Looked up before the tap starts, while the mouse is the only device of that name. Later
        // a clone shares the name and the first match could be either.
        std::string original;
        (void)waitFor(
            [&] {
                const auto named = nodesNamed(remapMouseName);
                if (!named.empty()) original = named.front();
                return !original.empty();
            },
            std::chrono::seconds(5));
        bench.check(!original.empty(), "the remap mouse has its event node");
        if (original.empty()) return;
        // Builds the three-byte report of the descriptor, which has no report id: send(0, 5) gives
        // 00 05 00. Each report carries the full button state, so send(0) releases whatever was
        // down.
        const auto send = [&](std::uint8_t buttons, std::int8_t dx = 0) {
            (void)host.input(Bytes{buttons, static_cast<std::uint8_t>(dx), 0});
        };

        bench.check(tap.hasAccess(), "uinput and the mouse node give access");
        bench.check(start(), "the tap starts with an action on button 3");
        bench.check(
            waitFor([&] { return !(clone = cloneOf(original)).empty(); }, std::chrono::seconds(5)),
            "the mouse is held through a clone");
        const auto keyboards = nodesNamed(virtualKeyboardName);
        bench.check(keyboards.size() == 1, "one virtual keyboard");
        // The three readers are opened before any input is sent, so their queues collect
        // everything the steps below cause, even while another node is being drained.
        const int originalReader = openReader(original);
        const int cloneReader = openReader(clone);
        const int keyboardReader = keyboards.empty() ? -1 : openReader(keyboards.front());

        std::vector<RawInput> heard;
        auto listener = ButtonListener::start(
            {.tree = SysfsTree("/sys"), .grabbed = grabbed}, executor, remapVendor, remapProduct,
            node->properties.location, [&](const RawInput& input) { heard.push_back(input); });
        bench.check(listener != nullptr, "the button listener starts on the held mouse");

        send(0, 5);
        send(0);
        send(middleBit);
        send(0);
        send(sideBit);
        send(0);
        const auto throughClone = drainEvents(cloneReader, std::chrono::milliseconds(500));
        bench.check(hasEvent(throughClone, EV_REL, REL_X), "the clone passes motion");
        bench.check(hasEvent(throughClone, EV_KEY, BTN_MIDDLE), "the clone passes button 2");
        bench.check(!hasEvent(throughClone, EV_KEY, BTN_SIDE), "the clone swallows button 3");
        // A short wait is enough, because anything that had leaked to this node during the sends
        // above would already be in the reader's queue.
        bench.check(drainEvents(originalReader, std::chrono::milliseconds(100)).empty(),
                    "a reader of the held mouse sees nothing");
        (void)executor.runUntil([&] { return !downs.empty(); }, Seconds{2.0});
        // Comparing the whole vector also shows that button 2, which has no action, did not reach
        // the callback.
        bench.check(downs == std::vector<int>{3}, "button 3's down reaches the remapper once");
        (void)executor.runUntil([&] { return heard.size() >= 2; }, Seconds{2.0});
        // The listener reports the descriptor's numbers, Button page 0x09 and counting from 1, so
        // middleBit is heard as 3 and sideBit as 4, the button the tap calls 3.
        bench.check(heard == std::vector<RawInput>{{0x09, 3, false}, {0x09, 4, false}},
                    "the button listener hears the held presses");
        if (listener) listener->stop();

        tap.press({KEY_A, {KEY_LEFTSHIFT}});
        // An exact comparison, order included: the modifier goes down before the key and comes up
        // after it, and a repeat event in between would fail the check.
        bench.check(drainEvents(keyboardReader, std::chrono::milliseconds(300)) ==
                        std::vector<Event>{{EV_KEY, KEY_LEFTSHIFT, 1},
                                           {EV_KEY, KEY_A, 1},
                                           {EV_KEY, KEY_A, 0},
                                           {EV_KEY, KEY_LEFTSHIFT, 0}},
                    "the virtual keyboard presses the exact stroke");

        tap.stop();
        // Checked without waiting, so stop() has to have both devices gone by the time it returns.
        bench.check(cloneOf(original).empty() && nodesNamed(virtualKeyboardName).empty(),
                    "switching off removes the clone and the keyboard");
        send(sideBit);
        send(0);
        // The same descriptor that saw nothing during the hold now gets events, without being
        // reopened.
        const auto released = drainEvents(originalReader, std::chrono::milliseconds(300));
        bench.check(hasEvent(released, EV_KEY, BTN_SIDE),
                    "after switching off a reader of the mouse sees button 3");
        for (const int fd : {originalReader, cloneReader, keyboardReader})
            if (fd >= 0) ::close(fd);

        // Held by another program: logged and left alone.
        {
            LogCapture log;
            const int other = openReader(original);
            // An exclusive evdev grab belongs to the open descriptor, so it lasts until `other` is
            // closed below.
            bench.check(other >= 0 && ::ioctl(other, EVIOCGRAB, 1) == 0,
                        "another program holds the mouse");
            bench.check(start(), "the tap starts beside it");
            // Three times the rescan interval of 100 ms, so the single message expected below also
            // shows that later rescans do not log again.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            bench.check(cloneOf(original).empty(), "the tap leaves a mouse another program holds");
            const auto logged = log.messages("remapper");
            bench.check(logged.size() == 1 &&
                            logged.front().find("held by another program") != std::string::npos,
                        "and logs it once");
            tap.stop();
            if (other >= 0) ::close(other);
        }

        // Held across switch-on: the mouse is held only once the button is up.
        send(middleBit);
        (void)drainEvents(openReader(original), std::chrono::milliseconds(50));
        const int heldReader = openReader(original);
        bench.check(start(), "the tap starts again with button 2 held");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The wait covers several rescan intervals, so the missing clone is a decision of the tap
        // and not a lack of time.
        bench.check(cloneOf(original).empty(), "a mouse with a button down is not held yet");
        send(0);
        bench.check(
            hasEvent(drainEvents(heldReader, std::chrono::milliseconds(200)), EV_KEY, BTN_MIDDLE),
            "the release reaches a reader of the mouse");
        bench.check(
            waitFor([&] { return !(clone = cloneOf(original)).empty(); }, std::chrono::seconds(5)),
            "then the mouse is held");
        heldClone = openReader(clone);
        // Looks at key state on both nodes: a hold taken in the middle of a press could split the
        // press from its release and leave one side with the button down.
        bench.check(heldClone >= 0 && !holdsAnyKey(heldClone) && !holdsAnyKey(heldReader),
                    "no button is left down on the mouse or its clone");
        if (heldReader >= 0) ::close(heldReader);

        // Unplugged with a button down that passes through the clone: the clone goes with the
        // mouse, so no device is left holding the button (the kernel releases a leaving
        // device's keys to its readers).
        send(middleBit);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        bench.check(heldClone >= 0 && holdsAnyKey(heldClone), "the clone holds button 2");
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "uhid remap mouse removal");
    // The tap has not been stopped yet, so the clone must vanish because its mouse did, and must
    // do so although heldClone is still open.
    bench.check(waitFor([] { return nodesNamed(remapMouseName).empty(); }, std::chrono::seconds(5)),
                "unplugging leaves no clone holding it");
    if (heldClone >= 0) ::close(heldClone);
    tap.stop();
}

}  // namespace cobaltine::kernelbench
