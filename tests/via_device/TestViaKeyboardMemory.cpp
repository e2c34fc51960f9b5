// The VIA keyboard's regions, key map and settings against the emulator, with an originals folder
// of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "peripherals/contract/JobCancellation.h"
#include "peripherals/device/UnsentRefusals.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/RestoreOffer.h"
#include "tests/via_device/ViaBench.h"
#include "tests/via_device/ViaCutUnit.h"
#include "via_device/ViaKeyboard.h"

using namespace cobaltine;
using namespace cobaltine::via;
using namespace cobaltine::testing;
using cobaltine::via::testing::ViaCutUnit;

namespace {

// A unit is what outlives a keyboard object: the emulated device and the folder of originals and
// journals. Dropping one keyboard and making another from the same unit plays a restart of the
// program.
struct ViaUnit {
    // The originals are opened on the folder's store, so the folder has to be declared before
    // them: members are built in the order of their declaration, not of this list.
    explicit ViaUnit(ViaEmulator::Model model = serialModel())
        : bench(std::move(model)), files(std::make_shared<OriginalFiles>(folder.store())) {}

    static ViaEmulator::Model serialModel() {
        ViaEmulator::Model model = ViaEmulator::Model::b1ProWired();
        model.serialNumber = "X1";
        model.answersReceiverState = true;  // no wait for the receiver question
        return model;
    }

    // A new keyboard object on the same emulator and originals folder.
    [[nodiscard]] ViaKeyboard keyboard() const {
        return ViaKeyboard(bench.emulator, viaCandidate(bench.emulator->model()), files,
                           bench.clock);
    }

    [[nodiscard]] std::set<std::string> names() const { return namesIn(folder.store()); }

    TemporaryFolder folder;
    ViaBench bench;
    std::shared_ptr<OriginalFiles> files;
};

// Counts over the emulator's whole history. A test that has already written keys must take the
// count before its step and compare it afterwards.
std::size_t setKeysSent(const ViaEmulator& emulator) {
    std::size_t count = 0;
    for (const Bytes& request : emulator.requests())
        if (request[0] == 0x05) ++count;
    return count;
}

// A journal that cannot be read also gives false here, so a false result means "not known to be
// pending".
bool isPending(ViaKeyboard& keyboard) {
    const auto state = keyboard.journalState();
    return state && std::holds_alternative<Journal::Pending>(*state);
}

// The first slot of the drawing.
int firstSlot(ViaKeyboard& keyboard) {
    return keyboard.inputLayout().value()->slots().front();
}

// Ten keys of the drawing after its first, each given a letter none of them holds.
std::vector<InputEntry> tenKeys(ViaKeyboard& keyboard) {
    const std::vector<int> slots = keyboard.inputLayout().value()->slots();
    std::vector<InputEntry> entries;
    // Starting at 1 leaves the first slot free for tests that write it separately. The drawing
    // must have at least 11 slots.
    for (std::size_t i = 1; i <= 10; ++i)
        entries.push_back(InputEntry{slots[i], InputAction::key(0x02, 0x04)});
    return entries;
}

// A batch can stop halfway and still return a result, with the reason in its interruption and the
// finished keys in applied. All three checks are needed before a batch counts as written.
Status allWritten(const Result<InputResult>& result, std::size_t count) {
    if (!result) return fail(result.error());
    if (result->interruption) return fail(*result->interruption);
    if (result->applied.size() != count) return fail(PeripheralError::failure);
    return ok();
}

// The keymap with the words of the first `count` setKey requests applied.
Bytes withSetKeys(Bytes keymap, const std::vector<Bytes>& requests, int count) {
    for (const Bytes& request : requests) {
        // The count goes down only for setKey requests, because the first test ends the condition
        // for every other request. Reads in between therefore do not use it up.
        if (request[0] != 0x05 || count-- <= 0) continue;
        // A setKey names layer, row and column. Layer 1, row 2, column 3 gives 288 + 2 * (2 * 18 +
        // 3) = 366; the code's high byte goes there and its low byte to 367.
        const std::size_t at = request[1] * 288u + 2u * (request[2] * 18u + request[3]);
        keymap[at] = request[4];
        keymap[at + 1] = request[5];
    }
    return keymap;
}

}  // namespace

TEST(ViaKeyboardMemory, RegionSoundness) {
    const int size = 4 * 288;
    // The seconds stand in bytes 2 and 3, low byte first: 2C 01 is 300. The next record holds
    // 0x3B, or 59 s, and is refused as too short; the one after it lacks its sixth byte.
    EXPECT_TRUE(ViaKeyboard::isSound(Bytes{0, 0, 0x2C, 0x01, 0, 0}, "sleep", size));
    EXPECT_FALSE(ViaKeyboard::isSound(Bytes{0, 0, 0x3B, 0x00, 0, 0}, "sleep", size));
    EXPECT_FALSE(ViaKeyboard::isSound(Bytes{0, 0, 0x2C, 0x01, 0}, "sleep", size));
    // The first byte is the press time and may be 0. The second is the release time and may not,
    // so [0, 0] fails on its second byte; 51 fails as a press time that is too long.
    EXPECT_TRUE(ViaKeyboard::isSound(Bytes{0, 1}, "debounce", size));
    EXPECT_FALSE(ViaKeyboard::isSound(Bytes{0, 0}, "debounce", size));
    EXPECT_FALSE(ViaKeyboard::isSound(Bytes{51, 5}, "debounce", size));
    EXPECT_TRUE(ViaKeyboard::isSound(Bytes(size, 0), "keymap", size));
    // An empty keymap is refused even where the expected size is 0, so a device that reports no
    // layers cannot make an empty region look sound.
    EXPECT_FALSE(ViaKeyboard::isSound(Bytes(), "keymap", 0));
    EXPECT_FALSE(ViaKeyboard::isSound(Bytes(288, 0), "keymap", size));
    EXPECT_FALSE(ViaKeyboard::isSound(Bytes{0, 1}, "lights", size));
}

