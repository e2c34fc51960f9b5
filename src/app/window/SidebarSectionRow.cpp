/*
 * Measures and paints a section's row: the symbol, a gap and the label, in one colour taken from
 * the mark.
 */
#include "app/window/SidebarSectionRow.h"

#include <QPainter>
#include <algorithm>

#include "app/kit/CurrentTheme.h"
#include "app/kit/SystemSymbol.h"

namespace cobaltine {

SidebarSectionRow::SidebarSectionRow(const QString& label, std::string symbol, QWidget* parent)
    : SidebarRow(label, parent), symbol_(std::move(symbol)) {
    setText(label);
}

// With a label 80 wide the content is 16 + 6 + 80 = 102 wide. The label is measured in its current
// weight, so the result changes with the mark.
QSizeF SidebarSectionRow::contentSize() const {
    const QFontMetricsF metrics(labelFont());
    return {symbolSize + symbolSpacing + metrics.horizontalAdvance(text()),
            std::max<qreal>(symbolSize, metrics.height())};
}

void SidebarSectionRow::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, theme.accentFill);
    // The Active group keeps the text colour the same when the window loses focus.
    const QColor colour =
        isMarked() ? QColor(Qt::white) : palette().color(QPalette::Active, QPalette::WindowText);
    const QRectF area = content();
    painter.drawPixmap(QPointF(area.left(), area.center().y() - symbolSize / 2.0),
                       symbolPixmap(symbol_, symbolSize, colour, devicePixelRatioF()));
    const QRectF label = area.adjusted(symbolSize + symbolSpacing, 0, 0, 0);
    painter.setFont(labelFont());
    painter.setPen(colour);
    // Measured with the painter's own font, set just above, so the cut matches the weight that is
    // drawn.
    const QString shown =
        QFontMetricsF(painter.font()).elidedText(text(), Qt::ElideRight, label.width());
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

}  // namespace cobaltine
