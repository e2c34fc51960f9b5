#pragma once
// The widget behind `Segmented`, by option position: one `SegmentButton` per label, side by
// side with no spacing, padded 2 on a capsule track filled with `track`. A click on an enabled
// segment reports its position, also when it is the selected one.
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace cobaltine {

class SegmentButton;

class SegmentStrip : public QWidget {
  public:
    SegmentStrip(const QStringList& labels, std::function<void(int)> picked,
                 QWidget* parent = nullptr);

    void setSelectedIndex(std::optional<int> index);
    // One flag per segment; none enables all.
    void setEnabledIndexes(const std::optional<std::vector<bool>>& enabled);

    [[nodiscard]] int count() const { return static_cast<int>(segments_.size()); }
    [[nodiscard]] SegmentButton* segment(int index) const {
        return segments_.at(static_cast<std::size_t>(index));
    }

    static constexpr int padding = 2;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<SegmentButton*> segments_;
};

}  // namespace cobaltine
