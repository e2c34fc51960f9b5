#pragma once
// InputsModel: the editing model of one device's input map. It holds the input layout, the table
// of the set (profile or layer) being edited with its original and factory assignments, the
// edits not yet written (`pending`, slot to action), the status line and the selection; every
// view of the input editor reads and calls it, and none of them talks to a device. Edits are
// staged and written only by `apply`, as one batch checked against the layout.
//
// Main executor only. The asynchronous operations are tasks that suspend while the store works;
// each keeps the model alive until it ends, so the model is made with `make` (shared). Observed
// fields live on the model's own registrar: a view reading them hears of their next change, and
// writing an equal value notifies nobody. Identify mode starts a listener of the selected
// device's buttons; releasing the model stops it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/inputs/IdentifyListener.h"
#include "app/inputs/InputsStore.h"
#include "app/inputs/Localizer.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/ProfileState.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputLayout.h"
#include "peripherals/input/InputPlan.h"
#include "peripherals/input/InputTable.h"
#include "peripherals/policies/Lock.h"
#include "runtime/Task.h"
#include "store/Observation.h"

namespace cobaltine {

class InputsModel : public std::enable_shared_from_this<InputsModel> {
  public:
    // How many times a table read is tried again, with the pause before each try.
    static constexpr int tableRetries = 5;
    static constexpr Seconds retryPause{1};
    // How often the active profile is polled while the page watches it.
    static constexpr Seconds watchInterval{2};

    struct Environment {
        std::shared_ptr<InputsStore> store;
        Localizer localizer;
        StartIdentifyListener startListener;
        // The devices are emulated (the demo): without input event nodes no press of theirs
        // can be heard, and no access would help.
        bool isEmulated = false;
    };

    [[nodiscard]] static std::shared_ptr<InputsModel> make(std::uint64_t id, InputLayout layout,
                                                           Environment environment);
    ~InputsModel();
    InputsModel(const InputsModel&) = delete;
    InputsModel& operator=(const InputsModel&) = delete;

    // The candidate id of the link that carries the device.
    [[nodiscard]] std::uint64_t id() const { return id_; }

    // Observed state.
    [[nodiscard]] const InputLayout& layout() const { return layout_.get(); }
    [[nodiscard]] const std::optional<InputTable>& table() const { return table_.get(); }
    [[nodiscard]] const std::optional<std::vector<InputEntry>>& original() const {
        return original_.get();
    }
    [[nodiscard]] const std::vector<InputEntry>& factory() const { return factory_.get(); }
    [[nodiscard]] const std::map<int, InputAction>& pending() const { return pending_.get(); }
    // The views clear it to discard the edits.
    void setPending(std::map<int, InputAction> pending) { pending_.set(std::move(pending)); }
    // The status line, already localized.
    [[nodiscard]] const std::optional<std::string>& message() const { return message_.get(); }
    void setMessage(std::optional<std::string> message) { message_.set(std::move(message)); }
    [[nodiscard]] bool busy() const { return busy_.get(); }
    [[nodiscard]] const std::vector<int>& selected() const { return selected_.get(); }
    void setSelected(std::vector<int> selected) { selected_.set(std::move(selected)); }
    [[nodiscard]] bool needsInputMonitoring() const { return needsInputMonitoring_.get(); }
    [[nodiscard]] bool isIdentifying() const { return isIdentifying_.get(); }
    // Every write stops the running listener; true starts one for the selected device.
    void setIdentifying(bool isIdentifying);

    // Derived values.
    //
    // The table's entries in table order, each with its pending action; empty without a table.
    [[nodiscard]] std::vector<InputEntry> shown() const;
    // The selected slot when exactly one is selected.
    [[nodiscard]] std::optional<int> selection() const;
    [[nodiscard]] bool isEditable() const;
    // The lock on the selected device's input assignments, none when they are free.
    [[nodiscard]] std::optional<Lock> lock() const;
    // The connection, by cable or through the receiver, whose interrupted write is still pending
    // and refuses every write of the selected device's assignments here; none without one.
    [[nodiscard]] std::optional<Connection> journalElsewhere() const;
    [[nodiscard]] bool isLocked(int slot) const;
    // The DPI of a DPI stage of the selected device, for action titles.
    [[nodiscard]] std::optional<int> stageDPI(int stage) const;

