// A keyboard's software key mapping changed while one of its keys is held, through the whole
// chain (the remapper's switch, the quit steps, the software keys, the evdev key mapping) over a
// stand-in of the kernel that keeps the keyboard's keymap and key state as the kernel does. Once
// the key is let go, no code is left down, and the mapping is what was asked last. A mapping a
// run leaves (a key held through its quit, a kill) is cleared by the next start.
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppDelegate.h"
#include "app/shell/QuitSteps.h"
#include "app/shell/SoftwareRemapper.h"
#include "device_hid/linux/EvdevKeyMapping.h"
#include "runtime/LogCapture.h"
#include "tests/app/shell/FakeLifecycle.h"
#include "tests/app/shell/Remapping.h"
#include "tests/device_hid/linux/EvdevDevices.h"
#include "tests/store/FakeKeyMapping.h"

namespace cobaltine {
namespace {

using testing::EvdevDevices;

constexpr std::uint32_t capsLock = 0x70039;
constexpr std::uint32_t keyA = 0x70004;
constexpr auto releaseAfter = std::chrono::milliseconds(150);
constexpr const char* shownName = "Huntsman Mini";

// Slot 1 prints Caps Lock, slot 2 prints A.
KeyboardArrangement drawing() {
    KeyboardArrangement a;
    a.keys = {{.slot = 1, .x = 1}, {.slot = 2, .x = 2}};
    a.caps = {{1, InputAction::key(0, 0x39)}, {2, InputAction::key(0, 0x04)}};
    return a;
}

// How the keyboard is connected.
enum class Transport { usb, lowEnergy, classic };

// One keyboard with one event node, its software keys assigned and remapping switched on.
struct HeldKeys {
    explicit HeldKeys(double quitLimit = AppDelegate::quitWait,
                      Transport transport = Transport::usb)
        : transport(transport), steps(lifecycle, keyboards, quitLimit) {
        std::filesystem::create_directories(folder.store());
        codes = plug();
        keyboards->attach(attached(), "hid.20");
        keyboards->assign(InputAction::key(0, 0xE0), 1, "usb-1");  // Caps Lock sends Left Ctrl
        keyboards->assign(InputAction::key(0, 0x05), 2, "usb-1");  // A sends B
        remapper.setEnabled(true);
    }

    [[nodiscard]] SoftwareKeyboards::Attached attached() const {
        return {DeviceCandidate{.location = devices.location(1),
                                .vendorID = EvdevDevices::vendorID,
                                .productID = EvdevDevices::productID,
                                .name = "board"},
                "usb-1", drawing(), shownName};
    }
    // The keyboard's HID device, made at its place (its USB port, its Bluetooth address) with
    // its own codes; returns its keymap.
    std::shared_ptr<testing::FakeEvdev::Keymap> plug() {
        auto keymap = EvdevDevices::standardKeys();
        keymap.codes[capsLock] = KEY_CAPSLOCK;
        keymap.codes[0x700E0] = KEY_LEFTCTRL;
        switch (transport) {
            case Transport::usb:
                return devices.device("2", 0, {0x01, 0x06}, 1, keymap);
            case Transport::lowEnergy:
                return devices.bluetooth(EvdevDevices::Link::lowEnergy, "c0:ff:ee:00:00:01",
                                         {0x01, 0x06}, 1, keymap);
            case Transport::classic:
                return devices.bluetooth(EvdevDevices::Link::classic, "00:1b:66:00:00:07",
                                         {0x01, 0x06}, 1, keymap);
        }
        return nullptr;
    }
    void key(std::uint32_t scancode, int value) { devices.evdev->key(node, scancode, value); }
    [[nodiscard]] std::set<std::uint32_t> down() const { return devices.evdev->down(node); }

