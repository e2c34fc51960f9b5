#pragma once
// ActionEditorModel: what the action editor of one slot shows and does, without Qt: the picker's
// groups of rows (the layout's catalogue for the shown set, with the current assignment added as
// a disabled last row of `other` when the catalogue lacks it), each row's title, what picking a
// row records in the editing model, the system-control action waiting for confirmation, and the
// parameter editor of the current action. The slot's entry is read from the model at every call,
// so it always includes the slot's pending edit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/inputs/InputsModel.h"
#include "app/inputs/Localizer.h"
#include "peripherals/input/InputCatalog.h"

namespace cobaltine {

class ActionEditorModel {
  public:
    // What one row of the picker stands for: a concrete action, or a parametrized kind whose
    // parameter is chosen afterwards.
    class Option {
      public:
        [[nodiscard]] static Option action(InputAction action) { return Option(std::move(action)); }
        [[nodiscard]] static Option kind(InputAction::Kind kind) { return Option(kind); }

        // The action of an action row, else none.
        [[nodiscard]] const InputAction* action() const {
            return std::get_if<InputAction>(&value_);
        }
        // The kind of a kind row, else none.
        [[nodiscard]] std::optional<InputAction::Kind> kind() const {
            if (const auto* k = std::get_if<InputAction::Kind>(&value_)) return *k;
            return std::nullopt;
        }

        friend bool operator==(const Option&, const Option&) = default;

      private:
        explicit Option(std::variant<InputAction, InputAction::Kind> value)
            : value_(std::move(value)) {}
        std::variant<InputAction, InputAction::Kind> value_;
    };

    struct Row {
        Option option;
        bool isEnabled = false;  // the layout offers it in the shown set
        friend bool operator==(const Row&, const Row&) = default;
    };

    struct Group {
        InputCatalog::Group group;
        std::vector<Row> rows;
        friend bool operator==(const Group&, const Group&) = default;
    };

    // The parameter editor under the picker.
    enum class Parameter { none, keystroke, holdTap, layer, heldDPI };

    ActionEditorModel(int slot, std::shared_ptr<InputsModel> model, Localizer localizer)
        : slot_(slot), model_(std::move(model)), localizer_(std::move(localizer)) {}

    [[nodiscard]] int slot() const { return slot_; }
    // The slot's entry as shown, its pending edit included; `disabled` when the set lacks it.
    [[nodiscard]] InputEntry entry() const;
    // The kind's row for a parametrized action, else the action's own.
    [[nodiscard]] Option current() const;
    // The picker's sections, computed anew at every call.
    [[nodiscard]] std::vector<Group> groups() const;
    [[nodiscard]] std::string title(const Option& option) const;
    [[nodiscard]] std::string groupTitle(InputCatalog::Group group) const;
    // Picking a row: a kind takes its first action, a system-control action waits for
    // confirmation, any other action is recorded; nothing without a table.
    void choose(const Option& option);

    // The system-control action waiting for the user's confirmation.
    [[nodiscard]] const std::optional<InputAction>& confirming() const { return confirming_; }
    // The confirmation's title: the waiting action's; empty while nothing waits.
    [[nodiscard]] std::string confirmationTitle() const;
    // Assigns the waiting action; `cancel` only forgets it.
    void confirm();
    void cancel() { confirming_.reset(); }

    // The layout protects the slot in the shown set: only the current action's title shows.
    [[nodiscard]] bool isProtected() const { return model_->isLocked(slot_); }
    [[nodiscard]] std::string currentTitle() const;
    // The current assignment could not be written in the shown set.
    [[nodiscard]] bool isNotOffered() const;

    [[nodiscard]] Parameter parameter() const;
    // The current keystroke's or hold-tap's modifiers and usage.
    [[nodiscard]] std::pair<std::uint8_t, std::uint8_t> keystroke() const;
    // Records the current kind (key or holdTap) with these modifiers and usage.
    void putKeystroke(std::uint8_t modifiers, std::uint8_t usage);
    // The current layer action's set, and the layers to pick from (id and label).
    [[nodiscard]] int layer() const;
    [[nodiscard]] std::vector<std::pair<int, std::string>> layerRows() const;
    void putLayer(int set);
    // The current held DPI.
    [[nodiscard]] int heldDPI() const;
    // The options picker's rows: the layout's options, then the current DPI when it is not one.
    [[nodiscard]] std::vector<int> heldDPIOptions() const;
    // A DPI typed or stepped, snapped onto the layout's range, or an option picked as it is.
    void putHeldDPI(int dpi);

  private:
    [[nodiscard]] std::optional<int> shownSet() const;

    int slot_;
    std::shared_ptr<InputsModel> model_;
    Localizer localizer_;
    std::optional<InputAction> confirming_;
};

}  // namespace cobaltine
