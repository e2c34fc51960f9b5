/*
 * Draws a round control cut into vertical strips, one button per slot, each with a legend, a
 * selection fill and a pending mark. setCluster is the entry point: it keeps or replaces the
 * buttons, places them, then hands each its data and the circle in the strip's own coordinates.
 * The control paints the disc and ring, and the strips paint over them, clipped to the same
 * circle. Legend geometry is computed in one static function, which painting, font choice and
 * shortening all depend on.
 */
#include "app/editor/ClusterControl.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/editor/KeyCapButton.h"
#include "app/editor/MediaSymbol.h"
#include "app/editor/PendingMark.h"
#include "app/kit/CurrentTheme.h"
#include "app/kit/KitFont.h"

namespace cobaltine {

namespace {

constexpr qreal clusterDot = 4;
constexpr qreal clusterDotPadding = 2;

// One strip of the circle: a slot's button.
class ClusterStrip : public SlotButton {
  public:
    ClusterStrip(int slot, SelectSlot select, QWidget* parent) : SlotButton(slot, select, parent) {
        setCheckable(true);
    }

    // The strip must already have its final geometry, because whether the legend is cut depends on
    // its width. The three fields are stored first for the same reason: isLegendCut reads them
    // while the description is being made.
    void setStrip(const KeysPageModel::ClusterSlot& strip, bool isDial, QRectF circle) {
        strip_ = strip;
        isDial_ = isDial;
        circle_ = circle;
        const QString legend = QString::fromStdString(strip.legend);
        KeyCapButton::describeLegend(*this, legend, legend, isLegendCut(),
                                     QString::fromStdString(strip.tooltip));
        setChecked(strip.isSelected);
        update();
    }

    [[nodiscard]] QFont naturalFont() const { return kitFont(isDial_ ? 9 : 8, QFont::DemiBold); }

    // Where the legend may be drawn: the strip where the circle is a line of the legend high.
    [[nodiscard]] QRectF legendArea() const {
        // Measured with the natural font rather than the shrunk one, since the shrunk font itself
        // depends on this area's width.
        return ClusterControl::legendArea(rect(), circle_, QFontMetricsF(naturalFont()).height());
    }

    // A symbol is drawn as an outline only if it is known and the natural font has no glyph for
    // it; any other legend is drawn as text.
    [[nodiscard]] bool drawsMediaSymbol() const {
        const QString legend = QString::fromStdString(strip_.legend);
        return MediaSymbol::isKnown(legend) && !MediaSymbol::fontDraws(legend, naturalFont());
    }

    [[nodiscard]] QFont legendFont() const {
        // Starts from the natural font and fits it to the width of the legend's area; what is
        // still too wide is left to drawnLegend.
        return KeyCapButton::shrunkLegendFont(QString::fromStdString(strip_.legend), naturalFont(),
                                              legendArea().width());
    }

    // The legend as drawn: shortened with "…" when it does not fit even at its smallest size.
    [[nodiscard]] QString drawnLegend() const {
        return QFontMetrics(legendFont())
            .elidedText(QString::fromStdString(strip_.legend), Qt::ElideRight,
                        static_cast<int>(legendArea().width()));
    }

    // An outline is never shortened, so it does not count as cut even where its text would be.
    [[nodiscard]] bool isLegendCut() const {
        return !drawsMediaSymbol() && drawnLegend() != QString::fromStdString(strip_.legend);
    }

    // The box the drawn legend takes, centred in its area.
    [[nodiscard]] QRectF legendBox() const {
        // An outline reports the whole area. Text reports its measured size, limited to the area.
        const QRectF area = legendArea();
        if (drawsMediaSymbol()) return area;
        const QFontMetricsF metrics(legendFont());
        const QSizeF size(std::min(area.width(), metrics.horizontalAdvance(drawnLegend())),
                          std::min(area.height(), metrics.height()));
        return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                size.width(), size.height()};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addEllipse(circle_);
        // The widget is a rectangle, so without the clip the fill of a selected outer strip would
        // show outside the circle.
        painter.setClipPath(clip);
        if (strip_.isSelected) painter.fillRect(rect(), currentTheme().accentFill);
        const QColor ink =
            strip_.isSelected ? QColor(Qt::white) : palette().color(QPalette::WindowText);
        const QRectF area = legendArea();
        // A media symbol the fonts lack is drawn as its outline, never as an empty box.
        if (drawsMediaSymbol()) {
            MediaSymbol::draw(painter, QString::fromStdString(strip_.legend), area,
                              QFontMetricsF(naturalFont()).capHeight(), ink);
        } else {
            painter.setFont(legendFont());
            painter.setPen(ink);
            painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, drawnLegend());
        }
        if (strip_.isPending)
            drawPendingMark(painter, QRectF(width() / 2.0 - clusterDot / 2, clusterDotPadding,
                                            clusterDot, clusterDot));
    }

  private:
    KeysPageModel::ClusterSlot strip_;
    bool isDial_ = false;
    QRectF circle_;
};

}  // namespace

