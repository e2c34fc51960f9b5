// The main window's view: the fixed sidebar, a section click showing its page, the no-device
// page, device pages disabled while busy or while the shown device is not the selected one, the
// application pages, and the inputs page with the input editor kept for the selected device.
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <QPushButton>
#include "StandInInputsModel.h"
#include "app/cards/LightingEditor.h"
#include "app/localization/Tr.h"
#include "app/window/DevicePage.h"
#include "app/panel/Notice.h"
#include "app/window/MainView.h"
#include "app/window/PermissionsView.h"
#include "app/window/SectionStatus.h"
#include "app/window/SidebarSectionRow.h"

namespace cobaltine {
namespace {

class MainViewTest : public ::testing::Test {
  protected:
    MainViewTest() : defaults(folder.path().toStdString()), state(defaults) {
        device.id = "hid.1";
        device.name = "Mouse";
        device.kind = PeripheralKind::mouse;
        device.state.pointer = PointerSettings();
        device.state.pointer->dpi = 800;
        device.state.lighting = LightingState();
        inputs.selected = device;
    }

    std::unique_ptr<MainView> view() {
        PanelSource source;
        source.inputs = [this] { return inputs; };
        source.notes = [] { return NotesContext{}; };
        source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
        source.perform = [](const StoreAction&) {};
        MainPages pages{.environment = {},
                        .effects = {},
                        .application = {.permissions = {.requestBluetoothAccess =
                                                            [this] { ++bluetoothRequests; }}},
                        .makeInputs = makeInputs,
                        .inputsEditor = inputsEditor};
        auto main = std::make_unique<MainView>(source, state, std::move(pages));
        main->resize(880, 540);
        main->show();
        QCoreApplication::processEvents();
        return main;
    }

    static SidebarSectionRow* row(const MainView& main, const MainSection& section) {
        return main.sidebarContent()->sectionRow(section);
    }

    static QString pageText(const MainView& main) {
        const auto* label = main.page()->findChild<QLabel*>();
        return label ? label->text() : QString();
    }

    QTemporaryDir folder;
    Defaults defaults;
    AppState state;
    DeviceStore::Device device;
    PanelInputs inputs;
    int bluetoothRequests = 0;
    MakeInputsModel makeInputs;
    std::function<QWidget*(const std::shared_ptr<InputsModel>&, const InputLayout&)> inputsEditor;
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
    ASSERT_NE(main->devicePage(), nullptr);
    EXPECT_NE(dynamic_cast<LightingEditor*>(main->devicePage()->card()), nullptr);
    EXPECT_TRUE(lighting->isMarked());
    EXPECT_TRUE(main->page()->isEnabled());

