// The sidebar's device names at the window's default size: every name of the demo devices, a
// repeated one with its connection, shows whole in every offered language, whichever device is
// selected (its name is semibold).
#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/localization/Language.h"
#include "app/panel/ListedNames.h"
#include "app/shell/AppDelegate.h"
#include "app/window/MainView.h"
#include "app/window/Sidebar.h"
#include "app/window/SidebarDeviceRow.h"
#include "tests/app/shell/DemoDevices.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine {
namespace {

TEST(SidebarNames, EveryDemoDeviceNameShowsWholeInEveryLanguageAtTheDefaultSize) {
    testing::TemporaryFolder root;
    auto demo = DemoSources::make(root.root(), DemoSet::all);
    ASSERT_TRUE(demo.has_value()) << demo.error();
    const auto devices = testing::demoDevices(**demo, DemoSet::all);
    ASSERT_GE(devices.size(), 12U);
    // The names as the lists show them, a repeated one with its connection, in each language.
    std::vector<DeviceEntry> entries;
    const auto listEntries = [&] {
        entries.clear();
        const auto names = listedNames(devices);
        for (std::size_t i = 0; i < devices.size(); ++i)
            entries.push_back({devices[i].id, names[i],
                               devices[i].battery ? std::optional(devices[i].battery->percent)
                                                  : std::nullopt});
    };

    QTemporaryDir folder;
    Defaults defaults(folder.path().toStdString());
    Language language(defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale::c()});
    Language* previous = Language::setShared(&language);
    AppState state(defaults);
    // An application page, so the test measures the sidebar and not the device pages.
    state.setSection(MainSection::permissions);
    for (const auto& [code, name] : Language::names) {
        language.setCode(std::string(code));
        listEntries();
        for (const auto& selected : devices) {
            PanelSource source;
            PanelInputs inputs{.selected = selected};
            source.inputs = [&inputs] { return inputs; };
            source.devices = [&entries] { return entries; };
            source.notes = [] { return NotesContext{}; };
            source.locks = [](const DeviceStore::Device&) { return SettingLocks{}; };
            source.perform = [](const StoreAction&) {};
            MainView view(source, state, MainPages{});
            view.resize(AppDelegate::minimumWindowSize);
            view.show();
            QCoreApplication::processEvents();
            const auto& rows = view.sidebarContent()->deviceRows();
            ASSERT_EQ(rows.size(), devices.size());
            for (const SidebarDeviceRow* row : rows)
                EXPECT_TRUE(row->isWhole())
                    << code << ", " << selected.name << " selected: \"" << row->name().toStdString()
                    << "\" shows as \"" << row->shownName().toStdString() << "\" in "
                    << row->width() << " px";
        }
    }
    Language::setShared(previous);
}

}  // namespace
}  // namespace cobaltine