TEST(ViaKeyboardMemory, FormerPrefixOnlyWithASerialAndOriginalsKeptThereAreFound) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const auto copies = keyboard.copies().value();
    ASSERT_TRUE(copies.has_value());
    // The former prefix carries the product number as well, written without its leading zero:
    // 0x071B becomes 71b. The present names, such as via-3434-X1-journal, leave it out.
    EXPECT_EQ(copies->formerly(), std::vector<std::string>{"via-3434-71b-X1-"});

    // A debounce original kept under the former prefix counts as the unit's.
    ASSERT_TRUE(unit.files->keep(Bytes{3, 3}, "via-3434-71b-X1-debounce"));
    EXPECT_TRUE(keyboard.canRestore().value());
    // The emulator held 5/5 until now, so finding 3/3 below shows that the copy under the former
    // prefix was really written to the keyboard.
    ASSERT_TRUE(keyboard.restoreOriginal().has_value());
    EXPECT_EQ(unit.bench.emulator->debounce(), (std::pair<std::uint8_t, std::uint8_t>{3, 3}));

    ViaEmulator::Model shared = ViaEmulator::Model::b1ProWired();
    shared.answersReceiverState = true;
    ViaUnit other(shared);
    ViaKeyboard anonymous = other.keyboard();
    // Without a serial number there is no name that belongs to this one unit, so no former prefix
    // is searched.
    EXPECT_TRUE(anonymous.copies().value()->formerly().empty());
}

TEST(ViaKeyboardMemory, NoKeptOriginalsMeansNothingToRestoreAndAKeyWriteAsksAgain) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    EXPECT_FALSE(keyboard.canRestore().value());
    // With nothing kept to go back to, the restore is an error and not an empty success.
    EXPECT_EQ(keyboard.restoreOriginal().error(), PeripheralError::notSupported);

    const int slot = firstSlot(keyboard);
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3A)}, 0).has_value());
    // The answer is worked out again after a write: the key now differs from its kept original.
    // After the restore below they agree, and the offer is gone.
    EXPECT_TRUE(keyboard.canRestore().value());
    EXPECT_FALSE(isPending(keyboard));
    ASSERT_TRUE(keyboard.restoreOriginal().has_value());
    EXPECT_FALSE(keyboard.canRestore().value());
}

TEST(ViaKeyboardMemory, NoRestoreIsOfferedBesideAPendingOrUnreadableJournal) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const int slot = firstSlot(keyboard);
    // The change has to come first. Without it no restore would be offered anyway, and the check
    // beside the journal would prove nothing.
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3A)}, 0).has_value());
    expectNoRestoreOfferBesideJournal(keyboard, unit.folder.store() / "via-3434-X1-journal");
}

TEST(ViaKeyboardMemory, AKeymapStoreThatPutsBackTheOriginalPassesWhateverTheWord) {
    ViaUnit unit;
    Bytes keymap = unit.bench.emulator->keymap();
    keymap[0] = 0x7F;  // slot 0 of layer 0 holds 0x7FFF, which no action round-trips
    keymap[1] = 0xFF;
    unit.bench.emulator->setKeymap(keymap);
    ViaKeyboard keyboard = unit.keyboard();
    ASSERT_TRUE(keyboard.keymap().has_value());  // keeps 0x7FFF as the original

    Bytes changed = keymap;
    changed[0] = 0x00;
    changed[1] = 0x29;
    ASSERT_TRUE(keyboard.store(changed, "keymap").has_value());
    // Slot 0 takes 0x7FFF back although no action stands for that word, because it equals the
    // original kept for that place. Otherwise a restore could not bring back codes the program
    // does not understand.
    ASSERT_TRUE(keyboard.store(keymap, "keymap").has_value());
    EXPECT_EQ(unit.bench.emulator->keymap(), keymap);
    // A word neither original nor round-tripping is refused before anything is sent.
    Bytes foreign = keymap;
    // This is slot 1, not slot 0. The same word 0x7FFF is accepted only where it is the original,
    // so being known from another slot does not help it.
    foreign[3] = 0xFF;
    foreign[2] = 0x7F;
    const std::size_t sent = setKeysSent(*unit.bench.emulator);
    EXPECT_EQ(keyboard.store(foreign, "keymap").error(), PeripheralError::invalidValue);
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), sent);
}

TEST(ViaKeyboardMemory, LayoutOfFourAndOfThreeLayers) {
    ViaEmulator::Model four = ViaUnit::serialModel();
    four.baseLayer = 2;
    ViaUnit unit(four);
    ViaKeyboard keyboard = unit.keyboard();
    const auto layout = keyboard.inputLayout().value();
    ASSERT_TRUE(layout.has_value());
    std::vector<std::optional<std::string>> labels;
    for (const InputSet& set : layout->sets())
        labels.push_back(set.label);
    // Four layers form two pairs, one for each system, and base layer 2 is the first of the second
    // pair.
    EXPECT_EQ(labels, (std::vector<std::optional<std::string>>{"Mac", "Mac", "Win", "Win"}));
    EXPECT_EQ(layout->activeSet(), 2);
    ASSERT_EQ(layout->required().size(), 1u);
    EXPECT_EQ(layout->required()[0].kind(), InputAction::Kind::layerHold);
    // The one required action is a layer hold, and it is asked for on sets 0 and 2, the first
    // layer of each pair.
    EXPECT_EQ(layout->required()[0].sets(), (std::vector<int>{0, 2}));

    // Three layers do not form two pairs, so they get neither labels nor a required action. Base
    // layer 3 lies outside layers 0 to 2 and yields no active set, where base layer 1 is given as
    // it is.
    for (const int base : {1, 3}) {
        ViaEmulator::Model three = ViaUnit::serialModel();
        three.layers = 3;
        three.baseLayer = static_cast<std::uint8_t>(base);
        ViaUnit small(three);
        ViaKeyboard other = small.keyboard();
        const auto threeLayout = other.inputLayout().value();
        ASSERT_TRUE(threeLayout.has_value());
        ASSERT_EQ(threeLayout->sets().size(), 3u);
        for (const InputSet& set : threeLayout->sets())
            EXPECT_FALSE(set.label.has_value());
        EXPECT_TRUE(threeLayout->required().empty());
        EXPECT_EQ(threeLayout->activeSet(), base < 3 ? std::optional(base) : std::nullopt);
    }
}

