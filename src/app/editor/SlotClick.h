#pragma once
// SlotClick: what a click on a slot of the keyboard drawing hands on: the slot, and whether Shift
// or Control was held (Control standing for the Command key of other desktops), which adds the
// slot to the selection on analog keyboards.
#include <QAbstractButton>
#include <QMouseEvent>
#include <functional>

namespace cobaltine {

using SelectSlot = std::function<void(int slot, bool isAdding)>;

// A button of one slot that reports its clicks with the modifiers of the releasing press.
class SlotButton : public QAbstractButton {
  public:
    SlotButton(int slot, SelectSlot select, QWidget* parent = nullptr)
        : QAbstractButton(parent), slot_(slot), select_(std::move(select)) {
        setFocusPolicy(Qt::NoFocus);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (select_) select_(slot_, isAdding_);
        });
    }

    [[nodiscard]] int slot() const { return slot_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        isAdding_ = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
        QAbstractButton::mouseReleaseEvent(event);
        isAdding_ = false;
    }

  private:
    int slot_;
    SelectSlot select_;
    bool isAdding_ = false;
};

}  // namespace cobaltine
