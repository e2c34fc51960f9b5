// The summary page's card: the rows of the facts a device reported, the detail line, and the
// device's name shown as plain text.
#include <QLabel>

#include <gtest/gtest.h>

#include "app/kit/KitFont.h"
#include "app/kit/KitLabel.h"
#include "app/kit/MetricRow.h"
#include "app/kit/TabularLabel.h"
#include "app/window/SummaryCard.h"
#include "app/window/SummaryCardModel.h"

namespace cobaltine {
namespace {

using Row = SummaryCardModel::Row;

// Sets just the id and the name. The remaining facts keep their defaults, so each test adds only
// those it is about.
DeviceStore::Device bareDevice(std::string name = "Mouse") {
    DeviceStore::Device device;
    device.id = "hid.1";
    device.name = std::move(name);
    return device;
}

// Facts become rows in the order connection, firmware, battery, and a missing fact leaves no gap.
// The detail line depends on whether the device is known and has something to change.
TEST(SummaryCardModel, RowsOfThePresentFactsInOrderAndTheDetail) {
    DeviceStore::Device full = bareDevice();
    full.isKnown = true;
    full.connection = Connection::bluetooth;
    full.firmware = "v1.02 <b>";
    full.battery = BatteryStatus{.percent = 57, .isCharging = true};
    // The current rate, 1000, is one of the supported rates given to `make()`, whose result is
    // dereferenced unchecked. The rate adds no row; its `true` is what gives this known device a
    // detail line.
    full.state.rate = RateState{*PollingRate::make({125, 1000}, 1000), true};
    // A known device with nothing to change, such as a battery: nothing is written to it.
    DeviceStore::Device knownBattery = bareDevice();
    knownBattery.isKnown = true;
    knownBattery.battery = BatteryStatus{.percent = 40, .isCharging = false};
    // Differs from the known battery just by a rate marked `false`. Such a rate counts as nothing
    // to change, so the detail stays empty.
    DeviceStore::Device readOnlyRate = knownBattery;
    readOnlyRate.state.rate = RateState{*PollingRate::make({1000}, 1000), false};
    DeviceStore::Device batteryOnly = bareDevice();
    // A charge of 0 is a reported value and still gets its row; absence is expressed by the
    // optional, not by zero. An unknown charging state does not hide the row either.
    batteryOnly.battery = BatteryStatus{.percent = 0, .isCharging = std::nullopt};
    DeviceStore::Device wired = bareDevice();
    wired.connection = Connection::wired;

    struct Case {
        DeviceStore::Device device;
        std::vector<Row> rows;
        std::string detail;
    };
    // An unknown device gets the unknown text whatever facts it has reported. A known one gets the
    // ordinary detail or, with nothing to change, an empty string.
    const std::vector<Case> cases{
        {bareDevice(), {}, "summary.detail.unknown"},
        {full,
         {{"label.connection", CardText::key("connection.bluetooth")},
          {"label.firmware", {CardText::Kind::plain, "v1.02 <b>", std::nullopt}},
          {"label.battery", CardText::key("unit.percent", 57)}},
         "summary.detail"},
        {batteryOnly,
         {{"label.battery", CardText::key("unit.percent", 0)}},
         "summary.detail.unknown"},
        {wired,
         {{"label.connection", CardText::key("connection.wired")}},
         "summary.detail.unknown"},
        {knownBattery, {{"label.battery", CardText::key("unit.percent", 40)}}, ""},
        {readOnlyRate, {{"label.battery", CardText::key("unit.percent", 40)}}, ""},
    };
    for (const auto& c : cases) {
        const auto model = SummaryCardModel::of(c.device);
        EXPECT_EQ(model.rows, c.rows);
        EXPECT_EQ(model.detail, c.detail);
    }
}

// Translating a key to itself, with its number in parentheses, keeps the expected texts
// independent of any language: 80 percent reads `unit.percent(80)`.
const CardEnvironment keyEnvironment{
    .translate = keyTranslator(), .kitText = {}, .requestPermission = {}, .perform = {}};

TEST(SummaryCardWidget, TitleRowsValuesAndDetail) {
    DeviceStore::Device device = bareDevice();
    device.isKnown = true;
    device.connection = Connection::wireless;
    device.battery = BatteryStatus{.percent = 80, .isCharging = false};
    device.state.rate = RateState{*PollingRate::make({125, 1000}, 1000), true};
    SummaryCard card(device, keyEnvironment);
    EXPECT_EQ(card.title()->text(), "Mouse");
    // The device has no firmware text, so the battery row moves up to index 1. The size is
    // asserted first because the indexing below has no check of its own.
    ASSERT_EQ(card.rows().size(), 2u);
    EXPECT_EQ(card.rows()[0]->label()->text(), "label.connection");
    // The object name carries the untranslated key, so a row can be found whatever language its
    // label is shown in.
    EXPECT_EQ(card.rows()[0]->objectName(), "label.connection");
    EXPECT_EQ(card.values()[0]->text(), "connection.wireless");
    EXPECT_EQ(card.rows()[1]->label()->text(), "label.battery");
    EXPECT_EQ(card.values()[1]->text(), "unit.percent(80)");
    const QFont value = card.values()[1]->font();
    // Compared with what `kitFont()` gives, not with a fixed number, so the check holds if the kit
    // scales its fonts.
    EXPECT_EQ(value.pointSizeF(), kitFont(13).pointSizeF());
    EXPECT_EQ(value.weight(), QFont::Medium);
    EXPECT_EQ(card.detail()->text(), "summary.detail");
    EXPECT_EQ(card.detail()->font().pointSizeF(), kitFont(12).pointSizeF());

    // Without connection, firmware and battery: only the title and the detail line.
    SummaryCard empty(bareDevice(), keyEnvironment);
    EXPECT_TRUE(empty.rows().empty());
    EXPECT_EQ(empty.layout()->count(), 2);  // the heading and the detail line
    EXPECT_EQ(empty.detail()->text(), "summary.detail.unknown");

    // A known device with nothing to change has no detail line.
    DeviceStore::Device battery = bareDevice();
    battery.isKnown = true;
    SummaryCard quiet(battery, keyEnvironment);
    // An empty detail in the model creates no label at all, so `detail()` is null and callers must
    // check it. The layout then holds the heading alone.
    EXPECT_EQ(quiet.detail(), nullptr);
    EXPECT_EQ(quiet.layout()->count(), 1);
}

TEST(SummaryCardWidget, DeviceTextsStayPlainText) {
    // Holds tags and an entity, so reading it as rich text would change what is seen. It serves as
    // both name and firmware to cover the title and a value.
    const QString hostile = "<img src=x><b>Viper</b> &amp;";
    DeviceStore::Device device = bareDevice(hostile.toStdString());
    device.firmware = hostile.toStdString();
    SummaryCard card(device, keyEnvironment);
    EXPECT_EQ(card.title()->text(), hostile);
    // A QLabel starts with Qt::AutoText, which guesses the format from the content. A label added
    // to the card without an explicit plain format would therefore fail here.
    for (const QLabel* label : card.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    ASSERT_EQ(card.values().size(), 1u);
    EXPECT_EQ(card.values()[0]->text(), hostile);
    // Drawn as its characters, not as markup (which would be far narrower).
    EXPECT_GE(card.values()[0]->sizeHint().width(),
              QFontMetrics(card.values()[0]->font()).horizontalAdvance(hostile) - 1);
}

}  // namespace
}  // namespace cobaltine
