#pragma once
// AccentToggle: a toggle drawn as a chip: its label padded 8 by 3 on a rounded rectangle (radius
// 6) filled with `accentFill` and white text when on, `chip` and the primary text colour when off.
// The whole chip takes clicks; a click flips it and reports the new value. Disabled (itself or a
// surrounding), it is drawn at half opacity and does not react. For accessibility it is a checked
// or unchecked button.
#include <QAbstractButton>
#include <functional>

namespace cobaltine {

class AccentToggle : public QAbstractButton {
  public:
    AccentToggle(const QString& label, bool isOn, std::function<void(bool)> toggled,
                 QWidget* parent = nullptr);

    void setOn(bool isOn);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 3;
    static constexpr int cornerRadius = 6;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace cobaltine
