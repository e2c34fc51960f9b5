/*
 * Checks input through the real kernel: reports written to an emulated uhid keyboard or mouse are
 * read back as events from its evdev node, or as raw inputs from a button listener. A check hosts
 * its device in an inner scope, waits on the bench for the arrival, drives reports and compares
 * what comes out. Leaving the scope destroys the host, and only then is the removal awaited, so
 * arrivals and removals are taken from the bench in the order they happen. The keyboard checks
 * share the helpers that find, open and read the event node.
 */
#include "tests/kernel/guest/InputChecks.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "device_hid/ObservedInput.h"
#include "device_hid/linux/ButtonListener.h"
#include "device_hid/linux/EvdevKeyMapping.h"
#include "emulators/hid/EchoHidDevice.h"
#include "store/SoftwareKeyboards.h"
#include "tests/kernel/guest/UhidHost.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine::kernelbench {

namespace {

// The longest the button listener check lets its executor run while it waits for inputs.
constexpr Seconds patience{5.0};
// The HID usage page sits above the low 32 bits and the usage within them: page 7, usage 4 is the
// A key. The evdev scan code for the same key, used further down, packs the page 16 bits up
// instead, as 0x70004.
constexpr std::uint64_t keyA = 0x7'0000'0004;
constexpr std::uint64_t keyB = 0x7'0000'0005;
constexpr std::uint64_t keyC = 0x7'0000'0006;
// Usage 0x68 lies above 0x65, the highest key code the boot keyboard below declares, so this is a
// key the keyboard does not have.
constexpr std::uint64_t keyF13 = 0x7'0000'0068;
constexpr auto taken = SystemKeyMapping::Answer::taken;
constexpr auto refused = SystemKeyMapping::Answer::refused;

// The boot keyboard: eight modifier bits, a reserved byte, six key codes of 0x00 to 0x65.
const Bytes bootKeyboard{0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7,
                         0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01,
                         0x75, 0x08, 0x81, 0x01, 0x95, 0x06, 0x75, 0x08, 0x15, 0x00, 0x25, 0x65,
                         0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0};

// Three buttons, five bits of padding, relative X and Y of one byte each.
const Bytes mouse{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19,
                  0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02,
                  0x95, 0x01, 0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                  0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81, 0x06, 0xC0, 0xC0};

// The evdev nodes of the HID node, waited for (the kernel makes them with the HID device).
std::vector<std::string> eventPaths(const SysfsTree& tree, const HidNode& node) {
    // The names are read before the clock is looked at, so there is at least one try. The first
    // listing that is not empty ends the wait; past the deadline the result is an empty list,
    // which callers have to handle.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        const auto names = tree.eventNames(node.name, node.properties.registryID);
        if (!names.empty() || std::chrono::steady_clock::now() > deadline) {
            std::vector<std::string> paths;
            for (const auto& name : names)
                paths.push_back("/dev/input/" + name);
            return paths;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The key code of the next press read from the event node; none when none comes in time.
std::optional<int> nextPress(int fd) {
    // Takes events off the node until one is a key going down (value 1); releases (0) and
    // autorepeats (2) are dropped. It returns at the first press and leaves later events queued:
    // after a press and release of A, the release stays behind and the next call skips it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        // Polling in slices of 100 ms brings the loop back to the deadline test; a timeout and an
        // error are both just tried again.
        if (::poll(&ready, 1, 100) <= 0) continue;
        input_event event{};
        // Drains the queue one event at a time. The node has to be open with O_NONBLOCK: read then
        // fails once the queue is empty, where a blocking read would sit there past the deadline.
        while (::read(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
            if (event.type == EV_KEY && event.value == 1) return event.code;
    }
    return std::nullopt;
}

// Waits for the next event of the key on the event node; false when none comes in time.
bool nextKeyEvent(int fd, int code, int value) {
    // Events that do not match are read and lost, so calls must ask for events in the order the
    // reports cause them: first the press (value 1), then the release (value 0).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        input_event event{};
        while (::read(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event))
            if (event.type == EV_KEY && event.code == code && event.value == value) return true;
    }
    return false;
}

// Whether the node has no key down (EVIOCGKEY); false when its state does not read.
bool holdsNoKey(int fd) {
    EvdevSyscalls::KeyState down{};
    if (EvdevSyscalls::system()->keyState(fd, down) < 0) return false;
    // The state is a bitmap with one bit per key code, so all bytes being zero means that no key
    // is down.
    return std::all_of(down.begin(), down.end(), [](std::uint8_t byte) { return byte == 0; });
}

// A uhid keyboard just plugged in, and its event node opened for reading.
struct ArrivedKeyboard {
    HidNode node;
    // A plain descriptor that the struct does not close; whoever receives the keyboard closes it.
    int fd = -1;
};

// Waits for the keyboard (`what`) to arrive and opens its event node; none, reported as a failed
// check, when one of the steps fails.
std::optional<ArrivedKeyboard> arrivedKeyboard(const Bench& bench, const SysfsTree& tree,
                                               const std::string& what) {
    const auto node = bench.next(HidNodeEvent::Kind::arrived);
    bench.check(node.has_value(), "uhid " + what + " arrives");
    if (!node) return std::nullopt;
    const auto paths = eventPaths(tree, *node);
    // Exactly one node is expected. With more than one the check fails but the run goes on with
    // the first; only an empty list ends it here.
    bench.check(paths.size() == 1, "the " + what + " has its event node");
    if (paths.empty()) return std::nullopt;
    // O_NONBLOCK is what lets the event readers above drain the node without hanging.
    const int fd = ::open(paths.front().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    bench.check(fd >= 0, "the " + what + "'s event node opens");
    if (fd < 0) return std::nullopt;
    return ArrivedKeyboard{*node, fd};
}

}  // namespace

// Applies key mappings straight through EvdevKeyMapping and judges them by the key codes that real
// presses of A produce: mapped to B, cleared again, then a mapping that must be refused.
void keyMapping(const Bench& bench) {
    const auto device =
        std::make_shared<EchoHidDevice>(HidNodeProperties{.reportDescriptor = bootKeyboard});
    {
        UhidHost host(device, {.bus = 0x03,
                               .vendorID = 0x1532,
                               .productID = 0x0227,
                               .name = "Cobaltine Emulated Keyboard"});
        const SysfsTree tree("/sys");
        const auto keyboard = arrivedKeyboard(bench, tree, "keyboard");
        if (!keyboard) return;
        const HidNode& node = keyboard->node;
        const int fd = keyboard->fd;
        // In the eight-byte report byte 0 holds the modifiers and byte 2 the first key code, here
        // usage 0x04 for A. The all-zero report then lifts the key, so that the next call starts
        // from a fresh press.
        const auto pressA = [&] {
            (void)host.input(Bytes{0, 0, 0x04, 0, 0, 0, 0, 0});
            (void)host.input(Bytes(8, 0));
            return nextPress(fd);
        };

        EvdevKeyMapping mapping(tree);
        // The location comes from the node that arrived and the ids repeat those given to the
        // host, so the candidate describes this very keyboard.
        const DeviceCandidate candidate{
            .location = node.properties.location, .vendorID = 0x1532, .productID = 0x0227};
        bench.check(mapping.apply({{keyA, keyB}}, candidate) == taken,
                    "key mapping A to B applies");
        bench.check(pressA() == KEY_B, "A reads as KEY_B");
        // An empty mapping is how a mapping is taken off: A has to go back to its own code.
        bench.check(mapping.apply({}, candidate) == taken, "the empty key mapping applies");
        bench.check(pressA() == KEY_A, "A reads as KEY_A again");
        // One pair is possible and the other names F13, which this keyboard lacks. The press that
        // follows must still read as A, not C, which shows that a refused mapping is not applied
        // in part.
        bench.check(mapping.apply({{keyA, keyC}, {keyF13, keyB}}, candidate) == refused,
                    "a remap of a key the keyboard lacks answers false");
        bench.check(pressA() == KEY_A, "and A is left as it was");
        ::close(fd);
    }
    // The host is gone with the scope above, so the kernel has a removal to report by now.
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "uhid keyboard removal");
}

// Changes the mapping through SoftwareKeyboards while A is down. A key's release has to carry the
// code its press had: if B went down and the release came as A or C, a reader would be left with B
// held. So each change is expected to wait until A is up.
void heldKeyMapping(const Bench& bench) {
    const auto device =
        std::make_shared<EchoHidDevice>(HidNodeProperties{.reportDescriptor = bootKeyboard});
    {
        UhidHost host(device, {.bus = 0x03,
                               .vendorID = 0x1532,
                               .productID = 0x0228,
                               .name = "Cobaltine Emulated Held Keyboard"});
        const SysfsTree tree("/sys");
        const auto keyboard = arrivedKeyboard(bench, tree, "second keyboard");
        if (!keyboard) return;
        const HidNode& node = keyboard->node;
        const int fd = keyboard->fd;
        // Reads the keymap entry for A's scan code (page 7, usage 4) from the node. It shows the
        // mapping in force without sending a report or using up any queued event.
        const auto sends = [&] { return EvdevSyscalls::system()->keyCode(fd, 0x70004); };
        // Sends the press alone, so A stays down until releaseA sends the all-zero report. The
        // code passed in is the one expected from the mapping in force, not the physical key.
        const auto holdA = [&](int code) {
            (void)host.input(Bytes{0, 0, 0x04, 0, 0, 0, 0, 0});
            return nextKeyEvent(fd, code, 1);
        };
        const auto releaseA = [&](int code) {
            (void)host.input(Bytes(8, 0));
            return nextKeyEvent(fd, code, 0);
        };

        // The software keys of the keyboard, slot 1 printing A, over the system key mapping.
        testing::TemporaryFolder folder;
        Defaults defaults(folder.store());
        EvdevKeyMapping mapping(tree);
        // Time on this executor moves only when the check advances it, so the retry for a held key
        // runs exactly where advance is called.
        ManualExecutor executor;
        const auto keyboards = SoftwareKeyboards::make(executor, defaults, mapping);
        KeyboardArrangement arrangement;
        // Slot 1 is the link between the parts: its cap is usage 0x04 (A), and the assignment to
        // slot 1 of "usb-1" below is usage 0x05 (B), which together make the mapping from A to B.
        arrangement.keys.push_back({.slot = 1, .x = 1});
        arrangement.caps = {{1, InputAction::key(0, 0x04)}};
        keyboards->attach({DeviceCandidate{.location = node.properties.location,
                                           .vendorID = 0x1532,
                                           .productID = 0x0228,
                                           .name = "held"},
                           "usb-1", arrangement, "Held Keyboard"},
                          "uhid.held");
        keyboards->assign(InputAction::key(0, 0x05), 1, "usb-1");
        keyboards->setEnabled(true);
        bench.check(sends() == KEY_B, "A is mapped to B");

        // Switched off while A is held: the mapping is cleared once A is up.
        bench.check(holdA(KEY_B), "A held reads as B down");
        // Switching off must not touch the keymap yet, as B is down on the node; the clearing is
        // left to the retry after the release.
        keyboards->setEnabled(false);
        bench.check(sends() == KEY_B, "switched off with A held, A still sends B");
        bench.check(releaseA(KEY_B), "A's release reads as B up");
        // One retry interval is enough, since A is already up when the retry looks.
        executor.advance(SoftwareKeyboards::heldKeyRetry);
        bench.check(sends() == KEY_A && holdsNoKey(fd),
                    "then the mapping is cleared and no key is down");

        // A's assignment changed while A is held.
        keyboards->setEnabled(true);
        bench.check(holdA(KEY_B), "A held again reads as B down");
        // Usage 0x06 is C. The old mapping to B stays until A is released, and only then does the
        // new one replace it.
        keyboards->assign(InputAction::key(0, 0x06), 1, "usb-1");
        bench.check(sends() == KEY_B, "reassigned with A held, A still sends B");
        bench.check(releaseA(KEY_B), "A's release reads as B up again");
        executor.advance(SoftwareKeyboards::heldKeyRetry);
        bench.check(sends() == KEY_C && holdsNoKey(fd), "then A sends C and no key is down");

        // The quit's clearing with A held: it waits for A's release, as long as the quit lets it.
        bench.check(holdA(KEY_C), "A held reads as C down");
        int waits = 0;
        // The callback is the wait between tries, in real time. Its third call releases A, and
        // releaseA returns after the event was read, so the kernel already has the key up at the
        // next try. Returning false at the 40th call would end the wait.
        const auto left = keyboards->removeAll([&] {
            std::this_thread::sleep_for(SoftwareKeyboards::heldKeyRetry);
            if (++waits == 3) (void)releaseA(KEY_C);
            return waits < 40;
        });
        // Exactly three waits show that the clearing did not go through while A was down and
        // needed no further wait after the release.
        bench.check(left.empty() && waits == 3 && sends() == KEY_A,
                    "the quit clears the mapping once A is up");
        bench.check(holdsNoKey(fd), "and a reader of the keyboard sees no key down");

        // A run killed with the mapping on: nothing of it runs at its end, and the kernel keeps
        // the keyboard's keymap as it was. A new start with remapping off finds the mark the run
        // saved and clears the mapping.
        testing::TemporaryFolder runs;
        const SoftwareKeyboards::Attached attached{
            DeviceCandidate{.location = node.properties.location,
                            .vendorID = 0x1532,
                            .productID = 0x0228,
                            .name = "held"},
            "usb-1", arrangement, "Held Keyboard"};
        {
            // These settings are saved in a folder of their own, which the restarted run below
            // opens again. The run's objects end with this scope, and the next check needs the
            // mapping to outlive them.
            Defaults killedDefaults(runs.store());
            const auto killed = SoftwareKeyboards::make(executor, killedDefaults, mapping);
            killed->assign(InputAction::key(0, 0x05), 1, "usb-1");
            killed->setEnabled(true);
            killed->attach(attached, "uhid.held");
        }
        bench.check(sends() == KEY_B, "a run killed with A mapped to B leaves A sending B");
        Defaults restarted(runs.store());
        const auto next = SoftwareKeyboards::make(executor, restarted, mapping);
        // Remapping is off before the keyboard is attached, so clearing the old mapping is left to
        // the saved mark and the attach.
        next->setEnabled(false);
        next->attach(attached, "uhid.held");
        bench.check(sends() == KEY_A && holdsNoKey(fd),
                    "a new start with remapping off leaves the keyboard sending its own codes");
        (void)host.input(Bytes{0, 0, 0x04, 0, 0, 0, 0, 0});
        // Beyond the keymap entry, this follows a real press and release through the node.
        bench.check(nextKeyEvent(fd, KEY_A, 1) && releaseA(KEY_A), "and A reads as A");
        ::close(fd);
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(),
                "uhid second keyboard removal");
}

// Runs a button listener on an emulated mouse, first with single clicks and then with a thread
// that clicks without pause while the listener is stopped. The event nodes get time to appear
// before the listener starts.
void buttonListener(const Bench& bench) {
    const auto device =
        std::make_shared<EchoHidDevice>(HidNodeProperties{.reportDescriptor = mouse});
    {
        UhidHost host(device, {.bus = 0x03,
                               .vendorID = 0x1532,
                               .productID = 0x0085,
                               .name = "Cobaltine Emulated Buttons"});
        const auto node = bench.next(HidNodeEvent::Kind::arrived);
        bench.check(node.has_value(), "uhid mouse arrives");
        if (!node) return;
        (void)eventPaths(SysfsTree("/sys"), *node);

        ManualExecutor executor;
        // Declared before the listener, whose callback refers to it, so it outlives the listener
        // on every way out of the scope.
        std::vector<RawInput> heard;
        auto listener = ButtonListener::start(
            {.tree = SysfsTree("/sys")}, executor, 0x1532, 0x0085, node->properties.location,
            [&](const RawInput& input) { heard.push_back(input); });
        bench.check(listener != nullptr, "the listener starts on the mouse");
        if (!listener) return;
        // The first byte carries the buttons, one bit each: 0x01 is button 1 (left) and 0x04 is
        // button 3 (middle). The two zero bytes are the X and Y movement.
        const auto click = [&](std::uint8_t buttons) {
            (void)host.input(Bytes{buttons, 0, 0});
            (void)host.input(Bytes{0, 0, 0});
        };
        // Waits for the count, then runs the executor for another 0.2 s with a condition that is
        // never met, so that a surplus input, such as one for the release, would show in the size.
        const auto settle = [&](std::size_t count) {
            (void)executor.runUntil([&] { return heard.size() >= count; }, patience);
            (void)executor.runUntil([] { return false; }, Seconds{0.2});  // anything more
        };

        click(0x04);
        settle(1);
        bench.check(heard == std::vector<RawInput>{{0x09, 3, false}},
                    "a middle press and release is one raw input");
        bench.check(!heard.empty() && ObservedInput::make(heard.front()) ==
                                          ObservedInput{InputAction::mouse(MouseButton::middle)},
                    "which observes the middle button");
        click(0x01);
        // The count is a running total: the middle click before and this left one.
        settle(2);
        bench.check(heard.size() == 2 && heard.back() == RawInput{0x09, 1, false} &&
                        !ObservedInput::make(heard.back()),
                    "the left press observes nothing");

        // Written by this thread and read by the sender, hence atomic.
        std::atomic<bool> sending = true;
        std::thread sender([&] {
            while (sending) {
                click(0x04);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        (void)executor.runUntil([&] { return heard.size() >= 5; }, patience);
        // Stopped in the middle of the traffic, with the sender still clicking about every 2 ms.
        listener->stop();
        const std::size_t stopped = heard.size();
        // Clicks go on during the sleep, and runUntilIdle then runs whatever is queued on the
        // executor, so a late delivery would raise the size above the one noted.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        executor.runUntilIdle();
        // Two inputs came from the single clicks, so at least five means that three or more of the
        // sender's clicks were heard before the stop.
        bench.check(stopped >= 5 && heard.size() == stopped,
                    "a listener stopped while the device sends delivers nothing more");
        // The listener is destroyed while the clicks still come. The sender is joined before the
        // scope ends because it uses the host and the flag by reference, and destroying a joinable
        // thread ends the program.
        listener.reset();
        sending = false;
        sender.join();
    }
    bench.check(bench.next(HidNodeEvent::Kind::removed).has_value(), "uhid mouse removal");
}

}  // namespace cobaltine::kernelbench
