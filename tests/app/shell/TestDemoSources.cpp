/*
 * Starts a demo in a temporary folder, hands it driver catalogues, and checks which devices its
 * sources offer and what those devices report. A device is reached in fixed steps: make the demo,
 * ask it for sources, pick a source, list its candidates, open one as a peripheral, then read
 * identity, battery or settings. All device tests but the first run this for both demo sets, and
 * the default pass stops once the device's absence is shown. The remaining tests cover the life of
 * the demo's folder, a temporary folder that cannot be used, and the command line argument that
 * chooses a set.
 */
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/DemoSources.h"
#include "apple_device/AppleCatalog.h"
#include "bose_device/BoseCatalog.h"
#include "corsair_device/CorsairCatalog.h"
#include "logitech_device/LogitechCatalog.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/input/InputMapDevice.h"
#include "razer_device/RazerCatalog.h"
#include "tests/support/OfferedCandidates.h"
#include "turtle_beach_device/TurtleBeachCatalog.h"
#include "via_device/ViaCatalog.h"

namespace cobaltine {
namespace {

// Passes no set to make, so this covers what a caller gets without choosing one. Both mice report
// the same name, so the product ID is what tells them apart here.
TEST(DemoSources, OfferAWirelessMouseWithABatteryAndAWiredOneThroughTheRazerDriver) {
    // The folder is declared before the demo, and the demo before its sources. Locals are
    // destroyed in reverse order, so the sources go first and the directory is deleted last. Keep
    // this order in new tests.
    QTemporaryDir root;
    auto demo = DemoSources::make(root.path().toStdString());
    ASSERT_TRUE(demo.has_value()) << demo.error();
    auto sources = (*demo)->sources({razer::driverCatalog()});
    // The Razer catalogue's control source comes first.
    ASSERT_FALSE(sources.empty());
    DeviceSource& source = *sources.front();
    EXPECT_EQ(source.id(), "razer");
    const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(source);
    ASSERT_EQ(candidates.size(), 2U);

    std::vector<std::string> names;
    // Stays empty unless the loop meets product 0x00E8 and its reading succeeds, so the single
    // check after the loop catches both a missing receiver and a missing battery.
    std::optional<BatteryStatus> battery;
    for (const DeviceCandidate& candidate : candidates) {
        auto device = source.peripheral(candidate);
        ASSERT_TRUE(device.has_value());
        auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        // A device without a name enters the list as an empty text instead of being left out, so
        // the comparison below fails visibly on it.
        names.push_back(identity->name.value_or(""));
        // The one behind the receiver.
        if (candidate.productID != 0x00E8) continue;
        // Two levels are tested: the outer one says that the reading succeeded, the inner one that
        // it holds a battery status. A device can answer without error and still have no battery
        // to report.
        if (auto reading = (*device)->battery(); reading && *reading) battery = *reading;
    }
    // Compares the whole list, so a third device or a missing one fails too. As the two names are
    // equal, the order in which the candidates come does not matter.
    EXPECT_EQ(names, (std::vector<std::string>{"Naga V3 Pro", "Naga V3 Pro"}));
    ASSERT_TRUE(battery.has_value());
    EXPECT_EQ(battery->percent, 55);
}

TEST(DemoSources, AllAddsABluetoothMouseJoinedWithItsBattery) {
    // Each pass builds its own folder, demo and sources, so nothing the default pass leaves can
    // show up in the pass for the all set.
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        auto sources = (*demo)->sources({razer::driverCatalog()});
        // Looked up by its id because the list also holds the Razer catalogue's control source,
        // which comes first. The source has to be there in both sets; what differs is whether it
        // offers a device.
        const auto ble = std::find_if(sources.begin(), sources.end(),
                                      [](const auto& source) { return source->id() == "ble"; });
        ASSERT_NE(ble, sources.end());
        DeviceSource& source = **ble;
        // Passes a wait of ten seconds where an announcement is expected and of zero where the
        // list should stay empty, so the default pass does not spend the ten seconds on a device
        // that is not coming.
        const auto candidates = testing::announcedCandidates(
            source, set == DemoSet::all ? std::chrono::seconds(10) : std::chrono::seconds(0));
        // Asks about a blank candidate, which this source did not offer. The answer is discarded:
        // the call only has to return normally when there is nothing to describe.
        if (set == DemoSet::default_) {
            (void)source.detection(DeviceCandidate{});
            EXPECT_TRUE(candidates.empty());
            continue;
        }
        ASSERT_EQ(candidates.size(), 1U);
        // The whole vector is compared, so the source must give exactly this one line for the
        // candidate, neither more nor fewer.
        EXPECT_EQ(source.detection(candidates[0]),
                  std::vector<std::string>{"bluetooth announcement joined"});
        auto device = source.peripheral(candidates[0]);
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ((*device)->identify()->name, "Naga V3 Pro");
        const auto battery = (*device)->battery();
        // The right-hand side is evaluated only when the reading succeeded, so the inner optional
        // is not touched on a failed one. The line after relies on both levels holding.
        ASSERT_TRUE(battery.has_value() && battery->has_value());
        EXPECT_EQ((*battery)->percent, 72);
    }
}

// Follows one candidate from the source through identity and battery to four capability
// interfaces: pointer, rate, power and input map. The expected numbers are the state the emulated
// mouse starts with, so a change to that state has to be matched here.
TEST(DemoSources, AllAddsALogitechMouseBehindItsReceiverWithItsBatteryAndSettings) {
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        // Adds the set's name to failure messages within this pass. An ASSERT that fails returns
        // from the whole test, so a failure in the default pass means that the all set was not
        // tried.
        SCOPED_TRACE(toText(set));
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        auto sources = (*demo)->sources({logitech::driverCatalog()});
        // Required for both sets: the catalogue yields its source even when the demo has no
        // Logitech device, and front() on an empty list would be undefined.
        ASSERT_FALSE(sources.empty());
        DeviceSource& source = *sources.front();
        EXPECT_EQ(source.id(), "logitech");
        const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(source);
        // The source exists but has nothing to offer. Leaving the pass here keeps the checks below
        // from indexing an empty list.
        if (set == DemoSet::default_) {
            EXPECT_TRUE(candidates.empty());
            continue;
        }
        ASSERT_EQ(candidates.size(), 1U);
        auto device = source.peripheral(candidates[0]);
        ASSERT_TRUE(device.has_value());
        const auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->name, "PRO X Superlight 2");
        const auto battery = (*device)->battery();
        ASSERT_TRUE(battery.has_value() && battery->has_value());
        EXPECT_EQ((*battery)->percent, 64);

