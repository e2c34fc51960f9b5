// The key mapping's calls swept over the kernel stand-in: for each call the software keys make
// (switching remapping on, switching it off, the try again once a held key is up, the quit's
// rounds), at every call on a node it makes, one node of the keyboard ends (the tree still listing
// it), its HID device leaves, one that had left comes back, or its name goes to another unit's
// node; for keyboards of one to three HID devices on USB, Bluetooth LE and classic. Each point is
// held against what the rules say, read from the stand-in's state and the sweep's own account of
// the devices: no other unit's keymap is written, every keyboard HID device of the unit still
// there carries what the program wants once its tries again are done, and the quit names exactly
// the keyboards left mapped (a key it changes still held, else a clearing the system refused),
// each once, in id order. The reads of one keymap, one scancode after the other through one node,
// count as one point at their start; one sweep takes each read as a point, to show that a change
// in their midst does as one at their start.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_hid/BluetoothSource.h"
#include "device_hid/linux/EvdevKeyMapping.h"
#include "store/SoftwareKeyboards.h"
#include "tests/device_hid/linux/EvdevDevices.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/ManualExecutor.h"

namespace cobaltine::testing::keymappingsweep {

using LeftMapped = SoftwareKeyboards::LeftMapped;
using Keymap = std::shared_ptr<FakeEvdev::Keymap>;
using Codes = std::map<std::uint32_t, std::uint32_t>;

constexpr std::uint32_t capsLock = 0x70039, keyA = 0x70004, leftCtrl = 0x700E0;
constexpr HIDUsage keyboardUsage{0x01, 0x06};

enum class Transport { usb, lowEnergy, classic };
enum class Part { keys, consumer, vendor };
enum class Call { switchOn, switchOff, heldKeyRetry, quit };
enum class Event { ends, leaves, returns, reused };

constexpr const char* transportNames[] = {"USB", "Bluetooth LE", "classic Bluetooth"};
constexpr const char* callNames[] = {"switching on", "switching off", "the held key's try again",
                                     "the quit's rounds"};
constexpr const char* eventNames[] = {"ends", "leaves", "returns", "is reused by another unit"};

struct Board {
    const char* name;
    std::vector<std::pair<Part, int>> devices;  // each HID device with its number of nodes
};
const Board boards[] = {
    {"keys", {{Part::keys, 1}}},
    {"keys of two nodes, consumer", {{Part::keys, 2}, {Part::consumer, 1}}},
    {"keys, keys, vendor", {{Part::keys, 1}, {Part::keys, 1}, {Part::vendor, 1}}},
};

// The kernel's own codes of the stand-in's keys.
Codes own() {
    Codes codes = EvdevDevices::standardKeys().codes;
    codes[capsLock] = KEY_CAPSLOCK;
    codes[leftCtrl] = KEY_LEFTCTRL;
    return codes;
}
// What the program maps: Caps Lock sends Left Ctrl, A sends B.
Codes mapped() {
    Codes codes = own();
    codes[capsLock] = KEY_LEFTCTRL;
    codes[keyA] = KEY_B;
    return codes;
}
// Another program's mapping on another unit: A sends Left Alt.
Codes foreign() {
    Codes codes = own();
    codes[keyA] = KEY_LEFTALT;
    return codes;
}

// Slot 1 prints Caps Lock, slot 2 prints A.
KeyboardArrangement drawing() {
    KeyboardArrangement a;
    a.keys = {{.slot = 1, .x = 1}, {.slot = 2, .x = 2}};
    a.caps = {{1, InputAction::key(0, 0x39)}, {2, InputAction::key(0, 0x04)}};
    return a;
}

// One HID device as the sweep keeps account of it.
struct Hid {
    Part part = Part::keys;
    int place = 0;
    int interface = 0;
    int hidraw = 0;
    std::vector<std::string> nodes;  // their paths
    Keymap keymap;
    bool isPresent = true;
    std::set<std::string> ended;  // nodes that ended while the tree still lists them

