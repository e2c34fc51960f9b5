// The panel's texts at its width: every title of the demo devices' cards shows whole in every
// offered language, and the device name shrinks before it is shortened.
#include <QApplication>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "app/cards/SelectedLocks.h"
#include "app/kit/KitLabel.h"
#include "app/localization/Tr.h"
#include "app/panel/PanelCards.h"
#include "app/panel/PanelSummary.h"
#include "app/panel/PanelView.h"
#include "app/shell/DemoSources.h"
#include "drivers/Drivers.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/policies/DeviceReading.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/OfferedCandidates.h"

namespace cobaltine {
namespace {

std::vector<KitLabel*> shownLabels(QWidget& root) {
    std::vector<KitLabel*> labels;
    for (QWidget* child : root.findChildren<QWidget*>())
        if (auto* label = dynamic_cast<KitLabel*>(child); label && label->isVisibleTo(&root))
            labels.push_back(label);
    return labels;
}

void settle() {
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
}

// The demo devices as the panel shows them: each one's identity and whole state read through
// its driver from the emulator behind it.
std::vector<DeviceStore::Device> demoDevices(DemoSources& demo) {
    auto sources = demo.sources(drivers());
    EXPECT_FALSE(sources.empty());
    if (sources.empty()) return {};
    DeviceSource& source = *sources.front();
    const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(source);
    std::vector<DeviceStore::Device> devices;
    for (const DeviceCandidate& candidate : candidates) {
        auto peripheral = source.peripheral(candidate);
        EXPECT_TRUE(peripheral.has_value());
        if (!peripheral) continue;
        auto identity = (*peripheral)->identify();
        auto state = cobaltine::state(**peripheral);
        EXPECT_TRUE(identity.has_value() && state.has_value());
        if (!identity || !state) continue;
        DeviceStore::Device device;
        device.id = source.id() + "." + candidate.address();
        device.name = identity->name.value_or("");
        device.kind = identity->kind;
        device.connection = identity->connection;
        if (auto battery = (*peripheral)->battery(); battery && *battery) device.battery = *battery;
        device.state = std::move(*state);
        devices.push_back(std::move(device));
    }
    return devices;
}

// The panel of each demo device with the program's own card widgets, in each language: a title
// that does not fit the width wraps or stacks, and is never shortened. Without findings every
// setting is locked, so the reasons under them are measured too.
TEST(PanelTexts, EveryCardTitleOfTheDemoDevicesShowsWholeInEveryLanguage) {
    testing::TemporaryFolder root;
    auto demo = DemoSources::make(root.root());
    ASSERT_TRUE(demo.has_value()) << demo.error();
    const auto devices = demoDevices(**demo);
    ASSERT_EQ(devices.size(), 2U);

    testing::TemporaryFolder folder;
    Defaults defaults(folder.root());
    Language language(defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale::c()});
    Language* previous = Language::setShared(&language);
    AppState state(defaults);
    const CardEnvironment environment{.translate = {},
                                      .kitText = [](std::string_view key) { return tr(key); },
                                      .requestPermission = [](SystemPermission) {},
                                      .perform = {}};

    for (const auto& [code, name] : Language::names) {
        language.setCode(std::string(code));
        for (const auto& device : devices) {
            PanelSource source;
            source.inputs = [&device] { return PanelInputs{.selected = device}; };
            source.locks = [](const DeviceStore::Device& shown) {
                return settingLocks(&shown.state, shown.findings, DeviceStore::version());
            };
            PanelView view(source, state, panelCards(environment, {}));
            view.render();
            view.show();
            settle();
            ASSERT_FALSE(view.column()->cards().empty()) << code;
            for (KitLabel* label : shownLabels(*view.column()))
                EXPECT_TRUE(label->isWhole())
                    << code << " " << device.id << ": \"" << label->text().toStdString() << "\" in "
                    << label->width() << " px";
        }
    }
    Language::setShared(previous);
}

// The summary's name at the panel's width: a name a little too long shows whole at about 0.8 of
// its size; a longer one comes down to 0.7 and only then is shortened.
TEST(PanelTexts, TheDeviceNameShrinksToSevenTenthsBeforeItIsShortened) {
    testing::TemporaryFolder folder;
    Defaults defaults(folder.root());
    AppState state(defaults);
    DeviceStore::Device device;
    device.id = "hid.1";
    device.name = std::string(80, 'W');
    device.connection = Connection::wireless;
    device.battery = BatteryStatus{55, false};
    PanelSource source;
    source.inputs = [&device] { return PanelInputs{.selected = device}; };
    const auto nameLabel = [](PanelView& view) { return view.summary()->name(); };
    // How wide the name may be: what a name far too long is given.
    int room = 0;
    QFont own;
    {
        PanelView view(source, state, {});
        view.render();
        view.show();
        settle();
        ASSERT_NE(nameLabel(view), nullptr);
        room = nameLabel(view)->width();
        own = nameLabel(view)->font();
        EXPECT_FALSE(nameLabel(view)->isWhole());
    }
    const QFontMetricsF metrics(own);
    // The longest name of the letters of `pool` whose natural width is at most `width`.
    const auto nameUpTo = [&](qreal width) {
        const QString pool =
            QStringLiteral("NagaV3ProWirelessGamingMouseSpecialEdition").repeated(4);
        QString name;
        while (metrics.horizontalAdvance(name + pool[name.size()]) <= width)
            name += pool[name.size()];
        return name.toStdString();
    };
    struct Case {
        std::string name;
        bool isWhole;
        double smallest;  // the shown size as a part of the font's own size
        double largest;
    };
    const Case cases[] = {
        {nameUpTo(room / 0.8), true, 0.79, 0.85},
        {nameUpTo(room / 0.7 + 40), false, 0.69, 0.71},
    };
    for (const Case& c : cases) {
        device.name = c.name;
        PanelView view(source, state, {});
        view.render();
        view.show();
        settle();
        KitLabel* label = nameLabel(view);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->width(), room) << c.name;
        EXPECT_EQ(label->isWhole(), c.isWhole) << c.name;
        const double scale = label->shownFont().pointSizeF() / own.pointSizeF();
        EXPECT_GE(scale, c.smallest) << c.name;
        EXPECT_LE(scale, c.largest) << c.name;
    }
}

}  // namespace
}  // namespace cobaltine
