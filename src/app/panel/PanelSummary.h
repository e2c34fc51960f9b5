#pragma once
// PanelSummary: the panel's summary card of the shown device: the connection glyph and the name,
// a grid row per reported fact (the firmware), the on-board profile row under its lock, and the
// battery block (percent, glyph, one accessibility element). A redraw updates the texts, glyphs,
// profile choice and lock in place; only a part that comes or goes, or other profiles, builds the
// card anew.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cards/CardFrame.h"
#include "app/cards/SettingLocks.h"
#include "app/kit/Segmented.h"
#include "app/panel/PanelModel.h"

namespace cobaltine {

class BatteryGlyph;
class ConnectionGlyph;
class KitLabel;
class Lockable;

class PanelSummary : public CardFrame {
  public:
    // Activates an on-board profile of the selected device.
    using Activate = std::function<void(int profile)>;

    explicit PanelSummary(Activate activate, QWidget* parent = nullptr);

    // Shows the model's shown device, which must be present.
    void update(const PanelModel& model, const SettingLocks& locks);

    [[nodiscard]] KitLabel* name() const { return name_; }
    [[nodiscard]] Segmented<int>* profiles() const { return profiles_; }
    // The battery block, null without a reading.
    [[nodiscard]] QWidget* battery() const { return battery_; }
    [[nodiscard]] KitLabel* percent() const { return percent_; }

  private:
    // What the card holds; a change of it builds the card anew.
    struct Shape {
        bool hasConnection = false;
        std::vector<std::string> rowLabels;
        std::optional<std::vector<std::pair<int, CardText>>> profiles;
        bool hasBattery = false;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    [[nodiscard]] static Shape shapeOf(const PanelModel& model);
    void build(const PanelModel& model, const Shape& shape);

    Activate activate_;
    std::optional<Shape> shape_;
    ConnectionGlyph* connection_ = nullptr;
    KitLabel* name_ = nullptr;
    std::vector<KitLabel*> values_;
    Lockable* profileLock_ = nullptr;
    Segmented<int>* profiles_ = nullptr;
    QWidget* battery_ = nullptr;
    KitLabel* percent_ = nullptr;
    BatteryGlyph* glyph_ = nullptr;
};

}  // namespace cobaltine