    [[nodiscard]] std::vector<std::string> live() const {
        std::vector<std::string> paths;
        if (!isPresent) return paths;
        for (const std::string& node : nodes)
            if (!ended.contains(node)) paths.push_back(node);
        return paths;
    }
};

// One point of the sweep: the devices, the program over them, and the change at the point.
class Bench {
  public:
    Bench(Transport transport, const Board& board, Call call, std::size_t target, Event event,
          long point, bool isEveryRead)
        : transport_(transport),
          call_(call),
          target_(target),
          event_(event),
          point_(point),
          isEveryRead_(isEveryRead) {
        for (std::size_t i = 0; i < board.devices.size(); ++i)
            unit_.push_back(plug(0, static_cast<int>(i), board.devices[i].first,
                                 board.devices[i].second, own()));
        twin_ = plug(1, 0, Part::keys, 1, foreign());
        keyboards_->assign(InputAction::key(0, 0xE0), 1, "usb-1");  // Caps Lock sends Left Ctrl
        keyboards_->assign(InputAction::key(0, 0x05), 2, "usb-1");  // A sends B
        keyboards_->attach({candidate(unit_.front(), "board"), "usb-1", drawing(), "Board"},
                           "kbd.1");
        if (call_ == Call::quit) {
            refusing_ = plug(3, 0, Part::keys, 1, own());
            keyboards_->assign(InputAction::key(0, 0x05), 2, "usb-3");
            keyboards_->attach({candidate(refusing_, "refusing"), "usb-3", drawing(), "Refusing"},
                               "kbd.3");
        }
    }

    // Runs the call, the change made at the point-th call on a node (none when negative); the
    // number of calls on nodes it made.
    long run() {
        if (call_ != Call::switchOn) keyboards_->setEnabled(true);
        if (event_ == Event::returns) leave(unit_[target_]);
        hold_ = holdingNode();
        if (call_ == Call::heldKeyRetry || call_ == Call::quit) press(hold_, 1);
        if (call_ == Call::heldKeyRetry) {
            keyboards_->setEnabled(false);  // waits for the key
            press(hold_, 0);
        }
        if (call_ == Call::quit) {
            devices_.evdev->setOpenError(refusing_.nodes.front(), EACCES);
            refusingWrites_ = refusing_.keymap->writes;
        }
        // The reads of one keymap, scancode after scancode through one node, are one point, at
        // their start, unless every read is swept: a change in their midst meets the same next
        // read as one before them.
        devices_.evdev->setBeforeCall([this](FakeEvdev::Call call, const std::string& path) {
            const bool isRead = call == FakeEvdev::Call::keyCode;
            if (isRead && last_ == path && !isEveryRead_) return;
            last_ = isRead ? path : std::string();
            if (calls_++ == point_) change();
        });
        switch (call_) {
            case Call::switchOn:
                keyboards_->setEnabled(true);
                break;
            case Call::switchOff:
                keyboards_->setEnabled(false);
                break;
            case Call::heldKeyRetry:
                executor_.advance(SoftwareKeyboards::heldKeyRetry);
                break;
            case Call::quit: {
                int waited = 0;
                // The unit's key is let go at the first wait.
                left_ = keyboards_->removeAll([&] {
                    if (++waited > 1) return false;
                    press(hold_, 0);
                    return true;
                });
                break;
            }
        }
        const long made = calls_;
        devices_.evdev->setBeforeCall(nullptr);
        for (int i = 0; i <= SoftwareKeyboards::nodeChangeTries && executor_.pendingTimers() > 0;
             ++i)
            executor_.advance(SoftwareKeyboards::heldKeyRetry);
        return made;
    }

    // What the rules say against what the point left; empty when it holds.
    [[nodiscard]] std::string fault() const {
        std::vector<std::string> faults;
        const auto isWritten = [](const Hid& hid) { return hid.keymap->writes != 0; };
        if (isWritten(twin_) || twin_.keymap->codes != foreign())
            faults.push_back("the twin's keymap was written");
        for (const Keymap& stranger : strangers_)
            if (stranger->writes != 0 || stranger->codes != foreign())
                faults.push_back("the keymap of the unit that took a freed name was written");
        const Codes wanted = call_ == Call::switchOn ? mapped() : own();
        for (std::size_t i = 0; i < unit_.size(); ++i) {
            const Hid& hid = unit_[i];
            if (hid.part != Part::keys) {
                if (isWritten(hid)) faults.push_back(fmt::format("HID device {} written", i));
                continue;
            }
            if (!hid.live().empty() && hid.keymap->codes != wanted)
                faults.push_back(fmt::format("HID device {} does not carry what is wanted", i));
        }
        if (executor_.pendingTimers() != 0) faults.push_back("tries again left waiting");
        if (call_ == Call::quit) {
            if (refusing_.keymap->writes != refusingWrites_ || refusing_.keymap->codes == own())
                faults.push_back("the refusing keyboard's keymap changed");
            // In id order: the unit, the refusing keyboard.
            std::vector<LeftMapped> expected;
            if (const auto cause = leftMapped(unit_)) expected.push_back({"Board", *cause});
            if (const auto cause = leftMapped({refusing_}))
                expected.push_back({"Refusing", *cause});
            if (left_ != expected) {
                std::vector<std::string> named;
                for (const LeftMapped& keyboard : left_)
                    named.push_back(fmt::format(
                        "{} ({})", keyboard.name,
                        keyboard.cause == LeftMapped::Cause::keyHeld ? "held" : "refused"));
                faults.push_back(fmt::format("the quit names [{}], {} expected",
                                             fmt::join(named, ", "), expected.size()));
            }
        }
        return fmt::format("{}", fmt::join(faults, "; "));
    }

