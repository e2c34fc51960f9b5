#pragma once
// Swatches: the eight palette colours as a row of circles, 8 apart. The colour equal to the
// selection is marked; a click reports its colour, also the marked one's.
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "app/cards/CardEnvironment.h"
#include "peripherals/device/RGB.h"

namespace cobaltine {

class ColorCircle;

class Swatches : public QWidget {
  public:
    Swatches(std::optional<RGB> selection, std::function<void(RGB)> select,
             const CardEnvironment& environment, QWidget* parent = nullptr);

    void setSelection(std::optional<RGB> selection);
    [[nodiscard]] ColorCircle* swatch(std::size_t index) const { return swatches_.at(index); }

    static constexpr int diameter = 18;
    static constexpr int spacing = 8;

  private:
    std::array<ColorCircle*, 8> swatches_{};
};

}  // namespace cobaltine