    // An application row shows its page; the permissions page asks the store for Bluetooth.
    SidebarSectionRow* permissions = row(*main, MainSection::permissions);
    ASSERT_NE(permissions, nullptr);
    permissions->click();
    EXPECT_EQ(main->pageSection(), MainSection::permissions);
    auto* page = dynamic_cast<PermissionsView*>(main->page());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->rowControls().size(), 3u);
    ASSERT_NE(page->rowControls()[2].request, nullptr);
    page->rowControls()[2].request->click();
    EXPECT_EQ(bluetoothRequests, 1);
}

TEST_F(MainViewTest, NoDevicePageAndDisabledPages) {
    state.setSection(MainSection::device(DeviceSection::lighting));
    inputs.selected.reset();
    inputs.idle = DeviceStore::Status::unresponsive("Mouse");
    auto main = view();
    EXPECT_EQ(main->pageSection(), std::nullopt);
    EXPECT_EQ(pageText(*main), cobaltine::tr("device.unresponsive"));
    inputs.idle = DeviceStore::Status::noDevice();
    main->render();
    EXPECT_EQ(pageText(*main), cobaltine::tr("device.none.title"));

    // Shown through the idle status without being selected: the sidebar lists none of its
    // sections, so the inputs page shows, disabled but not faded.
    inputs.idle = DeviceStore::Status::connected(device);
    main->render();
    EXPECT_EQ(main->pageSection(), MainSection::device(DeviceSection::inputs));
    ASSERT_NE(main->devicePage(), nullptr);
    EXPECT_FALSE(main->page()->isEnabled());
    EXPECT_EQ(main->detail()->findChild<QGraphicsOpacityEffect*>(), nullptr);

    // Selected but busy: disabled and faded; once idle, enabled.
    inputs.selected = device;
    inputs.isBusy = true;
    main->render();
    EXPECT_EQ(main->pageSection(), MainSection::device(DeviceSection::lighting));
    EXPECT_FALSE(main->page()->isEnabled());
    // The fade itself is the kit's busy fade.
    EXPECT_NE(main->detail()->findChild<QGraphicsOpacityEffect*>(), nullptr);
    inputs.isBusy = false;
    main->render();
    EXPECT_TRUE(main->page()->isEnabled());
}

TEST_F(MainViewTest, APageShowsItsScrollBarOnlyWhileItOverflows) {
    state.setSection(MainSection::device(DeviceSection::lighting));
    auto main = view();
    const auto scrollBar = [&] {
        for (QWidget* widget = main->page(); widget != nullptr; widget = widget->parentWidget())
            if (auto* frame = qobject_cast<QScrollArea*>(widget)) return frame->verticalScrollBar();
        return static_cast<QScrollBar*>(nullptr);
    };
    ASSERT_NE(scrollBar(), nullptr);
    const auto resized = [&](int height) {
        main->resize(880, height);
        QCoreApplication::processEvents();
        return scrollBar()->isVisible();
    };
    // The window around the page, with room to spare, then lower than the page.
    const int page = main->page()->sizeHint().height() + 2 * MainView::padding;
    EXPECT_FALSE(resized(page + 100));
    EXPECT_TRUE(resized(page / 2));
    EXPECT_FALSE(resized(page + 100));

    // The short no-device page in the smallest window: nothing to scroll.
    inputs.selected.reset();
    inputs.idle = DeviceStore::Status::noDevice();
    main->render();
    EXPECT_FALSE(resized(540));
}

TEST_F(MainViewTest, InputsPageShowsTheEditorOfTheSelectedDevicesModel) {
    makeInputs = [](std::uint64_t id, const InputLayout&) { return standInInputsModel(id); };
    inputsEditor = [](const std::shared_ptr<InputsModel>& model, const InputLayout&) {
        return new QLabel(QString::number(model->id()));
    };
    device.state.inputs = InputLayout({.slots = {1}});
    inputs.selected = device;
    inputs.inputsIdentity = 7;
    auto main = view();
    ASSERT_NE(state.inputs(), nullptr);
    EXPECT_EQ(state.inputs()->id(), 7U);
    ASSERT_NE(main->inputsEditor(), nullptr);
    // Edge to edge, outside the page frame.
    EXPECT_EQ(main->detail()->findChild<QScrollArea*>(), nullptr);
    EXPECT_FALSE(main->editorHeader()->isVisibleTo(main.get()));
    QWidget* editor = main->inputsEditor();

    // A note for the section: the header shows above the same editor.
    inputs.selected->state.notes = {DeviceNote::unresponsive};
    main->render();
    EXPECT_EQ(main->inputsEditor(), editor);
    EXPECT_TRUE(main->editorHeader()->isVisibleTo(main.get()));
    EXPECT_FALSE(main->editorStatus()->notes()->isHidden());

    // Another device with an accessible layout: a fresh model and a fresh editor.
    inputs.selected->id = "hid.2";
    inputs.inputsIdentity = 8;
    main->render();
    EXPECT_EQ(state.inputs()->id(), 8U);
    ASSERT_NE(main->inputsEditor(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(main->inputsEditor())->text(), QStringLiteral("8"));

    // A device whose layout is not accessible: the card page, though the older model stays.
    inputs.selected->id = "hid.3";
    inputs.inputsIdentity.reset();
    main->render();
    EXPECT_EQ(main->inputsEditor(), nullptr);
    EXPECT_NE(main->devicePage(), nullptr);
    EXPECT_EQ(state.inputs()->id(), 8U);
}

// The restore offer comes seconds after a write: above the editor its place is held while the
// device keeps originals, so the rows a click is aimed at stay where they are when it appears.
TEST_F(MainViewTest, TheRestoreOfferAppearsWithoutMovingTheEditorsRows) {
    makeInputs = [](std::uint64_t id, const InputLayout&) { return standInInputsModel(id); };
    inputsEditor = [](const std::shared_ptr<InputsModel>&, const InputLayout&) {
        auto* editor = new QWidget;
        auto* rows = new QVBoxLayout(editor);
        for (const char* row : {"Left", "Right", "Middle"})
            rows->addWidget(new QLabel(row));
        rows->addStretch(1);
        return editor;
    };
    device.state.inputs = InputLayout({.slots = {1}});
    device.keepsOriginals = true;
    inputs.selected = device;
    inputs.inputsIdentity = 7;
    auto main = view();
    ASSERT_NE(main->inputsEditor(), nullptr);
    const QLabel* firstRow = main->inputsEditor()->findChild<QLabel*>();
    ASSERT_NE(firstRow, nullptr);
    const auto rowTop = [&] {
        QCoreApplication::processEvents();
        return firstRow->mapTo(main.get(), QPoint(0, 0)).y();
    };
    const int before = rowTop();
    ASSERT_EQ(main->editorNotice()->restoreButton(), nullptr);

    inputs.canRestore = true;
    main->render();
    EXPECT_EQ(rowTop(), before);
    ASSERT_NE(main->editorNotice()->restoreButton(), nullptr);
    EXPECT_TRUE(main->editorNotice()->restoreButton()->isVisibleTo(main.get()));

    // Restored: the offer goes, the rows stay.
    inputs.canRestore = false;
    main->render();
    EXPECT_EQ(rowTop(), before);

    // A device that keeps no originals never offers a restore: the editor stands alone.
    inputs.selected->keepsOriginals = false;
    main->render();
    EXPECT_FALSE(main->editorHeader()->isVisibleTo(main.get()));
}

}  // namespace
}  // namespace cobaltine