    const Transport transport;
    EvdevDevices devices;
    std::shared_ptr<testing::FakeEvdev::Keymap> codes;
    const std::string node = EvdevDevices::path(1);
    EvdevKeyMapping mapping{devices.tree(), EvdevDevices::inputFolder, devices.evdev};
    testing::TemporaryFolder folder;
    ManualExecutor executor;
    Defaults defaults{folder.store()};
    std::shared_ptr<SoftwareKeyboards> keyboards =
        SoftwareKeyboards::make(executor, defaults, mapping);
    SoftwareRemapper remapper{
        keyboards,
        {executor, defaults, std::make_shared<testing::FakePointerTap>(executor.sharedClock()),
         std::make_shared<testing::RecordedDesktop>()}};
    testing::FakeLifecycle lifecycle;
    QuitSteps steps;
};

// A new start of the program after the run of `k` ended, over the same keyboard and folders, with
// remapping switched on or off (as stored); the keyboard arrives once the remapper is made.
struct NextStart {
    NextStart(HeldKeys& k, bool isEnabled) : defaults(k.folder.store()) {
        defaults.setBoolean("software.enabled", isEnabled);
        keyboards = SoftwareKeyboards::make(executor, defaults, k.mapping);
        remapper = std::make_unique<SoftwareRemapper>(
            keyboards, SoftwareRemapper::Services{
                           executor, defaults,
                           std::make_shared<testing::FakePointerTap>(executor.sharedClock()),
                           std::make_shared<testing::RecordedDesktop>()});
        keyboards->attach(k.attached(), "hid.20");
    }

