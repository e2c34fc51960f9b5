/*
 * Checks the controls that offer one value out of several: a segmented strip, a dropdown, and a
 * Choice that holds both and shows the one its width allows. Picks records the values a control
 * reports, and where a test wants the mark to move it passes the new selection back itself,
 * because a pick alone does not move it. Other tests cover which options react, equal digit widths
 * in segments and labels, and when the dropdown makes its popup list.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QVBoxLayout>
#include <string>

#include <gtest/gtest.h>

#include "app/kit/Choice.h"
#include "app/kit/KitFont.h"
#include "app/kit/SegmentButton.h"
#include "app/kit/TabularDigits.h"
#include "app/kit/TabularLabel.h"

namespace cobaltine {
namespace {

enum class Rate { r125, r500, r1000 };
using Options = std::vector<ChoiceOption<Rate>>;
// The tests address options by position, so the order counts: index 0 is r125, 1 is r500 and 2 is
// r1000.
const Options rates{{Rate::r125, "125"}, {Rate::r500, "500"}, {Rate::r1000, "1000"}};

struct Picks {
    std::vector<Rate> values;
    // The callback holds a pointer to this Picks, so the object must stay in place and outlive
    // every click on the control. The tests declare it before the control for that reason.
    std::function<void(const Rate&)> recorder() {
        return [this](const Rate& r) { values.push_back(r); };
    }
};

// Gives one flag for each segment, in order, so a comparison shows both that the right segment is
// marked and that no other one is.
std::vector<bool> selectedFlags(const SegmentStrip& strip) {
    std::vector<bool> flags;
    for (int i = 0; i < strip.count(); ++i)
        flags.push_back(strip.segment(i)->isSelected());
    return flags;
}

TEST(Segmented, MarksTheSelectionAndReportsEveryPick) {
    Picks picks;
    Segmented<Rate> control(rates, Rate::r500, std::nullopt, picks.recorder());
    EXPECT_EQ(selectedFlags(control), (std::vector<bool>{false, true, false}));
    control.segment(1)->click();  // the selected segment again
    control.segment(2)->click();
    EXPECT_EQ(picks.values, (std::vector<Rate>{Rate::r500, Rate::r1000}));
    // The pick shows only once the caller passes it back.
    EXPECT_EQ(selectedFlags(control), (std::vector<bool>{false, true, false}));
    control.setSelection(Rate::r1000);
    EXPECT_EQ(selectedFlags(control), (std::vector<bool>{false, false, true}));
}

TEST(Segmented, EnabledSetDecidesWhatReacts) {
    struct Case {
        const char* name;
        std::optional<std::vector<Rate>> enabled;
        std::vector<Rate> reacting;
    };
    // An absent set and an empty one are opposites: without a set every segment reacts, with an
    // empty one none does. In the last case the selected r500 is left out, so clicking segments 0,
    // 1 and 2 reports only r125 and r1000.
    const std::vector<Case> cases{
        {"no set", std::nullopt, {Rate::r125, Rate::r500, Rate::r1000}},
        {"empty set", std::vector<Rate>{}, {}},
        {"some", std::vector<Rate>{Rate::r125, Rate::r1000}, {Rate::r125, Rate::r1000}},
    };
    for (const auto& c : cases) {
        Picks picks;
        Segmented<Rate> control(rates, Rate::r500, c.enabled, picks.recorder());
        for (int i = 0; i < control.count(); ++i)
            control.segment(i)->click();
        EXPECT_EQ(picks.values, c.reacting) << c.name;
    }
}

TEST(Segmented, SelectedAndDisabledIsMarkedFadedAndInert) {
    Picks picks;
    // Only r125 is enabled, so the selected r500 is disabled. It must keep its mark, since the
    // mark tells the caller's value and not whether the segment can be clicked.
    Segmented<Rate> control(rates, Rate::r500, std::vector<Rate>{Rate::r125}, picks.recorder());
    SegmentButton* selected = control.segment(1);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_DOUBLE_EQ(selected->opacity(), 0.4);
    EXPECT_DOUBLE_EQ(control.segment(0)->opacity(), 1.0);
    selected->click();
    EXPECT_TRUE(picks.values.empty());
}

TEST(Segmented, DigitsKeepEqualWidths) {
    Segmented<int> control({{100, "100"}, {111, "111"}, {0, "1.0"}}, std::nullopt, std::nullopt,
                           {});
    EXPECT_EQ(control.segment(0)->sizeHint(), control.segment(1)->sizeHint());
    const QFontMetricsF metrics(control.segment(0)->font());
    // Only digits share a width. "1.0" measures as two digits, each as wide as "0", plus the point
    // at its own advance.
    EXPECT_DOUBLE_EQ(tabularWidth(metrics, "1.0"),
                     2 * tabularWidth(metrics, "0") + metrics.horizontalAdvance("."));
    EXPECT_DOUBLE_EQ(tabularWidth(metrics, "100"), tabularWidth(metrics, "111"));
}

TEST(TabularLabel, DigitsKeepEqualWidthsAndTheTextItsCharacters) {
    const QFont font = kitFont(13, QFont::Medium);
    TabularLabel label("100", font);
    const QSize hundred = label.sizeHint();
    label.setText("111");
    EXPECT_EQ(label.sizeHint(), hundred);
    EXPECT_EQ(label.accessibleName(), "111");
    label.setText("<b>1</b>");
    EXPECT_EQ(label.text(), "<b>1</b>");
    // Had the tags been taken as markup, only the "1" would take up room. A hint about as wide as
    // the literal string shows that every character counts; one pixel is left for rounding.
    EXPECT_GE(label.sizeHint().width(), QFontMetrics(font).horizontalAdvance("<b>1</b>") - 1);
}

TEST(ChoiceControls, UnknownOrAbsentSelectionMarksNothing) {
    // Two ways to have nothing to mark: no selection at all, and the value 7, which the enum can
    // hold but no option names. The dropdown then has index -1, which is QComboBox's "no current
    // item".
    for (const std::optional<Rate>& selection :
         {std::optional<Rate>{}, std::optional<Rate>{static_cast<Rate>(7)}}) {
        Picks picks;
        Segmented<Rate> segmented(rates, selection, std::nullopt, picks.recorder());
        EXPECT_EQ(selectedFlags(segmented), (std::vector<bool>{false, false, false}));
        Dropdown<Rate> dropdown("Polling", rates, selection, picks.recorder());
        EXPECT_EQ(dropdown.currentIndex(), -1);
    }
}

TEST(Dropdown, PickReportsTheValueAndKeepsTheCallersSelection) {
    Picks picks;
    Dropdown<Rate> dropdown("Polling", rates, Rate::r125, picks.recorder());
    EXPECT_EQ(dropdown.accessibleName(), "Polling");
    EXPECT_EQ(dropdown.count(), 3);
    EXPECT_EQ(dropdown.itemText(2), "1000");
    // QComboBox emits activated only when a user picks, not on setCurrentIndex, so the test does
    // both steps by hand. The index must then go from 2 back to 0, as the caller's selection is
    // still r125.
    dropdown.setCurrentIndex(2);
    Q_EMIT dropdown.activated(2);
    EXPECT_EQ(picks.values, std::vector<Rate>{Rate::r1000});
    EXPECT_EQ(dropdown.currentIndex(), 0);
}

// Whether Qt's own combo box makes its list as soon as it has a current entry: Qt 6.8 does (setting
// the current index asks for the list), 6.4 only when the list is asked for or the font changes.
bool qtMakesTheListWithTheCurrentEntry() {
    // The first item added to an empty combo box becomes its current entry, which is the step the
    // answer depends on. The list shows up as a child view only once it has been made.
    QComboBox plain;
    plain.addItem("125");
    return plain.findChild<QAbstractItemView*>() != nullptr;
}

TEST(Dropdown, MakesItsListOnlyWhenOpenedAndSizesToItsFont) {
    // Where Qt makes the list by itself, the dropdown cannot save it; it still makes none of its own
    // before it opens, and a font change does not make one either.
    const bool madeByQt = qtMakesTheListWithTheCurrentEntry();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* dropdown = new Dropdown<Rate>("Polling", rates, Rate::r125, nullptr);
    layout->addWidget(dropdown);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(dropdown->hasPopupList(), madeByQt);

    // A larger font reaching it from its parent widens it to its entries at that size.
    const int narrow = dropdown->sizeHint().width();
    window.setFont(kitFont(30));
    dropdown->setFont(kitFont(30));
    QApplication::processEvents();
    EXPECT_GT(dropdown->sizeHint().width(), narrow);
    EXPECT_EQ(dropdown->hasPopupList(), madeByQt);

    dropdown->showPopup();
    // Asked before view() is called, because view() makes the list itself when there is none. The
    // list must then carry the size 30 font that was set earlier.
    ASSERT_TRUE(dropdown->hasPopupList());
    EXPECT_EQ(dropdown->view()->window()->font().pointSizeF(), kitFont(30).pointSizeF());
    dropdown->hidePopup();
}

TEST(Choice, TurnsIntoTheDropdownWhenNarrowAndBackWhenWide) {
    Picks picks;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* choice = new Choice<Rate>("Polling", rates, Rate::r1000, picks.recorder());
    layout->addWidget(choice);
    window.resize(400, 100);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(choice->shownArrangement(), 0);
    EXPECT_TRUE(choice->segmented()->isVisible());
    EXPECT_FALSE(choice->dropdown()->isVisible());

    // One pixel less than the strip asks for is enough to switch to the dropdown, which must
    // already carry the same three options and the selection r1000 at index 2.
    window.resize(choice->segmented()->sizeHint().width() - 1, 100);
    QApplication::processEvents();
    EXPECT_EQ(choice->shownArrangement(), 1);
    EXPECT_FALSE(choice->segmented()->isVisible());
    EXPECT_TRUE(choice->dropdown()->isVisible());
    EXPECT_EQ(choice->dropdown()->count(), 3);
    EXPECT_EQ(choice->dropdown()->currentIndex(), 2);

    // The selection changes while the strip is hidden. Both controls have to follow it, or the
    // strip would come back still marking r1000.
    choice->setSelection(Rate::r125);
    window.resize(400, 100);
    QApplication::processEvents();
    EXPECT_EQ(choice->shownArrangement(), 0);
    EXPECT_EQ(selectedFlags(*choice->segmented()), (std::vector<bool>{true, false, false}));
}

}  // namespace
}  // namespace cobaltine
