#pragma once
// SidebarSectionRow: a section's row in the main window's sidebar: the section's symbol and its
// label (13 points, one line, shortened when narrow), leading-aligned over the row's width. The
// current section's row is semibold, white on a rounded rectangle of `accentFill`; the others
// are in the text colour on clear.
#include <string>

#include "app/window/SidebarRow.h"

namespace cobaltine {

class SidebarSectionRow : public SidebarRow {
  public:
    SidebarSectionRow(const QString& label, std::string symbol, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& symbol() const { return symbol_; }

    static constexpr int symbolSize = 16;  // the symbol beside a 13 point label
    static constexpr qreal symbolSpacing = 6;

  protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] QSizeF contentSize() const override;

  private:
    std::string symbol_;
};

}  // namespace cobaltine