    ManualExecutor executor;
    Defaults defaults;
    std::shared_ptr<SoftwareKeyboards> keyboards;
    std::unique_ptr<SoftwareRemapper> remapper;
};

// The keyboard sends its own codes.
void expectOwnCodes(const HeldKeys& k) {
    EXPECT_EQ(k.codes->codes.at(capsLock), KEY_CAPSLOCK);
    EXPECT_EQ(k.codes->codes.at(keyA), KEY_A);
    EXPECT_EQ(k.codes->codes.at(0x700E0), KEY_LEFTCTRL);
}

// The quit, with the held key let go while it waits: from the event loop it runs, or, without
// the display, from another thread while it blocks.
void quitReleasing(HeldKeys& k, std::uint32_t scancode, QuitSteps::Wait wait) {
    if (wait == QuitSteps::Wait::eventLoop) {
        QTimer::singleShot(releaseAfter, [&k, scancode] { k.key(scancode, 0); });
        k.steps.run(wait);
        return;
    }
    std::thread releasing([&k, scancode] {
        std::this_thread::sleep_for(releaseAfter);
        k.key(scancode, 0);
    });
    k.steps.run(wait);
    releasing.join();
}

}  // namespace

TEST(HeldKeys, AMappingChangedWhileItsKeyIsHeldLeavesNoKeyDown) {
    struct Row {
        std::string what;
        std::uint32_t held;
        std::function<void(HeldKeys&)> change;  // made while the key is down
        bool isQuit;
        std::uint32_t codeAfter;  // what the held key's scancode sends in the end
    };
    const std::vector<Row> rows{
        {"Caps Lock sending Ctrl, remapping switched off", capsLock,
         [](HeldKeys& k) { k.remapper.setEnabled(false); }, false, KEY_CAPSLOCK},
        {"Caps Lock sending Ctrl, the quit (Caps Lock+Q)", capsLock,
         [](HeldKeys& k) { quitReleasing(k, capsLock, QuitSteps::Wait::eventLoop); }, true,
         KEY_CAPSLOCK},
        {"A sending B, remapping switched off", keyA,
         [](HeldKeys& k) { k.remapper.setEnabled(false); }, false, KEY_A},
        {"A sending B, the quit", keyA,
         [](HeldKeys& k) { quitReleasing(k, keyA, QuitSteps::Wait::eventLoop); }, true, KEY_A},
        {"A sending B, the quit without the display", keyA,
         [](HeldKeys& k) { quitReleasing(k, keyA, QuitSteps::Wait::blocking); }, true, KEY_A},
        {"A sending B, its assignment changed to C", keyA,
         [](HeldKeys& k) { k.keyboards->assign(InputAction::key(0, 0x06), 2, "usb-1"); }, false,
         KEY_C},
        {"A sending B, its assignment removed", keyA,
         [](HeldKeys& k) { k.keyboards->assign(std::nullopt, 2, "usb-1"); }, false, KEY_A},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HeldKeys k;
        ASSERT_EQ(k.codes->codes.at(capsLock), KEY_LEFTCTRL);
        ASSERT_EQ(k.codes->codes.at(keyA), KEY_B);
        k.key(row.held, 1);
        ASSERT_FALSE(k.down().empty());
        LogCapture log;

        row.change(k);
        if (!row.isQuit) {
            // Nothing is written while the key is down, and nothing waits on the main executor.
            EXPECT_EQ(k.codes->codes.at(row.held), row.held == capsLock ? KEY_LEFTCTRL : KEY_B);
            k.key(row.held, 0);
            k.executor.advance(SoftwareKeyboards::heldKeyRetry);
        } else {
            EXPECT_EQ(log.messages("shell").back(),
                      "quit: temporary modes left, key mappings removed");
        }
        EXPECT_TRUE(k.down().empty());
        EXPECT_EQ(k.codes->codes.at(row.held), row.codeAfter);
        EXPECT_EQ(k.executor.pendingTimers(), 0u);
    }
}

// A key held past the quit limit: the quit ends within its limit, names the mapping it leaves,
// and the key's release, through the mapping still in place, leaves nothing down.
TEST(HeldKeys, TheQuitLeavesAMappingWhoseKeyStaysHeldAndNamesIt) {
    for (const auto wait : {QuitSteps::Wait::eventLoop, QuitSteps::Wait::blocking}) {
        HeldKeys k(0.2);
        k.key(keyA, 1);
        LogCapture log;
        k.steps.run(wait);
        EXPECT_EQ(log.messages("shell").back(),
                  "quit: temporary modes left, key mappings removed but on \"Huntsman Mini\", "
                  "where a key stayed held");
        EXPECT_EQ(k.codes->codes.at(keyA), KEY_B);
        k.key(keyA, 0);
        EXPECT_TRUE(k.down().empty());
    }
}

// The kernel refuses the quit's clearing (the key state read or the keymap's write): the quit
// names the keyboard it leaves mapped with that cause, and the next start clears it.
TEST(HeldKeys, TheQuitNamesAKeyboardWhoseClearingTheSystemRefused) {
    const std::vector<std::pair<std::string, int testing::FakeEvdev::Keymap::*>> rows{
        {"the key state read", &testing::FakeEvdev::Keymap::keyStateError},
        {"the keymap's write", &testing::FakeEvdev::Keymap::setError},
    };
    for (const auto& [what, error] : rows) {
        SCOPED_TRACE(what);
        HeldKeys k;
        (*k.codes).*error = EACCES;
        LogCapture log;
        k.steps.run(QuitSteps::Wait::eventLoop);
        EXPECT_EQ(log.messages("shell").back(),
                  "quit: temporary modes left, key mappings removed but on \"Huntsman Mini\", "
                  "whose clearing the system refused");
        EXPECT_EQ(k.codes->codes.at(keyA), KEY_B);

        (*k.codes).*error = 0;
        const NextStart next(k, false);
        expectOwnCodes(k);
    }
}

// Caps Lock sending Ctrl and a run that ends with the mapping on: a new start that wants no
// mapping clears it, and no code is left down.
TEST(HeldKeys, TheNextStartClearsAMappingARunLeft) {
    struct Row {
        std::string what;
        std::function<void(HeldKeys&)> end;
    };
    // Caps Lock held through a quit that follows the change, let go once the run has ended.
    const auto heldThroughTheQuit = [](const std::function<void(HeldKeys&)>& change) {
        return [change](HeldKeys& k) {
            k.key(capsLock, 1);
            change(k);
            LogCapture log;
            k.steps.run(QuitSteps::Wait::eventLoop);
            EXPECT_EQ(log.messages("shell").back(),
                      "quit: temporary modes left, key mappings removed but on \"Huntsman Mini\", "
                      "where a key stayed held");
            k.key(capsLock, 0);
        };
    };
    const std::vector<Row> rows{
        {"remapping switched off, Caps Lock held through the quit",
         heldThroughTheQuit([](HeldKeys& k) { k.remapper.setEnabled(false); })},
        {"every assignment removed, Caps Lock held through the quit",
         heldThroughTheQuit([](HeldKeys& k) {
             k.keyboards->assign(std::nullopt, 1, "usb-1");
             k.keyboards->assign(std::nullopt, 2, "usb-1");
         })},
        {"killed with the mapping on", [](HeldKeys&) {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        HeldKeys k(0.2);
        row.end(k);
        ASSERT_EQ(k.codes->codes.at(capsLock), KEY_LEFTCTRL);  // left by the run
        ASSERT_TRUE(k.down().empty());

        NextStart next(k, false);
        expectOwnCodes(k);
        EXPECT_TRUE(k.down().empty());
        EXPECT_FALSE(next.defaults.data(SoftwareKeyboards::mappedKey).has_value());
        EXPECT_EQ(next.executor.pendingTimers(), 0u);
    }
}

// A keymap some other program changed, on a keyboard whose mapping this program cleared: a new
// start that wants none of its own leaves it alone.
TEST(HeldKeys, AStartLeavesAKeymapItDidNotWrite) {
    for (const bool isEnabled : {false, true}) {
        SCOPED_TRACE(isEnabled ? "remapping on, no assignments" : "remapping off");
        HeldKeys k;
        k.remapper.setEnabled(false);
        k.keyboards->assign(std::nullopt, 1, "usb-1");
        k.keyboards->assign(std::nullopt, 2, "usb-1");
        expectOwnCodes(k);
        k.codes->codes[capsLock] = KEY_LEFTCTRL;  // another program's mapping
        const auto written = k.devices.evdev->sets().size();

        NextStart next(k, isEnabled);
        (void)next.keyboards->removeAll();
        EXPECT_EQ(k.codes->codes.at(capsLock), KEY_LEFTCTRL);
        EXPECT_EQ(k.devices.evdev->sets().size(), written);
    }
}

// The display lost while the quit waits for a held key: the wait goes on without the display,
// within the same limit, and the line is given once, naming the keyboard it leaves; a key let go
// meanwhile has its mapping cleared.
TEST(HeldKeys, ADisplayLostWhileTheQuitWaitsForAHeldKeyKeepsTheWait) {
    for (const bool isReleased : {true, false}) {
        SCOPED_TRACE(isReleased ? "let go during the wait" : "held past the limit");
        HeldKeys k(0.6);
        k.key(capsLock, 1);
        k.remapper.setEnabled(false);
        LogCapture log;
        const auto lastLines = [&log] {
            std::vector<std::string> lines;
            for (const std::string& line : log.messages("shell"))
                if (line.starts_with("quit: temporary modes left")) lines.push_back(line);
            return lines;
        };
        std::thread releasing;
        std::vector<std::string> linesWithoutTheDisplay;
        // As the display's loss does: the steps without the display, from the quit's event loop;
        // the process ends right after them.
        QTimer::singleShot(std::chrono::milliseconds(100), [&] {
            if (isReleased)
                releasing = std::thread([&k] {
                    std::this_thread::sleep_for(releaseAfter);
                    k.key(capsLock, 0);
                });
            k.steps.run(QuitSteps::Wait::blocking);
            linesWithoutTheDisplay = lastLines();
        });
        k.steps.run(QuitSteps::Wait::eventLoop);
        if (releasing.joinable()) releasing.join();

        EXPECT_EQ(lastLines(), linesWithoutTheDisplay);
        EXPECT_EQ(linesWithoutTheDisplay,
                  std::vector<std::string>{
                      isReleased ? "quit: temporary modes left, key mappings removed"
                                 : "quit: temporary modes left, key mappings removed but "
                                   "on \"Huntsman Mini\", where a key stayed held"});
        if (isReleased) {
            expectOwnCodes(k);
            continue;
        }
        EXPECT_EQ(k.codes->codes.at(capsLock), KEY_LEFTCTRL);
        k.key(capsLock, 0);
        const NextStart next(k, false);
        expectOwnCodes(k);
        EXPECT_TRUE(k.down().empty());
    }
}

// Keyboards left mapped at the quit are named in its last line each as the device list shows it,
// quoted, by their cause: a name holding ", " or a line break, or no name at all, reads as one
// name.
TEST(HeldKeys, TheQuitLineQuotesEachKeyboardItLeaves) {
    testing::TemporaryFolder folder;
    std::filesystem::create_directories(folder.store());
    ManualExecutor executor;
    Defaults defaults{folder.store()};
    testing::FakeKeyMapping mapping;
    const auto keyboards = SoftwareKeyboards::make(executor, defaults, mapping);
    keyboards->setEnabled(true);
    const std::vector<std::string> shown{"Board, K", "Two\nLines \"x\"\t\x01", ""};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const std::string connection = "usb-" + std::to_string(i);
        keyboards->attach({DeviceCandidate{.location = static_cast<std::int64_t>(i + 1),
                                           .name = "board " + std::to_string(i)},
                           connection, drawing(), shown[i]},
                          "hid." + std::to_string(i + 1));
        keyboards->assign(InputAction::key(0, 0x05), 2, connection);
        mapping.keyHeld.insert("board " + std::to_string(i));
    }
    // One whose clearing the system refuses, named apart with its cause.
    keyboards->attach(
        {DeviceCandidate{.location = 9, .name = "refusing"}, "usb-9", drawing(), "Board R"},
        "hid.9");
    keyboards->assign(InputAction::key(0, 0x05), 2, "usb-9");
    mapping.refusing.insert("refusing");
    testing::FakeLifecycle lifecycle;
    QuitSteps steps(lifecycle, keyboards, 0.0);
    LogCapture log;
    steps.run(QuitSteps::Wait::eventLoop);
    EXPECT_EQ(log.messages("shell").back(),
              "quit: temporary modes left, key mappings removed but on \"Board, K\", "
              "\"Two\\nLines \\\"x\\\"\\t\\x01\", \"\", where a key stayed held, and on "
              "\"Board R\", whose clearing the system refused");
}

// The quit names exactly the keyboards it leaves mapped, on USB, Bluetooth LE and classic: a
// keyboard whose nodes left before or during the quit, before the sources told the store, carries
// no mapping and is not named; one gone at the quit and back at its place while the quit waits
// for another keyboard's key is cleared and not named; one unit listed by two sources is named
// once.
TEST(HeldKeys, TheQuitNamesOnlyTheKeyboardsItLeavesMapped) {
    constexpr const char* removed = "quit: temporary modes left, key mappings removed";
    struct Row {
        std::string what;
        std::function<void(HeldKeys&)> before;  // as the quit begins
        std::function<void(HeldKeys&)> during;  // 100 ms into the quit's wait
        std::string line;
        std::optional<std::uint32_t> codeAfter;  // A's code on the keyboard there in the end
    };
    const std::vector<Row> rows{
        {"unplugged before the quit", [](HeldKeys& k) { k.devices.unplug(1); }, nullptr, removed,
         std::nullopt},
        {"unplugged while the quit waits for its held key", [](HeldKeys& k) { k.key(keyA, 1); },
         [](HeldKeys& k) { k.devices.unplug(1); }, removed, std::nullopt},
        {"gone at the quit, back at its place while the quit waits for another keyboard's key",
         [](HeldKeys& k) {
             // Another keyboard of the model, mapped, its key held until 300 ms into the wait.
             const auto other = k.devices.device("4", 0, {0x01, 0x06}, 1);
             k.keyboards->attach({DeviceCandidate{.location = k.devices.location(2),
                                                  .vendorID = EvdevDevices::vendorID,
                                                  .productID = EvdevDevices::productID,
                                                  .name = "other"},
                                  "usb-2", drawing(), "Other"},
                                 "hid.21");
             k.keyboards->assign(InputAction::key(0, 0x05), 2, "usb-2");
             const std::string node = EvdevDevices::path(2);
             k.devices.evdev->key(node, keyA, 1);
             QTimer::singleShot(std::chrono::milliseconds(300),
                                [&k, node] { k.devices.evdev->key(node, keyA, 0); });
             k.devices.unplug(1);
         },
         [](HeldKeys& k) { k.codes = k.plug(); }, removed, KEY_A},
        {"listed by two sources, its key held past the limit",
         [](HeldKeys& k) {
             auto twice = k.attached();
             twice.candidate.source = "classic";
             k.keyboards->attach(twice, "bt.20");
             k.key(keyA, 1);
         },
         nullptr,
         "quit: temporary modes left, key mappings removed but on \"Huntsman Mini\", where a key "
         "stayed held",
         KEY_B},
    };
    for (const Transport transport : {Transport::usb, Transport::lowEnergy, Transport::classic})
        for (const Row& row : rows) {
            constexpr const char* transports[] = {"USB", "Bluetooth LE", "classic"};
            SCOPED_TRACE(row.what + ", on " + transports[static_cast<int>(transport)]);
            HeldKeys k(0.6, transport);
            ASSERT_EQ(k.codes->codes.at(keyA), KEY_B);
            row.before(k);
            if (row.during)
                QTimer::singleShot(std::chrono::milliseconds(100), [&k, &row] { row.during(k); });
            LogCapture log;
            k.steps.run(QuitSteps::Wait::eventLoop);
            EXPECT_EQ(log.messages("shell").back(), row.line);
            if (row.codeAfter) {
                EXPECT_EQ(k.codes->codes.at(keyA), *row.codeAfter);
            }
        }
}

}  // namespace cobaltine
