#pragma once
// SymbolButton: a plain button showing one system symbol in a palette colour, with an
// accessibility label. The symbol and colour can change in place.
#include <QAbstractButton>
#include <functional>
#include <string>

#include "app/kit/Theme.h"

namespace cobaltine {

class SymbolButton : public QAbstractButton {
  public:
    using Colour = std::function<QColor(const Theme&)>;

    SymbolButton(std::string symbol, Colour colour, const QString& label,
                 QWidget* parent = nullptr);

    void setSymbol(std::string symbol, Colour colour);
    [[nodiscard]] const std::string& symbol() const { return symbol_; }
    [[nodiscard]] QSize sizeHint() const override { return {size, size}; }

    static constexpr int size = 16;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    Colour colour_;
};

}  // namespace cobaltine
