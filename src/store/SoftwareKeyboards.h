#pragma once
// SoftwareKeyboards: the software keys of keyboards that cannot store assignments themselves.
// Their assignments are kept per connection key text in the user defaults ("software.keys", in
// the form Assignments reads and writes) and applied as the system's key mapping of each attached
// keyboard while software remapping is on. The store owns the one instance, attaches keyboards as
// they arrive and detaches them as they leave; the application switches it and clears every
// mapping it wrote at quit. A mapping that would change the code of a key held down now waits
// for its release: it is tried again every `heldKeyRetry` on the main executor's timers, so
// nothing blocks meanwhile, and what is written then is what is wanted then. Used on the main
// executor only.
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

        friend bool operator==(const Attached&, const Attached&) = default;
    };

    // How soon a mapping that waits for a held key is tried again.
    static constexpr std::chrono::milliseconds heldKeyRetry{50};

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
    // Forgets a keyboard that left; writes nothing (the keyboard is gone).
    void detach(const std::string& id);
    // Clears the mapping of every attached keyboard that carries one written here and forgets
    // its written mark, whatever the clearing answered; from then on nothing but clearing is
    // written. A mapping whose clearing waits for a held key keeps its mark and is tried again
    // each time `waitMore` (none: no waiting) has waited about `heldKeyRetry` and answers true.
    // The ids whose mapping is left because a key of it was still held.
    std::vector<std::string> removeAll(const std::function<bool()>& waitMore = {});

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
    // written only to clear one written before. A taken mapping marks the id written when it is
    // non-empty and unmarks it when it is empty; a refused one leaves the mark as it was, since
    // the keyboard keeps what it carried, and so does one waiting for a held key, which is tried
    // again later. Drops a later try already set for the id.
    void apply(const std::string& id);
    void retryLater(const std::string& id);
    void dropRetry(const std::string& id);

    Executor& main_;  // for the timers of the tries again
    const Executor::Weak executor_;
    Defaults& defaults_;
    SystemKeyMapping& mapping_;
    const std::thread::id mainThread_;
    std::map<std::string, Attached> attached_;
    std::set<std::string> written_;
    std::map<std::string, Executor::TimerId> retries_;  // the ids waiting for a held key
    bool isEnabled_ = false;
    bool isRemoved_ = false;  // removeAll() ran: nothing but clearing is written
};

}  // namespace cobaltine
