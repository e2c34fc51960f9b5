#pragma once
// StageSelector: the active DPI stage as a segmented choice, one segment per stage labelled with
// its DPI; a pick writes the same list with that stage active. Disabled when the active stage may
// not change.
#include <QWidget>
#include <cstdint>

#include "app/cards/CardEnvironment.h"
#include "app/kit/Segmented.h"
#include "peripherals/device/DPIStages.h"

namespace cobaltine {

class StageSelector : public QWidget {
  public:
    StageSelector(const DPIStages& stages, bool isEditable,
                  std::function<void(std::uint8_t)> select, QWidget* parent = nullptr);

    void update(const DPIStages& stages, bool isEditable);
    [[nodiscard]] Segmented<std::uint8_t>* segmented() const { return segmented_; }

  private:
    void rebuild(const DPIStages& stages);

    std::function<void(std::uint8_t)> select_;
    std::vector<std::pair<std::uint8_t, int>> shown_;  // id and DPI of each segment
    Segmented<std::uint8_t>* segmented_ = nullptr;
};

}  // namespace cobaltine