        // The running profile's stages, timers and buttons, and the rate, from the emulator.
        auto* pointer = dynamic_cast<PointerDevice*>(device->get());
        // The cast gives null when the opened device does not implement the interface, so this
        // must be an ASSERT that stops before the pointer is used. The pointer is borrowed from
        // the peripheral held in device and is valid only as long as that is.
        ASSERT_NE(pointer, nullptr);
        const auto settings = pointer->pointerSettings();
        // Stages are optional within settings that were read successfully, so both are checked
        // before the count of 4 is.
        ASSERT_TRUE(settings.has_value() && settings->stages.has_value());
        EXPECT_EQ(settings->stages->stages.size(), 4U);
        auto* rate = dynamic_cast<RateDevice*>(device->get());
        ASSERT_NE(rate, nullptr);
        const auto polling = rate->rateState();
        // The outer level reports whether the query worked, the inner one whether there is a rate
        // state. The two checks below need both.
        ASSERT_TRUE(polling.has_value() && polling->has_value());
        EXPECT_EQ((*polling)->polling.hertz, 250);
        // The rate must be changeable as well as readable, so a device that only reports its 250
        // Hz fails here.
        EXPECT_TRUE((*polling)->isEditable);
        auto* power = dynamic_cast<PowerDevice*>(device->get());
        ASSERT_NE(power, nullptr);
        const auto timers = power->powerState();
        ASSERT_TRUE(timers.has_value());
        EXPECT_EQ(timers->settings.at(PowerSetting::idle).value, 300);
        auto* buttons = dynamic_cast<InputMapDevice*>(device->get());
        ASSERT_NE(buttons, nullptr);
        const auto layout = buttons->inputLayout();
        ASSERT_TRUE(layout.has_value() && layout->has_value());
        EXPECT_EQ((*layout)->slots().size(), 5U);
    }
}

