#pragma once
// PanelPointerCard: the panel's pointer card, titled "nav.pointer": the rows DPI (a slider when
// the device gives a range and lets the DPI be written, else the value), stages, hold, polling
// (not for a keyboard, whose card shows it) and lift-off, as the device has them, each under its
// lock. A redraw keeps the rows while their kinds stay the same and updates them in place, so a
// held slider stays under the pointer and goes on to commit; the writes use the values shown last.
#include <QLabel>
#include <optional>
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/cards/CardFrame.h"
#include "app/cards/SettingLocks.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class DPISlider;
class HoldRow;
class LiftOffRow;
class PollingSelector;
class StageSelector;

class PanelPointerCard : public CardFrame {
  public:
    PanelPointerCard(const DeviceStore::Device& device, const SettingLocks& locks,
                     const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const DeviceStore::Device& device, const SettingLocks& locks);

    // The rows shown, each in its lock, in order.
    [[nodiscard]] const std::vector<Lockable*>& rows() const { return rows_; }
    [[nodiscard]] DPISlider* slider() const { return slider_; }

  private:
    enum class Row { slider, metric, stages, hold, polling, liftOff };
    [[nodiscard]] static std::vector<Row> rowsOf(const DeviceStore::Device& device);
    void build(const DeviceStore::Device& device, const std::vector<Row>& shape);
    [[nodiscard]] Lockable* locked(QWidget* row);

    CardEnvironment environment_;
    std::optional<std::vector<Row>> shape_;
    std::optional<int> vertical_;  // the vertical DPI a horizontal change keeps
    std::optional<DPIStages> stages_;
    std::vector<Lockable*> rows_;
    DPISlider* slider_ = nullptr;
    QLabel* metric_ = nullptr;
    StageSelector* selector_ = nullptr;
    HoldRow* hold_ = nullptr;
    PollingSelector* polling_ = nullptr;
    QWidget* pollingRow_ = nullptr;
    LiftOffRow* liftOff_ = nullptr;
};

}  // namespace cobaltine
