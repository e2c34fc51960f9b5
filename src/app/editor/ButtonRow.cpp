/*
 * Draws a row from the model data last given to setRow and reports clicks through a callback. The
 * row holds no selection of its own: a click is undone locally and passed on, and the look changes
 * when setRow brings the new state. Size and painting share the same padding, gaps and font, so a
 * change to one must be carried into the other.
 */
#include "app/editor/ButtonRow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/editor/PendingMark.h"
#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"
#include "app/kit/SystemSymbol.h"

namespace cobaltine {

namespace {

// The default spacing of the row's items.
constexpr int buttonRowSpacing = 6;

}  // namespace

ButtonRow::ButtonRow(const ButtonListModel::Row& row, std::function<void(int slot)> select,
                     QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setFont(kitFont(13));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A checkable button has already toggled itself when clicked is sent, so the check is set back
    // before the callback runs.
    connect(this, &QAbstractButton::clicked, this, [this, select = std::move(select)] {
        setChecked(row_.isSelected);  // the model's selection decides
        if (select) select(row_.slot);
    });
    setRow(row);
}

void ButtonRow::setRow(const ButtonListModel::Row& row) {
    row_ = row;
    setText(QString::fromStdString(row.name));
    setAccessibleName(QString::fromStdString(row.name));
    setAccessibleDescription(QString::fromStdString(row.title));
    setChecked(row.isSelected);
    updateGeometry();
    update();
}

// The width at which both texts fit whole: 12 for padding, 7 for the dot, 6 after it and 6 between
// the texts make 31 plus the text widths, and a lock adds 16.
QSize ButtonRow::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 2 * horizontalPadding + dot + buttonRowSpacing +
                metrics.horizontalAdvance(QString::fromStdString(row_.name)) + minimumGap +
                metrics.horizontalAdvance(QString::fromStdString(row_.title));
    if (row_.isLocked) width += lockSize + buttonRowSpacing;
    return {width, metrics.height() + 2 * verticalPadding};
}

// A width of 0 lets a narrow list squeeze the row; paintEvent then shortens the texts.
QSize ButtonRow::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void ButtonRow::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (row_.isSelected) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(background, theme.track);
    }
    const QRect inner =
        rect().adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    // QRect's centre is a whole pixel, hence the half added: for 15 pixels from y = 4 the centre
    // is 11 but the true middle 11.5, which puts the dot at 8 to 15. Its space is kept when
    // nothing is pending, so names stay aligned.
    if (row_.isPending)
        drawPendingMark(painter,
                        QRectF(inner.left(), inner.center().y() - dot / 2.0 + 0.5, dot, dot));
    const QFontMetrics metrics(font());
    int left = inner.left() + dot + buttonRowSpacing;
    // QRect::right is the last pixel inside, so one more gives the edge.
    int right = inner.right() + 1;

    // The title at the trailing edge, then the lock before it; the name takes what is left.
    const QString title = QString::fromStdString(row_.title);
    const int natural = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(title)));
    // The title gets at most half of the row. In 200 pixels, a title of 60 gets 61 and is drawn
    // whole; one of 150 gets 100 and is shortened. The extra pixel absorbs rounding.
    const int titleWidth = std::min(natural + 1, inner.width() / 2);
    painter.setPen(theme.secondary);
    painter.drawText(
        QRect(right - titleWidth, inner.top(), titleWidth, inner.height()),
        Qt::AlignVCenter | Qt::AlignRight,
        natural < titleWidth ? title : metrics.elidedText(title, Qt::ElideRight, titleWidth));
    right -= titleWidth + buttonRowSpacing;
    if (row_.isLocked) {
        const QPixmap lock =
            symbolPixmap("lock.fill", lockSize, theme.secondary, devicePixelRatioF());
        painter.drawPixmap(QPoint(right - lockSize, inner.center().y() - lockSize / 2), lock);
        right -= lockSize + buttonRowSpacing;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // right already lies one item spacing before the lock or title. Adding that back leaves
    // exactly minimumGap between the name and its neighbour, and a row too narrow gives 0 rather
    // than a negative width.
    const int nameWidth = std::max(0, right - minimumGap - left + buttonRowSpacing);
    painter.drawText(
        QRect(left, inner.top(), nameWidth, inner.height()), Qt::AlignVCenter | Qt::AlignLeft,
        metrics.elidedText(QString::fromStdString(row_.name), Qt::ElideRight, nameWidth));
}

}  // namespace cobaltine
