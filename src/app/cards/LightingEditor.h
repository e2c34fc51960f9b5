#pragma once
// LightingEditor: the lighting card of the selected device: the zone selector in its heading, the
// effect row with its parameters (speed, direction, colour count, colours), one brightness block
// per brightness row, the idle rows, and a note when the lighting is not stored on the device.
// The zone being edited and the dragged brightness values are its own; everything else comes
// from `update`. Brightness blocks are updated in place while their rows are the same, so a
// dragged handle stays under the pointer through a redraw.
#include <QLabel>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/cards/LightingEditorModel.h"

namespace cobaltine {

class Card;
class DraftSlider;

class LightingEditor : public QWidget {
  public:
    struct Values {
        LightingState lighting;
        std::map<int, LightEffect> effects;  // the effect to show per zone id
        SettingLocks locks;                  // the selected device's
    };

    LightingEditor(Values values, const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(Values values);

    // For tests: the parts of the card as they are now.
    struct Brightness {
        QLabel* percent;
        DraftSlider* slider;
    };
    [[nodiscard]] const std::vector<Brightness>& brightness() const { return brightness_; }
    [[nodiscard]] QWidget* effectGroup() const { return effectGroup_; }
    [[nodiscard]] QWidget* selector() const { return selector_; }
    [[nodiscard]] Card* card() const { return card_; }
    [[nodiscard]] const std::optional<LightZone>& selection() const { return selection_; }
    void select(std::optional<LightZone> zone);

  private:
    [[nodiscard]] LightingEditorModel model() const;
    void build();
    void fillEffect(const LightingEditorModel& shown);
    void fillIdle();
    void updateBrightness(const LightingEditorModel& shown);
    void send(const std::optional<StoreAction>& action) const;
    [[nodiscard]] Lockable* lockable(QWidget* content) const;

    Values values_;
    CardEnvironment environment_;
    std::optional<LightZone> selection_;
    std::map<std::size_t, double> drafts_;
    std::vector<BrightnessRow> rows_;

    Card* card_ = nullptr;
    QWidget* selector_ = nullptr;
    QWidget* effectGroup_ = nullptr;
    Lockable* effectLock_ = nullptr;
    Lockable* brightnessLock_ = nullptr;
    QWidget* idleGroup_ = nullptr;
    Lockable* idleLock_ = nullptr;
    std::vector<Brightness> brightness_;
};

}  // namespace cobaltine
