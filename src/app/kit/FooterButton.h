#pragma once
// FooterButton: a compact plain button of a system symbol and a title (12 pt medium,
// `secondary`, one line, never shortened), padded 6 by 4. While the pointer is over it a capsule
// of `cardFill` shows behind it; the capsule is its hit area.
#include <QAbstractButton>
#include <QPainterPath>
#include <functional>
#include <string>

namespace cobaltine {

class FooterButton : public QAbstractButton {
  public:
    FooterButton(const QString& title, std::string symbol, std::function<void()> action,
                 QWidget* parent = nullptr);

    [[nodiscard]] bool isHovering() const { return hovering_; }
    [[nodiscard]] const std::string& symbol() const { return symbol_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int horizontalPadding = 6;
    static constexpr int verticalPadding = 4;
    static constexpr int symbolSize = 14;  // the symbol at 12 pt
    static constexpr int symbolSpacing = 4;

  protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    [[nodiscard]] QPainterPath capsule() const;

    std::string symbol_;
    bool hovering_ = false;
};

}  // namespace cobaltine
