#pragma once
// SoftwareRemapper: the software remapping of mouse buttons 2 to 7 and the one switch of software
// remapping, which also turns the software keyboards' key mappings on and off. While on, the
// pointer tap holds the nodes of the buttons that have an action, swallows their presses and
// hands each down here, where its action runs: an application starts, a shortcut is pressed on
// the tap's virtual keyboard, a macro plays its strokes 30 ms apart (macros queue behind each
// other in the order of the presses), or the desktop shows its overview, the desktop or the
// front application's windows.
//
// The switch is stored under "software.enabled", the actions under "software.actions" (a JSON
// object from button number to action). The actions are read member by member: a member that
// does not read is kept as it stands and written back with the others, so one bad member loses
// no other button and is not lost itself. A member of a button outside 2...7, or whose action
// `validated` refuses, is dropped.
//
// Switched on without access to the pointer nodes or to uinput, the remapper is blocked
// (`needsPermission`) until `recheck()` finds access; nothing can ask the user, so the first
// refusal logs the remedy once. Switching off drops every queued and playing macro, so none plays
// later when remapping is switched on again.
//
// Main executor only; Qt-free. `actions`, `isEnabled` and `needsPermission` are observed.
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/inputs/SoftwareAction.h"
#include "app/platform/DesktopActions.h"
#include "device_hid/PointerTap.h"
#include "runtime/Executor.h"
#include "store/Defaults.h"
#include "store/Observation.h"
#include "store/SoftwareKeyboards.h"

namespace cobaltine {

class SoftwareRemapper {
  public:
    static constexpr auto strokeSpacing = std::chrono::milliseconds(30);

    struct Services {
        Executor& executor;
        Defaults& defaults;
        std::shared_ptr<PointerTap> tap;
        std::shared_ptr<DesktopActions> desktop;
    };

    // Reads the stored actions and switch, passes the switch to the keyboards and, when on,
    // starts the tap.
    SoftwareRemapper(std::shared_ptr<SoftwareKeyboards> keyboards, Services services);
    ~SoftwareRemapper();
    SoftwareRemapper(const SoftwareRemapper&) = delete;
    SoftwareRemapper& operator=(const SoftwareRemapper&) = delete;

    [[nodiscard]] const std::map<int, SoftwareAction>& actions() const { return actions_.get(); }
    [[nodiscard]] bool isEnabled() const { return isEnabled_.get(); }
    // On, but blocked for want of access.
    [[nodiscard]] bool needsPermission() const { return needsPermission_.get(); }
    // Whether uinput and the pointer nodes to hold open: the remapper can run.
    [[nodiscard]] bool hasAccess() const;

    void setEnabled(bool isEnabled);
    // Sets (the validated action; one refused counts as none) or clears a button's action and
    // stores all actions; a button outside 2...7 changes nothing.
    void set(int button, const std::optional<SoftwareAction>& action);
    // When on and blocked, tries the tap again.
    void recheck();

  private:
    void start();
    void stop();
    void pressed(int button);
    void perform(const SoftwareAction& action);
    void playNext();
    [[nodiscard]] std::set<int> assigned() const;
    void store();

    std::shared_ptr<SoftwareKeyboards> keyboards_;
    Services services_;
    ObservationRegistrar registrar_;
    Observed<std::map<int, SoftwareAction>> actions_;
    Observed<bool> isEnabled_;
    Observed<bool> needsPermission_;
    // The stored members that did not read, written back as they stand.
    nlohmann::json unreadable_ = nlohmann::json::object();
    bool isTapping_ = false;
    bool isRemedyLogged_ = false;
    // The macros to play, the playing one first, each with its next stroke.
    struct Playback {
        std::vector<KeyStroke> strokes;
        std::size_t next = 0;
    };
    std::deque<Playback> playbacks_;
    std::optional<Executor::TimerId> pause_;
};

}  // namespace cobaltine
