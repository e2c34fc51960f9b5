#include "app/editor/ClusterControl.h"

#include <QPainter>
#include <QPainterPath>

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

    void setStrip(const KeysPageModel::ClusterSlot& strip, bool isDial, QRectF circle) {
        strip_ = strip;
        isDial_ = isDial;
        circle_ = circle;
        setToolTip(QString::fromStdString(strip.tooltip));
        setAccessibleName(QString::fromStdString(strip.legend));
        setChecked(strip.isSelected);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addEllipse(circle_);
        painter.setClipPath(clip);
        if (strip_.isSelected) painter.fillRect(rect(), currentTheme().accentFill);
        const QFont font = kitFont(isDial_ ? 9 : 8, QFont::DemiBold);
        const QColor ink =
            strip_.isSelected ? QColor(Qt::white) : palette().color(QPalette::WindowText);
        const QString legend = QString::fromStdString(strip_.legend);
        // A media symbol the fonts lack is drawn as its outline, never as an empty box.
        if (MediaSymbol::isKnown(legend) && !MediaSymbol::fontDraws(legend, font)) {
            MediaSymbol::draw(painter, legend, rect(), QFontMetricsF(font).capHeight(), ink);
        } else {
            painter.setFont(font);
            painter.setPen(ink);
            painter.drawText(rect(), Qt::AlignCenter, legend);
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

QRectF ClusterControl::circle() const {
    const auto& frame = cluster_.frame;
    return {(frame.width - cluster_.side) / 2, (frame.height - cluster_.side) / 2, cluster_.side,
            cluster_.side};
}

void ClusterControl::setCluster(const KeysPageModel::Cluster& cluster) {
    cluster_ = cluster;
    setGeometry(QRectF(cluster.frame.x, cluster.frame.y, cluster.frame.width, cluster.frame.height)
                    .toAlignedRect());
    const bool sameSlots = buttons_.size() == cluster.slots.size() &&
                           std::equal(buttons_.begin(), buttons_.end(), cluster.slots.begin(),
                                      [](const SlotButton* b, const KeysPageModel::ClusterSlot& s) {
                                          return b->slot() == s.slot;
                                      });
    if (!sameSlots) {
        for (SlotButton* button : buttons_)
            button->deleteLater();
        buttons_.clear();
        for (const auto& strip : cluster.slots) {
            auto* button = new ClusterStrip(strip.slot, select_, this);
            button->show();
            buttons_.push_back(button);
        }
    }
    const QRectF round = circle();
    const qreal stripWidth = buttons_.empty() ? 0 : round.width() / buttons_.size();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const QRectF strip(round.left() + stripWidth * i, round.top(), stripWidth, round.height());
        buttons_[i]->setGeometry(strip.toAlignedRect());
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
