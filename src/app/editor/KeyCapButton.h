#pragma once
// KeyCapButton: one key of the keyboard drawing: its outline (`KeyShape`) filled by its state,
// the legend (10 pt medium, shrinking to 0.6 of its size), an orange dot while an edit is
// pending and a short bar under the legend while the key is one of the snap-tap pair. The whole
// padded rectangle takes clicks; the tooltip is the action's title and the accessible name the
// legend, checked while selected. A legend the fonts cannot draw is never drawn as empty boxes: a
// media symbol is drawn as its outline (`MediaSymbol`), any other legend replaced by the action's
// title. A legend still too wide at its smallest size is shortened with "…", and then the whole
// text is the accessible name and leads the tooltip, so that the cut part can still be read.
#include "app/editor/SlotClick.h"
#include "app/inputs/KeysPageModel.h"

namespace cobaltine {

class KeyCapButton : public SlotButton {
  public:
    static constexpr qreal padding = 1.5;

    KeyCapButton(int slot, SelectSlot select, QWidget* parent = nullptr);

    // Shows the cap at the drawing's key unit and places the button around it.
    void setCap(const KeysPageModel::Cap& cap, double unit);
    [[nodiscard]] const KeysPageModel::Cap& cap() const { return cap_; }
    // Whether the legend is a media symbol the fonts lack, drawn as its outline.
    [[nodiscard]] bool drawsMediaSymbol() const;
    // The text drawn on the cap: none for a media symbol drawn as its outline; else the legend, or
    // the action's title when the legend's font and its fallbacks lack a glyph of it.
    [[nodiscard]] QString shownLegend() const;
    // The shown legend as drawn on the cap: shortened with "…" when it does not fit even at its
    // smallest size.
    [[nodiscard]] QString drawnLegend() const;
    // Whether the drawn legend is shortened.
    [[nodiscard]] bool isLegendCut() const;
    // The legend's font, shrunk from its own size until the text fits `width` (down to 0.6).
    [[nodiscard]] static QFont legendFont(const QString& text, qreal width);
    // `font` shrunk until `text` fits `width`, down to 0.6 of its size (a round control's legend
    // shrinks as a cap's does).
    [[nodiscard]] static QFont shrunkLegendFont(const QString& text, const QFont& font,
                                                qreal width);
    // Names a slot's button: the title as tooltip and the legend as accessible name; for a legend
    // drawn shortened, its whole text (`shown`) as accessible name and first in the tooltip.
    static void describeLegend(QWidget& button, const QString& legend, const QString& shown,
                               bool isCut, const QString& title);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KeysPageModel::Cap cap_;
    double unit_ = 0;
};

}  // namespace cobaltine
