// The names of the demo devices' buttons and keys in every offered language: each is whole text,
// never a placeholder left unfilled.
#include <gtest/gtest.h>

#include "app/inputs/ButtonListModel.h"
#include "app/localization/AppLocalizer.h"
#include "app/localization/Language.h"
#include "tests/app/shell/DemoDevices.h"
#include "tests/peripherals/TemporaryFolder.h"

namespace cobaltine {
namespace {

TEST(DemoSlotNames, EverySlotOfEveryDemoDeviceIsNamedWithoutAPlaceholderInEveryLanguage) {
    testing::TemporaryFolder root;
    auto demo = DemoSources::make(root.root(), DemoSet::all);
    ASSERT_TRUE(demo.has_value()) << demo.error();
    const auto devices = testing::demoDevices(**demo, DemoSet::all);

    testing::TemporaryFolder folder;
    Defaults defaults(folder.root());
    Language language(defaults, {.uiLanguages = {"en"}, .systemLocale = QLocale::c()});
    Language* previous = Language::setShared(&language);
    int named = 0;
    for (const auto& [code, languageName] : Language::names) {
        language.setCode(std::string(code));
        for (const auto& device : devices) {
            if (!device.state.inputs) continue;
            const InputLayout& layout = *device.state.inputs;
            for (const int slot : layout.slots()) {
                const std::string name =
                    ButtonListModel::name(layout, slot, std::nullopt, appLocalizer());
                ++named;
                EXPECT_EQ(name.find('%'), std::string::npos)
                    << code << " " << device.name << " slot " << slot << ": " << name;
            }
        }
    }
    Language::setShared(previous);
    // The devices with buttons are there: the Razer, Logitech, Corsair and Turtle Beach mice.
    EXPECT_GT(named, 7 * 40);
}

}  // namespace
}  // namespace cobaltine
