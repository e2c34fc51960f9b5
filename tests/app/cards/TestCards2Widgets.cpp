// Widget tests of the analog-key rows and the receiver card, on the offscreen platform; texts are
// the English table's.
#include <QApplication>
#include <QCheckBox>

#include <gtest/gtest.h>

#include "app/cards/DraftSlider.h"
#include "app/cards/KeyboardRows.h"
#include "app/cards/RapidTriggerRows.h"
#include "app/cards/ReceiverCard.h"
#include "app/cards/ReceiverGlyph.h"
#include "app/cards/TravelSlider.h"
#include "app/kit/KitLabel.h"
#include "app/kit/ToggleRow.h"
#include "tests/app/kit/KeyTexts.h"

namespace cobaltine {
namespace {

// A drag of the handle to the position of `value`, held, then let go.
void drag(DraftSlider* slider, double value, bool release = true) {
    slider->setSliderDown(true);
    slider->setSliderPosition(slider->positionOf(value));
    if (release) slider->setSliderDown(false);
}

TEST(TravelSliderWidget, ShowsTheDraftAndCommitsOnceOnRelease) {
    std::vector<int> commits;
    TravelSlider slider("Actuation", 20, {1, 40}, [&](int v) { commits.push_back(v); });
    slider.show();
    EXPECT_EQ(slider.valueLabel()->text(), "2.0 mm");
    drag(slider.slider(), 12.46, false);
    EXPECT_EQ(slider.valueLabel()->text(), "1.2 mm");
    EXPECT_TRUE(commits.empty());
    // A redraw while held moves neither the handle nor the text.
    const int held = slider.slider()->sliderPosition();
    slider.update(30, {1, 40});
    EXPECT_EQ(slider.slider()->sliderPosition(), held);
    slider.slider()->setSliderDown(false);
    EXPECT_EQ(commits, std::vector{12});
    // A press and release without movement writes nothing.
    slider.slider()->setSliderDown(true);
    slider.slider()->setSliderDown(false);
    EXPECT_EQ(commits, std::vector{12});
}

TEST(KeyboardRowsWidget, RowsWriteAndSnapTapWithoutPairStaysDisabled) {
    AnalogKeysState keys;
    keys.travel = Travel{15, RapidTrigger{true, 3, 5}};
    keys.isContinuous = false;
    keys.snapTap = SnapTap::make(false, std::nullopt);
    keys.actuation = {1, 40};
    keys.sensitivity = {1, 25};
    std::vector<StoreAction> actions;
    QWidget window;
    window.resize(320, 400);
    auto* rows = new KeyboardRows(keys, {}, {{Stored::continuousRapidTrigger, Lock::checking}},
                                  recording(actions), &window);
    rows->resize(320, 400);
    window.show();
    QApplication::processEvents();

    ASSERT_EQ(rows->rapidTrigger()->sliders().size(), 2U);
    drag(rows->actuation()->slider(), 12.5);
    drag(rows->rapidTrigger()->sliders()[1]->slider(), 9);
    // Each change builds on the one before, though the rows were given no new value yet: the
    // press keeps the release just moved, and switched off the sliders go at once.
    drag(rows->rapidTrigger()->sliders()[0]->slider(), 12);
    rows->rapidTrigger()->toggle()->box()->click();
    EXPECT_EQ(actions, (std::vector<StoreAction>{
                           StoreAction::SetActuation{13, std::nullopt},
                           StoreAction::SetRapidTrigger{{true, 3, 9}, std::nullopt},
                           StoreAction::SetRapidTrigger{{true, 12, 9}, std::nullopt},
                           StoreAction::SetRapidTrigger{{false, 12, 9}, std::nullopt},
                       }));
    EXPECT_TRUE(rows->rapidTrigger()->sliders().empty());
    EXPECT_FALSE(rows->continuous()->box()->isEnabled());  // locked
    EXPECT_FALSE(rows->snapTap()->box()->isEnabled());
    EXPECT_EQ(rows->snapTap()->label()->text(), "Snap Tap");

    // Rapid trigger off: the sliders go; the redraw keeps the other rows.
    auto* actuation = rows->actuation();
    keys.travel.rapidTrigger = RapidTrigger{false, 3, 5};
    rows->update(keys, {}, {});
    EXPECT_EQ(rows->actuation(), actuation);
    EXPECT_TRUE(rows->rapidTrigger()->sliders().empty());
    EXPECT_TRUE(rows->continuous()->box()->isEnabled());
}

TEST(ReceiverCardWidget, APickerChangeSendsAllModesOnce) {
    const IndicatorState state{
        {IndicatorMode::battery, IndicatorMode::polling, IndicatorMode::off},
        {IndicatorMode::off, IndicatorMode::battery, IndicatorMode::connection,
         IndicatorMode::polling, IndicatorMode::dpi}};
    std::vector<StoreAction> actions;
    ReceiverCard card(state, {BatteryStatus{60, std::nullopt}, 1000}, std::nullopt,
                      recording(actions));
    card.resize(360, 160);
    card.show();
    QApplication::processEvents();

    ASSERT_EQ(card.pickers().size(), 3U);
    EXPECT_EQ(card.pickers()[1]->currentText(), "Polling Rate");
    card.pickers()[1]->activated(4);  // dpi, as a user's pick reports it
    EXPECT_EQ(actions, (std::vector<StoreAction>{StoreAction::SetIndicators{
                           {IndicatorMode::battery, IndicatorMode::dpi, IndicatorMode::off}}}));
    EXPECT_EQ(card.glyph()->fill(0), dotColor(ReceiverCardModel::DotColor::yellow));
    EXPECT_EQ(card.glyph()->fill(1), dotColor(ReceiverCardModel::DotColor::green));
    EXPECT_EQ(card.glyph()->fill(2), QColor(Qt::transparent));
    EXPECT_EQ(card.glyph()->edge(2), dotColor(ReceiverCardModel::DotColor::secondary));

    card.update(state, {}, Lock::rejected);
    EXPECT_FALSE(card.pickers()[0]->isEnabled());
}

TEST(ReceiverCardWidget, TwoLightsMakeA24PointDotRowCentredAboveTheBase) {
    ReceiverGlyph glyph({IndicatorMode::battery, IndicatorMode::connection}, {});
    const QRectF row = glyph.dotRow();
    EXPECT_DOUBLE_EQ(row.width(), 24);
    EXPECT_DOUBLE_EQ(row.center().x(), ReceiverGlyph::outlineWidth / 2.0);
    EXPECT_DOUBLE_EQ(row.bottom(), ReceiverGlyph::outlineHeight - 9);
    EXPECT_DOUBLE_EQ(glyph.dot(1).center().x(), row.left() + 18);
}

}  // namespace
}  // namespace cobaltine
