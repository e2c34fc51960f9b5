#pragma once
// PointerView: the pointer page of a mouse, as a column of cards: the DPI (one slider, one per
// axis when the axes are apart, or the value read-only), the stages (the editor with the
// separate-axes toggle, the active stage selector, or the hold row alone), the lift-off distance,
// and the wheel and sensor cards. A redraw keeps every card and row whose kind is unchanged and
// updates it in place, so a held slider and a field being typed in are left alone.
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "app/cards/CardEnvironment.h"
#include "app/cards/CardFrame.h"
#include "app/cards/PointerPageModel.h"

namespace cobaltine {

class DPISlider;
class HoldRow;
class LiftOffRow;
class SensorCard;
class StageSelector;
class StagesEditor;
class WheelCard;
class KitLabel;

class PointerView : public QWidget {
  public:
    PointerView(const DeviceState& state, const SettingLocks& locks,
                const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const DeviceState& state, const SettingLocks& locks);

    [[nodiscard]] const PointerPageModel& model() const { return model_; }
    [[nodiscard]] DPISlider* slider(std::size_t index) const { return sliders_.at(index); }
    [[nodiscard]] std::size_t sliderCount() const { return sliders_.size(); }
    [[nodiscard]] QLabel* readOnlyDPI() const { return readOnly_; }
    [[nodiscard]] QCheckBox* separateToggle() const { return separate_; }
    [[nodiscard]] StagesEditor* stagesEditor() const { return editor_; }
    [[nodiscard]] StageSelector* stageSelector() const { return selector_; }
    [[nodiscard]] HoldRow* holdRow() const { return hold_; }
    [[nodiscard]] LiftOffRow* liftOffRow() const { return liftOff_; }
    [[nodiscard]] WheelCard* wheelCard() const { return wheel_; }
    [[nodiscard]] SensorCard* sensorCard() const { return sensor_; }

  private:
    void render();
    void renderDPI();
    void renderStages();
    void renderLiftOff();
    void renderOthers();
    [[nodiscard]] Lockable* lockable(std::vector<QWidget*> content) const;
    [[nodiscard]] QWidget* holdRowFor(const PointerPageModel::Hold& hold);

    PointerPageModel model_;
    CardEnvironment environment_;

    CardFrame* dpiFrame_;
    std::optional<std::vector<std::string>> dpiShape_;
    Lockable* dpiLock_ = nullptr;
    std::vector<DPISlider*> sliders_;
    QLabel* readOnly_ = nullptr;

    CardFrame* stagesFrame_;
    std::optional<std::pair<int, bool>> stagesShape_;  // form, and whether it has a hold row
    Lockable* stagesLock_ = nullptr;
    QCheckBox* separate_ = nullptr;
    StagesEditor* editor_ = nullptr;
    StageSelector* selector_ = nullptr;
    Lockable* holdLock_ = nullptr;
    HoldRow* hold_ = nullptr;

    CardFrame* liftOffFrame_;
    Lockable* liftOffLock_ = nullptr;
    LiftOffRow* liftOff_ = nullptr;

    WheelCard* wheel_ = nullptr;
    SensorCard* sensor_ = nullptr;
};

}  // namespace cobaltine
