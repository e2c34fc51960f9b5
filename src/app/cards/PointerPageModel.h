#pragma once
// PointerPageModel: what the pointer page shows of a mouse (the DPI card, the stages card in one
// of three forms, the lift-off card, the wheel and sensor cards) and the writes of its edits. It
// holds the page's one piece of state, the user's choice of separate X and Y axes: none until the
// toggle is flipped, and while none the page follows the device.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cards/SettingLocks.h"
#include "app/state/StoreAction.h"
#include "peripherals/device/DeviceState.h"

namespace cobaltine {

class PointerPageModel {
  public:
    enum class Axis { x, y };
    struct Slider {
        Axis axis;
        std::string label;
        int value;
        friend bool operator==(const Slider&, const Slider&) = default;
    };
    struct DPICard {
        std::optional<Lock> lock;
        std::optional<DPIRange> range;
        std::vector<Slider> sliders;  // none: the DPI is read-only
        int dpi;
    };
    struct Hold {
        HoldStage hold;
        std::optional<DPIRange> range;
        bool canColor;
        bool isEnabled;
        std::optional<Lock> lock;
    };
    enum class StagesForm { editor, selector, hold };
    struct StagesCard {
        StagesForm form;
        std::optional<DPIStages> stages = {};
        std::optional<Lock> lock =
            {};  // editor: of the stage values; selector: of the active stage
        // Editor only.
        std::optional<DPIRange> range = {};
        ClosedRange count{};
        std::vector<std::uint8_t> stageSlots = {};
        bool canActivate = false;
        bool canColor = false;
        bool selectorEnabled = false;  // selector only
        std::optional<Hold> hold = {};
    };
    struct LiftOffCard {
        LiftOffState liftOff;
        bool isEnabled;
        std::optional<Lock> lock;
    };

    void update(DeviceState state, SettingLocks locks);

    [[nodiscard]] bool isSeparate() const;
    [[nodiscard]] std::optional<DPICard> dpiCard() const;
    [[nodiscard]] std::optional<StagesCard> stagesCard() const;
    [[nodiscard]] std::optional<LiftOffCard> liftOffCard() const;
    [[nodiscard]] const SettingLocks& locks() const { return locks_; }
    [[nodiscard]] const std::optional<WheelState>& wheel() const { return state_.wheel; }
    [[nodiscard]] const std::optional<SensorState>& sensor() const { return state_.sensor; }

    // The commit of a slider. X while the axes are apart keeps the Y axis at the value it shows;
    // joined, X drops the vertical value. Y keeps X.
    [[nodiscard]] std::optional<StoreAction> commitDPI(Axis axis, int value) const;
    // The separate-axes toggle: remembers the choice; switching it off joins the axes, which
    // writes the DPI without its vertical value and the stages without theirs, each only when
    // there is a vertical value to drop. Switching it on writes nothing.
    [[nodiscard]] std::vector<StoreAction> setSeparate(bool separate);
    // The stage selector: the same list with another active stage.
    [[nodiscard]] std::optional<StoreAction> selectStage(std::uint8_t id) const;

  private:
    [[nodiscard]] bool isEditable(PointerSetting setting) const;
    [[nodiscard]] std::optional<Hold> holdRow() const;

    DeviceState state_;
    SettingLocks locks_;
    std::optional<bool> separate_;
};

}  // namespace cobaltine
