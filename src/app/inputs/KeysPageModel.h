#pragma once
// KeysPageModel: what the keys page of a keyboard shows over one editing model, without Qt: the
// selection card's texts, the drawing's keys and round controls at a given key unit with their
// legends, fills and marks, the groups to select, how a click selects, the analog keys among the
// selection whose travel is read and shown, and the snap-tap row. Writes come out as
// `StoreAction`s.
#include <optional>
#include <string>
#include <vector>

#include "app/inputs/InputsModel.h"
#include "app/inputs/Localizer.h"
#include "app/state/StoreAction.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/Travel.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class KeysPageModel {
  public:
    // What one travel read is keyed by: a new value restarts the read and cancels the older.
    struct Reading {
        std::optional<int> key{};
        int generation = 0;
        std::optional<int> profile{};
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    // A rectangle in points, from the drawing's top-left corner.
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
        friend bool operator==(const Frame&, const Frame&) = default;
    };

    enum class Fill { selected, changed, plain };

    struct Cap {
        int slot = 0;
        Frame frame;       // the cap itself, inside its 1.5-point padding
        double inset = 0;  // where an L-shaped key's lower part begins
        double top = 0;    // the height of its full-width upper band
        std::string legend{};
        std::string tooltip{};
        Fill fill = Fill::plain;
        bool isSelected = false;
        bool isPending = false;
        bool isSnapPair = false;
    };

    struct ClusterSlot {
        int slot = 0;
        std::string legend{};   // empty without a current entry
        std::string tooltip{};  // empty without a current entry
        bool isSelected = false;
        bool isPending = false;
    };

    struct Cluster {
        Frame frame;      // `width` units wide, one unit high
        double side = 0;  // the circle's diameter
        double ring = 1;  // the ring's width: 2 for a dial
        bool isDial = false;
        std::vector<ClusterSlot> slots{};
    };

    struct Group {
        InputGroup::Name name;
        std::string label{};
    };

    struct ActuationRow {
        int tenths = 0;
        ClosedRange range;
    };
    struct RapidTriggerRow {
        RapidTrigger trigger;
        ClosedRange range;
    };
    struct SnapTapRow {
        std::string label{};
        bool isOn = false;
    };

    KeysPageModel(InputsModel& model, const std::optional<DeviceStore::Device>& device,
                  const Localizer& localizer)
        : model_(model), device_(device), localizer_(localizer) {}

    // Selection card.
    [[nodiscard]] std::string hintKey() const;
    [[nodiscard]] std::string explanationKey() const;
    [[nodiscard]] std::string name(const InputEntry& entry) const;

    // Drawing.
    //
    // The arrangement's width over its height; none without a drawable arrangement.
    [[nodiscard]] std::optional<double> aspectRatio() const;
    // Points per key unit for a drawing `width` points wide.
    [[nodiscard]] double unit(double width) const;
    [[nodiscard]] std::vector<Cap> caps(double unit) const;
    [[nodiscard]] std::vector<Cluster> clusters(double unit) const;
    [[nodiscard]] std::vector<Group> groups() const;
    // Selects the group's slots that the drawing shows, in the group's order.
    void chooseGroup(InputGroup::Name group);
    // A click on a slot: with Shift or Control held on an analog keyboard it toggles the slot,
    // otherwise the slot alone is selected.
    void select(int slot, bool isAdding);

    // Analog keys.
    //
    // The selected slots, in selection order, that are analog keys.
    [[nodiscard]] std::vector<int> travelKeys() const;
    [[nodiscard]] Reading reading(int generation) const;
    [[nodiscard]] std::optional<ActuationRow> actuationRow(
        const std::optional<Travel>& travel) const;
    [[nodiscard]] std::optional<RapidTriggerRow> rapidTriggerRow(
        const std::optional<Travel>& travel) const;
    [[nodiscard]] StoreAction commitActuation(int tenths) const;
    [[nodiscard]] StoreAction commitRapidTrigger(const RapidTrigger& trigger) const;
    [[nodiscard]] std::optional<SnapTapRow> snapTapRow() const;
    // The write of the snap-tap switch; none when the pair is refused.
    [[nodiscard]] std::optional<StoreAction> commitSnapTap(bool isOn) const;

  private:
    [[nodiscard]] const AnalogKeysState* analog() const;
    [[nodiscard]] std::string legend(int slot, const std::optional<InputAction>& action) const;
    [[nodiscard]] std::string tooltip(const std::optional<InputAction>& action) const;
    [[nodiscard]] bool isSelected(int slot) const;

    InputsModel& model_;
    const std::optional<DeviceStore::Device>& device_;
    const Localizer& localizer_;
};

}  // namespace cobaltine
