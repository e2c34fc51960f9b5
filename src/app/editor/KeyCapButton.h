#pragma once
// KeyCapButton: one key of the keyboard drawing: its outline (`KeyShape`) filled by its state,
// the legend (10 pt medium, shrinking to 0.6 of its size), an orange dot while an edit is
// pending and a short bar under the legend while the key is one of the snap-tap pair. The whole
// padded rectangle takes clicks; the tooltip is the action's title and the accessible name the
// legend, checked while selected.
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
    // The legend's font, shrunk from its own size until the text fits `width` (down to 0.6).
    [[nodiscard]] static QFont legendFont(const QString& text, qreal width);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    KeysPageModel::Cap cap_;
    double unit_ = 0;
};

}  // namespace cobaltine
