#pragma once
// FirstThatFits: shows the first of its arrangements whose natural width fits the width it is
// given, and the last when none does; chosen again at every resize. An arrangement is a layout
// over widgets of this one; a widget may take part in several arrangements (a control placed
// beside a label in one and below it in another), and a widget that belongs to some arrangements
// only is hidden while another is shown.
#include <QLayout>
#include <QWidget>
#include <memory>
#include <vector>

namespace cobaltine {

class FirstThatFits : public QWidget {
  public:
    explicit FirstThatFits(QWidget* parent = nullptr);
    ~FirstThatFits() override;

    // Takes the layout; its widgets become children of this one. The layout is never installed
    // on a widget: this one places whichever is chosen.
    void addArrangement(std::unique_ptr<QLayout> arrangement);

    // The arrangement shown at `width`.
    [[nodiscard]] int arrangementFor(int width) const;
    [[nodiscard]] int shownArrangement() const { return shown_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void adopt(QLayout& layout);
    void invalidateArrangements() const;
    void place();
    [[nodiscard]] static int heightOf(QLayout& layout, int width);

    std::vector<std::unique_ptr<QLayout>> arrangements_;
    int shown_ = -1;
};

}  // namespace cobaltine
