#pragma once
// SoftwareKeyboards: the software keys of keyboards that cannot store assignments themselves.
// Their assignments are kept per connection key text in the user defaults ("software.keys", in
// the form Assignments reads and writes) and applied as the system's key mapping of each attached
// keyboard while software remapping is on. The store owns the one instance, attaches keyboards as
// they arrive and detaches them as their units leave the sources' lists; the application
// switches it and clears every mapping it wrote at quit. A mapping that would change the code of a
// key held down now waits for its release: it is tried again every `heldKeyRetry` on the main
// executor's timers, so nothing blocks meanwhile, and what is written then is what is wanted then.
// Used on the main executor only.
//
// Which keyboards carry a mapping written here is kept on disk, in the defaults under
// "software.mapped" (connection key text -> the device ids of its keyboards), so that a run that
// ended without clearing one (a kill, a crash, a key held through the quit) leaves the next
// start the mark: a keyboard arriving with a mark carries a mapping of this program, cleared when
// the start wants none and replaced when it wants one. The connection key names the unit (its
// serial, else its model); the device id, its place, tells apart the keyboards that share one
// (two of a model without serial, one unit over a cable and a receiver), each with its own
// keymap. A mark is saved before its mapping is written and dropped once a clearing is taken, or
// where a first mapping changed nothing (refused and put back, or its unit not there); one whose
// putting back the system refused too keeps it. A keyboard without a mark is never written to
// unless a mapping is wanted on it.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device_hid/SystemKeyMapping.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/input/Assignments.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/KeyboardArrangement.h"
#include "peripherals/input/SoftwareKeyStore.h"
#include "runtime/Executor.h"
#include "store/Defaults.h"

