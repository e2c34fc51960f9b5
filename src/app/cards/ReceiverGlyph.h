#pragma once
// ReceiverGlyph: a small drawing of the receiver: its outline (84 × 46) with one dot per status
// light in the light's colour, in a row of 12-wide cells centred 9 above the base, and the light
// numbers under it, 3 below the outline.
#include <QWidget>
#include <vector>

#include "app/cards/ReceiverCardModel.h"

namespace cobaltine {

class ReceiverGlyph : public QWidget {
  public:
    ReceiverGlyph(std::vector<IndicatorMode> modes, ReceiverCardModel::Readings readings,
                  QWidget* parent = nullptr);

    void setLights(std::vector<IndicatorMode> modes, ReceiverCardModel::Readings readings);

    // The dots' cells, in the glyph's coordinates.
    [[nodiscard]] QRectF dotRow() const;
    [[nodiscard]] QRectF dot(std::size_t index) const;
    // The colour a dot is filled with (transparent for a light that is off) and edged with.
    [[nodiscard]] QColor fill(std::size_t index) const;
    [[nodiscard]] QColor edge(std::size_t index) const;

    static constexpr int outlineWidth = 84;
    static constexpr int outlineHeight = 46;
    static constexpr int spacing = 3;
    static constexpr int cell = 12;
    static constexpr int dotSize = 5;
    static constexpr int dotLift = 9;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    [[nodiscard]] int numbersHeight() const;

    std::vector<IndicatorMode> modes_;
    ReceiverCardModel::Readings readings_;
};

// The fixed shades of the named dot colours; `secondary` and `none` come from the palette.
[[nodiscard]] QColor dotColor(ReceiverCardModel::DotColor color);

}  // namespace cobaltine