TEST(ViaKeyboardMemory, KeyWritesSendOnlyWhatChanges) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const int slot = firstSlot(keyboard);
    const InputAction held = keyboard.inputTable(0).value().entries.front().action;
    // Writing the action a key already holds succeeds without a setKey. A caller may therefore
    // pass unchanged keys without wearing the device's memory.
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, held}, 0).has_value());
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), 0u);
    // The keyboard has layers 0 to 3, so a switch to layer 5 is refused before a setKey is sent or
    // a journal is left.
    EXPECT_EQ(keyboard.setInput(InputEntry{slot, InputAction::layerSwitch(5)}, 0).error(),
              PeripheralError::invalidValue);
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), 0u);

    EXPECT_FALSE(isPending(keyboard));
}

// The first key write keeps the whole keymap; later ones read, write and read back one key.
TEST(ViaKeyboardMemory, ALaterKeyWriteSendsTheOneKeyNotTheKeymap) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const int slot = firstSlot(keyboard);
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3A)}, 0).has_value());
    ASSERT_TRUE(unit.names().contains("via-3434-X1-keymap"));

    std::size_t sent = unit.bench.emulator->requests().size();
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3B)}, 0).has_value());
    // The whole keymap is 4 * 288 = 1152 bytes, which takes 42 reads at 28 bytes each. A bound of
    // 25 requests thus fails as soon as a single key write reads all of it again.
    EXPECT_LE(unit.bench.emulator->requests().size() - sent, 25u);

    const std::vector<InputEntry> entries = tenKeys(keyboard);
    sent = unit.bench.emulator->requests().size();
    ASSERT_TRUE(allWritten(keyboard.setInputs(entries, 2), entries.size()).has_value());
    // The bound is the same 25 requests for each of the ten keys, so a batch may not cost more per
    // key than single writes do.
    EXPECT_LE(unit.bench.emulator->requests().size() - sent, 250u);
    for (const InputEntry& entry : entries)
        EXPECT_EQ(keyboard.code(entry.slot, 2).value(), 0x0204);
    EXPECT_FALSE(isPending(keyboard));
    EXPECT_TRUE(keyboard.canRestore().value());
}

// While a key is written its journal names that key's word alone, and recovery puts it back.
TEST(ViaKeyboardMemory, AKeyWriteJournalsItsOneWord) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const int slot = firstSlot(keyboard);
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3A)}, 0).has_value());
    const Bytes keymap = unit.bench.emulator->keymap();
    // The limit counts all writes stored since the emulator began. Set to the present count, it
    // cuts the power before the next write takes effect.
    unit.bench.emulator->setFaults({.powerCutAfter = unit.bench.emulator->writesStored()});
    EXPECT_FALSE(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3B)}, 1).has_value());
    unit.bench.emulator->powerCycle();

    const auto state = keyboard.journalState().value();
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(state));
    // The write went to layer 1, whose words start 288 bytes in, so the journal must hold the word
    // found there and not the one of the same slot on layer 0.
    const Bytes previous(keymap.begin() + 288 + 2 * slot, keymap.begin() + 288 + 2 * slot + 2);
    // An entry's name joins the region, the layer and the slot; behind it come the word to put
    // back and the word that was being written.
    EXPECT_EQ(std::get<Journal::Pending>(state).entries,
              (std::vector<Journal::Entry>{
                  {"keymap.1." + std::to_string(slot), previous, Bytes{0x00, 0x3B}}}));
    // The key holds the new word, as a cut after the device stored it would leave it.
    Bytes halfway = keymap;
    halfway[288 + 2 * slot] = 0x00;
    halfway[288 + 2 * slot + 1] = 0x3B;
    unit.bench.emulator->setKeymap(halfway);
    // A new keyboard object recovers, so everything it needs has to come from the journal on disk
    // and the device itself.
    ASSERT_TRUE(unit.keyboard().recoverJournal().has_value());
    EXPECT_EQ(unit.bench.emulator->keymap(), keymap);
}

TEST(ViaKeyboardMemory, AVendorKeycodeIsWrittenAndArchivedAsItStands) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const int slot = firstSlot(keyboard);
    Bytes keymap = unit.bench.emulator->keymap();
    keymap[2 * slot] = 0x7C;  // a code of no action the editor names
    keymap[2 * slot + 1] = 0x16;
    unit.bench.emulator->setKeymap(keymap);
    // A code without a named action is carried as its hexadecimal text together with its two
    // bytes, so it can travel through the editor unchanged.
    const InputAction vendor = InputAction::vendor("7C16", Bytes{0x7C, 0x16});
    EXPECT_EQ(keyboard.inputTable(0).value().entries.front().action, vendor);
    // After the four header bytes, an entry takes four: the slot in two bytes, high byte first,
    // then the key's word.
    EXPECT_EQ(keyboard.inputArchive({InputEntry{slot, vendor}}, 0).value(),
              (Bytes{'C', 'B', 'V', 1, 0, static_cast<std::uint8_t>(slot), 0x7C, 0x16}));

    // Replaced, then put back as the kept original: one setKey of 0x7C16.
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3A)}, 0).has_value());
    const std::size_t sent = setKeysSent(*unit.bench.emulator);
    ASSERT_TRUE(keyboard.setInput(InputEntry{slot, vendor}, 0).has_value());
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), sent + 1);
    EXPECT_EQ(unit.bench.emulator->keymap(), keymap);
    EXPECT_FALSE(isPending(keyboard));
}