namespace cobaltine {

class SoftwareKeyboards final : public SoftwareKeyStore,
                                public std::enable_shared_from_this<SoftwareKeyboards> {
  public:
    // One attached keyboard.
    struct Attached {
        DeviceCandidate candidate;        // finds the keyboard's nodes
        std::string connection;           // the key of its stored assignments
        KeyboardArrangement arrangement;  // whose printed actions are the remap sources
        std::string name;                 // the keyboard's name as the device list shows it

        friend bool operator==(const Attached&, const Attached&) = default;
    };

    // A keyboard the quit's clearing left mapped, and why; its mark stays for the next start.
    struct LeftMapped {
        enum class Cause {
            keyHeld,  // a key it changes was still held down when the quit could wait no more
            refused,  // the system refused the clearing of nodes that are there
        };
        std::string name;  // as the device list shows it, an empty one included
        Cause cause = Cause::keyHeld;

        friend bool operator==(const LeftMapped&, const LeftMapped&) = default;
    };

    // The defaults key of the marks of keyboards that carry a mapping written here.
    static constexpr std::string_view mappedKey = "software.mapped";

    // How soon a mapping that waits for a held key, or one that a node coming while it ran did
    // not reach, is tried again.
    static constexpr std::chrono::milliseconds heldKeyRetry{50};
    // How many tries again in a row a mapping gets whose keyboard's nodes change under each.
    static constexpr int nodeChangeTries = 20;

    // Reads nothing yet: the assignments stay in the defaults and are read where used. No
    // keyboard attached, switch off.
    // Made on the main executor's thread.
    [[nodiscard]] static std::shared_ptr<SoftwareKeyboards> make(Executor& executor,
                                                                 Defaults& defaults,
                                                                 SystemKeyMapping& mapping);

    // Records the switch and applies every attached keyboard again, even when it did not change.
    void setEnabled(bool isEnabled);
    [[nodiscard]] bool isEnabled() const { return isEnabled_; }

    // The assignments of a connection by slot; stored pairs of no known form are left out.
    [[nodiscard]] std::map<int, InputAction> assigned(const std::string& connection);
    // Sets or clears (none, or an action with no stored form) one slot's assignment, saves, and
    // applies every attached keyboard of that connection again.
    void assign(const std::optional<InputAction>& action, int slot, const std::string& connection);
    // The assignments of one connection for the input editor.
    [[nodiscard]] Assignments assignments(const std::string& connection);

    // Records an arriving keyboard under its device id (replacing an earlier one) and applies it.
    void attach(Attached keyboard, const std::string& id);
    // Forgets every keyboard of whose unit no candidate is among `listed` (the sources'
    // candidates now) and drops its try again; writes nothing (its nodes left with it, and a
    // write meant for it must reach no other unit of its model). A unit is its vendor, product
    // and place on one source: a keyboard with several HID devices has a candidate for each, and
    // while any of them is listed its nodes and keymap are still there, whichever one the store
    // linked. Its mark stays: should it come back still carrying the mapping, its arrival clears
    // it (one that comes back without it is cleared with no change). A keyboard still listed
    // stays attached, also while the store cannot reach it (asleep, out of reach, a read that
    // failed): switching off, an edit and the quit still clear it.
    void detachUnlisted(const std::vector<DeviceCandidate>& listed);
    // Clears the mapping of every attached keyboard that carries one written here, once each;
    // from then on nothing but clearing is written. A taken clearing drops the keyboard's mark;
    // a refused one keeps it, for the next start to clear. A clearing that a node's change while
    // it ran made unsure is tried again at once, up to `nodeChangeTries` times. A clearing that
    // waits for a held key keeps the mark too and is tried again each time `waitMore` (none: no
    // waiting) has waited about `heldKeyRetry` and answers true; while it waits, every keyboard
    // not yet cleared is tried again at each round. The keyboards whose mapping is left after the
    // last round, in id order, each once (a unit two sources list is one keyboard), with its cause:
    // a key of it still held, or a clearing the system refused on its nodes. A keyboard that left,
    // detached or with its nodes gone, carries no mapping: it is not named, and its mark stays for
    // its return.
    std::vector<LeftMapped> removeAll(const std::function<bool()>& waitMore = {});

    // SoftwareKeyStore: the defaults' data as JSON text; its change as one step of the main
    // executor; and the remapping of a connection.
    [[nodiscard]] std::optional<std::string> data(std::string_view key) override;
    void update(std::string_view key, const Change& change) override;
    void remap(const std::string& connection) override;

  private:
    SoftwareKeyboards(Executor& executor, Defaults& defaults, SystemKeyMapping& mapping)
        : main_(executor),
          executor_(executor.weak()),
          defaults_(defaults),
          mapping_(mapping),
          mainThread_(std::this_thread::get_id()) {}

    // Runs the job on the main executor: at once when called there, else through a post,
    // returning once it ran, or at once when the executor is gone or drops it unrun. The main
    // executor never waits for a device worker without a deadline, so a worker waiting here
    // cannot wait for it in turn.
    void onMain(std::function<void()> job);

    // Writes the keyboard's remaps (none while switched off or once removed); an empty mapping is
    // written only to clear one marked as written here. A keyboard is marked before a non-empty
    // mapping is written to it, and nothing is written when the mark cannot be saved. A taken
    // empty mapping drops the mark; a refused mapping leaves the mark as it was before the call,
    // since the keyboard keeps what it carried, unless a part of it was left written (the
    // putting back refused too), which keeps the mark; one waiting for a held key, or one that a
    // node coming while it ran did not reach, keeps the mark and is tried again later. Drops a
    // later try already set for the id.
    void apply(const std::string& id);
    void retryLater(const std::string& id);
    void dropRetry(const std::string& id);

    // The marks as saved: connection key text -> device ids; what does not read is left out.
    [[nodiscard]] std::map<std::string, std::set<std::string>> marks() const;
    [[nodiscard]] bool isMarked(const std::string& id) const;
    // Saves the attached keyboard's mark; false, with the mark taken back, when the defaults
    // could not be saved.
    [[nodiscard]] bool mark(const std::string& id);
    void unmark(const std::string& id);
    void saveMarks(const std::map<std::string, std::set<std::string>>& marks);

    // Of one unit: the same vendor, product and place, whichever HID device or source.
    [[nodiscard]] static bool isSameUnit(const DeviceCandidate& a, const DeviceCandidate& b);

    Executor& main_;  // for the timers of the tries again
    const Executor::Weak executor_;
    Defaults& defaults_;
    SystemKeyMapping& mapping_;
    const std::thread::id mainThread_;
    std::map<std::string, Attached> attached_;
    std::map<std::string, Executor::TimerId> retries_;  // the ids waiting to be tried again
    std::map<std::string, int> nodeChanges_;  // by id: the tries in a row its nodes changed under
    bool isEnabled_ = false;
    bool isRemoved_ = false;  // removeAll() ran: nothing but clearing is written
};

}  // namespace cobaltine
