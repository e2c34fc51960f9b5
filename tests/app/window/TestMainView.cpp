// The main window's view: the fixed sidebar, a section click showing its page, the no-device
// page, and a device page disabled while the shown device is not the selected one.
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/window/MainView.h"
#include "app/window/SidebarSectionRow.h"

namespace cobaltine {
namespace {

class MainViewTest : public testing::Test {
  protected:
    MainViewTest() : defaults(folder.path().toStdString()), state(defaults) {
        device.id = "hid.1";
        device.name = "Mouse";
        device.kind = PeripheralKind::mouse;
        device.state.pointer = PointerSettings();
        device.state.lighting = LightingState();
        inputs.selected = device;
    }

    // Each page card: a label naming its section.
    std::unique_ptr<MainView> view() {
        PanelSource source;
        source.inputs = [this] { return inputs; };
        source.notes = [] { return NotesContext{}; };
        source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
        source.perform = [](const StoreAction&) {};
        auto build = [](DeviceSection section, const DeviceStore::Device&, const SettingLocks&,
                        bool) {
            auto* card = new QLabel(QString::fromUtf8(toText(section).data()));
            card->setObjectName(QStringLiteral("card"));
            return std::vector<QWidget*>{card};
        };
        auto main = std::make_unique<MainView>(source, state, build);
        main->resize(880, 540);
        main->show();
        QCoreApplication::processEvents();
        return main;
    }

    static SidebarSectionRow* row(const MainView& main, const MainSection& section) {
        return main.sidebarContent()->sectionRow(section);
    }

    static QString cardText(const MainView& main) {
        const auto* card = main.page()->findChild<QLabel*>(QStringLiteral("card"));
        return card ? card->text() : QString();
    }

    QTemporaryDir folder;
    Defaults defaults;
    AppState state;
    DeviceStore::Device device;
    PanelInputs inputs;
};

TEST_F(MainViewTest, SidebarOfFixedWidthAndSectionClickShowsItsPage) {
    auto main = view();
    EXPECT_EQ(main->sidebar()->width(), MainView::sidebarWidth);
    main->resize(1200, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(main->sidebar()->width(), MainView::sidebarWidth);

    SidebarSectionRow* lighting = row(*main, MainSection::device(DeviceSection::lighting));
    ASSERT_NE(lighting, nullptr);
    lighting->click();
    EXPECT_EQ(state.section(), MainSection::device(DeviceSection::lighting));
    EXPECT_EQ(main->pageSection(), MainSection::device(DeviceSection::lighting));
    EXPECT_EQ(cardText(*main), QStringLiteral("lighting"));
    EXPECT_TRUE(lighting->isMarked());
    EXPECT_TRUE(main->page()->isEnabled());

    // An application row shows its (empty) page, without device cards.
    SidebarSectionRow* about = row(*main, MainSection::about);
    ASSERT_NE(about, nullptr);
    about->click();
    EXPECT_EQ(main->pageSection(), MainSection::about);
    EXPECT_EQ(cardText(*main), QString());
}

TEST_F(MainViewTest, NoDevicePageAndDisabledPages) {
    state.setSection(MainSection::device(DeviceSection::lighting));
    inputs.selected.reset();
    auto main = view();
    EXPECT_EQ(main->pageSection(), std::nullopt);
    EXPECT_EQ(cardText(*main), QString());

    // Shown through the idle status without being selected: the page is there but disabled.
    inputs.idle = DeviceStore::Status::connected(device);
    main->render();
    EXPECT_EQ(main->pageSection(), MainSection::device(DeviceSection::lighting));
    EXPECT_EQ(cardText(*main), QStringLiteral("lighting"));
    EXPECT_FALSE(main->page()->isEnabled());
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(main->page()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->opacity(), MainView::disabledOpacity);

    // Selected but busy: disabled too; once idle, enabled.
    inputs.selected = device;
    inputs.isBusy = true;
    main->render();
    EXPECT_FALSE(main->page()->isEnabled());
    inputs.isBusy = false;
    main->render();
    EXPECT_TRUE(main->page()->isEnabled());
    EXPECT_EQ(main->page()->graphicsEffect(), nullptr);
}

}  // namespace
}  // namespace cobaltine
