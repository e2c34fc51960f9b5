// The main window's sidebar: the spacing of its groups, the device list and its marks, clicks on
// its rows, and renders that change nothing.
#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/kit/KitLabel.h"
#include "app/window/MainView.h"
#include "app/window/Sidebar.h"
#include "app/window/SidebarDeviceRow.h"
#include "app/window/SidebarSectionRow.h"

namespace cobaltine {
namespace {

const MainSection pointerSection = MainSection::device(DeviceSection::pointer);
const MainSection lightingSection = MainSection::device(DeviceSection::lighting);

Sidebar::Contents contents() {
    Sidebar::Contents made;
    made.devices = {{"hid.1", "Viper", 80, true}, {"hid.2", "<b>Kraken</b>", std::nullopt, false}};
    made.deviceGroup = {"nav.mouse",
                        {{pointerSection, "nav.pointer", "cursorarrow.motionlines"},
                         {lightingSection, "label.lighting", "lightbulb"}}};
    made.applicationGroup = {"nav.application",
                             {{MainSection::general, "nav.general", "gearshape"},
                              {MainSection::about, "nav.about", "info.circle"}}};
    made.current = pointerSection;
    return made;
}

// The room between two widgets laid out one above the other.
int gap(const QWidget* above, const QWidget* below) {
    return below->geometry().top() - above->geometry().bottom() - 1;
}

// The titles shown, in order (those replaced are hidden until deleted). The kit's widgets have
// no meta-object of their own, so they are told apart by their type.
std::vector<KitLabel*> titles(const Sidebar& sidebar) {
    std::vector<KitLabel*> shown;
    for (QWidget* child : sidebar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* label = dynamic_cast<KitLabel*>(child); label && !label->isHidden())
            shown.push_back(label);
    return shown;
}

bool isAccessiblyChecked(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget)->state().checked;
}

struct SidebarTest : ::testing::Test {
    SidebarTest()
        : sidebar([this](const std::string& id) { devices.push_back(id); },
                  [this](const MainSection& section) { sections.push_back(section); }) {
        sidebar.resize(MainView::sidebarWidth, 700);
    }

    void show(const Sidebar::Contents& shown) {
        sidebar.render(shown);
        sidebar.show();
        QCoreApplication::processEvents();
    }

    std::vector<std::string> devices;
    std::vector<MainSection> sections;
    Sidebar sidebar;
};

TEST_F(SidebarTest, ApplicationRowsAre14ApartAndDeviceRows2) {
    show(contents());
    const auto& devices = sidebar.deviceRows();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(gap(devices[0], devices[1]), 2);

    const auto heads = titles(sidebar);
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0]->text(), "Devices");
    EXPECT_EQ(gap(heads[0], devices[0]), 2);
    // The blank gap of 12 is an element of the stack: spacing on both sides.
    EXPECT_EQ(gap(devices[1], heads[1]), 2 + 12 + 2);
    EXPECT_EQ(heads[1]->text(), "Mouse");

    const auto& rows = sidebar.sectionRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(gap(heads[1], rows[0].second), 2);
    EXPECT_EQ(gap(rows[0].second, rows[1].second), 2);
    EXPECT_EQ(heads[2]->text(), "Application");
    EXPECT_EQ(gap(rows[1].second, heads[2]), 14);
    EXPECT_EQ(gap(heads[2], rows[2].second), 14);
    EXPECT_EQ(gap(rows[2].second, rows[3].second), 14);

    // Rows take the sidebar's width inside its padding of 10.
    EXPECT_EQ(rows[0].second->geometry().left(), Sidebar::padding);
    EXPECT_EQ(rows[0].second->width(), MainView::sidebarWidth - 2 * Sidebar::padding);
    EXPECT_EQ(rows[0].second->height(), rows[0].second->sizeHint().height());
}

// A name a little too wide shrinks and shows whole; one far too wide is shortened at 0.7 of its
// size and has its whole text as tooltip.
TEST_F(SidebarTest, ADeviceNameShrinksBeforeItIsShortenedAndTellsItselfAsTooltip) {
    Sidebar::Contents shown = contents();
    const QString longName = QString("Naga V3 Pro Wireless Special Edition").repeated(3);
    shown.devices = {{"hid.1", "QuietComfort 35 II", 55, true}, {"hid.2", longName, 64, false}};
    show(shown);
    const auto& rows = sidebar.deviceRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->isWhole());
    EXPECT_EQ(rows[0]->toolTip(), QString());
    EXPECT_FALSE(rows[1]->isWhole());
    EXPECT_TRUE(rows[1]->shownName().endsWith(QChar(0x2026)));
    EXPECT_EQ(rows[1]->toolTip(), longName);
}

TEST_F(SidebarTest, DeviceListOnlyWithDevicesAndItsMarks) {
    Sidebar::Contents shown = contents();
    shown.devices.clear();
    show(shown);
    EXPECT_TRUE(sidebar.deviceRows().empty());
    ASSERT_EQ(titles(sidebar).size(), 2u);
    EXPECT_EQ(titles(sidebar)[0]->text(), "Mouse");
    // Without a device its group has no rows, and no heading.
    shown.deviceGroup.rows.clear();
    show(shown);
    ASSERT_EQ(titles(sidebar).size(), 1u);
    EXPECT_EQ(titles(sidebar)[0]->text(), "Application");

    show(contents());
    const auto& rows = sidebar.deviceRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->id(), "hid.1");
    EXPECT_TRUE(rows[0]->isMarked());
    EXPECT_TRUE(isAccessiblyChecked(rows[0]));
    EXPECT_EQ(rows[0]->battery(), "80%");
    // A device name is plain text, and without a battery reading there is no percent.
    EXPECT_EQ(rows[1]->name(), "<b>Kraken</b>");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(rows[1])->text(QAccessible::Name),
              "<b>Kraken</b>");
    EXPECT_FALSE(rows[1]->isMarked());
    EXPECT_FALSE(isAccessiblyChecked(rows[1]));
    EXPECT_EQ(rows[1]->battery(), QString());
}

