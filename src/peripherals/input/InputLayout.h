#pragma once
// InputLayout: what a device declares about its remappable buttons and keys: its profiles and
// layers, its slots, which kinds of action it can store and which actions it offers, the rules
// that keep it usable (requirements, unique actions, locked slots) and how its slots are named,
// grouped and drawn. Planning checks a batch of assignments against it before anything is
// written; it reads nothing from the device and changes nothing.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "peripherals/Result.h"
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/ProfileState.h"
#include "peripherals/input/InputAction.h"
#include "peripherals/input/InputCatalog.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputGroup.h"
#include "peripherals/input/InputPlan.h"
#include "peripherals/input/InputRefusal.h"
#include "peripherals/input/InputSection.h"
#include "peripherals/input/InputSet.h"
#include "peripherals/input/InputTable.h"
#include "peripherals/input/KeyboardArrangement.h"
#include "peripherals/input/ProvenActions.h"
#include "peripherals/input/SlotName.h"

namespace cobaltine {

class InputLayout {
  public:
    // Something that must stay assigned to at least one slot of the listed sets: exactly
    // `action` when it is present, else any action of `kind`. No sets: it holds nowhere.
    class Requirement {
      public:
        Requirement(InputAction::Kind kind, std::vector<int> sets)
            : kind_(kind), sets_(std::move(sets)) {}
        Requirement(InputAction action, std::vector<int> sets)
            : kind_(action.kind()), action_(std::move(action)), sets_(std::move(sets)) {}

        [[nodiscard]] InputAction::Kind kind() const { return kind_; }
        [[nodiscard]] const std::optional<InputAction>& action() const { return action_; }
        [[nodiscard]] const std::vector<int>& sets() const { return sets_; }

        // Some entry holds the action (or an action of the kind). An empty list meets nothing.
        [[nodiscard]] bool isMet(const std::vector<InputEntry>& entries) const;

        friend bool operator==(const Requirement&, const Requirement&) = default;

      private:
        InputAction::Kind kind_;
        std::optional<InputAction> action_;
        std::vector<int> sets_;
    };

    // Every field of a layout, in declaration order: what a driver fills in (designated
    // initializers) and hands to the constructor, and what a changed copy is rebuilt from.
    struct Fields {
        std::vector<InputSet> sets{};                      // profiles and layers, in display order
        std::optional<int> activeSet{};                    // the set active on the device now
        std::optional<KeyboardArrangement> arrangement{};  // a keyboard's drawing
        std::vector<int> slots{};                          // the assignable slots, device order
        std::set<InputAction::Kind> editable{};            // the kinds the device can store
        std::vector<Requirement> required{};               // what must stay assigned somewhere
        std::vector<InputAction> unique{};   // actions allowed on at most one slot of a set
        std::set<int> locked{};              // slots that cannot change in top-level sets
        std::map<int, SlotName> labels{};    // the display name of each slot
        std::vector<InputAction> choices{};  // the actions offered for unparametrized kinds
        std::vector<InputGroup> groups{};    // how slots are grouped for display
        // The usages offered for key and holdTap actions; the first is a new key's usage.
        std::vector<std::uint8_t> keys{};
        std::optional<std::uint8_t> modifier{};  // the modifiers a new holdTap action gets
        bool isAccessible = true;                // the assignments could be read
        bool isSoftware = false;       // carried out by the system's key remapping, not the device
        bool allowsModifiers = false;  // a key action may carry modifier bits
        std::set<int> unlabeled{};     // sets whose slots are shown without names
        // The DPI values a dpiHeld action may take; its value is a new action's DPI.
        std::optional<Adjustable> heldDPI{};

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Stores the fields as given, except that each profile(n) choice without a profile set of
    // id n is dropped.
    explicit InputLayout(Fields fields);

    // The layout of a device whose assignments cannot be read.
    [[nodiscard]] static const InputLayout& inaccessible();
    // The keyboard usages drivers offer by default (90 values).
    [[nodiscard]] static const std::vector<std::uint8_t>& commonKeys();

    [[nodiscard]] const Fields& fields() const { return fields_; }
    [[nodiscard]] const std::vector<InputSet>& sets() const { return fields_.sets; }
    [[nodiscard]] std::optional<int> activeSet() const { return fields_.activeSet; }
    void setActiveSet(std::optional<int> set) { fields_.activeSet = set; }
    [[nodiscard]] const std::optional<KeyboardArrangement>& arrangement() const {
        return fields_.arrangement;
    }
    [[nodiscard]] const std::vector<int>& slots() const { return fields_.slots; }
    [[nodiscard]] const std::set<InputAction::Kind>& editable() const { return fields_.editable; }
    [[nodiscard]] const std::vector<Requirement>& required() const { return fields_.required; }
    [[nodiscard]] const std::vector<InputAction>& unique() const { return fields_.unique; }
    [[nodiscard]] const std::set<int>& locked() const { return fields_.locked; }
    [[nodiscard]] const std::map<int, SlotName>& labels() const { return fields_.labels; }
    [[nodiscard]] const std::vector<InputAction>& choices() const { return fields_.choices; }
    [[nodiscard]] const std::vector<InputGroup>& groups() const { return fields_.groups; }
    [[nodiscard]] const std::vector<std::uint8_t>& keys() const { return fields_.keys; }
    [[nodiscard]] std::optional<std::uint8_t> modifier() const { return fields_.modifier; }
    [[nodiscard]] bool isAccessible() const { return fields_.isAccessible; }
    [[nodiscard]] bool isSoftware() const { return fields_.isSoftware; }
    [[nodiscard]] bool allowsModifiers() const { return fields_.allowsModifiers; }
    [[nodiscard]] const std::set<int>& unlabeled() const { return fields_.unlabeled; }
    [[nodiscard]] const std::optional<Adjustable>& heldDPI() const { return fields_.heldDPI; }