  private:
    [[nodiscard]] std::string address(int place) const {
        return fmt::format("{}:{:02x}",
                           transport_ == Transport::classic ? "00:1b:66:00:00" : "c0:ff:ee:00:00",
                           place + 1);
    }

    // A HID device of the unit at `place`, fresh from the kernel with `codes`.
    Hid plug(int place, int interface, Part part, int nodes, const Codes& codes) {
        static constexpr HIDUsage usages[] = {keyboardUsage, {0x0C, 0x01}, {0xFF00, 0x01}};
        const HIDUsage usage = usages[static_cast<int>(part)];
        const int reused = devices_.reusedEvent;
        const int before = devices_.events;
        Hid hid;
        hid.part = part;
        hid.place = place;
        hid.interface = interface;
        const FakeEvdev::Keymap keymap{.codes = codes};
        switch (transport_) {
            case Transport::usb:
                hid.keymap =
                    devices_.device(std::to_string(2 + place), interface, usage, nodes, keymap);
                break;
            case Transport::lowEnergy:
            case Transport::classic:
                hid.keymap = devices_.bluetooth(transport_ == Transport::classic
                                                    ? EvdevDevices::Link::classic
                                                    : EvdevDevices::Link::lowEnergy,
                                                address(place), usage, nodes, keymap);
                break;
        }
        hid.hidraw = devices_.devices;
        if (reused != 0) hid.nodes.push_back(EvdevDevices::path(reused));
        for (int event = before + 1; event <= devices_.events; ++event)
            hid.nodes.push_back(EvdevDevices::path(event));
        return hid;
    }

    [[nodiscard]] DeviceCandidate candidate(const Hid& hid, const std::string& name) const {
        DeviceCandidate found;
        switch (transport_) {
            case Transport::usb:
                found = {.location = devices_.location(hid.hidraw),
                         .vendorID = EvdevDevices::vendorID,
                         .productID = EvdevDevices::productID};
                break;
            case Transport::lowEnergy:
                found = BluetoothSource::candidate(devices_.node(hid.hidraw));
                break;
            case Transport::classic: {
                std::string upper = address(hid.place);
                for (char& c : upper)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                found = EvdevDevices::classicCandidate(upper);
                break;
            }
        }
        found.name = name;
        return found;
    }

    void leave(Hid& hid) {
        devices_.unplug(hid.hidraw);
        hid.isPresent = false;
    }

    // The first node of the unit's first keys device there: where its key is held.
    [[nodiscard]] std::string holdingNode() const {
        for (const Hid& hid : unit_)
            if (hid.part == Part::keys && !hid.live().empty()) return hid.live().front();
        return {};
    }
    // A's key on the unit, while the node it is held on is still the unit's.
    void press(const std::string& node, int value) {
        for (const Hid& hid : unit_)
            for (const std::string& live : hid.live())
                if (live == node) devices_.evdev->key(node, keyA, value);
    }

    void change() {
        Hid& hid = unit_[target_];
        switch (event_) {
            case Event::ends:
                devices_.evdev->end(hid.nodes.front());
                hid.ended.insert(hid.nodes.front());
                return;
            case Event::leaves:
                leave(hid);
                return;
            case Event::returns: {
                // It comes back fresh, at its place, taking its first node's freed name.
                devices_.reusedEvent = std::stoi(
                    hid.nodes.front().substr(std::string(EvdevDevices::inputFolder).size() + 6));
                hid = plug(hid.place, hid.interface, hid.part, static_cast<int>(hid.nodes.size()),
                           own());
                return;
            }
            case Event::reused:
                leave(hid);
                devices_.reusedEvent = std::stoi(
                    hid.nodes.front().substr(std::string(EvdevDevices::inputFolder).size() + 6));
                strangers_.push_back(plug(4, 0, Part::keys, 1, foreign()).keymap);
                return;
        }
    }

    // Whether the keyboard of these HID devices is left mapped, and why: a code a mapped key sends
    // down on a node of it still there, else a clearing the system refused.
    [[nodiscard]] std::optional<LeftMapped::Cause> leftMapped(
        const std::vector<Hid>& keyboard) const {
        bool isMapped = false;
        bool isHeld = false;
        for (const Hid& hid : keyboard) {
            if (hid.part != Part::keys || hid.live().empty()) continue;
            for (const auto& [scancode, code] : hid.keymap->codes) {
                if (own().at(scancode) == code) continue;
                isMapped = true;
                for (const std::string& node : hid.live())
                    isHeld = isHeld || devices_.evdev->down(node).contains(code);
            }
        }
        if (!isMapped) return std::nullopt;
        return isHeld ? LeftMapped::Cause::keyHeld : LeftMapped::Cause::refused;
    }

