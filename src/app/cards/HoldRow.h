#pragma once
// HoldRow: the hold stage, the DPI a mouse switches to while a button is held: a switch, its DPI
// (an entry when the device declares a range, else read-only digits) and its colour when it has
// one. Every edit commits the whole hold stage; the DPI and colour stay editable while it is off.
#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/cards/CardEnvironment.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/HoldStage.h"

namespace cobaltine {

class ColorWell;
class StageField;

class HoldRow : public QWidget {
  public:
    HoldRow(const HoldStage& hold, const std::optional<DPIRange>& range, bool canColor,
            std::function<void(const HoldStage&)> commit, const CardEnvironment& environment,
            QWidget* parent = nullptr);

    void update(const HoldStage& hold, const std::optional<DPIRange>& range, bool canColor);

    [[nodiscard]] QCheckBox* toggle() const { return toggle_; }
    [[nodiscard]] StageField* field() const { return field_; }
    [[nodiscard]] QLabel* readOnly() const { return readOnly_; }
    [[nodiscard]] ColorWell* colorWell() const { return well_; }

  private:
    void send(const HoldStage& hold) const;

    HoldStage hold_;
    std::function<void(const HoldStage&)> commit_;
    CardEnvironment environment_;
    QHBoxLayout* layout_;
    QCheckBox* toggle_;
    StageField* field_ = nullptr;
    QLabel* readOnly_;
    ColorWell* well_ = nullptr;
};

}  // namespace cobaltine