    // A readable device with nothing to assign.
    [[nodiscard]] bool isEmpty() const { return fields_.slots.empty() && fields_.isAccessible; }
    // The parent of the set when it has one, else the id itself (also for an unknown id).
    [[nodiscard]] int profileOf(int set) const;
    // The sets of kind layer, in order.
    [[nodiscard]] std::vector<InputSet> layers() const;
    // The sets whose parent is `profile`, in order.
    [[nodiscard]] std::vector<InputSet> layersOf(int profile) const;
    // The ordinal of the first set with that id.
    [[nodiscard]] std::optional<int> ordinalOf(int set) const;
    // The slot's display name; none when the given set shows its slots without names.
    [[nodiscard]] std::optional<SlotName> nameOf(int slot, std::optional<int> set) const;
    // Whether the slot is locked in that set: a layer of a profile locks nothing.
    [[nodiscard]] bool isLocked(int slot, int set) const;
    // The parametrized kinds the device can store (dpiHeld only with a held-DPI range).
    [[nodiscard]] std::vector<InputAction::Kind> parametrized() const;
    // Whether the action may be assigned in the set.
    [[nodiscard]] bool offers(const InputAction& action, int set) const;
    // The action a slot holding `current` gets when the user picks `kind` in the editor.
    [[nodiscard]] std::optional<InputAction> initial(InputAction::Kind kind,
                                                     const InputAction& current, int set) const;
    // Offered, not locked, and planning the entry alone against the table succeeds.
    [[nodiscard]] bool allows(const InputEntry& entry, const InputTable& table) const;
    // The editor's list: one section per group (slots of earlier groups skipped), then the
    // entries of no group; empty sections left out.
    [[nodiscard]] std::vector<InputSection> sections(const std::vector<InputEntry>& entries) const;

    // Checks a batch against the set's current table. `keeping` lists entries that may be put
    // back although not offered (the set's original assignments). Yields the writes really
    // needed, or why the batch is refused.
    [[nodiscard]] std::expected<InputPlan, InputRefusal> plan(
        const std::vector<InputEntry>& entries, const InputTable& table,
        const std::vector<InputEntry>& keeping) const;
    // Plans one entry; any refusal is reported as invalidValue.
    [[nodiscard]] Result<InputPlan> planned(const InputEntry& entry, const InputTable& table,
                                            const std::vector<InputEntry>& keeping) const;

    // The actions that move between profiles without naming one: next, previous, cycle.
    [[nodiscard]] static const std::vector<InputAction>& profileMoves();
    // The ids of the profile sets, in order.
    [[nodiscard]] std::vector<int> profileSets() const;
    [[nodiscard]] bool offersNative() const {
        return fields_.editable.contains(InputAction::Kind::native);
    }

    // The guarded copy every layout read from a device is used as: a pointer keeps its left
    // click and a keyboard with a drawing its Fn key in every profile (unless such a requirement
    // exists already), and with fewer than two reachable profiles no profile action is offered.
    // `profiles` is the device's profile state, none when it has none.
    [[nodiscard]] InputLayout guarded(bool hasPointer,
                                      const std::optional<ProfileState>& profiles) const;
    // A copy with `slot` locked: the slot of the primary click, which must never be reassigned.
    [[nodiscard]] InputLayout lockingPrimaryClick(int slot) const;
    // Plans one entry the model has proven (its kind or the action itself) or that puts back
    // an entry of `keeping`; anything else, and any refusal, is invalidValue.
    [[nodiscard]] Result<InputPlan> planned(const InputEntry& entry, const InputTable& table,
                                            const ProvenActions& proven,
                                            const std::vector<InputEntry>& keeping) const;

    // Whether the catalogue's set (the given one, else the active set, else the first set, else
    // 0) offers the action.
    [[nodiscard]] bool supports(const InputAction& action, std::optional<int> set) const;
    // The editor's catalogue for a set resolved as for `supports`: every action and parametrized
    // kind of the fixed rows (profile actions for this layout's profiles included), each marked
    // whether the layout can use it, then the layout's own choices that the rows lack.
    [[nodiscard]] std::vector<InputCatalog::Entry> catalog(std::optional<int> set) const;

    // A copy that offers only what the model has proven: an editable kind stays when it is a
    // proven kind or the kind of a proven action, a choice when the record allows it (a profile
    // choice also needs its profile set).
    [[nodiscard]] InputLayout offering(const ProvenActions& proven) const;

    friend bool operator==(const InputLayout&, const InputLayout&) = default;

  private:
    [[nodiscard]] const InputSet* findSet(int id) const;
    [[nodiscard]] int catalogSet(std::optional<int> set) const;
    Fields fields_;
};

}  // namespace cobaltine
