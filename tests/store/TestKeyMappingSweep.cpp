// The key mapping's calls swept over the kernel stand-in: for each call the software keys make
// (switching remapping on, switching it off, the try again once a held key is up, the quit's
// rounds), at every call on a node it makes, one node of the keyboard ends (the tree still listing
// it), its HID device leaves, one that had left comes back, its name goes to another unit's node,
// or its input device is made again at the same name (at the quit also at each try from the open
// of one on); at every open, its name goes to another unit's node that refuses its open; at every
// close, the tree's list of HID devices stops reading until the call ends (its look after the
// call's last calls on nodes fails, the unit still there); at every
// read of a keymap, read of a key state and key code write, the system refuses that call (EACCES,
// EIO), and at each of them and every open a signal interrupts it (EINTR); at every key code
// write, the system refuses it and then the call's first write on another node, a putting back
// (refused with EIO, or interrupted); for keyboards of one to three HID devices on USB,
// Bluetooth LE and classic.
// Before the call the keyboard's nodes changed under as many tries in a row as a mapping gets,
// then settled. Each point is held against what the rules say, read from the stand-in's state and
// the sweep's own account of the devices:
// - every answer of the key mapping: `absent` exactly where the tree lists no keyboard of the unit
//   at the call's end (or `changed`: a unit not found after the call may have left after its last
//   call on a node, or not be found by a look that failed), and only where none of its nodes is
//   left; `taken` only where every node of the unit left carries what was asked; a node made
//   during the call and left at its end gets no `taken` nor `absent`, and `changed` comes only
//   where one was or the unit is not found (also by a look that failed); `refused` or `leftChanged` exactly where a call on a
//   node of the unit was refused (an interruption is none); `refused`, and `keyHeld` (only where a
//   code it changes was down), leave every keyboard as it was; `leftChanged` only where a putting
//   back was refused, leaving every keyboard as it was but for the key that putting back wrote;
// - no other unit's keymap is written, and every keyboard HID device of the unit still there
//   carries what the program wants once its tries again are done (what it carried before, where
//   the system refused the call, but for a key whose putting back it refused too: a refusal is
//   not tried again on a timer);
// - the marks on disk: a keyboard carrying a mapping is marked; a clearing's mark goes exactly
//   when its last answer is `taken`, which it is wherever the unit is there, nothing was refused
//   and its nodes settled; switching on marks the keyboard exactly when a call reached it;
// - the quit names exactly the keyboards left mapped (a key it changes still held, else a
//   clearing the system refused), each once, in id order.
// The reads of one keymap, one scancode after the other through one node, count as one point at
// their start; one sweep takes each read as a point, to show that a change in their midst does as
// one at their start.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <functional>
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
enum class Event {
    ends,
    leaves,
    returns,
    reused,
    remade,          // its input device made again at the same name
    keepsChanging,   // the same, and again at every try of the quit from then on
    refusedAccess,   // the call at the point refused with EACCES
    refusedIO,       // with EIO
    interrupted,     // the call at the point interrupted by a signal (EINTR), which is no refusal
    reusedRefusing,  // its name goes to another unit's node, which refuses its open
    lookFails,       // the tree's list of HID devices does not read until the call's end
    // The write at the point refused (EACCES), then the first write on another node of the call:
    refusedTwice,            // refused too (EIO)
    refusedThenInterrupted,  // interrupted by a signal
};

constexpr const char* transportNames[] = {"USB", "Bluetooth LE", "classic Bluetooth"};
constexpr const char* callNames[] = {"switching on", "switching off", "the held key's try again",
                                     "the quit's rounds"};
constexpr const char* eventNames[] = {"ends",
                                      "leaves",
                                      "returns",
                                      "is reused by another unit",
                                      "is made again at its name",
                                      "is made again at its name at every try",
                                      "has the call refused (EACCES)",
                                      "has the call refused (EIO)",
                                      "has the call interrupted (EINTR)",
                                      "is reused by another unit's node refusing its open",
                                      "has the tree's look fail from then on",
                                      "has the write refused, then another node's too",
                                      "has the write refused, then another node's interrupted"};
constexpr const char* answerNames[] = {"taken",  "refused", "keyHeld",
                                       "absent", "changed", "leftChanged"};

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

