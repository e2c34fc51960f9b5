/*
 * Performs the actions assigned to mouse buttons while remapping is on. The stored actions are
 * loaded first, then the tap is started with their buttons, and a press it reports is looked up
 * and performed: a desktop call, one shortcut, or a macro whose strokes a timer plays one by one.
 * isEnabled_ is the stored setting, while isTapping_ says whether the tap really runs; the two
 * differ when access is lacking. stop() ends the tap, the queued macros and the timer together,
 * and start() goes through it first.
 */
#include "app/shell/SoftwareRemapper.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

#include "app/inputs/AcceptedKeys.h"
#include "peripherals/policies/SoftwareButtons.h"
#include "runtime/Log.h"

namespace cobaltine {

namespace {

constexpr std::string_view enabledKey = "software.enabled";
constexpr std::string_view actionsKey = "software.actions";

// The modifier keys a stroke's flags hold, in the order they go down.
constexpr std::array<std::pair<std::uint64_t, std::uint16_t>, 4> remapperModifierKeys{{
    {KeyStroke::controlFlag, KEY_LEFTCTRL},
    {KeyStroke::shiftFlag, KEY_LEFTSHIFT},
    {KeyStroke::altFlag, KEY_LEFTALT},
    {KeyStroke::superFlag, KEY_LEFTMETA},
}};

// Flags outside the table are ignored. Control and alt together give KEY_LEFTCTRL, then
// KEY_LEFTALT, whatever the value of the flags.
PointerTap::Stroke tapStroke(std::uint16_t keyCode, std::uint64_t flags) {
    PointerTap::Stroke stroke{.key = keyCode, .modifiers = {}};
    for (const auto& [flag, key] : remapperModifierKeys)
        if ((flags & flag) != 0) stroke.modifiers.push_back(key);
    return stroke;
}

// The stored actions that read and pass validation, in the remappable range.
std::map<int, SoftwareAction> acceptedActions(std::map<int, SoftwareAction> read) {
    std::map<int, SoftwareAction> actions;
    for (auto& [button, action] : read) {
        // A button outside the range, or an action that fails validation, is left out of the map
        // that store() later writes.
        if (!SoftwareButtons::remappable.contains(button)) continue;
        if (auto valid = action.validated()) actions.emplace(button, std::move(*valid));
    }
    return actions;
}

}  // namespace

SoftwareRemapper::SoftwareRemapper(std::shared_ptr<SoftwareKeyboards> keyboards, Services services)
    : keyboards_(std::move(keyboards)),
      services_(std::move(services)),
      actions_(registrar_, {}, Assignment::alwaysNotifies),
      isEnabled_(registrar_, false),
      needsPermission_(registrar_, false) {
    if (const auto stored = services_.defaults.data(actionsKey)) {
        auto members = SoftwareAction::decodeMembers(*stored);
        if (!stored->is_object())
            Log("remapper").error("the stored software actions are not a JSON object");
        else if (!members.unreadable.empty())
            Log("remapper")
                .error("{} stored software actions do not read; they are kept",
                       members.unreadable.size());
        unreadable_ = std::move(members.unreadable);
        // Has to come before start() below, which hands the tap the buttons found in actions_.
        actions_.set(acceptedActions(std::move(members.actions)));
    }
    isEnabled_.set(services_.defaults.boolean(enabledKey).value_or(false));
    if (keyboards_) keyboards_->setEnabled(isEnabled_.get());
    if (isEnabled_.get()) start();
}

// The timer's and the tap's callbacks both hold this object, so both are ended before its members
// go.
SoftwareRemapper::~SoftwareRemapper() {
    if (pause_) services_.executor.cancelTimer(*pause_);
    if (services_.tap) services_.tap->stop();
}

bool SoftwareRemapper::hasAccess() const {
    return services_.tap && services_.tap->hasAccess();
}

void SoftwareRemapper::setEnabled(bool isEnabled) {
    isEnabled_.set(isEnabled);
    // Stored whether or not the tap can start, so the next run tries again, as recheck() does in
    // this one.
    services_.defaults.setBoolean(enabledKey, isEnabled);
    if (keyboards_) keyboards_->setEnabled(isEnabled);
    if (isEnabled)
        start();
    else
        stop();
}

// No action and an action that fails validation have the same effect: the button's assignment is
// removed. A button outside the range changes nothing, not even the stored data.
void SoftwareRemapper::set(int button, const std::optional<SoftwareAction>& action) {
    if (!SoftwareButtons::remappable.contains(button)) return;
    const auto valid = action ? action->validated() : std::nullopt;
    actions_.change([&](std::map<int, SoftwareAction>& actions) {
        if (valid)
            actions.insert_or_assign(button, *valid);
        else
            actions.erase(button);
    });
    // A kept member of this button is replaced by what was set now.
    unreadable_.erase(std::to_string(button));
    store();
    // A running tap has to be told of the new set of buttons; one that is not running gets it from
    // the next start().
    if (isTapping_) services_.tap->setAssigned(assigned());
}

// Does nothing while the tap runs, since start() begins with stop() and would cut off a macro
// being played.
void SoftwareRemapper::recheck() {
    if (isEnabled_.get() && !isTapping_) start();
}

void SoftwareRemapper::start() {
    // Clears the old tap, macros and timer, so starting twice leaves one of each. It also resets
    // needsPermission_, which is set again below from the result.
    stop();
    const bool isStarted = services_.tap && services_.tap->hasAccess() &&
                           services_.tap->start(assigned(), acceptedKeyCodes(),
                                                [this](int button) { pressed(button); });
    isTapping_ = isStarted;
    needsPermission_.set(!isStarted);
    // Each failed recheck() comes through here again, so the remedy is logged once in the object's
    // life.
    if (!isStarted && !isRemedyLogged_) {
        isRemedyLogged_ = true;
        // Without the node no access rule helps: its kernel module is to be loaded.
        if (services_.tap && !services_.tap->hasVirtualInput())
            Log("remapper")
                .error(
                    "software remapping needs /dev/uinput, which does not exist: the uinput kernel "
                    "module is not loaded (sudo modprobe uinput)");
        else
            Log("remapper")
                .error(
                    "software remapping needs access to /dev/uinput and to the mouse event nodes: "
                    "install the udev rule 70-cobaltine.rules (see the README's device access) and "
                    "log in again");
    }
}

void SoftwareRemapper::stop() {
    // isTapping_ is true only after a start through a tap that exists, so the pointer needs no
    // check of its own here.
    if (isTapping_) services_.tap->stop();
    isTapping_ = false;
    // Every queued macro goes too: none plays when remapping is switched on again.
    playbacks_.clear();
    if (pause_) services_.executor.cancelTimer(*pause_);
    pause_.reset();
    needsPermission_.set(false);
}

void SoftwareRemapper::pressed(int button) {
    // A press that is still reported after stop() is dropped, so nothing is performed with
    // remapping off.
    if (!isTapping_) return;
    const auto& actions = actions_.get();
    const auto found = actions.find(button);
    if (found == actions.end()) return;
    perform(found->second);
}

// The desktop may be missing, and its actions then do nothing. The tap is used unchecked, as
// pressed() comes here only while isTapping_ is true.
void SoftwareRemapper::perform(const SoftwareAction& action) {
    std::visit(
        [this]<class Case>(const Case& value) {
            if constexpr (std::is_same_v<Case, SoftwareAction::Application>) {
                if (services_.desktop) services_.desktop->launch(value.path);
            } else if constexpr (std::is_same_v<Case, SoftwareAction::MissionControl>) {
                if (services_.desktop) services_.desktop->missionControl();
            } else if constexpr (std::is_same_v<Case, SoftwareAction::ShowDesktop>) {
                if (services_.desktop) services_.desktop->showDesktop();
            } else if constexpr (std::is_same_v<Case, SoftwareAction::ApplicationWindows>) {
                if (services_.desktop) services_.desktop->applicationWindows();
            } else if constexpr (std::is_same_v<Case, SoftwareAction::Shortcut>) {
                services_.tap->press(tapStroke(value.keyCode, value.flags));
            } else {
                playbacks_.push_back({value.strokes, 0});
                // A set pause_ means that a stroke was just played and its timer is still to come;
                // that timer reaches the new macro in its turn. Playing now would break the
                // spacing and overwrite the handle needed to cancel the timer.
                if (!pause_) playNext();
            }
        },
        action.value);
}

// Plays one stroke and leaves the rest to the timer. A macro of two strokes plays the first now
// and the second after 30 ms; at 60 ms next is 2, the size, so the macro is removed and the one
// behind it starts, or, with none left, no timer is set. A macro without strokes is removed with
// no pause.
void SoftwareRemapper::playNext() {
    while (!playbacks_.empty()) {
        Playback& playing = playbacks_.front();
        if (playing.next >= playing.strokes.size()) {
            playbacks_.pop_front();
            continue;
        }
        const KeyStroke& stroke = playing.strokes[playing.next++];
        services_.tap->press(tapStroke(stroke.keyCode, stroke.flags));
        // The pause also follows the last stroke, so the next macro starts 30 ms later.
        pause_ =
            services_.executor.setTimer(services_.executor.clock().now() + strokeSpacing, [this] {
                // Reset before going on: the timer has fired, and if the queue is now empty, a
                // pause_ left set would keep perform() from starting the next macro.
                pause_.reset();
                playNext();
            });
        return;
    }
}

std::set<int> SoftwareRemapper::assigned() const {
    std::set<int> buttons;
    for (const auto& [button, action] : actions_.get())
        buttons.insert(button);
    return buttons;
}

void SoftwareRemapper::store() {
    // Starts from the members that could not be read, so saving does not lose them. The keys are
    // the button numbers as text, so button 4 is stored under "4".
    nlohmann::json object = unreadable_;
    for (const auto& [button, action] : actions_.get())
        object[std::to_string(button)] = nlohmann::json::parse(action.toJson().dump());
    services_.defaults.setData(actionsKey, object);
}

}  // namespace cobaltine
