// The panel's card widgets: the pointer card's rows by what the device has, and a card for every
// available state.
#include <QLabel>

#include <gtest/gtest.h>

#include "app/cards/DPISlider.h"
#include "app/cards/LiftOffRow.h"
#include "app/cards/PollingSelector.h"
#include "app/kit/Lockable.h"
#include "app/kit/MetricRow.h"
#include "app/panel/CardArrangement.h"
#include "app/panel/PanelCards.h"
#include "app/panel/PanelPointerCard.h"
#include "app/state/AppState.h"

namespace cobaltine {
namespace {

CardEnvironment environment(std::vector<StoreAction>& performed) {
    CardEnvironment env;
    env.kitText = [](std::string_view key) { return QString::fromUtf8(key.data(), key.size()); };
    env.perform = [&performed](const StoreAction& action) { performed.push_back(action); };
    return env;
}

// The row of that type inside a row's lock (the kit's widgets have no meta-object of their own).
template <class Row>
Row* rowIn(QWidget* lockable) {
    for (QWidget* child : lockable->findChildren<QWidget*>()) {
        if (auto* row = dynamic_cast<Row*>(child)) return row;
    }
    return nullptr;
}

TEST(PanelCards, PointerRowsFollowTheDevice) {
    std::vector<StoreAction> performed;
    const CardEnvironment env = environment(performed);
    DeviceStore::Device mouse;
    mouse.kind = PeripheralKind::mouse;
    mouse.state.rate = RateState{*PollingRate::make({125, 500, 1000}, 1000), false};

    // Polling without pointer state: the polling row alone, disabled when not editable.
    PanelPointerCard card(mouse, {}, env);
    auto rows = card.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rowIn<PollingSelector>(rows[0]), nullptr);
    EXPECT_FALSE(rowIn<PollingSelector>(rows[0])->isEnabledTo(rows[0]));

    // A keyboard's polling is not on the pointer card.
    DeviceStore::Device keyboard = mouse;
    keyboard.kind = PeripheralKind::keyboard;
    EXPECT_TRUE(PanelPointerCard(keyboard, {}, env).rows().empty());

    // DPI without a range reads only; then polling, then lift-off.
    PointerSettings pointer(800, std::nullopt, std::nullopt);
    pointer.liftOff = LiftOffState{.level = 0, .heights = {LiftOffState::Height::low}};
    mouse.state.pointer = pointer;
    card.update(mouse, {});
    rows = card.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rowIn<MetricRow>(rows[0]), nullptr);
    EXPECT_NE(rowIn<PollingSelector>(rows[1]), nullptr);
    EXPECT_NE(rowIn<LiftOffRow>(rows[2]), nullptr);
    EXPECT_FALSE(rowIn<LiftOffRow>(rows[2])->isEnabledTo(rows[2]));

    // With a range and the DPI editable: the slider, committing with the vertical value the
    // device shows when the drag ends.
    pointer.range = DPIRange::make(100, {{16000, 50}});
    pointer.vertical = 900;
    pointer.editable = {PointerSetting::dpi};
    mouse.state.pointer = pointer;
    card.update(mouse, {});
    rows = card.rows();
    ASSERT_FALSE(rows.empty());
    auto* slider = rowIn<DPISlider>(rows[0]);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider, card.slider());
    slider->slider()->setSliderDown(true);
    slider->slider()->setSliderPosition(slider->slider()->maximum());
    pointer.vertical = 1000;
    mouse.state.pointer = pointer;
    card.update(mouse, {});
    EXPECT_EQ(card.slider(), slider);
    slider->slider()->setSliderDown(false);
    EXPECT_EQ(performed, (std::vector<StoreAction>{StoreAction::SetDPI{16000, 1000}}));
}

}  // namespace
}  // namespace cobaltine
