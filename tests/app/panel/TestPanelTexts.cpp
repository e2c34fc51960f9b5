// The panel's texts at its width: every title of the demo devices' cards shows whole in every
// offered language, and the device name shrinks before it is shortened.
#include <fmt/format.h>
#include <QApplication>
#include <QFontMetrics>

#include <typeinfo>

#include <gtest/gtest.h>

#include "app/cards/SelectedLocks.h"
#include "app/kit/Card.h"
#include "app/kit/KitLabel.h"
#include "app/kit/SegmentButton.h"
#include "app/localization/Tr.h"
#include "app/panel/PanelCards.h"
#include "app/panel/PanelSummary.h"
#include "app/panel/PanelView.h"
#include "app/shell/DemoSources.h"
#include "drivers/Drivers.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/policies/DeviceReading.h"
#include "tests/app/shell/DemoDevices.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine {
namespace {

std::vector<KitLabel*> shownLabels(QWidget& root) {
    std::vector<KitLabel*> labels;
    for (QWidget* child : root.findChildren<QWidget*>())
        if (auto* label = dynamic_cast<KitLabel*>(child); label && label->isVisibleTo(&root))
            labels.push_back(label);
    return labels;
}

// Where some widget between `widget` and its card keeps part of it out of its own rectangle: the
// widget's and its holder's geometry; empty when nothing does.
std::string cutOffBy(const QWidget& widget) {
    for (const QWidget* inner = &widget; inner->parentWidget() != nullptr;
         inner = inner->parentWidget()) {
        if (dynamic_cast<const Card*>(inner) != nullptr) return {};
        const QWidget& holder = *inner->parentWidget();
        if (holder.rect().contains(inner->geometry())) continue;
        const QRect at = inner->geometry();
        return fmt::format("{} at {},{} {}x{} in {} of {}x{}", typeid(*inner).name(), at.x(),
                           at.y(), at.width(), at.height(), typeid(holder).name(), holder.width(),
                           holder.height());
    }
    return {};
}

void settle() {
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
}

// The panel's setting in each offered language over the built-in tables, with the program's own
// card widgets.
class PanelTextsInEveryLanguage : public ::testing::Test {
  protected:
    PanelTextsInEveryLanguage() : previous_(Language::setShared(&language)) {}
    ~PanelTextsInEveryLanguage() override { Language::setShared(previous_); }

    testing::TemporaryFolder folder;
    Defaults defaults{folder.root()};
    Language language{defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale::c()}};
    AppState state{defaults};
    const CardEnvironment environment{.translate = {},
                                      .kitText = [](std::string_view key) { return tr(key); },
                                      .requestPermission = [](SystemPermission) {},
                                      .perform = {}};

  private:
    Language* previous_;
};

// The panel of each demo device with the program's own card widgets, in each language: a title
// that does not fit the width wraps or stacks, and is never shortened. Without findings every
// setting is locked, so the reasons under them are measured too.
TEST_F(PanelTextsInEveryLanguage, EveryCardTitleOfTheDemoDevicesShowsWholeInEveryLanguage) {
    testing::TemporaryFolder root;
    auto demo = DemoSources::make(root.root());
    ASSERT_TRUE(demo.has_value()) << demo.error();
    const auto devices = testing::demoDevices(**demo, DemoSet::default_);
    ASSERT_EQ(devices.size(), 2U);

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
}

// The demo devices' panels in every language: each device's name shows whole, shrunk if need be,
// or, too long even at 0.7 of its size, shortened with its whole text as tooltip.
TEST_F(PanelTextsInEveryLanguage, EveryDemoDeviceNameShowsWholeOrTellsItselfAsTooltip) {
    testing::TemporaryFolder root;
    auto demo = DemoSources::make(root.root(), DemoSet::all);
    ASSERT_TRUE(demo.has_value()) << demo.error();
    const auto devices = testing::demoDevices(**demo, DemoSet::all);
    ASSERT_GE(devices.size(), 12U);
    for (const auto& [code, name] : Language::names) {
        language.setCode(std::string(code));
        for (const auto& device : devices) {
            PanelSource source;
            source.inputs = [&device] { return PanelInputs{.selected = device}; };
            source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
            PanelView view(source, state, {});
            view.render();
            view.show();
            settle();
            const KitLabel* shown = view.summary()->name();
            ASSERT_NE(shown, nullptr);
            const bool told = shown->wholeTextTip() == shown->text() &&
                              shown->shownFont().pointSizeF() <=
                                  shown->font().pointSizeF() * KitLabel::smallestScale + 0.01;
            EXPECT_TRUE(shown->isWhole() || told)
                << code << " " << device.name << " shows as \"" << shown->shownText().toStdString()
                << "\" in " << shown->width() << " px";
        }
    }
}

// Every segment of every demo device's panel, in every language, shows its whole text: as wide
// and as high as it asks to be, and nothing of it hidden by what holds it (in German, Spanish and
// Italian the NIGHTSWORD's row stacks its label above its seven polling rates).
TEST_F(PanelTextsInEveryLanguage, NoSegmentOfTheDemoDevicesIsClippedInAnyLanguage) {
    testing::TemporaryFolder root;
    auto demo = DemoSources::make(root.root(), DemoSet::all);
    ASSERT_TRUE(demo.has_value()) << demo.error();
    const auto devices = testing::demoDevices(**demo, DemoSet::all);
    ASSERT_GE(devices.size(), 12U);
    int segments = 0;
    for (const auto& [code, name] : Language::names) {
        language.setCode(std::string(code));
        for (const auto& device : devices) {
            PanelSource source;
            source.inputs = [&device] { return PanelInputs{.selected = device}; };
            source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
            PanelView view(source, state, panelCards(environment, {}));
            view.render();
            view.show();
            settle();
            for (QWidget* child : view.findChildren<QWidget*>()) {
                auto* segment = dynamic_cast<SegmentButton*>(child);
                if (segment == nullptr || !segment->isVisibleTo(&view)) continue;
                ++segments;
                const QSize wanted = segment->sizeHint();
                const std::string cut = cutOffBy(*segment);
                EXPECT_TRUE(segment->width() >= wanted.width() &&
                            segment->height() >= wanted.height() && cut.empty())
                    << code << " " << device.name << ": \"" << segment->text().toStdString()
                    << "\" is " << segment->width() << "x" << segment->height() << " of "
                    << wanted.width() << "x" << wanted.height()
                    << (cut.empty() ? "" : ", cut off: " + cut);
            }
        }
    }
    EXPECT_GT(segments, 7 * 20);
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