TEST(ViaKeyboardMemory, ArchivesAndTheirRefusals) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const std::vector<InputEntry> entries{{5, InputAction::key(0, 0x29)},
                                          {17, InputAction::layerHold(1)}};
    const Bytes archive = keyboard.inputArchive(entries, 0).value();
    // Slot 5 with key 0x29 becomes 00 05 00 29. Slot 17 is 0x11, and holding layer 1 is the word
    // 0x5221, which gives 00 11 52 21.
    EXPECT_EQ(archive,
              (Bytes{0x43, 0x42, 0x56, 0x01, 0x00, 0x05, 0x00, 0x29, 0x00, 0x11, 0x52, 0x21}));
    EXPECT_EQ(keyboard.inputEntries(archive, 0).value(), entries);

    const std::size_t requests = unit.bench.emulator->requests().size();
    // The rows are an entry cut to three bytes, slot 0x0100 = 256 beyond the 144 keys, a fourth
    // header byte of 2, a wrong third letter and no bytes at all. Only the changed fourth byte
    // counts as notSupported, since that archive may be valid elsewhere; the others are invalid
    // values.
    const struct {
        Bytes archive;
        PeripheralError error;
    } refused[] = {
        {Bytes{'C', 'B', 'V', 1, 0, 5, 0}, PeripheralError::invalidValue},
        {Bytes{'C', 'B', 'V', 1, 0x01, 0x00, 0x00, 0x29}, PeripheralError::invalidValue},
        {Bytes{'C', 'B', 'V', 2, 0, 5, 0, 0x29}, PeripheralError::notSupported},
        {Bytes{'C', 'B', 'X', 1}, PeripheralError::invalidValue},
        {Bytes{}, PeripheralError::invalidValue},
    };
    for (const auto& row : refused) {
        const auto result = keyboard.inputEntries(row.archive, 0);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), row.error);
    }
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), 0u);
    EXPECT_GE(unit.bench.emulator->requests().size(), requests);
}

TEST(ViaKeyboardMemory, SleepSettings) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const auto state = keyboard.powerState().value();
    const Adjustable& idle = state.settings.at(PowerSetting::idle);
    EXPECT_EQ(idle.value, 1800);
    // Only these steps are offered, and the present 1800 s is among them.
    EXPECT_EQ(idle.values(), (std::vector<int>{60, 120, 300, 600, 900, 1800}));
    EXPECT_EQ(keyboard.setPower(PowerSetting::powerOff, 600).error(),
              PeripheralError::notSupported);
    ASSERT_TRUE(keyboard.setPower(PowerSetting::idle, 600).has_value());
    // 600 is 0x0258, stored low byte first as 58 02.
    EXPECT_EQ(unit.bench.emulator->sleepRecord(), (Bytes{0, 0, 0x58, 0x02, 0, 0}));
    // The kept original is the record from before the write: 0x0708, or 1800 s.
    EXPECT_EQ(unit.files->original("via-3434-X1-sleep"), (Bytes{0, 0, 0x08, 0x07, 0, 0}));

    // A record of 45 s is not a sleep time the keyboard keeps.
    ASSERT_TRUE(
        keyboard.setting(Via::Setting::setSleep, Bytes{0, 0, 45, 0, 0, 0}).value().has_value());
    EXPECT_EQ(keyboard.powerState().error(), PeripheralError::invalidResponse);

    ViaUnit silent;
    silent.bench.emulator->setFaults({.unhandled = {0xA7}});
    ViaKeyboard unanswered = silent.keyboard();
    // A keyboard that does not handle settings still has a power state, just one with nothing in
    // it. The write then fails as invalidValue, unlike the power-off time above, which is
    // notSupported.
    EXPECT_TRUE(unanswered.powerState().value().settings.empty());
    EXPECT_EQ(unanswered.setPower(PowerSetting::idle, 600).error(), PeripheralError::invalidValue);
}

TEST(ViaKeyboardMemory, DebounceSettings) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const auto switches = keyboard.switchState().value();
    // The limits match the soundness rule for the region: a press time may be 0, a release time
    // may not.
    EXPECT_TRUE(switches.settings.at(SwitchSetting::debouncePress).accepts(0));
    EXPECT_FALSE(switches.settings.at(SwitchSetting::debounceRelease).accepts(0));
    EXPECT_FALSE(switches.settings.contains(SwitchSetting::winLock));
    EXPECT_EQ(keyboard.setSwitch(SwitchSetting::winLock, 1).error(), PeripheralError::invalidValue);

    ASSERT_TRUE(keyboard.setSwitch(SwitchSetting::debouncePress, 8).has_value());
    const std::vector<Bytes> requests = unit.bench.emulator->requests();
    const auto write =
        std::ranges::find_if(requests, [](const Bytes& r) { return r[0] == 0xA7 && r[1] == 0x0A; });
    ASSERT_NE(write, requests.end());
    // Both times travel in one record, so changing the press time to 8 must send the present
    // release time of 5 along with it. Otherwise the change would overwrite the other setting.
    EXPECT_EQ(Bytes(write->begin(), write->begin() + 5), (Bytes{0xA7, 0x0A, 8, 5, 0}));
    EXPECT_EQ(unit.bench.emulator->debounce(), (std::pair<std::uint8_t, std::uint8_t>{8, 5}));

    // Cut before the write is stored, the journal holds [8, 5] over [5, 5].
    ViaUnit cut;
    ViaKeyboard cutShort = cut.keyboard();
    cut.bench.emulator->setFaults({.powerCutAfter = cut.bench.emulator->writesStored()});
    EXPECT_FALSE(cutShort.setSwitch(SwitchSetting::debouncePress, 8).has_value());
    const auto state = cutShort.journalState().value();
    ASSERT_TRUE(std::holds_alternative<Journal::Pending>(state));
    // The journal holds the region as a whole, with both times, even though only one of them was
    // to change.
    EXPECT_EQ(std::get<Journal::Pending>(state).entries,
              (std::vector<Journal::Entry>{{"debounce", Bytes{5, 5}, Bytes{8, 5}}}));
}