// The Razer source already offers two mice in the default set, so the keyboard is searched for
// among the candidates and is not expected at a fixed position.
TEST(DemoSources, AllAddsARazerKeyboardWithAnalogKeys) {
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        SCOPED_TRACE(toText(set));
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        auto sources = (*demo)->sources({razer::driverCatalog()});
        ASSERT_FALSE(sources.empty());
        DeviceSource& source = *sources.front();
        const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(source);
        // The result is an iterator into candidates, so that vector has to stay alive and
        // unchanged while it is used. The end iterator stands for "not offered", which is what the
        // default pass expects.
        const auto keyboard =
            std::find_if(candidates.begin(), candidates.end(),
                         [](const DeviceCandidate& c) { return c.productID == 0x02E6; });
        if (set == DemoSet::default_) {
            EXPECT_EQ(candidates.size(), 2U);  // the default set is unchanged
            EXPECT_EQ(keyboard, candidates.end());
            continue;
        }
        ASSERT_NE(keyboard, candidates.end());
        auto device = source.peripheral(*keyboard);
        ASSERT_TRUE(device.has_value());
        const auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->name, "Huntsman V3 Pro Tenkeyless 8KHz");
    }
}

// The four Turtle Beach and ROCCAT mice of the all set, each offered by its own source of the
// catalogue; the default set offers none of them.
TEST(DemoSources, AllAddsTheFourTurtleBeachMice) {
    // One row of expectations. An empty optional means that the value is not checked for this
    // mouse, not that the device must report none.
    struct Mouse {
        const char* source;
        const char* name;
        std::optional<int> productID;
        std::optional<std::string> firmware;
        std::optional<Connection> connection;
        std::optional<int> percent;
    };
    // The Burst II Pro row, for example, checks product ID 0x5029 and 62 percent but neither
    // firmware nor connection. The Kone II row checks firmware 1.23 and skips the battery.
    const Mouse mice[] = {
        {"turtlebeach-burstair", "Burst II Air", std::nullopt, std::nullopt, std::nullopt, 47},
        {"turtlebeach-swarm2", "Burst II Pro", 0x5029, std::nullopt, std::nullopt, 62},
        {"turtlebeach-kone2", "Kone II", std::nullopt, "1.23", std::nullopt, std::nullopt},
        {"turtlebeach-receiver", "Kone Pro Air", std::nullopt, std::nullopt, Connection::wireless,
         63},
    };
    // Four mice in two sets make eight runs, each with a new folder and demo. The trace line joins
    // the mouse's name and the set, since the same checks fail at the same place for every row.
    for (const Mouse& mouse : mice) {
        for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
            SCOPED_TRACE(std::string(mouse.name) + " " + std::string(toText(set)));
            QTemporaryDir root;
            auto demo = DemoSources::make(root.path().toStdString(), set);
            ASSERT_TRUE(demo.has_value()) << demo.error();
            auto sources = (*demo)->sources({turtlebeach::driverCatalog()});
            const auto source = std::find_if(sources.begin(), sources.end(), [&](const auto& s) {
                return s->id() == mouse.source;
            });
            // Holds in both passes: each mouse's source must be in the catalogue's list even when
            // the default set gives it nothing to offer.
            ASSERT_NE(source, sources.end());
            const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(**source);
            if (set == DemoSet::default_) {
                EXPECT_TRUE(candidates.empty());
                continue;
            }
            // Exactly one candidate is required, so a mouse that turned up under another mouse's
            // source as well would fail that source's run.
            ASSERT_EQ(candidates.size(), 1U);
            if (mouse.productID) {
                EXPECT_EQ(candidates[0].productID, *mouse.productID);
            }
            auto device = (*source)->peripheral(candidates[0]);
            ASSERT_TRUE(device.has_value());
            const auto identity = (*device)->identify();
            ASSERT_TRUE(identity.has_value());
            EXPECT_EQ(identity->name, mouse.name);
            if (mouse.firmware) {
                EXPECT_EQ(identity->firmware, *mouse.firmware);
            }
            if (mouse.connection) {
                EXPECT_EQ(identity->connection, *mouse.connection);
            }
            // Ends the pass for a row without a battery figure, so the battery steps must stay
            // last. A check added below this line would be skipped for the Kone II.
            if (!mouse.percent) continue;
            const auto battery = (*device)->battery();
            ASSERT_TRUE(battery.has_value() && battery->has_value());
            EXPECT_EQ((*battery)->percent, *mouse.percent);
        }
    }
}