    // Operations. Tasks take the token that cancels their pauses.
    //
    // What the device holds beside its layout, as the store publishes it: its profiles and how
    // many restores of its originals were written.
    struct Underneath {
        std::optional<ProfileState> profiles;
        int restores = 0;
        friend bool operator==(const Underneath&, const Underneath&) = default;
    };
    // Whether `now` differs from what the model last adopted (nothing adopted yet: no).
    [[nodiscard]] bool isChangedUnder(const Underneath& now) const {
        return underneath_ && *underneath_ != now;
    }

    // Takes a newly published layout; reloads when the edited set vanished, the active profile
    // moved under it, or the originals of the active set are still to be read. Given what the
    // device holds beside it, it also reads the edited set again when that changed since the
    // last adopt (the profiles changed, or a restore rewrote the assignments).
    Task<void> adopt(InputLayout layout, std::stop_token token = {},
                     std::optional<Underneath> underneath = std::nullopt);
    // Polls the device's active profile every 2 s until `token` is stopped.
    Task<void> watchActiveSet(std::stop_token token);
    // Reads the table and both snapshots of a set; without one, of the default set.
    Task<void> load(std::optional<int> set, std::stop_token token = {});
    // Runs a profile operation through the store, then loads `thenLoad`.
    Task<void> manageProfile(DeviceStore::ProfileOperation operation, std::optional<int> thenLoad,
                             std::stop_token token = {});
    // Replaces the pending edits by the writes planned for these entries.
    void stage(const std::vector<InputEntry>& entries);
    // Writes the pending edits as one batch.
    Task<void> apply(std::stop_token token = {});
    // Reads an assignment file and stages it.
    Task<void> open(std::filesystem::path path);
    // Writes `shown` as an assignment file, owner-only.
    Task<void> save(std::filesystem::path path);
    // Records or removes one pending edit.
    void set(int slot, const InputAction& action);
    // Adds a slot to the selection or removes it.
    void toggle(int slot);

    ObservationRegistrar registrar;

  private:
    InputsModel(std::uint64_t id, InputLayout layout, Environment environment);

    [[nodiscard]] std::optional<InputPlan> plan(const std::vector<InputEntry>& entries);
    void identify(const RawInput& input);
    void stopListening();
    // The key that tells why a write failed with `error`: `otherwise`, unless the store's notice
    // says a journal refused it (the device's own, or its other connection's).
    [[nodiscard]] std::string refusal(PeripheralError error, std::string_view otherwise) const;
    template <class... Arguments>
    void say(std::string_view key, const Arguments&... arguments) {
        message_.set(environment_.localizer(key, arguments...));
    }

    const std::uint64_t id_;
    Environment environment_;
    Observed<InputLayout> layout_;
    Observed<std::optional<InputTable>> table_{registrar, std::nullopt};
    Observed<std::optional<std::vector<InputEntry>>> original_{registrar, std::nullopt};
    Observed<std::vector<InputEntry>> factory_{registrar, {}};
    Observed<std::map<int, InputAction>> pending_{registrar, {}};
    Observed<std::optional<std::string>> message_{registrar, std::nullopt};
    Observed<bool> busy_{registrar, true};
    Observed<std::vector<int>> selected_{registrar, {}};
    Observed<bool> needsInputMonitoring_{registrar, false};
    std::unique_ptr<IdentifyListener> listener_;
    Observed<bool> isIdentifying_{registrar, false};
    // What the device held beside its layout at the last adopt that was not cut short.
    std::optional<Underneath> underneath_;
};

}  // namespace cobaltine