TEST(ViaKeyboardMemory, EmulatorFaultsLeaveTheRegionAsItWasAndNoJournal) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const int slot = firstSlot(keyboard);
    const Bytes keymap = unit.bench.emulator->keymap();
    // The emulator takes the setKey but does not keep it. Only the read after the write can notice
    // that, hence unverified and not a success.
    unit.bench.emulator->setFaults({.losesKeys = true});
    EXPECT_EQ(keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3A)}, 0).error(),
              PeripheralError::unverified);
    EXPECT_EQ(unit.bench.emulator->keymap(), keymap);
    EXPECT_FALSE(isPending(keyboard));

    // Stored at most 600 s: 900 is clamped, 300 is put back.
    ASSERT_TRUE(keyboard.setPower(PowerSetting::idle, 300).has_value());
    const Bytes sleep = unit.bench.emulator->sleepRecord();
    unit.bench.emulator->setFaults({.sleepLimit = 600});
    EXPECT_EQ(keyboard.setPower(PowerSetting::idle, 900).error(), PeripheralError::unverified);
    EXPECT_EQ(unit.bench.emulator->sleepRecord(), sleep);
    EXPECT_FALSE(isPending(keyboard));

    // A region that changed since the plan is refused unsent.
    unit.bench.emulator->setFaults({});
    const std::size_t sent = unit.bench.emulator->requests().size();
    // The last argument is what the caller believed the region held. The device has [5, 5], not
    // [7, 7], so the caller's decision rests on old data and the write is refused.
    EXPECT_EQ(keyboard.put(Bytes{9, 9}, "debounce", Bytes{7, 7}).error(), PeripheralError::stale);
    for (std::size_t i = sent; i < unit.bench.emulator->requests().size(); ++i)
        EXPECT_NE(unit.bench.emulator->requests()[i][1], 0x0A);

    const Bytes current = unit.bench.emulator->keymap();
    Bytes planned = current;
    // Byte 3 belongs to slot 1, while the wanted change is in byte 5, slot 2. A difference in a
    // key other than the one to be changed is enough to make the whole plan stale.
    planned[3] ^= 0x01;  // what the plan was read from
    Bytes wanted = current;
    wanted[5] = 0x29;
    const std::size_t keys = setKeysSent(*unit.bench.emulator);
    EXPECT_EQ(keyboard.put(wanted, "keymap", planned).error(), PeripheralError::stale);
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), keys);
    // The name is not one of the regions, so the call fails although the wanted and the planned
    // bytes are equal.
    EXPECT_EQ(keyboard.put(Bytes{1, 2}, "lights", Bytes{1, 2}).error(),
              PeripheralError::invalidValue);

    unit.bench.emulator->setFaults({.unhandled = {0x12}});
    EXPECT_EQ(keyboard.inputTable(0).error(), PeripheralError::notSupported);
}

// Every journaled write cut after each of its reports, with a serial and without one: a new
// keyboard object ends the write whole, and another keyboard of the model is sent nothing.
TEST(ViaKeyboardMemory, EveryJournaledWriteCutAfterEachReportEndsWhole) {
    using Write = ViaCutUnit::Operation;
    const Write firstKey = [](ViaKeyboard& k) {
        return k.setInput(InputEntry{firstSlot(k), InputAction::key(0, 0x3A)}, 0);
    };
    // Stands in for the preparation where the operation has to meet a unit that was never written.
    const Write nothing = [](ViaKeyboard&) { return ok(); };
    const struct {
        std::string name;
        Write setUp;
        Write operation;
    } writes[] = {
        {"first key", nothing, firstKey},
        {"later key, on another layer", firstKey,
         [](ViaKeyboard& k) {
             // The preparation already wrote a key, so this write takes the shorter way of a later
             // key. Layer 2 makes sure the layer is part of what is recovered.
             return k.setInput(InputEntry{firstSlot(k), InputAction::key(0, 0x3B)}, 2);
         }},
        {"sleep", nothing, [](ViaKeyboard& k) { return k.setPower(PowerSetting::idle, 600); }},
        {"debounce", nothing,
         [](ViaKeyboard& k) { return k.setSwitch(SwitchSetting::debounceRelease, 9); }},
        {"restore of two keys, sleep and debounce",
         [](ViaKeyboard& k) {
             // The first two of the ten keys are enough for a restore that spans several keys as
             // well as both settings. They lie beside the first slot, not on it.
             std::vector<InputEntry> keys = tenKeys(k);
             keys.erase(keys.begin() + 2, keys.end());
             // A preparation that fails has to be passed on, or the sweep would cut a restore that
             // has less to do than its name says.
             if (auto s = allWritten(k.setInputs(keys, 0), keys.size()); !s) return s;
             if (auto s = k.setPower(PowerSetting::idle, 600); !s) return s;
             return k.setSwitch(SwitchSetting::debouncePress, 9);
         },
         [](ViaKeyboard& k) { return k.restoreOriginal(); }},
        {"restore of three keys",
         [](ViaKeyboard& k) {
             std::vector<InputEntry> keys = tenKeys(k);
             keys.erase(keys.begin() + 3, keys.end());
             return allWritten(k.setInputs(keys, 0), keys.size());
         },
         [](ViaKeyboard& k) { return k.restoreOriginal(); }},
    };
    // Six writes, each swept on a unit with a serial number and on one without, make twelve
    // sweeps.
    for (const auto& row : writes)
        for (const bool isShared : {false, true})
            sweepCuts(ViaCutUnit::row(row.name, row.setUp, row.operation, isShared));
}

