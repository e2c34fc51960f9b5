#pragma once
// ClusterControl: a round control of the keyboard drawing, such as a dial: a circle of the chip
// colour with a ring (2 points for a dial, 1 otherwise, the secondary colour at 0.4), split into
// equal vertical strips, one button per slot, each with its legend (semibold, 9 points on a dial,
// 8 otherwise), the accent fill while selected and an orange dot while an edit is pending. The
// circle is centred in the cluster's frame. A legend stays inside the circle: it is drawn where
// its strip is inside the circle for a whole line of text, shrunk and shortened as a key cap's
// is, and named as a cap's when shortened.
#include <vector>

#include "app/editor/SlotClick.h"
#include "app/inputs/KeysPageModel.h"

namespace cobaltine {

class ClusterControl : public QWidget {
  public:
    ClusterControl(SelectSlot select, QWidget* parent = nullptr);

    void setCluster(const KeysPageModel::Cluster& cluster);
    [[nodiscard]] const std::vector<SlotButton*>& buttons() const { return buttons_; }
    // The circle, in the control's coordinates.
    [[nodiscard]] QRectF circle() const;
    [[nodiscard]] const KeysPageModel::Cluster& cluster() const { return cluster_; }
    // The box the legend of the strip at `index` is drawn in, in the control's coordinates.
    [[nodiscard]] QRectF legendBox(std::size_t index) const;
    // The legend of the strip at `index` as drawn.
    [[nodiscard]] QString drawnLegend(std::size_t index) const;
    // The part of `strip` where a line of text `height` high through the middle of `circle` lies
    // inside the circle.
    [[nodiscard]] static QRectF legendArea(const QRectF& strip, const QRectF& circle,
                                           qreal height);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SelectSlot select_;
    KeysPageModel::Cluster cluster_;
    std::vector<SlotButton*> buttons_;
};

}  // namespace cobaltine
