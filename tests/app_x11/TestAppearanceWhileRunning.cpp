// An appearance switched while the program runs, on the X11 platform: the main window's page, its
// sidebar and the panel take the new scheme's colours at once, and the page's texts stay readable
// on them.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/kit/CurrentTheme.h"
#include "app/panel/PanelView.h"
#include "app/shell/AppearanceSwitch.h"
#include "app/window/MainView.h"

namespace cobaltine {
namespace {

class AppearanceWhileRunning : public ::testing::Test {
  protected:
    AppearanceWhileRunning() : defaults(folder.path().toStdString()), state(defaults) {
        device.id = "hid.1";
        device.name = "Mouse";
        device.kind = PeripheralKind::mouse;
        device.state.pointer = PointerSettings();
        device.state.pointer->dpi = 800;
        inputs.selected = device;
        source.inputs = [this] { return inputs; };
        source.notes = [] { return NotesContext{}; };
        source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
        source.perform = [](const StoreAction&) {};
        state.setSection(MainSection::device(DeviceSection::pointer));
    }
    ~AppearanceWhileRunning() override { appearance.apply(AppearancePreference::system); }

    // The colour drawn at a point of the widget, as it paints itself now.
    static QRgb drawn(QWidget& widget, QPoint point) {
        QApplication::processEvents();
        return widget.grab().toImage().pixel(point);
    }

    QTemporaryDir folder;
    Defaults defaults;
    AppState state;
    DeviceStore::Device device;
    PanelInputs inputs;
    PanelSource source;
    AppearanceSwitch appearance;
};

TEST_F(AppearanceWhileRunning, PageSidebarAndPanelFollowTheSwitchAtOnce) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under xvfb-run";
    appearance.apply(AppearancePreference::light);
    MainView main(source, state, MainPages{});
    main.resize(880, 540);
    main.show();
    PanelView panel(source, state, [](PanelCard, const DeviceStore::Device&, const SettingLocks&) {
        return PanelView::BuiltCard{};
    });
    panel.show();
    // Below the page's cards, beside the sidebar's rows, and the panel's bottom edge.
    const QPoint page(main.width() - 4, main.height() - 4);
    const QPoint sidebar(4, main.height() - 4);

    for (const auto preference : {AppearancePreference::dark, AppearancePreference::light,
                                  AppearancePreference::dark}) {
        appearance.apply(preference);
        const Theme& theme = currentTheme();
        ASSERT_EQ(&theme, &Theme::of(preference == AppearancePreference::dark ? ColorScheme::dark
                                                                             : ColorScheme::light));
        // As drawn, to 8 bits a channel.
        EXPECT_EQ(drawn(main, page), theme.background.rgb()) << toText(preference);
        EXPECT_EQ(drawn(main, sidebar), theme.sidebar.rgb()) << toText(preference);
        EXPECT_EQ(drawn(panel, QPoint(panel.width() / 2, panel.height() - 2)),
                  theme.background.rgb())
            << toText(preference);
        // The page's texts are drawn in the palette's text colour, far from its background.
        const QColor text = main.page()->palette().color(QPalette::WindowText);
        const QColor under = main.page()->palette().color(QPalette::Window);
        EXPECT_EQ(under.rgb(), theme.background.rgb()) << toText(preference);
        EXPECT_GT(std::abs(text.lightness() - under.lightness()), 150)
            << toText(preference) << " " << text.name().toStdString() << " on "
            << under.name().toStdString();
    }
}

}  // namespace
}  // namespace cobaltine