// A batch of keys is a write per key: the keys before a cut stay written, the cut one is
// recovered.
TEST(ViaKeyboardMemory, APowerCutInABatchOfKeysKeepsTheKeysBeforeIt) {
    // An uncut run on a unit of its own comes first. It yields the number of writes to cut between
    // and the exact requests from which the expected keymaps are built.
    ViaUnit probe;
    ViaKeyboard counting = probe.keyboard();
    const std::vector<InputEntry> entries = tenKeys(counting);
    // The drawing and the keys may have caused requests already; only those from here on belong to
    // the batch.
    const std::size_t sentBefore = probe.bench.emulator->requests().size();
    ASSERT_TRUE(allWritten(counting.setInputs(entries, 0), entries.size()).has_value());
    const int count = probe.bench.emulator->writesStored();
    const std::vector<Bytes> requests = probe.bench.emulator->requests();
    const std::vector<Bytes> sent(requests.begin() + static_cast<std::ptrdiff_t>(sentBefore),
                                  requests.end());
    // Ten writes for ten keys: nothing else in the batch is stored on the device.
    ASSERT_EQ(count, 10);
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        ViaUnit unit;
        Bytes keymap = unit.bench.emulator->keymap();
        {
            ViaKeyboard keyboard = unit.keyboard();
            // This unit is new and has stored nothing, so k is directly the number of keys that
            // get through.
            unit.bench.emulator->setFaults({.powerCutAfter = k});
            // The inner scope ends the interrupted keyboard object before the next one is made, so
            // nothing can pass between them except through the device and the folder.
            EXPECT_FALSE(allWritten(keyboard.setInputs(tenKeys(keyboard), 0), 10).has_value());
        }
        unit.bench.emulator->powerCycle();
        ViaKeyboard fresh = unit.keyboard();
        // Even with k = 0 a journal is waiting, because it is written before the key is sent.
        EXPECT_TRUE(isPending(fresh));
        ASSERT_TRUE(fresh.recoverJournal().has_value());
        // For k = 3 the first three keys hold their new code and the fourth is back at its old
        // one. The requests of the first unit fit here because both units start from the same
        // model.
        EXPECT_EQ(unit.bench.emulator->keymap(), withSetKeys(keymap, sent, k));
        EXPECT_FALSE(isPending(fresh));
    }
}

TEST(ViaKeyboardMemory, ARestoreCutShortIsRecoveredAndAJournalCanBeSetAside) {
    ViaUnit probe;
    {
        ViaKeyboard keyboard = probe.keyboard();
        // One key, the sleep time and the debounce times are changed, so that a restore has work
        // in each region.
        ASSERT_TRUE(keyboard.setInput(InputEntry{firstSlot(keyboard), InputAction::key(0, 0x3A)}, 0)
                        .has_value());
        ASSERT_TRUE(keyboard.setPower(PowerSetting::idle, 600).has_value());
        ASSERT_TRUE(keyboard.setSwitch(SwitchSetting::debouncePress, 9).has_value());
    }
    // The restore of all three regions, cut after each of its writes.
    const int before = probe.bench.emulator->writesStored();
    {
        ViaKeyboard keyboard = probe.keyboard();
        ASSERT_TRUE(keyboard.restoreOriginal().has_value());
    }
    const int count = probe.bench.emulator->writesStored() - before;
    // One write for the key, one for the sleep record and one for the debounce record. The loop
    // below relies on this number to reach every gap between them.
    ASSERT_EQ(count, 3);
    for (int k = 0; k < count; ++k) {
        SCOPED_TRACE(k);
        ViaUnit unit;
        {
            ViaKeyboard keyboard = unit.keyboard();
            ASSERT_TRUE(
                keyboard.setInput(InputEntry{firstSlot(keyboard), InputAction::key(0, 0x3A)}, 0)
                    .has_value());
            ASSERT_TRUE(keyboard.setPower(PowerSetting::idle, 600).has_value());
            ASSERT_TRUE(keyboard.setSwitch(SwitchSetting::debouncePress, 9).has_value());
        }
        // This is the changed state, not the original one. A restore cut short is undone, so
        // recovery must lead back to these values.
        const Bytes keymap = unit.bench.emulator->keymap();
        const Bytes sleep = unit.bench.emulator->sleepRecord();
        const auto debounce = unit.bench.emulator->debounce();
        {
            ViaKeyboard keyboard = unit.keyboard();
            // The preparation has stored writes of its own, and the limit counts from the start,
            // so k is added to the present number.
            unit.bench.emulator->setFaults(
                {.powerCutAfter = unit.bench.emulator->writesStored() + k});
            EXPECT_FALSE(keyboard.restoreOriginal().has_value());
        }
        unit.bench.emulator->powerCycle();
        ViaKeyboard fresh = unit.keyboard();
        EXPECT_TRUE(isPending(fresh));
        if (k == 0) {
            // With k = 0 the restore changed nothing on the device, so its journal can be put away
            // without a recovery. It is kept under a numbered name and not deleted.
            ASSERT_TRUE(fresh.setJournalAside().has_value());
            EXPECT_TRUE(unit.names().contains("via-3434-X1-journal.1"));
            EXPECT_FALSE(isPending(fresh));
            continue;
        }
        // With one or two of the three writes stored, the regions are partly original and partly
        // changed. Recovery has to bring all of them back to the same moment.
        ASSERT_TRUE(fresh.recoverJournal().has_value());
        EXPECT_EQ(unit.bench.emulator->keymap(), keymap);
        EXPECT_EQ(unit.bench.emulator->sleepRecord(), sleep);
        EXPECT_EQ(unit.bench.emulator->debounce(), debounce);
    }
}

TEST(ViaKeyboardMemory, ASharedUnitRecoversOnlyAKeymapItsJournalKnows) {
    // Without a serial number, units of this model share the same file names, so a journal found
    // here may belong to another keyboard.
    ViaEmulator::Model shared = ViaEmulator::Model::b1ProWired();
    shared.answersReceiverState = true;
    ViaUnit unit(shared);
    int slot = 0;
    {
        ViaKeyboard keyboard = unit.keyboard();
        slot = firstSlot(keyboard);
        unit.bench.emulator->setFaults({.powerCutAfter = unit.bench.emulator->writesStored()});
        EXPECT_FALSE(
            keyboard.setInput(InputEntry{slot, InputAction::key(0, 0x3A)}, 0).has_value());
    }
    unit.bench.emulator->powerCycle();
    Bytes other = unit.bench.emulator->keymap();
    other[2 * slot + 1] ^= 0x40;  // another keyboard of the model: neither journaled word
    unit.bench.emulator->setKeymap(other);
    ViaKeyboard fresh = unit.keyboard();
    EXPECT_TRUE(isPending(fresh));
    // The word on the device is neither the one before the write nor the new one. Writing back
    // would overwrite a key of a keyboard this journal says nothing about, so recovery stops.
    EXPECT_EQ(fresh.recoverJournal().error(), PeripheralError::stale);
}

