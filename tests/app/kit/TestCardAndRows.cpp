/*
 * Checks how cards, metric rows, fitted rows and toggles lay themselves out and report clicks. The
 * layout tests put a widget into a Host window of a chosen width, read the geometry it settled on,
 * then resize the Host and read again, so one widget is seen in both its arrangements. Arrangement
 * 0 is the one-line form and 1 the stacked one. The toggle tests collect the reported values in a
 * vector and compare the whole of it at the end, which also catches a report too many.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/kit/AccentToggle.h"
#include "app/kit/Card.h"
#include "app/kit/FittedRow.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MetricRow.h"
#include "app/kit/ToggleRow.h"

namespace cobaltine {
namespace {

// Lays `widget` out at `width` in a plain window, as a panel would offer it.
class Host {
  public:
    // The layout makes `content` a child of window_, so the window owns it from here and deletes
    // it along with the Host. With no margins, the width given to the window is the width offered
    // to the content.
    explicit Host(QWidget* content, int width) {
        auto* layout = new QVBoxLayout(&window_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        layout->addStretch();
        window_.resize(width, 400);
        window_.show();
        // Layout requests are posted events, so they are run here before a test reads any
        // geometry.
        QApplication::processEvents();
    }
    void resize(int width) {
        window_.resize(width, 400);
        QApplication::processEvents();
    }

  private:
    QWidget window_;
};

QPushButton* button(const QString& text) {
    return new QPushButton(text);
}

TEST(Card, HeadingOnlyWithATitle) {
    QPushButton* trailing = button("Reset");
    auto* untitled = new Card(std::nullopt, trailing);
    untitled->addContent(new QLabel("row"));
    Host host(untitled, 300);
    // Without a title there is no heading to hold the trailing button, so it must stay out of
    // sight too.
    EXPECT_EQ(untitled->heading(), nullptr);
    EXPECT_FALSE(trailing->isVisible());
}

TEST(Card, FillsTheOfferedWidthAndPads) {
    auto* card = new Card(QString("Pointer"));
    auto* row = new QLabel("x");
    card->addContent(row);
    Host host(card, 420);
    EXPECT_EQ(card->width(), 420);
    EXPECT_EQ(row->x(), Card::padding);
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // the heading and the difference is the bare gap.
    EXPECT_EQ(row->y() - (card->heading()->geometry().bottom() + 1), Card::spacing);
    EXPECT_EQ(card->heading()->y(), Card::padding);
}

TEST(Card, HeadingStacksWhenTitleAndTrailingDoNotFit) {
    const QString title = "A rather long card title that needs room";
    QPushButton* trailing = button("Accessory button");
    auto* card = new Card(title, trailing);
    Host host(card, 900);
    FirstThatFits* heading = card->heading();
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->shownArrangement(), 0);
    auto* titleLabel = card->title();
    ASSERT_NE(titleLabel, nullptr);
    // One line: the trailing view at the end of the line, beside the title.
    EXPECT_EQ(trailing->geometry().right(), heading->width() - 1);
    EXPECT_LT(titleLabel->geometry().right(), trailing->x());

    const int oneLineWidth = heading->sizeHint().width();
    // The card's padding takes room on both sides, so this leaves the heading one pixel less than
    // its one-line width. The last resize gives that pixel back, which must be enough to return to
    // one line.
    host.resize(oneLineWidth + 2 * Card::padding - 1);
    EXPECT_EQ(heading->shownArrangement(), 1);
    EXPECT_EQ(trailing->y(), titleLabel->geometry().bottom() + 1 + Card::headingStackSpacing);
    EXPECT_EQ(trailing->x(), 0);
    // The title keeps its natural width, never shortened.
    EXPECT_EQ(titleLabel->width(), titleLabel->sizeHint().width());

    host.resize(oneLineWidth + 2 * Card::padding);
    EXPECT_EQ(heading->shownArrangement(), 0);
}

TEST(Card, ATrailingViewDeletedLaterLeavesTheHeadingWhole) {
    QPushButton* trailing = button("Reset");
    auto* card = new Card(QString("Lighting"), trailing);
    Host host(card, 300);
    delete trailing;
    // Each resize makes the heading choose an arrangement again, now that one of its views is
    // gone; a pointer kept to the deleted button would be used here.
    host.resize(60);
    host.resize(400);
    EXPECT_EQ(card->heading()->shownArrangement(), 0);
    EXPECT_EQ(card->heading()->sizeHint().width(), card->title()->sizeHint().width() + 6);
}

// Rows whose labels begin alike ("Light 1", "Light 2") must stay apart: a label that does not fit
// beside its value wraps above it, whole, instead of being shortened.
TEST(Rows, MetricRowNeverShortensTheLabelAndKeepsTheValueWhole) {
    auto* value = new QLabel("1600 DPI");
    auto* row = new MetricRow("A label far too long to fit beside its value in this row", value);
    Host host(row, 200);
    EXPECT_EQ(value->width(), value->sizeHint().width());
    // The point at x = width() lies just past the value's last column, so mapping it to 200 means
    // the value ends flush with the row's right edge.
    EXPECT_EQ(value->mapTo(row, QPoint(value->width(), 0)).x(), 200);
    EXPECT_EQ(row->shownArrangement(), 1);
    int shown = 0;
    for (QWidget* child : row->findChildren<QWidget*>()) {
        auto* label = dynamic_cast<KitLabel*>(child);
        // Labels belonging to the arrangement not shown are passed over. The count checked after
        // the loop proves that exactly one label was visible, so the checks inside it did run.
        if (label == nullptr || !label->isVisibleTo(row)) continue;
        ++shown;
        EXPECT_TRUE(label->isWhole());
        EXPECT_LE(label->geometry().bottom() + 1 + MetricRow::stackSpacing,
                  value->mapTo(row, QPoint()).y());
    }
    EXPECT_EQ(shown, 1);
    // Room enough: one line again, the label beside the value.
    host.resize(row->sizeHint().width());
    EXPECT_EQ(row->shownArrangement(), 0);
    EXPECT_TRUE(row->label()->isWhole());
    EXPECT_LE(row->label()->geometry().right() + 1 + 6, value->mapTo(row, QPoint()).x());
}

TEST(Rows, FittedRowStacksWithTheControlAtTheTrailingEdge) {
    auto* control = button("Control");
    auto* row = new FittedRow("Polling rate", control);
    Host host(row, 600);
    EXPECT_EQ(row->shownArrangement(), 0);
    const int top = control->mapTo(row, QPoint()).y();
    // One pixel below the one-line width is already too narrow: the control must move down from
    // `top` and keep its natural width.
    host.resize(row->sizeHint().width() - 1);
    EXPECT_EQ(row->shownArrangement(), 1);
    EXPECT_GT(control->mapTo(row, QPoint()).y(), top);
    EXPECT_EQ(control->mapTo(row, QPoint(control->width(), 0)).x(), row->width());
    EXPECT_EQ(control->width(), control->sizeHint().width());
    host.resize(600);
    EXPECT_EQ(row->shownArrangement(), 0);
}

TEST(Rows, ToggleRowReportsFlipsAndShowsTheCallersValue) {
    std::vector<bool> reported;
    auto* row = new ToggleRow("Angle snapping", false, [&](bool on) { reported.push_back(on); });
    Host host(row, 300);
    EXPECT_EQ(row->box()->accessibleName(), "Angle snapping");
    EXPECT_TRUE(row->box()->text().isEmpty());
    row->box()->click();
    // The click has already flipped the box, while the caller's value is still false. Setting that
    // same value again must therefore reset the box, and must not count as a flip: only the
    // click's `true` is reported.
    row->setOn(false);  // the caller did not apply it
    EXPECT_FALSE(row->box()->isChecked());
    EXPECT_EQ(reported, std::vector<bool>{true});
}

TEST(Rows, AccentToggleFlipsAndIgnoresClicksWhenDisabled) {
    std::vector<bool> reported;
    QWidget surrounding;
    auto* toggle = new AccentToggle(
        "Shift", false, [&](bool on) { reported.push_back(on); }, &surrounding);
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    // Disabling a parent disables its children, so the next click() does nothing: the toggle stays
    // checked and no second value is recorded.
    surrounding.setEnabled(false);
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(reported, std::vector<bool>{true});
}

}  // namespace
}  // namespace cobaltine