    const Transport transport_;
    const Call call_;
    const std::size_t target_;
    const Event event_;
    const long point_;
    const bool isEveryRead_;
    EvdevDevices devices_;
    std::vector<Hid> unit_;
    Hid twin_;
    Hid refusing_;  // at the quit: another keyboard mapped here, whose node refuses its opening
    int refusingWrites_ = 0;
    std::vector<Keymap> strangers_;  // other units' keyboards that took a freed name
    std::string hold_;
    long calls_ = 0;
    std::string last_;  // the node of the reads under way
    std::vector<LeftMapped> left_;
    EvdevKeyMapping mapping_{devices_.tree(), EvdevDevices::inputFolder, devices_.evdev};
    TemporaryFolder folder_;
    ManualExecutor executor_;
    Defaults defaults_{folder_.store()};
    std::shared_ptr<SoftwareKeyboards> keyboards_ =
        SoftwareKeyboards::make(executor_, defaults_, mapping_);
};

struct Sweep {
    Transport transport;
    std::size_t board;
    Call call;
    bool isEveryRead = false;  // each read of a keymap a point of its own
};

inline void PrintTo(const Sweep& sweep, std::ostream* os) {
    *os << callNames[static_cast<int>(sweep.call)] << " of " << boards[sweep.board].name << " on "
        << transportNames[static_cast<int>(sweep.transport)]
        << (sweep.isEveryRead ? ", at every read" : "");
}

}  // namespace cobaltine::testing::keymappingsweep

class KeyMappingSweep
    : public ::testing::TestWithParam<cobaltine::testing::keymappingsweep::Sweep> {};

TEST_P(KeyMappingSweep, ANodeThatEndsLeavesReturnsOrIsReusedAtAnyCallLeavesWhatTheRulesSay) {
    using namespace cobaltine::testing::keymappingsweep;
    const Sweep sweep = GetParam();
    const Board& board = boards[sweep.board];
    long points = 0;
    std::vector<std::string> faults;
    for (std::size_t target = 0; target < board.devices.size(); ++target) {
        if (board.devices[target].first != Part::keys) continue;
        for (const Event event : {Event::ends, Event::leaves, Event::returns, Event::reused}) {
            const long made =
                Bench(sweep.transport, board, sweep.call, target, event, -1, sweep.isEveryRead)
                    .run();
            for (long point = 0; point < made; ++point) {
                Bench bench(sweep.transport, board, sweep.call, target, event, point,
                            sweep.isEveryRead);
                (void)bench.run();
                ++points;
                if (const std::string fault = bench.fault(); !fault.empty())
                    faults.push_back(fmt::format("HID device {} {} at call {} of {}: {}", target,
                                                 eventNames[static_cast<int>(event)], point, made,
                                                 fault));
            }
        }
    }
    EXPECT_GT(points, 0);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << points << " points fail, e.g. "
                                << faults.front();
}

INSTANTIATE_TEST_SUITE_P(
    EveryCallTransportAndBoard, KeyMappingSweep, ::testing::ValuesIn([] {
        using namespace cobaltine::testing::keymappingsweep;
        std::vector<Sweep> all;
        for (const Transport transport : {Transport::usb, Transport::lowEnergy, Transport::classic})
            for (std::size_t board = 0; board < std::size(boards); ++board)
                for (const Call call :
                     {Call::switchOn, Call::switchOff, Call::heldKeyRetry, Call::quit})
                    all.push_back({transport, board, call});
        // Once with every read a point, which shows the reads' midst is as their start.
        all.push_back({Transport::usb, 0, Call::switchOff, true});
        return all;
    }()),
    [](const ::testing::TestParamInfo<cobaltine::testing::keymappingsweep::Sweep>& info) {
        using namespace cobaltine::testing::keymappingsweep;
        std::string name =
            fmt::format("{}_{}_{}{}", transportNames[static_cast<int>(info.param.transport)],
                        boards[info.param.board].name, callNames[static_cast<int>(info.param.call)],
                        info.param.isEveryRead ? "_at_every_read" : "");
        std::string shown;
        for (const char c : name)
            if (std::isalnum(static_cast<unsigned char>(c)))
                shown += c;
            else if (shown.empty() || shown.back() != '_')
                shown += '_';
        return shown;
    });