TEST(DemoSources, AllAddsAB1ProThroughItsReceiverAndAnAppleMouseWithItsBattery) {
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        // Two catalogues go into one call, so the sources of both drivers arrive in a single list
        // and are told apart by id.
        auto sources = (*demo)->sources({via::driverCatalog(), apple::driverCatalog()});
        // The explicit return type makes the lambda hand out a reference; plain deduction would
        // try to copy the source. The object belongs to the list, so sources must outlive the two
        // references taken below.
        const auto sourceNamed = [&](const std::string& id) -> DeviceSource& {
            return **std::find_if(sources.begin(), sources.end(),
                                  [&](const auto& source) { return source->id() == id; });
        };
        DeviceSource& keychron = sourceNamed("keychron");
        DeviceSource& apple = sourceNamed("apple-5ac");
        const auto keyboards = testing::offeredCandidates(keychron);
        const auto mice = testing::offeredCandidates(apple);
        if (set == DemoSet::default_) {
            EXPECT_TRUE(keyboards.empty() && mice.empty());
            continue;
        }
        ASSERT_EQ(keyboards.size(), 1U);
        auto keyboard = keychron.peripheral(keyboards[0]);
        ASSERT_TRUE(keyboard.has_value());
        EXPECT_EQ((*keyboard)->identify()->name, "B1 Pro");
        ASSERT_EQ(mice.size(), 1U);
        auto mouse = apple.peripheral(mice[0]);
        ASSERT_TRUE(mouse.has_value());
        const auto battery = (*mouse)->battery();
        ASSERT_TRUE(battery.has_value() && battery->has_value());
        EXPECT_EQ((*battery)->percent, 81);
    }
}

// A model the driver does not know must still be offered, opened and identified. Only the
// isRecognized flag of its identity sets it apart, which is what this test pins down.
TEST(DemoSources, AllAddsARazerMouseOfAnUnknownModel) {
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        SCOPED_TRACE(toText(set));
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        auto sources = (*demo)->sources({razer::driverCatalog()});
        ASSERT_FALSE(sources.empty());
        DeviceSource& source = *sources.front();
        // The match is copied out of the loop, so it stays usable after the list of candidates
        // that the loop runs over is gone. Empty means that no candidate carried the ID.
        std::optional<DeviceCandidate> unknown;
        // Uses the constant of DemoSources instead of a number, so the test follows if the demo's
        // unknown ID is changed.
        for (const DeviceCandidate& candidate : testing::offeredCandidates(source))
            if (candidate.productID == DemoSources::unknownProductID) unknown = candidate;
        if (set == DemoSet::default_) {
            EXPECT_FALSE(unknown.has_value());
            continue;
        }
        ASSERT_TRUE(unknown.has_value());
        auto device = source.peripheral(*unknown);
        ASSERT_TRUE(device.has_value());
        const auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_FALSE(identity->isRecognized);
    }
}

// The candidate is the receiver with product ID 0x2B00, yet the opened peripheral must give the
// name and the battery of the mouse behind it.
TEST(DemoSources, AllAddsACorsairMouseBehindItsReceiverWithItsBattery) {
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        SCOPED_TRACE(toText(set));
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        auto sources = (*demo)->sources({corsair::driverCatalog()});
        ASSERT_FALSE(sources.empty());
        DeviceSource& source = *sources.front();
        EXPECT_EQ(source.id(), "corsair");
        const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(source);
        if (set == DemoSet::default_) {
            EXPECT_TRUE(candidates.empty());
            continue;
        }
        // The receiver, beside the Clipper keyboard on its cable.
        ASSERT_EQ(candidates.size(), 2U);
        // Chosen by product ID, because two candidates are offered and their order is not part of
        // what is tested.
        const auto receiver = std::find_if(candidates.begin(), candidates.end(),
                                           [](const auto& c) { return c.productID == 0x2B00; });
        ASSERT_NE(receiver, candidates.end());
        auto device = source.peripheral(*receiver);
        ASSERT_TRUE(device.has_value());
        const auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->name, "NIGHTSWORD v2 WIRELESS");
        const auto battery = (*device)->battery();
        ASSERT_TRUE(battery.has_value() && battery->has_value());
        EXPECT_EQ((*battery)->percent, 82);
    }
}