ClusterControl::ClusterControl(SelectSlot select, QWidget* parent)
    : QWidget(parent), select_(std::move(select)) {}

// Finds the part of a strip where a line of the given height fits inside the circle. With a circle
// of width 20 and a height of 12, the radius is 10 and half the height 6, so the half chord is 8,
// less a margin of 1.5. A strip from 0 to 10 then has its legend between 3.5 and 10. Where strip
// and chord do not overlap, the width is 0.
QRectF ClusterControl::legendArea(const QRectF& strip, const QRectF& circle, qreal height) {
    const qreal radius = circle.width() / 2;
    const qreal half = std::min(height, circle.height()) / 2;
    // Half the circle's width at the top and bottom of a line of text through its middle, less a
    // margin, so a legend that fills the width does not touch the rim.
    const qreal margin = radius * 0.15;
    // The inner limit keeps the square root from a negative number, the outer one keeps a margin
    // larger than the chord from turning the area around.
    const qreal chord =
        std::max<qreal>(0, std::sqrt(std::max<qreal>(0, radius * radius - half * half)) - margin);
    const qreal left = std::max(strip.left(), circle.center().x() - chord);
    const qreal right = std::min(strip.right(), circle.center().x() + chord);
    return {left, circle.center().y() - half, std::max<qreal>(0, right - left), 2 * half};
}

QRectF ClusterControl::legendBox(std::size_t index) const {
    if (index >= buttons_.size()) return {};
    // The cast holds because setCluster puts nothing but ClusterStrip objects into buttons_. The
    // box is moved from the strip's coordinates to the control's.
    const auto* strip = static_cast<const ClusterStrip*>(buttons_[index]);
    return strip->legendBox().translated(strip->geometry().topLeft());
}

QString ClusterControl::drawnLegend(std::size_t index) const {
    if (index >= buttons_.size()) return {};
    return static_cast<const ClusterStrip*>(buttons_[index])->drawnLegend();
}

// Centred in the frame, in the control's own coordinates: a side of 40 in a frame of 60 by 50
// starts at 10, 5.
QRectF ClusterControl::circle() const {
    const auto& frame = cluster_.frame;
    return {(frame.width - cluster_.side) / 2, (frame.height - cluster_.side) / 2, cluster_.side,
            cluster_.side};
}

// The order matters: cluster_ is stored first because circle reads it, and each button is placed
// before setStrip measures its legend.
void ClusterControl::setCluster(const KeysPageModel::Cluster& cluster) {
    cluster_ = cluster;
    setGeometry(QRectF(cluster.frame.x, cluster.frame.y, cluster.frame.width, cluster.frame.height)
                    .toAlignedRect());
    // The sizes are compared first, because std::equal reads as many slots as there are buttons.
    // Order counts as well, as strips are matched by position.
    const bool sameSlots = buttons_.size() == cluster.slots.size() &&
                           std::equal(buttons_.begin(), buttons_.end(), cluster.slots.begin(),
                                      [](const SlotButton* b, const KeysPageModel::ClusterSlot& s) {
                                          return b->slot() == s.slot;
                                      });
    if (!sameSlots) {
        // Deletion is deferred, so a button whose click led to this call still exists when its
        // handler returns.
        for (SlotButton* button : buttons_)
            button->deleteLater();
        buttons_.clear();
        for (const auto& strip : cluster.slots) {
            auto* button = new ClusterStrip(strip.slot, select_, this);
            // A child added to a parent that is already visible stays hidden until it is shown.
            button->show();
            buttons_.push_back(button);
        }
    }
    const QRectF round = circle();
    // The check avoids dividing by zero for a cluster without slots.
    const qreal stripWidth = buttons_.empty() ? 0 : round.width() / buttons_.size();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const QRectF strip(round.left() + stripWidth * i, round.top(), stripWidth, round.height());
        // Rounded outwards to whole pixels, so neighbours may overlap by a pixel but leave no gap:
        // a 40-wide circle at 0 with three slots gives a first strip of 0 to 14 and a second from
        // 13 to 27.
        buttons_[i]->setGeometry(strip.toAlignedRect());
        // Uses the rounded position, not the exact one, so the clip circles of all strips
        // coincide. For a button at x = 13, a circle starting at 0 starts at -13.
        static_cast<ClusterStrip*>(buttons_[i])
            ->setStrip(cluster.slots[i], cluster.isDial,
                       round.translated(-buttons_[i]->geometry().topLeft()));
    }
    update();
}

void ClusterControl::paintEvent(QPaintEvent*) {
    const Theme& theme = currentTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF round = circle();
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.chip);
    painter.drawEllipse(round);
    QColor ring = theme.secondary;
    ring.setAlphaF(0.4f);
    // Stroked inside its edge.
    const qreal half = cluster_.ring / 2;
    painter.setPen(QPen(ring, cluster_.ring));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(round.adjusted(half, half, -half, -half));
}

}  // namespace cobaltine
