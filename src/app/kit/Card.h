#pragma once
// Card: the frame of one group of settings. A rounded rectangle (radius 14) filled with
// `cardFill` and bordered inside with a 0.5 line of `cardStroke`, padded 12, holding the heading
// (only when there is a title) and then the content views, 8 apart. It takes the whole width it
// is offered.
//
// The heading is the title (12 semibold, `secondary`, never shortened) with the trailing view at
// the end of the line, or, when both do not fit with at least 6 between them, with the trailing
// view 6 below the title. Without a title no heading is shown, trailing view or not.
#include <QBoxLayout>
#include <QString>
#include <QWidget>
#include <optional>

namespace cobaltine {

class FirstThatFits;
class KitLabel;

class Card : public QWidget {
  public:
    explicit Card(std::optional<QString> title = std::nullopt, QWidget* trailing = nullptr,
                  QWidget* parent = nullptr);

    // Appends one view below the heading and the views added before it.
    void addContent(QWidget* view);

    // The heading, null without a title (for layout tests).
    [[nodiscard]] FirstThatFits* heading() const { return heading_; }
    [[nodiscard]] KitLabel* title() const { return title_; }

    static constexpr int cornerRadius = 14;
    static constexpr int padding = 12;
    static constexpr int spacing = 8;
    static constexpr int headingStackSpacing = 6;
    static constexpr int headingMinimumGap = 6;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVBoxLayout* stack_ = nullptr;
    FirstThatFits* heading_ = nullptr;
    KitLabel* title_ = nullptr;
};

}  // namespace cobaltine