// Opens the second Corsair candidate, 0x2B31, and checks that its profile's lighting and its key
// layout can both be reached from the same peripheral.
TEST(DemoSources, AllAddsACorsairClipperKeyboardWithItsLightingAndKeys) {
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        SCOPED_TRACE(toText(set));
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        auto sources = (*demo)->sources({corsair::driverCatalog()});
        ASSERT_FALSE(sources.empty());
        DeviceSource& source = *sources.front();
        const std::vector<DeviceCandidate> candidates = testing::offeredCandidates(source);
        const auto clipper = std::find_if(candidates.begin(), candidates.end(),
                                          [](const auto& c) { return c.productID == 0x2B31; });
        if (set == DemoSet::default_) {
            EXPECT_EQ(clipper, candidates.end());
            continue;
        }
        ASSERT_NE(clipper, candidates.end());
        auto device = source.peripheral(*clipper);
        ASSERT_TRUE(device.has_value());
        const auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->name, "CLIPPER PRO MINI 60 HE");
        EXPECT_EQ(identity->kind, PeripheralKind::keyboard);
        EXPECT_EQ(identity->connection, Connection::wired);

        // Its profile's lighting, and its keys offered for remapping on the device.
        auto* lighting = dynamic_cast<LightingDevice*>(device->get());
        // Null would mean a keyboard without lighting support. The same pattern is repeated for
        // its keys, through a second interface of the same object.
        ASSERT_NE(lighting, nullptr);
        const auto state = lighting->lightingState();
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->profile, 1);
        EXPECT_FALSE(state->zones.empty());
        auto* keys = dynamic_cast<InputMapDevice*>(device->get());
        ASSERT_NE(keys, nullptr);
        const auto layout = keys->inputLayout();
        ASSERT_TRUE(layout.has_value() && layout->has_value());
        // The count fixes the size of the layout: 62 slots. The arrangement and the choices are
        // only required to exist, so their content can change without touching this test.
        EXPECT_EQ((*layout)->slots().size(), 62U);
        EXPECT_TRUE((*layout)->arrangement().has_value());
        EXPECT_FALSE((*layout)->choices().empty());
    }
}

// Covers the one device here that reports paired hosts, from the announcement through to the host
// list.
TEST(DemoSources, AllAddsABoseHeadsetOverClassicBluetoothWithTwoPairedHosts) {
    for (const DemoSet set : {DemoSet::default_, DemoSet::all}) {
        SCOPED_TRACE(toText(set));
        QTemporaryDir root;
        auto demo = DemoSources::make(root.path().toStdString(), set);
        ASSERT_TRUE(demo.has_value()) << demo.error();
        auto sources = (*demo)->sources({bose::driverCatalog()});
        // Found by id, and present in both sets. In the default set the source simply has no
        // headset to announce.
        const auto classic = std::find_if(
            sources.begin(), sources.end(), [](const auto& source) { return source->id() == "classic"; });
        ASSERT_NE(classic, sources.end());
        DeviceSource& source = **classic;
        // The source offers once it has read the headset's records.
        const auto candidates = testing::announcedCandidates(
            source, set == DemoSet::all ? std::chrono::seconds(10) : std::chrono::seconds(0));
        if (set == DemoSet::default_) {
            EXPECT_TRUE(candidates.empty());
            continue;
        }
        ASSERT_EQ(candidates.size(), 1U);
        EXPECT_EQ(candidates[0].vendorID, 0x9E);
        EXPECT_EQ(candidates[0].productID, 0x4020);
        auto device = source.peripheral(candidates[0]);
        ASSERT_TRUE(device.has_value());
        const auto identity = (*device)->identify();
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->name, "QuietComfort 35 II");
        const auto battery = (*device)->battery();
        ASSERT_TRUE(battery.has_value() && battery->has_value());
        EXPECT_EQ((*battery)->percent, 65);
        auto* hosts = dynamic_cast<HostDevice*>(device->get());
        ASSERT_NE(hosts, nullptr);
        const auto state = hosts->hostState();
        ASSERT_TRUE(state.has_value() && state->has_value());
        // An ASSERT, because the two lines below index entries 0 and 1. They also fix the order:
        // this host first, the other one second.
        ASSERT_EQ((*state)->hosts.size(), 2U);
        EXPECT_TRUE((*state)->hosts[0].isThis);
        EXPECT_FALSE((*state)->hosts[1].isThis);
    }
}

