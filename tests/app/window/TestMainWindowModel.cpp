#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/localization/LanguageCode.h"
#include "app/localization/StringTable.h"
#include "app/localization/TranslationTables.h"
#include "app/window/MainWindowModel.h"
#include "peripherals/EnumNames.h"

namespace cobaltine {
namespace {

using S = MainSection;
using enum DeviceSection;

S dev(DeviceSection s) {
    return S::device(s);
}

// A device of `kind` whose state shows the sections of the unreadable capabilities given, with
// pointer settings when `pointer`.
DeviceStore::Device device(PeripheralKind kind, std::set<Capability> unreadable,
                           bool pointer = false) {
    DeviceStore::Device d;
    d.id = "id-" + std::string(toText(kind));
    d.kind = kind;
    d.state.unreadable = std::move(unreadable);
    if (pointer) {
        d.state.pointer = PointerSettings{};
        d.state.pointer->dpi = 800;
    }
    return d;
}

const DeviceStore::Device mouseDevice =
    device(PeripheralKind::mouse, {Capability::profiles, Capability::lighting}, true);
const DeviceStore::Device headset =
    device(PeripheralKind::headset, {Capability::audio, Capability::hosts});
const DeviceStore::Device bare = device(PeripheralKind::unknown, {});

TEST(MainWindowModel, DeviceRowsAndGroup) {
    struct Case {
        const DeviceStore::Device* selected;
        bool remapper;
        std::vector<S> group;
        std::string title;
    };
    const std::vector<Case> cases{
        {nullptr, true, {}, "nav.mouse"},
        {&mouseDevice, false, {dev(inputs), dev(pointer), dev(lighting)}, "nav.mouse"},
        // The software row follows the device's sections while the remapper is on.
        {&mouseDevice, true, {dev(inputs), dev(pointer), dev(lighting), S::software}, "nav.mouse"},
        // Without pointer settings there is no software row.
        {&headset, true, {dev(audio), dev(hosts)}, "nav.headset"},
        // A device without any section lists only its summary.
        {&bare, true, {S::summary}, "nav.device"},
    };
    for (const auto& c : cases) {
        const MainWindowModel model(c.selected, c.remapper);
        EXPECT_EQ(model.deviceGroup(), c.group) << c.title;
        EXPECT_EQ(model.deviceGroupTitle(), c.title);
    }
    EXPECT_EQ(MainWindowModel::applicationGroup(),
              (std::vector{S::general, S::permissions, S::protocols, S::about}));
}

TEST(MainWindowModel, AvailabilityAndShownSection) {
    struct Case {
        const DeviceStore::Device* selected;
        bool remapper;
        std::optional<S> chosen;
        S shown;
    };
    const std::vector<Case> cases{
        // Nothing chosen: the inputs page, or the first row when the device has none.
        {&mouseDevice, false, std::nullopt, dev(inputs)},
        {&headset, false, std::nullopt, dev(audio)},
        {nullptr, false, std::nullopt, dev(inputs)},
        // Audio chosen with a mouse: the mouse's first section; with a headset: its audio page.
        {&mouseDevice, false, dev(audio), dev(inputs)},
        {&headset, false, dev(audio), dev(audio)},
        // The software page while the remapper is on; off, the device's first section.
        {&mouseDevice, true, S::software, S::software},
        {&mouseDevice, false, S::software, dev(inputs)},
        // A device without sections shows its summary whatever is chosen, but application pages.
        {&bare, false, dev(pointer), S::summary},
        {&bare, false, std::nullopt, S::summary},
        {&bare, false, S::general, S::general},
        // The summary is offered only to such a device.
        {&mouseDevice, false, S::summary, dev(inputs)},
        // Application pages are always available, with or without a device.
        {nullptr, false, S::about, S::about},
        {&mouseDevice, false, S::permissions, S::permissions},
        {nullptr, false, S::protocols, S::protocols},
        {nullptr, true, S::software, dev(inputs)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const MainWindowModel model(cases[i].selected, cases[i].remapper);
        EXPECT_EQ(model.shown(cases[i].chosen), cases[i].shown) << "case " << i;
    }
    const MainWindowModel none(nullptr, true);
    EXPECT_FALSE(none.isAvailable(dev(inputs)));
    EXPECT_FALSE(none.isAvailable(S::summary));
    EXPECT_TRUE(none.isAvailable(S::general));
}

TEST(MainWindowModel, LabelsAndSymbols) {
    const MainWindowModel model(&mouseDevice, true);
    struct Case {
        S section;
        std::string_view key, symbol;
    };
    const std::vector<Case> cases{
        // A mouse with profiles but nothing to assign.
        {dev(inputs), "nav.profiles", "square.stack"},
        {dev(pointer), "nav.pointer", "cursorarrow.motionlines"},
        {dev(keys), "keyboard.keys", "keyboard"},
        {dev(lighting), "label.lighting", "lightbulb"},
        {dev(hosts), "nav.hosts", "laptopcomputer.and.iphone"},
        {dev(indicators), "nav.receiver", "dot.radiowaves.left.and.right"},
        {S::summary, "nav.summary", "info.circle"},
        {S::software, "nav.software", "arrow.triangle.swap"},
        {S::protocols, "nav.protocols", "point.3.connected.trianglepath.dotted"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(model.nameKey(c.section), c.key);
        EXPECT_EQ(model.symbol(c.section), c.symbol) << c.key;
    }
    // The inputs row follows the selected device's input entry.
    DeviceStore::Device keyboard = device(PeripheralKind::keyboard, {});
    keyboard.state.inputs = InputLayout({.slots = {1, 2}});
    const MainWindowModel keys(&keyboard, false);
    EXPECT_EQ(keys.nameKey(dev(inputs)), "nav.keys");
    EXPECT_EQ(keys.symbol(dev(inputs)), "square.grid.3x2");
    DeviceStore::Device buttons = device(PeripheralKind::headset, {});
    buttons.state.inputs = InputLayout({.slots = {1}});
    EXPECT_EQ(MainWindowModel(&buttons, false).nameKey(dev(inputs)), "nav.buttons");
    EXPECT_EQ(MainWindowModel(&buttons, false).symbol(dev(inputs)), "button.programmable");
}

// Every row the sidebar shows at once reads differently, in every language: the keyboard's key
// map ("nav.keys") and its key travel card ("keyboard.keys") read "Keys" twice once.
TEST(MainWindowModel, NoTwoSidebarRowsReadTheSameInAnyLanguage) {
    std::set<Capability> everything;
    for (const Capability capability : allCases<Capability>())
        everything.insert(capability);
    std::vector<DeviceStore::Device> devices;
    for (const PeripheralKind kind :
         {PeripheralKind::keyboard, PeripheralKind::mouse, PeripheralKind::headset}) {
        DeviceStore::Device full = device(kind, everything, true);
        full.state.inputs = InputLayout({.slots = {1, 2}});
        devices.push_back(full);
        // Nothing to assign: the inputs row names the profiles.
        devices.push_back(device(kind, everything, true));
    }
    for (const OfferedLanguage& language : offeredLanguages) {
        const auto table = StringTable::load(TranslationTables::builtInFolder, language.code);
        ASSERT_TRUE(table.has_value()) << language.code;
        for (const DeviceStore::Device& shown : devices) {
            const MainWindowModel model(&shown, true);
            auto rows = model.deviceGroup();
            std::ranges::copy(MainWindowModel::applicationGroup(), std::back_inserter(rows));
            std::map<std::string, std::string_view> keyOfText;
            for (const S& row : rows) {
                const std::string_view key = model.nameKey(row);
                const std::string* text = table->find(key);
                ASSERT_NE(text, nullptr) << language.code << " " << key;
                const auto [earlier, isNew] = keyOfText.emplace(*text, key);
                EXPECT_TRUE(isNew)
                    << language.code << " " << toText(shown.kind) << ": " << key << " and "
                    << earlier->second << " both read \"" << *text << "\"";
            }
        }
    }
}

TEST(MainWindowModel, DeviceClickLeavesApplicationPagesOnly) {
    const std::vector<std::pair<std::optional<S>, bool>> cases{
        {std::nullopt, false}, {dev(audio), false},    {S::summary, false},  {S::software, true},
        {S::general, true},    {S::permissions, true}, {S::protocols, true}, {S::about, true},
    };
    for (const auto& [chosen, clears] : cases) {
        const auto click = MainWindowModel::clickDevice("b", chosen);
        EXPECT_EQ(click.select, StoreAction(StoreAction::Select{"b"}));
        EXPECT_EQ(click.clearsSection, clears);
    }
    // Returned to the device's pages, the new device shows its first section.
    EXPECT_EQ(MainWindowModel(&headset, false).shown(std::nullopt), dev(audio));
}

TEST(MainWindowModel, NoDeviceText) {
    using Status = DeviceStore::Status;
    EXPECT_EQ(MainWindowModel::noDeviceKey(false, Status::unresponsive("Mouse")),
              "device.unresponsive");
    EXPECT_EQ(MainWindowModel::noDeviceKey(false, Status::noDevice()), "device.none.title");
    EXPECT_EQ(MainWindowModel::noDeviceKey(true, Status::unresponsive("Mouse")),
              "device.none.title");
}

TEST(MainWindowModel, DetailDeviceEditableOnlyWhenSelected) {
    using Status = DeviceStore::Status;
    using Detail = MainWindowModel::DetailDevice;
    // A device shown through the idle status while nothing is selected: the store's setters would
    // act on no device, so its pages are shown but not editable.
    EXPECT_EQ(MainWindowModel::detailDevice(nullptr, Status::connected(headset)),
              (Detail{headset, false}));
    EXPECT_EQ(MainWindowModel::detailDevice(&mouseDevice, Status::connected(headset)),
              (Detail{mouseDevice, true}));
    EXPECT_EQ(MainWindowModel::detailDevice(nullptr, Status::unresponsive("Mouse")), Detail{});
    EXPECT_EQ(MainWindowModel::detailDevice(nullptr, Status::noDevice()), Detail{});
}

}  // namespace
}  // namespace cobaltine