TEST_F(SidebarTest, ClicksReportTheRowAndTheMarkFollowsTheCaller) {
    show(contents());
    SidebarSectionRow* light = sidebar.sectionRow(lightingSection);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->symbol(), "lightbulb");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(light)->text(QAccessible::Name), "Lighting");
    light->click();
    EXPECT_EQ(sections, std::vector{lightingSection});
    EXPECT_FALSE(light->isMarked());  // not until the caller says so
    sidebar.deviceRows()[1]->click();
    EXPECT_EQ(devices, std::vector<std::string>{"hid.2"});

    Sidebar::Contents shown = contents();
    shown.current = lightingSection;
    sidebar.render(shown);
    EXPECT_TRUE(light->isMarked());
    EXPECT_TRUE(isAccessiblyChecked(light));
    EXPECT_FALSE(sidebar.sectionRow(pointerSection)->isMarked());
}

TEST_F(SidebarTest, RebuildsOnlyWhenWhatTheRowsShowChanges) {
    show(contents());
    std::vector<QPointer<QWidget>> widgets;
    for (QWidget* child : sidebar.findChildren<QWidget*>())
        widgets.emplace_back(child);

    // The same contents: nothing is replaced or drawn again.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) ++paints;
            return false;
        }
    } counter;
    for (QWidget* child : sidebar.findChildren<QWidget*>())
        child->installEventFilter(&counter);
    sidebar.installEventFilter(&counter);
    sidebar.render(contents());
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    // A new selection, current section or battery reading moves marks and texts only.
    Sidebar::Contents shown = contents();
    shown.devices[0].isSelected = false;
    shown.devices[1].isSelected = true;
    shown.devices[1].batteryPercent = 55;
    shown.current = MainSection::about;
    sidebar.render(shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const auto& widget : widgets)
        EXPECT_NE(widget, nullptr);
    EXPECT_TRUE(sidebar.deviceRows()[1]->isMarked());
    EXPECT_EQ(sidebar.deviceRows()[1]->battery(), "55%");
    EXPECT_TRUE(sidebar.sectionRow(MainSection::about)->isMarked());

    // Another device group replaces the rows.
    shown.deviceGroup.rows.pop_back();
    sidebar.render(shown);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(widgets.front(), nullptr);
    EXPECT_EQ(sidebar.sectionRow(lightingSection), nullptr);
    EXPECT_EQ(sidebar.sectionRows().size(), 3u);
}

// A device click in the window: the store's selection, and the chosen section cleared from an
// application page but kept from a device page.
TEST(SidebarInWindow, DeviceClickSelectsAndLeavesAnApplicationPage) {
    QTemporaryDir folder;
    Defaults defaults(folder.path().toStdString());
    AppState state(defaults);
    DeviceStore::Device mouse;
    mouse.id = "hid.1";
    mouse.name = "Mouse";
    mouse.kind = PeripheralKind::mouse;
    mouse.state.pointer = PointerSettings();
    mouse.state.pointer->dpi = 800;
    mouse.battery = BatteryStatus{.percent = 42, .isCharging = false};
    DeviceStore::Device other = mouse;
    other.id = "hid.2";
    other.battery.reset();

    PanelInputs inputs{.selected = mouse};
    std::vector<StoreAction> performed;
    PanelSource source;
    source.inputs = [&] { return inputs; };
    source.notes = [] { return NotesContext{}; };
    source.devices = [&] {
        return std::vector<DeviceEntry>{{mouse.id, "Mouse", 42}, {other.id, "Other"}};
    };
    source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
    source.perform = [&](const StoreAction& action) {
        performed.push_back(action);
        const auto& id = std::get<StoreAction::Select>(action.call).id;
        inputs.selected = id == mouse.id ? mouse : other;
    };
    MainView main(source, state, {});
    main.resize(880, 540);
    main.show();
    QCoreApplication::processEvents();

    const auto& rows = main.sidebarContent()->deviceRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->isMarked());
    EXPECT_EQ(rows[0]->battery(), "42%");

    state.setSection(MainSection::general);
    main.render();
    rows[1]->click();
    EXPECT_EQ(performed, std::vector<StoreAction>{StoreAction::Select{"hid.2"}});
    EXPECT_EQ(state.section(), std::nullopt);
    EXPECT_TRUE(main.sidebarContent()->deviceRows()[1]->isMarked());

    state.setSection(pointerSection);
    main.render();
    main.sidebarContent()->deviceRows()[0]->click();
    EXPECT_EQ(performed.size(), 2u);
    EXPECT_EQ(performed.back(), StoreAction{StoreAction::Select{"hid.1"}});
    EXPECT_EQ(state.section(), pointerSection);
}

}  // namespace
}  // namespace cobaltine