// The key mapping the software keys call: the scripted answers first, without a call on a node,
// then the kernel stand-in's, each handed to `judge` with what it was asked.
class Answering final : public SystemKeyMapping {
  public:
    using Judge = std::function<Answer(const std::vector<KeyRemap>&, const DeviceCandidate&)>;

    void script(std::vector<Answer> answers) { script_.assign(answers.begin(), answers.end()); }
    void setJudge(Judge judge) { judge_ = std::move(judge); }

    Answer apply(const std::vector<KeyRemap>& remaps, const DeviceCandidate& candidate) override {
        if (script_.empty()) return judge_(remaps, candidate);
        const Answer answer = script_.front();
        script_.pop_front();
        return answer;
    }

  private:
    std::deque<Answer> script_;
    Judge judge_;
};

// One point of the sweep: the devices, the program over them, and the change at the point.
class Bench {
  public:
    using Answer = SystemKeyMapping::Answer;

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
        answering_.setJudge(
            [this](const std::vector<KeyRemap>& remaps, const DeviceCandidate& candidate) {
                return answer(remaps, candidate);
            });
        keyboards_->assign(InputAction::key(0, 0xE0), 1, "usb-1");  // Caps Lock sends Left Ctrl
        keyboards_->assign(InputAction::key(0, 0x05), 2, "usb-1");  // A sends B
        // Before the call, the unit's nodes changed under as many tries in a row as a mapping
        // gets, then settled: a count of tries in a row starts again. Switching on starts from a
        // keyboard switched off again, with no mark.
        std::vector<Answer> history(SoftwareKeyboards::nodeChangeTries, Answer::changed);
        if (call_ == Call::switchOn) history.insert(history.end(), {Answer::taken, Answer::taken});
        answering_.script(history);
        keyboards_->attach({candidate(unit_.front(), "board"), "usb-1", drawing(), "Board"},
                           "kbd.1");
        keyboards_->setEnabled(true);
        for (int i = 0; i < SoftwareKeyboards::nodeChangeTries && executor_.pendingTimers() > 0;
             ++i)
            executor_.advance(SoftwareKeyboards::heldKeyRetry);
        if (call_ == Call::switchOn) keyboards_->setEnabled(false);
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
        if (event_ == Event::returns) leave(unit_[target_]);
        hold_ = holdingNode();
        if (call_ == Call::heldKeyRetry || call_ == Call::quit) press(hold_, 1);
        if (call_ == Call::heldKeyRetry) {
            keyboards_->setEnabled(false);  // waits for the key
            press(hold_, 0);
        }
        if (call_ == Call::quit) {
            devices_.evdev->setOpenError(refusing_.nodes.front(), EACCES);
            isRefusing_ = true;
            refusingWrites_ = refusing_.keymap->writes;
        }
        // The reads of one keymap, scancode after scancode through one node, are one point, at
        // their start, unless every read is swept: a change in their midst meets the same next
        // read as one before them.
        devices_.evdev->setBeforeCall([this](FakeEvdev::Call call, const std::string& path) {
            if (isRemadeAtEachTry_ && isTarget(path)) {
                isRemadeAtEachTry_ = false;
                remake();
            }
            if (call == FakeEvdev::Call::setKeyCode && !secondPath_.empty() && path != secondPath_)
                failPutBack(path);
            const bool isRead = call == FakeEvdev::Call::keyCode;
            if (isRead && last_ == path && !isEveryRead_) return;
            last_ = isRead ? path : std::string();
            kinds_.push_back(call);
            if (calls_++ == point_) change(path);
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
                    isWaitedOut_ = ++waited > 1;
                    if (isWaitedOut_) return false;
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

    // The kind of each call on a node counted as a point, in order.
    [[nodiscard]] const std::vector<FakeEvdev::Call>& kinds() const { return kinds_; }

    // What the rules say against what the point left; empty when it holds.
    [[nodiscard]] std::string fault() const {
        std::vector<std::string> faults = answerFaults_;
        const auto isWritten = [](const Hid& hid) { return hid.keymap->writes != 0; };
        if (isWritten(twin_) || twin_.keymap->codes != foreign())
            faults.push_back("the twin's keymap was written");
        for (const Keymap& stranger : strangers_)
            if (stranger->writes != 0 || stranger->codes != foreign())
                faults.push_back("the keymap of the unit that took a freed name was written");
        // A refused call changed nothing but the keys whose putting back was refused too, and is
        // not tried again on a timer.
        const bool isOn = call_ == Call::switchOn;
        const Codes wanted = isOn != isRefused_ ? mapped() : own();
        for (std::size_t i = 0; i < unit_.size(); ++i) {
            const Hid& hid = unit_[i];
            if (hid.part != Part::keys) {
                if (isWritten(hid)) faults.push_back(fmt::format("HID device {} written", i));
                continue;
            }
            const auto stuck = stuck_.find(hid.keymap.get());
            const std::set<std::uint32_t> left =
                stuck == stuck_.end() ? std::set<std::uint32_t>{} : stuck->second;
            if (!hid.live().empty() && without(hid.keymap->codes, left) != without(wanted, left))
                faults.push_back(fmt::format("HID device {} does not carry what is wanted", i));
        }
        if (executor_.pendingTimers() != 0) faults.push_back("tries again left waiting");
        marksFault(faults);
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
    // The marks on disk against the rules: a keyboard carrying a mapping is marked; a clearing's
    // mark goes exactly when its last answer is `taken`, which it is wherever a node of the unit is
    // left at that answer, nothing was refused and its nodes settled; switching on leaves a mark
    // exactly where a call reached the keyboard (not refused, nor absent); the quit keeps the
    // refusing keyboard's.
    void marksFault(std::vector<std::string>& faults) const {
        const bool isMarked = marked("usb-1", "kbd.1");
        bool isMapped = false;
        for (const Hid& hid : unit_)
            isMapped = isMapped || (hid.part == Part::keys && !hid.live().empty() &&
                                    hid.keymap->codes != own());
        if (isMapped && !isMarked) faults.push_back("a keyboard carrying a mapping is not marked");
        const std::optional<Answer> last =
            answers_.empty() ? std::nullopt : std::optional<Answer>(answers_.back());
        if (call_ == Call::switchOn) {
            const bool isReached = std::any_of(answers_.begin(), answers_.end(), [](Answer a) {
                return a != Answer::refused && a != Answer::absent;
            });
            if (isMarked != isReached)
                faults.push_back(isMarked ? "marked, though no call reached the keyboard"
                                          : "not marked, though a call reached the keyboard");
        } else {
            if (isMarked == (last == Answer::taken))
                faults.push_back(isMarked ? "still marked after a clearing was taken"
                                          : "the mark is gone, though no clearing was taken");
            if (isLeftAtLast_ && !isRefused_ && event_ != Event::keepsChanging &&
                last != Answer::taken)
                faults.push_back(
                    fmt::format("the clearing ends {}, not taken",
                                last ? answerNames[static_cast<int>(*last)] : "uncalled"));
        }
        if (call_ == Call::quit && !marked("usb-3", "kbd.3"))
            faults.push_back("the refusing keyboard's mark is gone");
    }

    [[nodiscard]] bool marked(const std::string& connection, const std::string& id) const {
        const auto marks = defaults_.data(SoftwareKeyboards::mappedKey);
        if (!marks || !marks->is_object() || !marks->contains(connection)) return false;
        const auto& ids = marks->at(connection);
        return ids.is_array() && std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    // The key mapping's call, judged against the rules once it answered.
    Answer answer(const std::vector<KeyRemap>& remaps, const DeviceCandidate& candidate) {
        const bool isUnit = candidate.name == "board";
        isRemadeAtEachTry_ = isUnit && isKeptChanging_;
        isMade_ = isRefusedNow_ = false;
        std::vector<Codes> before;
        for (const Hid& hid : unit_)
            before.push_back(hid.keymap->codes);
        const std::vector<Keymap> keymaps = keymapsOf(unit_);
        const Codes wanted = remaps.empty() ? own() : mapped();
        const bool isHeld = isHeldAgainst(wanted);
        const Answer given = mapping_.apply(remaps, candidate);
        isRemadeAtEachTry_ = false;
        secondPath_.clear();            // the second fault is one of this call's
        const bool isLookFailed = std::exchange(isLookFailed_, false);  // ... and the failed look
        if (isLookFailed) std::filesystem::rename(hidraws().string() + "~", hidraws());
        std::set<std::uint32_t> stuck;  // the keys whose putting back this call had refused
        if (std::exchange(isPutBackRefusedNow_, false)) {
            stuck.insert(devices_.evdev->sets().at(stuckAt_).scancode);
            stuck_[stuckOn_.get()].insert(stuck.begin(), stuck.end());
        }
        if (!isUnit) {
            if (isRefusing_ && given != Answer::refused)
                answerFaults_.push_back(fmt::format("the refusing keyboard's call answers {}",
                                                    answerNames[static_cast<int>(given)]));
            return given;
        }
        answers_.push_back(given);
        const auto fault = [&](const std::string& what) {
            answerFaults_.push_back(fmt::format("call {} answers {}: {}", answers_.size() - 1,
                                                answerNames[static_cast<int>(given)], what));
        };
        bool isListed = false;  // the tree lists a keyboard HID device of the unit
        bool isLeft = false;    // a node of it is still there
        bool isAsAsked = true;  // every such node carries what the call asked
        bool isAsBefore = true;
        bool isAsBeforeButStuck = true;  // ... but for the keys whose putting back was refused
        for (std::size_t i = 0; i < unit_.size(); ++i) {
            const Hid& hid = unit_[i];
            if (hid.part != Part::keys) continue;
            isListed = isListed || hid.isPresent;
            if (hid.live().empty()) continue;
            isLeft = true;
            isAsAsked = isAsAsked && hid.keymap->codes == wanted;
            const bool isSame = hid.keymap == keymaps[i];
            isAsBefore = isAsBefore && (!isSame || hid.keymap->codes == before[i]);
            const std::set<std::uint32_t> left =
                hid.keymap == stuckOn_ ? stuck : std::set<std::uint32_t>{};
            isAsBeforeButStuck =
                isAsBeforeButStuck &&
                (!isSame || without(hid.keymap->codes, left) == without(before[i], left));
        }
        isLeftAtLast_ = isLeft;
        const bool isMadeLeft = isMade_ && !unit_[target_].live().empty();
        // Not found after the call, a unit that was there at its last calls may have left since
        // or not be found by a look that failed: the call cannot tell, and tries again.
        if (!isListed && given != Answer::absent && given != Answer::changed)
            fault("the tree lists no keyboard of the unit");
        if (given == Answer::absent && isLeft) fault("a node of the unit is left");
        if (given == Answer::taken && !isAsAsked) fault("a node does not carry what was asked");
        if ((given == Answer::taken || given == Answer::absent) && isMadeLeft)
            fault("a node made during the call is left");
        if (given == Answer::changed && !isMade_ && isListed && !isLookFailed)
            fault("no node was made");
        const bool isRefusal = given == Answer::refused || given == Answer::leftChanged;
        if (isListed && isRefusal != isRefusedNow_)
            fault(isRefusedNow_ ? "a call on a node was refused" : "nothing was refused");
        if ((given == Answer::refused || given == Answer::keyHeld) && !isAsBefore)
            fault("a keyboard was left changed");
        if (given == Answer::leftChanged && stuck.empty()) fault("no putting back was refused");
        if (given == Answer::leftChanged && !isAsBeforeButStuck)
            fault("a keyboard was left changed beyond the key whose putting back was refused");
        if (given == Answer::keyHeld && !isHeld) fault("no code it changes was down");
        return given;
    }

    // The codes but those of the scancodes `left`.
    [[nodiscard]] static Codes without(Codes codes, const std::set<std::uint32_t>& left) {
        for (const std::uint32_t scancode : left)
            codes.erase(scancode);
        return codes;
    }

    [[nodiscard]] static std::vector<Keymap> keymapsOf(const std::vector<Hid>& hids) {
        std::vector<Keymap> keymaps;
        for (const Hid& hid : hids)
            keymaps.push_back(hid.keymap);
        return keymaps;
    }

    // Whether a code that a call asking `wanted` changes is down on a node of the unit.
    [[nodiscard]] bool isHeldAgainst(const Codes& wanted) const {
        for (const Hid& hid : unit_) {
            if (hid.part != Part::keys) continue;
            for (const std::string& node : hid.live()) {
                const std::set<std::uint32_t> down = devices_.evdev->down(node);
                for (const auto& [scancode, code] : hid.keymap->codes)
                    if (down.contains(code) && wanted.at(scancode) != code) return true;
            }
        }
        return false;
    }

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

    // The target's input devices made again at their names, with the kernel's own codes.
    void remake() {
        Hid& hid = unit_[target_];
        hid.keymap = devices_.remake(hid.hidraw, {.codes = own()});
        hid.ended.clear();
        isMade_ = true;
    }
    [[nodiscard]] bool isTarget(const std::string& path) const {
        const Hid& hid = unit_[target_];
        return hid.isPresent &&
               std::find(hid.nodes.begin(), hid.nodes.end(), path) != hid.nodes.end();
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

    // The change at the point, before the call on the node at `path`.
    void change(const std::string& path) {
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
                isMade_ = true;
                return;
            }
            case Event::reused:
            case Event::reusedRefusing:
                leave(hid);
                devices_.reusedEvent = std::stoi(
                    hid.nodes.front().substr(std::string(EvdevDevices::inputFolder).size() + 6));
                strangers_.push_back(plug(4, 0, Part::keys, 1, foreign()).keymap);
                if (event_ == Event::reusedRefusing)
                    devices_.evdev->setOpenError(hid.nodes.front(), EACCES);
                return;
            case Event::remade:
                remake();
                return;
            case Event::keepsChanging:
                remake();
                isKeptChanging_ = true;
                return;
            case Event::lookFails:
                std::filesystem::rename(hidraws(), hidraws().string() + "~");
                isLookFailed_ = true;
                return;
            case Event::interrupted:
                // The call the point is before, and only its first try: no refusal.
                devices_.evdev->failNext(EINTR);
                return;
            case Event::refusedAccess:
            case Event::refusedIO:
            case Event::refusedTwice:
            case Event::refusedThenInterrupted:
                // The call the point is before: a read, a key state read or a write.
                devices_.evdev->failNext(event_ == Event::refusedIO ? EIO : EACCES);
                isRefusedNow_ = isRefused_ = true;
                if (event_ == Event::refusedTwice || event_ == Event::refusedThenInterrupted)
                    secondPath_ = path;
                return;
        }
    }

    [[nodiscard]] std::filesystem::path hidraws() const {
        return devices_.sysfs.root() / "class/hidraw";
    }

    // The first write of the call on a node other than the refused one's, which is a putting
    // back, answers as the event says; a refusal may leave the key it writes changed.
    void failPutBack(const std::string& path) {
        secondPath_.clear();
        if (event_ == Event::refusedThenInterrupted) {
            devices_.evdev->failNext(EINTR);
            return;
        }
        devices_.evdev->failNext(EIO);
        isPutBackRefusedNow_ = true;
        for (const Hid& hid : unit_)
            if (hid.isPresent &&
                std::find(hid.nodes.begin(), hid.nodes.end(), path) != hid.nodes.end())
                stuckOn_ = hid.keymap;
        stuckAt_ = devices_.evdev->sets().size();
    }

    // Whether the keyboard of these HID devices is left mapped, and why: a code a mapped key sends
    // down on a node of it still there when the quit could wait no more, else a clearing the
    // system refused (also where a refusal ended the quit's wait with the key still down).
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
        return isHeld && isWaitedOut_ ? LeftMapped::Cause::keyHeld : LeftMapped::Cause::refused;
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
    bool isRefusing_ = false;        // its node refuses from now on
    std::vector<Keymap> strangers_;  // other units' keyboards that took a freed name
    std::string hold_;
    long calls_ = 0;
    std::string last_;  // the node of the reads under way
    std::vector<FakeEvdev::Call> kinds_;
    std::vector<LeftMapped> left_;
    bool isWaitedOut_ = false;        // the quit's wait asked for more than it was given
    bool isMade_ = false;             // a node of the unit made during the call under way
    bool isRefusedNow_ = false;       // a call on a node refused during the call under way
    bool isLookFailed_ = false;  // the tree's look fails until the call under way ends
    std::string secondPath_;          // the refused write's node, while the next fault waits
    bool isPutBackRefusedNow_ = false;  // a putting back refused during the call under way
    Keymap stuckOn_;                    // ... through a node of this keymap
    std::size_t stuckAt_ = 0;           // ... by this write of all the stand-in recorded
    std::map<const FakeEvdev::Keymap*, std::set<std::uint32_t>> stuck_;  // the keys so refused
    bool isRefused_ = false;          // the point's refusal was made
    bool isKeptChanging_ = false;     // the target is made again at each try from now on
    bool isRemadeAtEachTry_ = false;  // ... at this try's first call on a node of it
    std::vector<Answer> answers_;     // the unit's, in order
    bool isLeftAtLast_ = false;       // a node of the unit was left at the end of its last call
    std::vector<std::string> answerFaults_;
    EvdevKeyMapping mapping_{devices_.tree(), EvdevDevices::inputFolder, devices_.evdev};
    Answering answering_;
    TemporaryFolder folder_;
    ManualExecutor executor_;
    Defaults defaults_{folder_.store()};
    std::shared_ptr<SoftwareKeyboards> keyboards_ =
        SoftwareKeyboards::make(executor_, defaults_, answering_);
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
    const auto sweepAt = [&](std::size_t target, Event event, const std::vector<long>& at,
                             long made) {
        for (const long point : at) {
            Bench bench(sweep.transport, board, sweep.call, target, event, point,
                        sweep.isEveryRead);
            (void)bench.run();
            ++points;
            if (const std::string fault = bench.fault(); !fault.empty())
                faults.push_back(fmt::format("HID device {} {} at call {} of {}: {}", target,
                                             eventNames[static_cast<int>(event)], point, made,
                                             fault));
        }
    };
    for (std::size_t target = 0; target < board.devices.size(); ++target) {
        if (board.devices[target].first != Part::keys) continue;
        for (const Event event : {Event::ends, Event::leaves, Event::returns, Event::reused,
                                  Event::remade, Event::keepsChanging, Event::reusedRefusing,
                                  Event::lookFails}) {
            if (event == Event::keepsChanging && sweep.call != Call::quit) continue;
            Bench unchanged(sweep.transport, board, sweep.call, target, event, -1,
                            sweep.isEveryRead);
            const long made = unchanged.run();
            // A node that keeps changing does so from the open of one of the quit's tries on; a
            // name taken by a node that refuses its open is met at an open; the look that fails is
            // the one after a call's last calls on nodes, its closes.
            const FakeEvdev::Call only = event == Event::lookFails ? FakeEvdev::Call::close
                                                                   : FakeEvdev::Call::open;
            const bool isAtSome = event == Event::keepsChanging ||
                                  event == Event::reusedRefusing || event == Event::lookFails;
            std::vector<long> at;
            for (long point = 0; point < made; ++point)
                if (!isAtSome || unchanged.kinds()[static_cast<std::size_t>(point)] == only)
                    at.push_back(point);
            sweepAt(target, event, at, made);
        }
    }
    // A refusal is of the call at the point, on whichever node: swept once, at each read of a
    // keymap, read of a key state and key code write; an interruption also at each open. A
    // refusal followed by a refused putting back, at each write (a refused read writes nothing),
    // where the unit has another keyboard node to put back on.
    Bench unchanged(sweep.transport, board, sweep.call, 0, Event::refusedAccess, -1,
                    sweep.isEveryRead);
    const long made = unchanged.run();
    std::vector<long> refusable, interruptible, writes;
    for (long point = 0; point < made; ++point) {
        const FakeEvdev::Call kind = unchanged.kinds()[static_cast<std::size_t>(point)];
        if (kind == FakeEvdev::Call::close) continue;
        interruptible.push_back(point);
        if (kind != FakeEvdev::Call::open) refusable.push_back(point);
        if (kind == FakeEvdev::Call::setKeyCode) writes.push_back(point);
    }
    for (const Event event : {Event::refusedAccess, Event::refusedIO})
        sweepAt(0, event, refusable, made);
    // An interruption is as nothing at all: one read of many, where every read is a point, shows
    // nothing the reads' start does not, and would only add to the sweep's time.
    if (!sweep.isEveryRead) sweepAt(0, Event::interrupted, interruptible, made);
    int keyNodes = 0;
    for (const auto& [part, nodes] : board.devices)
        keyNodes += part == Part::keys ? nodes : 0;
    if (keyNodes > 1)
        for (const Event event : {Event::refusedTwice, Event::refusedThenInterrupted})
            sweepAt(0, event, writes, made);
    ::testing::Test::RecordProperty("points", static_cast<int>(points));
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