// Journals come from disk: one the keyboard cannot take back is refused before anything is sent.
TEST(ViaKeyboardMemory, AJournalFromDiskThatCannotBeTakenBackTouchesNothing) {
    ViaUnit unit;
    const Bytes keymap = unit.bench.emulator->keymap();
    Bytes foreign = keymap;
    foreign[0] = 0x7F;  // 0x7FFF: no action, and not the kept original
    foreign[1] = 0xFF;
    // A sound record of 60 s, used as both old and new value, so that the entry itself gives no
    // reason for a refusal.
    const Bytes sleep60{0, 0, 60, 0, 0, 0};
    // Some rows put a good sleep entry before the bad one: the whole journal has to be checked
    // before its first entry is acted on. Layers end at 3 and slots at 8 * 18 - 1 = 143, so layer
    // 4 and slot 144 are just outside. The slot "05" would name slot 5 twice, past a comparison of
    // names.
    const struct {
        const char* name;
        std::vector<Journal::Entry> entries;
        PeripheralError error;
    } journals[] = {
        {"unknown region", {{"lights", Bytes{1}, Bytes{2}}}, PeripheralError::damaged},
        {"unsound previous", {{"debounce", Bytes{0, 0}, Bytes{5, 5}}}, PeripheralError::damaged},
        {"region twice",
         {{"sleep", sleep60, sleep60}, {"sleep", sleep60, sleep60}},
         PeripheralError::damaged},
        {"keymap the keyboard refuses",
         {{"sleep", sleep60, sleep60}, {"keymap", foreign, keymap}},
         PeripheralError::damaged},
        {"key word the keyboard refuses",
         {{"sleep", sleep60, sleep60}, {"keymap.0.5", Bytes{0x7F, 0xFF}, Bytes{0, 4}}},
         PeripheralError::damaged},
        {"key on no layer", {{"keymap.4.5", Bytes{0, 4}, Bytes{0, 5}}}, PeripheralError::damaged},
        {"key outside the matrix",
         {{"keymap.0.144", Bytes{0, 4}, Bytes{0, 5}}},
         PeripheralError::damaged},
        {"key named a second way",
         {{"keymap.0.5", Bytes{0, 4}, Bytes{0, 5}}, {"keymap.0.05", Bytes{0, 4}, Bytes{0, 5}}},
         PeripheralError::damaged},
        {"key word of three bytes",
         {{"keymap.0.5", Bytes{0, 0, 4}, Bytes{0, 5}}},
         PeripheralError::damaged},
    };
    for (const auto& row : journals) {
        SCOPED_TRACE(row.name);
        ViaKeyboard keyboard = unit.keyboard();
        auto copies = keyboard.copies().value();
        const auto bytes = Journal::bytes(row.entries);
        ASSERT_TRUE(bytes.has_value());
        // The journal goes straight into the store, past the checks a write would make, as a
        // damaged or foreign file would.
        ASSERT_TRUE(copies->setJournal(ByteView(*bytes), "journal"));
        const std::size_t requests = unit.bench.emulator->requests().size();
        const auto recovered = keyboard.recoverJournal();
        ASSERT_FALSE(recovered.has_value());
        EXPECT_EQ(recovered.error(), row.error);
        const std::vector<Bytes> sent = unit.bench.emulator->requests();
        // Recovery may read the device before it decides, so the loop does not ask for silence.
        // What may not appear is a setKey or the 0xA7 request with 0x0C.
        for (std::size_t i = requests; i < sent.size(); ++i) {
            const Bytes& request = sent[i];
            EXPECT_FALSE(request[0] == 0x05 || (request[0] == 0xA7 && request[1] == 0x0C));
        }
        EXPECT_EQ(unit.bench.emulator->keymap(), keymap);
        // Clears the place for the next row. Each refused journal is kept under the next number,
        // which is why nine rows end at journal.9.
        ASSERT_TRUE(keyboard.setJournalAside().has_value());
    }
    EXPECT_TRUE(unit.names().contains("via-3434-X1-journal.9"));
}

// A keyboard that answers neither its idle time nor its debounce times (a settings status other
// than 0): there is nothing to write back, and the refusal comes before any write; asked to stop,
// it says that nothing was sent, so a stopped probe ends at once.
TEST(ViaKeyboardMemory, SettingsThatDoNotAnswerAreNotRewritten) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    unit.bench.emulator->setFaults({.settingsStatus = 0x03});
    // Counts the two settings that write, and not those that read, since the rewrite has to ask
    // for the present value before it can refuse.
    const auto settingWrites = [&unit] {
        std::size_t count = 0;
        for (const Bytes& request : unit.bench.emulator->requests())
            if (request[1] == std::to_underlying(Via::Setting::setSleep) ||
                request[1] == std::to_underlying(Via::Setting::setDebounce))
                ++count;
        return count;
    };
    const std::size_t before = settingWrites();
    const std::vector<Stored> keys{Stored::power(PowerSetting::idle),
                                   Stored::switches(SwitchSetting::debouncePress),
                                   Stored::switches(SwitchSetting::debounceRelease)};
    // All three settings need a value to send back. Inventing one would change the keyboard, so
    // having none is notSupported.
    for (const Stored& key : keys)
        EXPECT_EQ(keyboard.rewrite(key).error(), PeripheralError::notSupported) << key.name();
    std::stop_source stop;
    stop.request_stop();
    // The job is not handed to rewrite; it takes effect while it is in scope. The same keys now
    // report cancelled, so the request to stop is noticed ahead of the missing value.
    const JobCancellation job(stop.get_token());
    for (const Stored& key : keys)
        EXPECT_EQ(keyboard.rewrite(key).error(), PeripheralError::cancelled) << key.name();
    EXPECT_EQ(settingWrites(), before);
}