// Follows the demo's folder from make, which creates it, to removeFolder, after which the demo is
// finished and its list of sources is empty.
TEST(DemoSources, KeepTheirFilesInAFolderOfTheRunUntilItIsRemoved) {
    QTemporaryDir root;
    auto demo = DemoSources::make(root.path().toStdString());
    ASSERT_TRUE(demo.has_value()) << demo.error();
    const std::filesystem::path folder = (*demo)->folder();
    // The folder must lie directly in the one given to make. That is why an empty root, checked
    // further down, proves that nothing is left.
    EXPECT_EQ(folder.parent_path(), root.path().toStdString());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Adds a folder two levels down with a file in it, so removal has to work recursively;
    // deleting only an empty folder would not be enough.
    std::filesystem::create_directories(folder / "originals" / "device");
    QFile original(QString::fromStdString((folder / "originals" / "device" / "dpi").string()));
    ASSERT_TRUE(original.open(QIODevice::WriteOnly));
    original.close();

    (*demo)->removeFolder();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::is_empty(root.path().toStdString()));
    // Nothing is offered over a removed folder, so nothing writes into it again.
    EXPECT_TRUE((*demo)->sources({razer::driverCatalog()}).empty());
}

TEST(DemoSources, StopWithAMessageWhenTheTemporaryFolderIsNoFolder) {
    QTemporaryDir root;
    // Opening for writing creates the file, which gives a path that exists but is no folder. The
    // path "nowhere" in the loop covers the other case, one that does not exist at all.
    QFile file(root.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString& missing : {root.filePath("nowhere"), root.filePath("file")}) {
        auto demo = DemoSources::make(missing.toStdString());
        // Must stop the test on failure, since error() may only be called when there is no value.
        ASSERT_FALSE(demo.has_value());
        // The full text is compared, including the rejected path, because the user reads this
        // message and has to learn from it which folder to correct.
        EXPECT_EQ(demo.error(),
                  "Cobaltine cannot start the demo: the temporary folder " + missing.toStdString() +
                      " is not an existing folder. Set TMPDIR to an existing folder.");
    }
    // Nothing was made in its place.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"file"});
}

}  // namespace
}  // namespace cobaltine

namespace cobaltine {
namespace {

// Checks how the argument list is turned into a set, without making a demo.
TEST(DemoSources, ArgumentsNameTheDemoSet) {
    const std::string unknown = "Cobaltine has no demo set \"x\". The demo sets are: default, all.";
    struct Row {
        std::vector<std::string> arguments;
        // Three outcomes fit in here: an empty optional when no demo is asked for, a set when one
        // is named, and an error text when the name is not known.
        std::expected<std::optional<DemoSet>, std::string> requested;
    };
    // A bare --demo gives the default set, while --demo= names a set with empty text and is
    // refused. --demonstrate only shares the first letters and asks for nothing. The row with
    // -platform shows that other arguments before the option are passed over.
    const Row rows[] = {
        {{"cobaltine"}, std::nullopt},
        {{"cobaltine", "--demo"}, DemoSet::default_},
        {{"cobaltine", "--demo=default"}, DemoSet::default_},
        {{"cobaltine", "-platform", "offscreen", "--demo=all"}, DemoSet::all},
        {{"cobaltine", "--demo=x"}, std::unexpected(unknown)},
        {{"cobaltine", "--demo="},
         std::unexpected("Cobaltine has no demo set \"\". The demo sets are: "
                         "default, all.")},
        {{"cobaltine", "--demonstrate"}, std::nullopt},
        {{"--demo"}, std::nullopt},  // the program's own path
    };
    // In these rows the last argument is the telling one, so it labels the failure. A new row
    // needs at least one argument, as back() on an empty vector is undefined.
    for (const auto& row : rows)
        EXPECT_EQ(DemoSources::requested(row.arguments), row.requested) << row.arguments.back();
}

}  // namespace
}  // namespace cobaltine