TEST(ViaKeyboardMemory, RewritesPutTheSameValuesBack) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    const Bytes keymap = unit.bench.emulator->keymap();
    ASSERT_TRUE(keyboard.rewrite(Stored::inputs).has_value());
    // Unlike setInput, which skips an unchanged key, a rewrite has to send the code it found. One
    // key is enough to show that writing works.
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), 1u);  // one key's own code, sent again
    EXPECT_EQ(unit.bench.emulator->keymap(), keymap);
    const Bytes sleep = unit.bench.emulator->sleepRecord();
    ASSERT_TRUE(keyboard.rewrite(Stored::power(PowerSetting::idle)).has_value());
    ASSERT_TRUE(keyboard.rewrite(Stored::switches(SwitchSetting::debounceRelease)).has_value());
    EXPECT_EQ(unit.bench.emulator->sleepRecord(), sleep);
    // A value this keyboard does not store is refused and not silently passed over.
    EXPECT_EQ(keyboard.rewrite(Stored::rate).error(), PeripheralError::notSupported);
    EXPECT_FALSE(isPending(keyboard));
    // The writes did reach the device, but every region still equals its original, so there is
    // nothing to offer.
    EXPECT_FALSE(keyboard.canRestore().value());
}

// Another program remaps the keys while the key rewrite reads them: the key read on its own then
// differs from the layer read before it. The rewrite sends nothing and says so, as stale: the
// remap is not its doing, and a probe runs again from the state it finds.
TEST(ViaKeyboardMemory, AKeyRemappedBetweenTheRewritesReadsIsNotWritten) {
    ViaUnit unit;
    ViaKeyboard keyboard = unit.keyboard();
    Bytes other = unit.bench.emulator->keymap();
    // Every key of every layer another code.
    for (std::size_t at = 0; at + 1 < other.size(); at += 2) {
        // A key with 0x0004 gets 0x0005 and any other gets 0x0004, so no key keeps its code. The
        // test then holds whichever key the rewrite picks.
        const bool isA = other[at] == 0x00 && other[at + 1] == 0x04;
        other[at] = 0x00;
        other[at + 1] = isA ? 0x05 : 0x04;
    }
    // The emulator swaps in this keymap just before a key is read on its own, which places the
    // remap between the two reads.
    unit.bench.emulator->setFaults({.keymapBeforeKeyRead = other});
    const std::size_t sent = setKeysSent(*unit.bench.emulator);
    {
        // The object has to exist while the rewrite runs, because it is asked afterwards whether
        // this very failure came without anything being sent.
        const UnsentRefusals refusals;
        const Status done = keyboard.rewrite(Stored::inputs);
        EXPECT_EQ(done, fail(PeripheralError::stale));
        EXPECT_TRUE(refusals.isRefusal(done));
    }
    EXPECT_EQ(setKeysSent(*unit.bench.emulator), sent);
    // The other program's keymap stays as it is: the rewrite must not put back the code it read
    // first.
    EXPECT_EQ(unit.bench.emulator->keymap(), other);
}

// Every whole reading judges the restore offer against the regions the keyboard holds then: this
// program changed the sleep time or one key, another program puts the original back or changes
// it again.
TEST(ViaKeyboardMemory, EveryReadingJudgesTheRestoreOfferAgainstTheKeyboard) {
    // The change goes through the keyboard object, which keeps the original. The other two steps
    // act on the emulator directly, so the object is not told and can learn of them only by
    // reading.
    struct Case {
        const char* what;
        std::function<Status(ViaKeyboard&)> change;
        std::function<void(ViaEmulator&, const Bytes& keymap, const Bytes& sleep)> putBack;
        std::function<void(ViaEmulator&, const Bytes& keymap, const Bytes& sleep)> moveAway;
    };
    const std::vector<Case> cases{
        {"sleep time",
         [](ViaKeyboard& keyboard) { return keyboard.setPower(PowerSetting::idle, 600); },
         [](ViaEmulator& device, const Bytes&, const Bytes& sleep) {
             device.setSleepRecord(sleep);
         },
         [](ViaEmulator& device, const Bytes&, const Bytes&) {
             // 300 s is neither the original 1800 s nor the 600 s written by this program, so the
             // offer cannot depend on finding its own value again.
             device.setSleepRecord(Bytes{0, 0, 0x2C, 0x01, 0, 0});  // 300 s
         }},
        {"one key",
         [](ViaKeyboard& keyboard) {
             const auto written =
                 keyboard.setInput(InputEntry{firstSlot(keyboard), InputAction::key(0, 0x3A)}, 0);
             // A key write returns more than a Status, so its error is carried over by hand. The
             // conversion is spelled out because both returns of the lambda must have the same
             // type.
             if (!written) return Status(fail(written.error()));
             return ok();
         },
         [](ViaEmulator& device, const Bytes& keymap, const Bytes&) { device.setKeymap(keymap); },
         [](ViaEmulator& device, const Bytes& keymap, const Bytes&) {
             Bytes moved = keymap;
             // The key this program changed is back at its original here, and a key it never wrote
             // differs. The offer must therefore come from comparing the whole keymap, not only
             // the keys written.
             moved[moved.size() - 1] ^= 0x01;  // the last key of the last layer
             device.setKeymap(moved);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViaUnit unit;
        ViaEmulator& device = *unit.bench.emulator;
        // Both regions are copied before the change, since they are what the later steps put back
        // or start from.
        const Bytes keymap = device.keymap();
        const Bytes sleep = device.sleepRecord();
        ViaKeyboard keyboard = unit.keyboard();
        ASSERT_EQ(c.change(keyboard), ok());
        // The two steps are passed as functions so that the helper can run them between its
        // readings of the same keyboard object.
        expectRestoreOfferAtEveryReading(
            keyboard, [&] { c.putBack(device, keymap, sleep); },
            [&] { c.moveAway(device, keymap, sleep); });
    }
}
