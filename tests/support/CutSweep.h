#pragma once
// CutSweep: the one power-cut sweep that every family with a write journal runs its journaled
// operations through. The operation runs once whole; then again on a fresh unit whose power fails
// before its first report, and on one for every report it sends, the last one included, whose
// power fails right after that report. The device is powered up, a new device object
// opens it on the same originals folder and recovers a pending journal. Afterwards:
//   - no journal is left;
//   - the memory is on one whole side: as before the operation, or as after it (a unit with a
//     serial always rolls back, so it ends as before once the journal was pending);
//   - the outcome says which (completed for the new side, untouched or rolled back for the old);
//   - the device runs what its memory holds, and the files a write created exist exactly when
//     the memory names them, where the family can tell;
//   - where the user acted on the device between the power coming back and the recovery, it
//     still runs what the user chose;
//   - the hand: every cut is run again once for each button the device has (a DPI button, a
//     profile button), pressed once the power is back and before the recovery. The recovery
//     then leaves no journal either (none is refused for the press), the memory is on one whole
//     side apart from the bytes the buttons set, and the device holds and runs what the press
//     picked where that side's memory allows it, else the side's own. Where the family reads the
//     value a button sets, the cut is run again for each value that button has before and after
//     the operation, the button pressed until the device holds it: a press onto a side's value
//     leaves no journal refused either;
//   - every cut that leaves a journal is run again with its recoveries cut in turn, the first
//     after no report and each next one after more, every other cut with a button pressed once
//     between two of them, until one ends: a cut recovery leaves its journal pending, and the
//     one that ends leaves the memory, what the device runs and the answer as a recovery of the
//     write alone does;
//   - chains two recoveries deep: the write cut among its first, middle and last reports, its
//     recovery cut among its own first, middle and last, and the next recovery so too, with
//     nothing or a button pressed (each in turn) between the write and the first recovery and
//     between each cut recovery and the next, and the last recovery uncut: every cut recovery
//     leaves its journal pending, and the last ends the write whole, what the device runs and
//     the user's press as one recovery does. For a unit without a serial, the chains again with
//     another unit plugged in beside each cut recovery's record: stale, sent nothing, the
//     journal kept; the first unit put back goes on with its chain;
//   - the hand during the recoveries: for the same cuts of the write, each button pressed once
//     right after every report of the write's recovery, and of each recovery in a chain two deep
//     (each cut where it has written most) and the last one (a row too long to cut after every
//     report presses at as spread a choice of them as it cuts): no recovery fails for the press,
//     between a region's write and its read-back included, each cut one leaves its journal
//     pending, and the last ends on the side the same chain ends on unpressed (where a record
//     keeps it; on a shared store whose recoveries before the pressed one kept none, that side
//     or the one the chain ends on with the press right before the pressed recovery) apart from
//     the user's last pick, which the device holds and runs where that side's memory allows it;
//     for a unit without a serial, each button pressed once before the write's recovery and once
//     more right after every report of it: a completion over the first pick writes on the
//     second, never over it, and ends on the side the recovery ends on with the first pick alone;
//   - for a unit without a serial, a second unit of the model with memory of its own, recovered
//     in place of the cut one, is sent no write: its recovery fails stale, the journal stays;
//     so too beside the record a cut recovery of the first unit left, for the cut before the
//     write's last report and cuts among its recovery's last reports, where the family plugs in a
//     twin also one wholly on the old side: never completed over, and where stale sent nothing;
//   - where the family plugs in a twin of chosen memory, beside the record of a recovery cut
//     partway, twins made of that recovery's own states with one region from where it began or
//     where it ends, or emptied: one the recovery passes through ends on one whole side, any
//     other is stale, sent nothing, and the first unit plugged back ends its write whole;
//   - where the family tells what the device runs beside its memory (its profile in use), a
//     completed recovery leaves it as the whole operation does, a roll-back or an untouched
//     recovery as it was before, and a cut that left no journal as the side its memory is on;
//   - for a row that restores afterwards, a restore of originals after each recovery puts back
//     the memory as it was before the program first wrote it, and then none is offered;
//   - for a row that sets the journal aside in place of the recovery, a restore of originals is
//     offered exactly when the memory differs from the originals, puts every original back
//     whatever half-state the cut left, leaves the device running what its memory holds, and
//     then none is offered.
// Stated limits, which no read tells apart and the sweep does not judge: a press on the very
// write of the bytes it moves (the write goes over it); and a value of the user's bytes one press
// gives from the written one, stored by the device with the write while nobody pressed (a stage
// clamped onto its neighbour), which reads as a press between the write and its read-back. Any
// other value there (of no stage or profile, or more than a press away) is the device's own, and
// the write or recovery is not done.
// A family adapts its emulator and device object to CutUnit; each row names one operation in
// one state the device starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/files/Journal.h"
#include "peripherals/files/Recovery.h"

namespace cobaltine::testing {

// One unit of a model behind its emulator, with a device object over an originals folder.
class CutUnit {
  public:
    virtual ~CutUnit() = default;

    // Runs the journaled operation on the current device object.
    [[nodiscard]] virtual Status operate() = 0;
    // How many reports the emulator has taken, counted as cutPowerAfter counts them.
    [[nodiscard]] virtual std::size_t reports() const = 0;
    // How many reports that change the device's state it has taken (for "sent no write").
    [[nodiscard]] virtual std::size_t writes() const { return reports(); }
    // The power fails once `count` more reports are taken.
    virtual void cutPowerAfter(std::size_t count) = 0;
    // Powers the device up again and opens a new device object on the same originals folder.
    virtual void reopen() = 0;
    [[nodiscard]] virtual Result<Journal::State> journalState() = 0;
    [[nodiscard]] virtual Result<Recovery> recover() = 0;
    // The way out where recovery fails: the pending journal set aside.
    [[nodiscard]] virtual Status setAside() { return fail(PeripheralError::notSupported); }
    // Every region of memory the operation may write, in a fixed order.
    [[nodiscard]] virtual std::vector<Bytes> memory() const = 0;
    // Whether the device runs what its memory holds; none where the emulator cannot tell.
    [[nodiscard]] virtual std::optional<bool> runsWhatMemoryHolds() const { return std::nullopt; }
    // Whether exactly the files that the memory names exist; none for a family without files.
    [[nodiscard]] virtual std::optional<bool> filesAsMemoryNames() const { return std::nullopt; }
    // What the user does on the device once its power is back, before the recovery (another
    // profile chosen with a button on it, say); nothing by default.
    virtual void userActsMeanwhile() {}
    // Whether the device still runs what the user chose there; none where the user did nothing.
    [[nodiscard]] virtual std::optional<bool> keepsUsersChoice() const { return std::nullopt; }
    // The hand: the device's own buttons that change what it runs, by name; none by default.
    [[nodiscard]] virtual std::vector<std::string> buttons() const { return {}; }
    // Presses the named button once on the device, as the user does.
    virtual void press(const std::string& /*button*/) {}
    // The buttons pressed while a recovery runs: every one by default.
    [[nodiscard]] virtual std::vector<std::string> buttonsWhileRecovering() const {
        return buttons();
    }
    // Runs `action` (a press) once `count` more reports are taken, as cutPowerAfter counts them,
    // right after the last of them, while the program goes on; false where the family cannot.
    // A reopening drops it, and so does a count of 0.
    [[nodiscard]] virtual bool afterReports(std::size_t /*count*/,
                                            std::function<void()> /*action*/) {
        return false;
    }
    // The value the named button sets, as the device holds it now (the running profile's stage,
    // the profile in use); none where the family cannot read it.
    [[nodiscard]] virtual std::optional<Bytes> buttonsValue(const std::string& /*button*/) const {
        return std::nullopt;
    }
    // `memory` as memory() lays it out, with the bytes the device's buttons set put to one fixed
    // value, so that two memories compare apart from the user's bytes.
    [[nodiscard]] virtual std::vector<Bytes> apartFromUsersBytes(std::vector<Bytes> memory) const {
        return memory;
    }
    // After a press and the recovery, where `side` is the memory (as memory() gives it) of the
    // side the unit ended on and `other` that of the other side: whether the device holds and
    // runs what the press picked where that memory allows it, and otherwise what the side holds.
    // None where the family cannot tell, nothing was pressed, or the pick is the value of either
    // side at its place (it cannot be told from the write then).
    [[nodiscard]] virtual std::optional<bool> keepsPress(const std::vector<Bytes>& /*side*/,
                                                         const std::vector<Bytes>& /*other*/) const {
        return std::nullopt;
    }
    // Puts a second unit of the model, with memory of its own that is on neither side of the
    // operation, in place of this one, behind a new device object on the same originals folder.
    virtual void replaceWithOtherUnit() = 0;
    // Puts the unit that replaceWithOtherUnit took out back in its place, as it was, powered up
    // again behind a new device object on the same originals folder; false where the family
    // cannot.
    [[nodiscard]] virtual bool putBackFirstUnit() { return false; }
    // Puts a second unit of the model whose memory is `memory` (as memory() lays it out) in place
    // of this one, behind a new device object on the same originals folder; false where the
    // family cannot.
    [[nodiscard]] virtual bool replaceWithTwin(const std::vector<Bytes>& /*memory*/) {
        return false;
    }
    // A region of memory() as the device shows it emptied while a write of it is under way (a
    // file, say); none where the family never shows one so.
    [[nodiscard]] virtual std::optional<Bytes> emptied(const Bytes& /*region*/) const {
        return std::nullopt;
    }
    // `memory` (as memory() lays it out) with what no journal region holds put to one fixed
    // value (what the driver writes after the journal's regions, the settings in effect say), so
    // that two memories compare by what a recovery judges.
    [[nodiscard]] virtual std::vector<Bytes> journaledMemory(std::vector<Bytes> memory) const {
        return memory;
    }
    // What the device runs beside its memory (its profile in use, say); none where the family
    // does not tell.
    [[nodiscard]] virtual std::optional<Bytes> running() const { return std::nullopt; }
    // The family's restore of originals, whether it is offered, and the memory as it was before
    // the program first wrote to it; for rows that restore afterwards.
    [[nodiscard]] virtual Status restore() { return fail(PeripheralError::notSupported); }
    [[nodiscard]] virtual Result<bool> canRestore() { return fail(PeripheralError::notSupported); }
    [[nodiscard]] virtual std::vector<Bytes> originalMemory() const { return {}; }
};

// Whether `memory` has the regions of `now`, each of its length: memory a unit of the family
// whose regions never change their length can hold.
inline bool isShapedLike(const std::vector<Bytes>& memory, const std::vector<Bytes>& now) {
    return std::ranges::equal(memory, now, [](const Bytes& one, const Bytes& other) {
        return one.size() == other.size();
    });
}

struct CutCase {
    std::string name;
    // A fresh unit where the operation starts from; every call gives the same unit and state.
    std::function<std::unique_ptr<CutUnit>()> make;
    // The unit has no serial: it shares its model's store, and another unit is tried in its place.
    bool isShared = false;
    // For an operation too long to cut after every report: at most this many cuts, spread
    // evenly, besides the first and last few reports. None cuts after every report.
    std::optional<std::size_t> spread = std::nullopt;
    // The operation writes back what the memory holds (a probe's rewrite): the memory stays as
    // it was, and every cut must leave it so.
    bool keepsMemory = false;
    // After each cut and its recovery, the restore of originals puts back the memory as it was
    // before the program first wrote it, and then no restore is offered.
    bool restoresAfter = false;
    // A pending journal is set aside instead of recovered, and the originals are restored then.
    bool setsAside = false;
    // The chain of cut recoveries presses a button between two of them, every other cut.
    bool pressesBetweenRecoveries = true;
};

namespace cutSweep {

inline std::set<std::size_t> cutsOf(std::size_t total, std::optional<std::size_t> spread) {
    std::set<std::size_t> cuts;
    if (!spread || total <= *spread + 6) {
        for (std::size_t k = 0; k <= total; ++k)
            cuts.insert(k);
        return cuts;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        cuts.insert(k);
        cuts.insert(total - k);
    }
    for (std::size_t step = 1; step <= *spread; ++step)
        cuts.insert(total * step / (*spread + 1));
    return cuts;
}

inline bool isPending(const Result<Journal::State>& state) {
    return state && std::holds_alternative<Journal::Pending>(*state);
}

inline bool isNone(const Result<Journal::State>& state) {
    return state && std::holds_alternative<Journal::None>(*state);
}

// A restore where one is offered puts every original back, and none is offered after it.
inline void expectRestoredWhole(CutUnit& unit) {
    const Result<bool> offered = unit.canRestore();
    ASSERT_TRUE(offered.has_value());
    if (*offered) {
        ASSERT_TRUE(unit.restore().has_value()) << "the restore after the recovery";
    }
    EXPECT_EQ(unit.memory(), unit.originalMemory()) << "the restore puts back the originals";
    EXPECT_EQ(unit.canRestore(), false) << "a restore is offered after the restore";
}

// After a set-aside, a restore is offered exactly where the memory differs from the originals;
// it puts every one back, leaves the device running what its memory holds, and none is offered
// after it.
inline void expectRestoredAfterSetAside(CutUnit& unit) {
    const Result<bool> offered = unit.canRestore();
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(*offered, unit.memory() != unit.originalMemory())
        << "a restore is offered other than where the memory differs from the originals";
    if (*offered) {
        ASSERT_TRUE(unit.restore().has_value()) << "the restore after the set-aside";
    }
    EXPECT_EQ(unit.memory(), unit.originalMemory()) << "the restore puts back the originals";
    if (const auto runs = unit.runsWhatMemoryHolds()) {
        EXPECT_TRUE(*runs) << "runs other content after the restore";
    }
    EXPECT_EQ(unit.canRestore(), false) << "a restore is offered after the restore";
}

// Where the user chose on the device meanwhile, what it runs is theirs.
inline bool userChose(const CutUnit& unit) {
    return unit.keepsUsersChoice().has_value();
}

inline void expectRunsAndFiles(const CutUnit& unit) {
    if (const auto runs = unit.runsWhatMemoryHolds()) {
        EXPECT_TRUE(*runs) << "runs other content";
    }
    if (const auto files = unit.filesAsMemoryNames()) {
        EXPECT_TRUE(*files) << "files and memory";
    }
    if (const auto choice = unit.keepsUsersChoice()) {
        EXPECT_TRUE(*choice) << "what the user chose on the device is undone";
    }
}

// The memory and what the device runs before and after the operation run whole.
struct Sides {
    std::vector<Bytes> before;
    std::vector<Bytes> after;
    std::optional<Bytes> ranBefore;
    std::optional<Bytes> ranAfter;
};

// After a recovery that ended with `outcome`: no journal is left, the memory is on the side the
// outcome names (apart from the bytes the buttons set where the user `pressed` them), and the
// device holds and runs what that side and the user's press leave it.
inline void expectRecovered(const CutCase& row, CutUnit& unit, Recovery outcome,
                            const Sides& sides, bool pressed) {
    const auto seen = [&unit, pressed](std::vector<Bytes> memory) {
        return pressed ? unit.apartFromUsersBytes(std::move(memory)) : memory;
    };
    EXPECT_TRUE(isNone(unit.journalState())) << "a journal is left";
    const std::vector<Bytes> now = seen(unit.memory());
    const std::vector<Bytes> before = seen(sides.before);
    const std::vector<Bytes> after = seen(sides.after);
    const bool isAfter = outcome == Recovery::completed;
    if (!row.isShared) {
        EXPECT_EQ(outcome, Recovery::rolledBack);
        EXPECT_EQ(now, before) << "a unit with a serial rolls back";
    } else if (isAfter) {
        EXPECT_EQ(now, after) << "completed onto the new side";
    } else {
        EXPECT_EQ(now, before) << "undone onto the old side";
    }
    if (pressed)
        if (const auto kept = unit.keepsPress(isAfter ? sides.after : sides.before,
                                              isAfter ? sides.before : sides.after)) {
            EXPECT_TRUE(*kept) << "what the button picked is not what the device holds and runs";
        }
    if (const auto ran = unit.running(); ran && !userChose(unit) && !pressed) {
        if (isAfter) {
            EXPECT_EQ(ran, sides.ranAfter) << "completed, yet runs other than the whole write";
        } else {
            EXPECT_EQ(ran, sides.ranBefore) << "undone, yet runs other than before";
        }
    }
}

// What the user does with the device's buttons once the power is back: nothing (no button), one
// press, or presses until the value the button sets is `onto`.
struct Hand {
    std::string button;
    std::optional<Bytes> onto;
};

// The most presses that bring a button's value round to the one sought.
constexpr int maximumPresses = 16;

// The value each button sets, by name.
using ButtonsValues = std::map<std::string, Bytes>;

// One cut of a row: the power fails after `k` reports, comes back, the user works the `hand` and
// the journal is recovered or set aside. `found`, where given, takes the value each button sets
// once the power is back. A hand whose presses never bring its button onto its value is no case.
inline void sweepOneCut(const CutCase& row, std::size_t k, const Hand& hand, const Sides& sides,
                        ButtonsValues* found = nullptr) {
    const std::unique_ptr<CutUnit> unit = row.make();
    ASSERT_EQ(unit->memory(), sides.before);
    unit->cutPowerAfter(k);
    (void)unit->operate();
    unit->reopen();
    unit->userActsMeanwhile();
    if (found)
        for (const std::string& button : unit->buttons())
            if (auto value = unit->buttonsValue(button)) (*found)[button] = std::move(*value);
    const bool pressed = !hand.button.empty();
    if (pressed && !hand.onto) unit->press(hand.button);
    if (pressed && hand.onto) {
        for (int n = 0; n < maximumPresses && unit->buttonsValue(hand.button) != hand.onto; ++n)
            unit->press(hand.button);
        if (unit->buttonsValue(hand.button) != hand.onto) return;
    }
    // With a press, memories compare apart from the bytes the buttons set.
    const auto seen = [&unit, pressed](std::vector<Bytes> memory) {
        return pressed ? unit->apartFromUsersBytes(std::move(memory)) : memory;
    };
    const std::vector<Bytes> before = seen(sides.before);
    const std::vector<Bytes> after = seen(sides.after);
    const bool choseOnDevice = userChose(*unit) || pressed;
    const auto expectKeepsPress = [&unit, &sides](bool isAfter) {
        const auto& side = isAfter ? sides.after : sides.before;
        const auto& other = isAfter ? sides.before : sides.after;
        if (const auto kept = unit->keepsPress(side, other)) {
            EXPECT_TRUE(*kept) << "what the button picked is not what the device holds and runs";
        }
    };
    const auto state = unit->journalState();
    ASSERT_TRUE(state.has_value());
    ASSERT_FALSE(std::holds_alternative<Journal::Unreadable>(*state));
    if (row.setsAside) {
        if (isPending(state)) {
            ASSERT_TRUE(unit->setAside().has_value()) << "the set-aside";
        }
        EXPECT_TRUE(isNone(unit->journalState())) << "a journal is left";
        expectRestoredAfterSetAside(*unit);
        return;
    }
    if (isPending(state)) {
        const Result<Recovery> outcome = unit->recover();
        ASSERT_TRUE(outcome.has_value()) << "recovery failed";
        expectRecovered(row, *unit, *outcome, sides, pressed);
    } else {
        const std::vector<Bytes> now = seen(unit->memory());
        EXPECT_TRUE(now == before || now == after) << "no journal, yet memory on no side";
        if (pressed) expectKeepsPress(now == after);
        if (const auto ran = unit->running(); ran && !choseOnDevice) {
            const bool asBefore = now == before && ran == sides.ranBefore;
            const bool asAfter = now == after && ran == sides.ranAfter;
            EXPECT_TRUE(asBefore || asAfter)
                << "no journal, yet runs other than the side its memory is on";
        }
    }
    expectRunsAndFiles(*unit);
    if (row.restoresAfter) expectRestoredWhole(*unit);
}

// The cut of a chain of recoveries that follows one after `cut` reports: every report at first,
// then half as many again, so that a chain takes a few recoveries however long they are.
inline std::size_t nextRecoveryCut(std::size_t cut) {
    return cut + 1 + cut / 2;
}

// The write cut after `k` reports, then its recoveries cut in turn, each from where the one before
// it was cut: the first after no report, each next one after more (nextRecoveryCut), with
// `button` pressed once after the first that was cut after a report, until a recovery ends. A cut
// recovery leaves its journal pending, so the next finishes its write; the one that ends leaves
// the device as a recovery of the write alone does.
inline void sweepRecoveryCuts(const CutCase& row, std::size_t k, const std::string& button,
                              const Sides& sides) {
    const std::unique_ptr<CutUnit> unit = row.make();
    unit->cutPowerAfter(k);
    (void)unit->operate();
    unit->reopen();
    if (!isPending(unit->journalState())) return;
    // A chain ends within the reports of its longest recovery; this bounds a recovery that never
    // ends.
    constexpr std::size_t longest = 100'000;
    bool pressed = false;
    for (std::size_t cut = 0; cut < longest; cut = nextRecoveryCut(cut)) {
        SCOPED_TRACE("recovery cut after report " + std::to_string(cut));
        const std::size_t start = unit->reports();
        unit->cutPowerAfter(cut);
        const Result<Recovery> outcome = unit->recover();
        const bool isCut = unit->reports() - start >= cut;
        unit->cutPowerAfter(longest);
        unit->reopen();
        if (outcome) {
            expectRecovered(row, *unit, *outcome, sides, pressed);
            expectRunsAndFiles(*unit);
            return;
        }
        ASSERT_TRUE(isCut) << "a recovery failed without a cut";
        ASSERT_TRUE(isPending(unit->journalState())) << "a cut recovery left no journal pending";
        if (!button.empty() && !pressed && cut > 0) {
            unit->press(button);
            pressed = true;
        }
    }
    ADD_FAILURE() << "no recovery ended";
}

// Another unit in place of the cut one: its recovery fails stale, it is sent no write, and the
// journal stays for its own unit.
inline void expectNotItsOwn(CutUnit& unit) {
    const Result<Journal::State> pending = unit.journalState();
    const std::vector<Bytes> own = unit.memory();
    const std::size_t writes = unit.writes();
    const Result<Recovery> outcome = unit.recover();
    EXPECT_EQ(outcome, fail(PeripheralError::stale));
    EXPECT_EQ(unit.writes(), writes) << "a write reached the other unit";
    EXPECT_EQ(unit.memory(), own);
    EXPECT_EQ(unit.journalState(), pending) << "the journal stays for its own unit";
}

// The points a chain cuts after, from none to `last` reports: the first two, the middle and the
// last two.
inline std::set<std::size_t> chainCutsOf(std::size_t last) {
    if (last < 5) return cutsOf(last, std::nullopt);
    return {0, 1, last / 2, last - 1, last};
}

// Where the user works the device's buttons in a chain: between the cut write and the first
// recovery, and between each cut recovery and the next; an empty name presses nothing there.
using ChainHands = std::array<std::string, 3>;

// The hands a row's chains take turns at: nothing, each button at every point, and each button
// at one point alone; between two cut recoveries only where the row's recovery keeps such a
// press.
inline std::vector<ChainHands> chainHandsOf(const CutCase& row,
                                            const std::vector<std::string>& buttons) {
    std::vector<ChainHands> hands{{}};
    const std::size_t points = row.pressesBetweenRecoveries ? 3 : 1;
    for (const std::string& button : buttons) {
        if (points > 1) hands.push_back({button, button, button});
        for (std::size_t at = 0; at < points; ++at) {
            ChainHands hand;
            hand[at] = button;
            hands.push_back(std::move(hand));
        }
    }
    return hands;
}

// A press during a chain's recoveries: `button` pressed once right after report `report` of the
// chain's recovery `level` (0 the first; the one after the chain's cuts is the last, uncut).
struct During {
    std::size_t level = 0;
    std::size_t report = 0;
    std::string button;
};

// One chain: the write cut after `k` reports, then recoveries cut after each of `cuts` reports,
// the hands worked before each next recovery (`during` in one of them), and where
// `besideRecord`, another unit plugged in beside the record after each cut recovery, then the
// first unit put back. Each cut recovery leaves its journal pending whatever was pressed; another
// unit is stale, sent nothing, and leaves the journal and the record to the first unit; the last
// recovery, uncut, ends the write whole, where `uncut` is given on the side that outcome names,
// apart from what the buttons set. That side is kept before `during`'s press on a unit with a
// serial, which always rolls back, and where a cut recovery before the pressed one sent a write
// (the store keeps the side a recovery begins before its first write). Elsewhere the pressed
// recovery of a shared store may be the first to judge the memory (the ones before it cut before
// they wrote, or before they read at all), a press before its reads as a press before it: it may
// end instead on the side `pressedBefore` names, that of the chain with the press made right
// before that recovery. Returns how many recoveries were cut: fewer than the cuts where one
// ended.
inline std::size_t sweepOneChain(const CutCase& row, std::size_t k,
                                 const std::vector<std::size_t>& cuts, const ChainHands& hands,
                                 bool besideRecord, const Sides& sides,
                                 const std::optional<During>& during = std::nullopt,
                                 std::optional<Recovery> uncut = std::nullopt,
                                 std::optional<Recovery> pressedBefore = std::nullopt) {
    constexpr std::size_t longest = 100'000;
    const std::unique_ptr<CutUnit> unit = row.make();
    unit->cutPowerAfter(k);
    (void)unit->operate();
    unit->reopen();
    if (!isPending(unit->journalState())) return 0;
    bool pressed = false;
    bool isSideKept = !row.isShared;
    const auto work = [&unit, &pressed](const std::string& button) {
        if (button.empty()) return;
        unit->press(button);
        pressed = true;
    };
    // The press during the recovery at `level`, armed before it begins.
    const auto arm = [&](std::size_t level) {
        if (!during || during->level != level) return;
        if (!unit->afterReports(during->report, [&work, button = during->button] { work(button); }))
            ADD_FAILURE() << "the family cannot press while its device works";
    };
    // A press the recovery did not reach presses nothing after it.
    const auto disarm = [&] {
        if (during) (void)unit->afterReports(0, {});
    };
    // The side `uncut` names, apart from what the buttons set: a press onto a region wholly the
    // user's may tell another side of memory that is alike apart from it.
    const auto ends = [&](const Result<Recovery>& outcome) {
        const bool isJudgedPressed = !isSideKept && pressedBefore && *outcome == *pressedBefore;
        if (uncut && outcome != *uncut && !isJudgedPressed) {
            const auto seen = [&unit, &pressed](std::vector<Bytes> memory) {
                return pressed ? unit->apartFromUsersBytes(std::move(memory)) : memory;
            };
            EXPECT_EQ(seen(unit->memory()),
                      seen(*uncut == Recovery::completed ? sides.after : sides.before))
                << "not the side the chain ends on unpressed";
        }
        expectRecovered(row, *unit, *outcome, sides, pressed);
        expectRunsAndFiles(*unit);
    };
    work(hands[0]);
    for (std::size_t level = 0; level < cuts.size(); ++level) {
        SCOPED_TRACE("recovery " + std::to_string(level + 1) + " cut after report " +
                     std::to_string(cuts[level]));
        arm(level);
        const std::size_t start = unit->reports();
        const std::size_t writes = unit->writes();
        unit->cutPowerAfter(cuts[level]);
        const Result<Recovery> outcome = unit->recover();
        disarm();
        const bool isCut = unit->reports() - start >= cuts[level];
        if (during && level < during->level && unit->writes() > writes) isSideKept = true;
        unit->cutPowerAfter(longest);
        unit->reopen();
        if (outcome) {
            ends(outcome);
            return level;
        }
        if (!isCut) {
            ADD_FAILURE() << "a recovery failed without a cut: "
                          << static_cast<int>(outcome.error());
            return level;
        }
        if (!isPending(unit->journalState())) {
            ADD_FAILURE() << "a cut recovery left no journal pending";
            return level;
        }
        if (level + 1 < hands.size()) work(hands[level + 1]);
        if (!besideRecord) continue;
        const Result<Journal::State> pending = unit->journalState();
        {
            SCOPED_TRACE("another unit beside the record");
            unit->replaceWithOtherUnit();
            expectNotItsOwn(*unit);
        }
        if (!unit->putBackFirstUnit()) {
            ADD_FAILURE() << "the first unit cannot be put back";
            return level + 1;
        }
        if (unit->journalState() != pending) {
            ADD_FAILURE() << "the first unit back finds another journal state";
            return level + 1;
        }
    }
    SCOPED_TRACE("the last recovery");
    arm(cuts.size());
    const Result<Recovery> outcome = unit->recover();
    disarm();
    if (!outcome) {
        ADD_FAILURE() << "the last recovery failed: " << static_cast<int>(outcome.error());
        return cuts.size();
    }
    ends(outcome);
    return cuts.size();
}

// The recovery that follows the write cut after `k` reports and its recoveries cut after each of
// `cuts` reports, uncut: its reports and its outcome; none where no journal is pending then, or
// it fails. Each of `presses` is a button pressed once right before a recovery (0 the first; the
// one after the cuts is the last), in their order.
struct UncutRecovery {
    std::size_t reports = 0;
    Recovery outcome = Recovery::rolledBack;
};

// A button pressed once right before the recovery `level` of a chain.
struct PressBefore {
    std::size_t level = 0;
    std::string button;
};

inline std::optional<UncutRecovery> uncutRecovery(const CutCase& row, std::size_t k,
                                                  const std::vector<std::size_t>& cuts,
                                                  const std::vector<PressBefore>& presses = {}) {
    constexpr std::size_t longest = 100'000;
    const std::unique_ptr<CutUnit> unit = row.make();
    unit->cutPowerAfter(k);
    (void)unit->operate();
    unit->reopen();
    const auto hand = [&](std::size_t level) {
        for (const PressBefore& press : presses)
            if (press.level == level) unit->press(press.button);
    };
    for (std::size_t level = 0; level < cuts.size(); ++level) {
        hand(level);
        unit->cutPowerAfter(cuts[level]);
        if (unit->recover()) return std::nullopt;
        unit->cutPowerAfter(longest);
        unit->reopen();
    }
    if (!isPending(unit->journalState())) return std::nullopt;
    hand(cuts.size());
    const std::size_t start = unit->reports();
    const Result<Recovery> outcome = unit->recover();
    if (!outcome) return std::nullopt;
    return UncutRecovery{.reports = unit->reports() - start, .outcome = *outcome};
}

// How many chains a row ran, and how many of them had both recoveries cut.
struct ChainCount {
    std::size_t chains = 0;
    std::size_t twoDeep = 0;
};

// Chains two recoveries deep for the write cut after each of `writeCuts`: each recovery cut among
// its own reports (the first and last few and the middle, found from its length uncut), the hands
// taking turns. With `besideRecord`, another unit is plugged in beside each cut recovery's record,
// for the first and last of the recoveries' cuts.
inline ChainCount sweepChains(const CutCase& row, const std::set<std::size_t>& writeCuts,
                              const std::vector<ChainHands>& hands, bool besideRecord,
                              const Sides& sides) {
    ChainCount count;
    // Of a recovery's reports, the cuts that leave it cut: before its last report at the latest.
    // A shared store's record judges what the cut recovery left, so its plain chains take the
    // most points; a unit with a serial only resumes its roll-back, and another unit beside the
    // records is tried, at the first cut and the last.
    const auto cutsOfRecovery = [&row, besideRecord](std::size_t length) {
        std::set<std::size_t> cuts = chainCutsOf(length == 0 ? 0 : length - 1);
        if (cuts.size() < 3) return cuts;
        const std::size_t first = *cuts.begin();
        const std::size_t last = *cuts.rbegin();
        if (besideRecord || !row.isShared) return std::set<std::size_t>{first, last};
        return cuts;
    };
    for (const std::size_t k : writeCuts) {
        const std::optional<UncutRecovery> first = uncutRecovery(row, k, {});
        if (!first || first->reports == 0) continue;
        for (const std::size_t c1 : cutsOfRecovery(first->reports)) {
            const std::optional<UncutRecovery> second = uncutRecovery(row, k, {c1});
            if (!second || second->reports == 0) continue;
            for (const std::size_t c2 : cutsOfRecovery(second->reports)) {
                const ChainHands& hand = hands[count.chains % hands.size()];
                SCOPED_TRACE("cut after report " + std::to_string(k) + ", recoveries cut after " +
                             std::to_string(c1) + " and " + std::to_string(c2) +
                             " reports, pressed: " + hand[0] + " / " + hand[1] + " / " + hand[2] +
                             (besideRecord ? ", another unit beside each record" : ""));
                if (sweepOneChain(row, k, {c1, c2}, hand, besideRecord, sides) == 2)
                    ++count.twoDeep;
                ++count.chains;
            }
        }
    }
    return count;
}

// Presses during the recoveries of the write cut after each of `writeCuts`: each of the device's
// `buttons` pressed once right after every report of a recovery, in a chain of its own: the
// write's recovery uncut, and chains two deep, each recovery cut after its last report but one,
// pressed in the first, the second and the last, uncut. No recovery fails for the press, each
// cut one leaves its journal pending, and the last ends the write on the side the chain ends on
// unpressed, apart from the user's pick, which it keeps where that side allows it; on a shared
// store whose recoveries before the pressed one kept no side, that side or the one the chain ends
// on with the press right before the pressed recovery (sweepOneChain). Returns the chains run.
inline std::size_t sweepPressesDuringRecoveries(const CutCase& row,
                                                const std::set<std::size_t>& writeCuts,
                                                const std::vector<std::string>& buttons,
                                                const Sides& sides) {
    std::size_t chains = 0;
    for (const std::size_t k : writeCuts) {
        const std::optional<UncutRecovery> uncut = uncutRecovery(row, k, {});
        if (!uncut || uncut->reports == 0) continue;
        // The chains' cuts, each recovery cut where it has written most, with the last
        // recovery as it goes unpressed; a recovery of one report is cut nowhere.
        std::vector<std::pair<std::vector<std::size_t>, UncutRecovery>> shapes{{{}, *uncut}};
        std::vector<std::size_t> cuts;
        for (std::optional<UncutRecovery> next = uncut;
             next && next->reports > 1 && cuts.size() < 2;) {
            cuts.push_back(next->reports - 1);
            next = uncutRecovery(row, k, cuts);
            if (next && cuts.size() == 2) shapes.emplace_back(cuts, *next);
        }
        for (const auto& [shape, last] : shapes) {
            // A press after each report of each recovery: a cut one's before its cut, the last
            // one's every one; for a row too long to cut after every report, as spread as its
            // cuts.
            std::vector<std::size_t> reports = shape;
            reports.push_back(last.reports + 1);
            for (std::size_t level = 0; level < reports.size(); ++level) {
                // Where the pressed recovery may be the first to judge the memory: the outcome
                // of the same chain with the press right before that recovery.
                std::map<std::string, std::optional<Recovery>> pressedBefore;
                if (row.isShared)
                    for (const std::string& button : buttons)
                        if (const auto ended = uncutRecovery(row, k, shape, {{level, button}}))
                            pressedBefore[button] = ended->outcome;
                for (const std::size_t report : cutsOf(reports[level] - 1, row.spread))
                    for (const std::string& button : buttons) {
                        if (report == 0) continue;
                        SCOPED_TRACE("cut after report " + std::to_string(k) + ", " +
                                     std::to_string(shape.size()) + " recoveries cut, " + button +
                                     " pressed after report " + std::to_string(report) +
                                     " of recovery " + std::to_string(level + 1));
                        (void)sweepOneChain(row, k, shape, {}, false, sides,
                                            During{level, report, button}, last.outcome,
                                            pressedBefore[button]);
                        ++chains;
                    }
            }
        }
    }
    return chains;
}

// Presses during the first recovery of the write cut after each of `writeCuts`, on a shared store,
// after a pick made before it: each of the device's `buttons` pressed once before the recovery,
// and once more right after every report of it, uncut (as spread as the row's cuts), where the
// pick changes the recovery's course (it writes or reads more, or ends on another side). A completion
// over the pick writes the side's value where the side does not allow it, and a press after its
// read of the region and before that write is the user's: the recovery reads the region again
// just before it writes, and writes on the press, never over it. The recovery fails in nothing for
// the press and ends on the side the same recovery ends on with the pick alone, or, being the
// first to judge the memory, a press before its reads as one before it, on the side it ends on
// with both presses made before it; the device holds and runs the last pick where that side allows
// it (sweepOneChain). With a serial, every write of a recovery follows a read of its own (a
// roll-back's), and a pick before it is one between two recoveries of a chain. Returns the chains
// run.
inline std::size_t sweepPressesAfterAPick(const CutCase& row,
                                          const std::set<std::size_t>& writeCuts,
                                          const std::vector<std::string>& buttons,
                                          const Sides& sides) {
    if (!row.isShared) return 0;
    std::size_t chains = 0;
    for (const std::size_t k : writeCuts) {
        const std::optional<UncutRecovery> unpressed = uncutRecovery(row, k, {});
        for (const std::string& button : buttons) {
            // A pick that leaves the recovery's course as it goes unpressed (its reports and its
            // outcome) meets nothing the presses during an unpressed chain do not.
            const std::optional<UncutRecovery> picked = uncutRecovery(row, k, {}, {{0, button}});
            if (!picked || picked->reports == 0 ||
                (unpressed && unpressed->reports == picked->reports &&
                 unpressed->outcome == picked->outcome))
                continue;
            const std::optional<UncutRecovery> twice =
                uncutRecovery(row, k, {}, {{0, button}, {0, button}});
            const std::optional<Recovery> pressedBefore =
                twice ? std::optional(twice->outcome) : std::nullopt;
            for (const std::size_t report : cutsOf(picked->reports, row.spread)) {
                if (report == 0) continue;
                SCOPED_TRACE("cut after report " + std::to_string(k) + ", " + button +
                             " pressed before the recovery and after its report " +
                             std::to_string(report));
                (void)sweepOneChain(row, k, {}, {button, {}, {}}, false, sides,
                                    During{0, report, button}, picked->outcome, pressedBefore);
                ++chains;
            }
        }
    }
    return chains;
}

// Who is plugged in beside the record: another unit with memory of its own, or a twin wholly on
// the old side of the write.
enum class Beside { otherUnit, oldSide };

// The write cut after `k` reports, then its recovery cut after each of its last few reports (one,
// two, four and eight before its end, where it writes), on a fresh unit each; where the cut
// recovery left the journal pending, the unit is replaced beside its record. Another unit's
// recovery fails stale. A twin on the old side cannot be one whose recovery completes (a
// completion writes the new side only): it is never completed over, and where its recovery fails
// stale it was sent nothing and the journal stays.
inline void sweepBesideRecord(const CutCase& row, std::size_t k, Beside beside,
                              const std::vector<Bytes>& before) {
    constexpr std::size_t longest = 100'000;
    const auto cutWrite = [&row, k] {
        std::unique_ptr<CutUnit> unit = row.make();
        unit->cutPowerAfter(k);
        (void)unit->operate();
        unit->reopen();
        return unit;
    };
    // The reports of the recovery uncut.
    std::size_t length = 0;
    {
        const std::unique_ptr<CutUnit> unit = cutWrite();
        if (!isPending(unit->journalState())) return;
        const std::size_t start = unit->reports();
        (void)unit->recover();
        length = unit->reports() - start;
    }
    std::set<std::size_t> cuts;
    for (const std::size_t back : {1, 2, 4, 8})
        if (back <= length) cuts.insert(length - back);
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("beside the record of a recovery cut after report " + std::to_string(cut));
        const std::unique_ptr<CutUnit> unit = cutWrite();
        const std::size_t start = unit->reports();
        unit->cutPowerAfter(cut);
        const bool ended = unit->recover().has_value();
        const bool isCut = unit->reports() - start >= cut;
        unit->cutPowerAfter(longest);
        if (ended || !isCut) continue;
        if (beside == Beside::otherUnit) {
            unit->replaceWithOtherUnit();
            expectNotItsOwn(*unit);
            continue;
        }
        if (!unit->replaceWithTwin(before)) {
            ADD_FAILURE() << "no twin where the family plugs one in";
            return;
        }
        const Result<Journal::State> pending = unit->journalState();
        const std::size_t writes = unit->writes();
        const Result<Recovery> outcome = unit->recover();
        EXPECT_NE(outcome, Recovery::completed) << "a twin on the old side was completed over";
        if (!outcome) {
            EXPECT_EQ(outcome, fail(PeripheralError::stale));
            EXPECT_EQ(unit->writes(), writes) << "a write reached the twin";
            EXPECT_EQ(unit->memory(), before);
            EXPECT_EQ(unit->journalState(), pending) << "the journal stays for its own unit";
        }
    }
}

// The memories a recovery of the write cut after `k` reports passes through, report by report,
// from the memory it saw to where it ends, each with whether a recovery cut there leaves the
// journal pending, and the record of what it began (kept before its first write: it has sent
// one); empty where the cut write left no journal.
struct RecoveryStates {
    std::vector<std::vector<Bytes>> memory;
    std::vector<bool> isCut;
    std::vector<bool> hasWritten;
};

inline RecoveryStates recoveryStates(const CutCase& row, std::size_t k) {
    constexpr std::size_t longest = 100'000;
    RecoveryStates states;
    for (std::size_t cut = 0; cut < longest; ++cut) {
        const std::unique_ptr<CutUnit> unit = row.make();
        unit->cutPowerAfter(k);
        (void)unit->operate();
        unit->reopen();
        if (!isPending(unit->journalState())) return states;
        const std::size_t start = unit->reports();
        const std::size_t writes = unit->writes();
        unit->cutPowerAfter(cut);
        const bool ended = unit->recover().has_value();
        const bool isCut = !ended && unit->reports() - start >= cut;
        states.memory.push_back(unit->memory());
        states.isCut.push_back(isCut);
        states.hasWritten.push_back(unit->writes() > writes);
        if (!isCut) return states;
    }
    return states;
}

// The write cut after `k` reports, its recovery cut once it has sent a write and before its end,
// and another unit of the model plugged in beside the record, its memory made of
// that recovery's own states with one region taken from where it began or where it ends: the
// regions in or out of the order the recovery writes them, and a region emptied. Memory that
// the recovery passes through (a twin it cannot tell apart) is ended on one whole side; any
// other is another unit's: stale, sent nothing, the journal kept, and the first unit plugged
// back ends its own write whole.
inline void sweepMixturesBesideRecord(const CutCase& row, std::size_t k, const Sides& sides) {
    constexpr std::size_t longest = 100'000;
    const RecoveryStates states = recoveryStates(row, k);
    if (states.memory.size() < 2) return;
    const std::vector<Bytes>& first = states.memory.front();
    const std::vector<Bytes>& last = states.memory.back();
    // Two cuts that leave a record: the first, once the recovery has sent its first write, and
    // the last whose memory is not where the recovery ends, where it has written most.
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut < states.memory.size(); ++cut)
        if (states.isCut[cut] && states.hasWritten[cut] && states.memory[cut] != last)
            cuts.push_back(cut);
    if (cuts.size() > 2) cuts.erase(cuts.begin() + 1, cuts.end() - 1);
    if (cuts.size() == 2 && states.memory[cuts[0]] == states.memory[cuts[1]]) cuts.pop_back();
    // States compare by what a recovery judges: the journal's regions, the bytes the device's
    // buttons set apart.
    const std::unique_ptr<CutUnit> probe = row.make();
    const auto judged = [&probe](std::vector<Bytes> memory) {
        return probe->journaledMemory(probe->apartFromUsersBytes(std::move(memory)));
    };
    const auto isState = [&states, &judged](const std::vector<Bytes>& memory) {
        return std::ranges::any_of(states.memory, [&](const std::vector<Bytes>& state) {
            return judged(state) == judged(memory);
        });
    };
    for (const std::size_t cut : cuts) {
        const std::vector<Bytes>& base = states.memory[cut];
        std::vector<std::vector<Bytes>> twins;
        // Each twin with what it changes of the recovery's state.
        std::vector<std::string> changes;
        const auto add = [&twins, &changes, &base](std::size_t at, Bytes region,
                                                   std::string change) {
            std::vector<Bytes> twin = base;
            twin[at] = std::move(region);
            if (twin == base || std::ranges::find(twins, twin) != twins.end()) return;
            twins.push_back(std::move(twin));
            changes.push_back("region " + std::to_string(at) + " " + change);
        };
        // Regions match by their place: where the recovery creates or deletes some (files),
        // the twins the family cannot hold are no case.
        const std::size_t regions = std::min({base.size(), first.size(), last.size()});
        for (std::size_t at = 0; at < regions; ++at) {
            if (first[at] == last[at]) continue;
            add(at, first[at], "as the recovery began");
            add(at, last[at], "as the recovery ends");
            if (auto empty = probe->emptied(base[at])) add(at, std::move(*empty), "emptied");
            // Within a region the recovery writes in parts (the keys of a keymap, the buttons of
            // a table), each run of bytes that differ from where it began to where it ends, from
            // either: parts in and out of its order.
            if (first[at].size() != last[at].size() || base[at].size() != last[at].size())
                continue;
            std::size_t runs = 0;
            for (std::size_t from = 0; from < last[at].size() && runs < 8;) {
                if (first[at][from] == last[at][from]) {
                    ++from;
                    continue;
                }
                std::size_t to = from;
                while (to < last[at].size() && first[at][to] != last[at][to])
                    ++to;
                for (const bool ends : {false, true}) {
                    const Bytes& side = ends ? last[at] : first[at];
                    Bytes region = base[at];
                    std::copy(side.begin() + static_cast<std::ptrdiff_t>(from),
                              side.begin() + static_cast<std::ptrdiff_t>(to),
                              region.begin() + static_cast<std::ptrdiff_t>(from));
                    add(at, std::move(region),
                        "bytes " + std::to_string(from) + " to " + std::to_string(to) +
                            (ends ? " as the recovery ends" : " as the recovery began"));
                }
                ++runs;
                from = to;
            }
        }
        for (std::size_t n = 0; n < twins.size(); ++n) {
            const std::vector<Bytes>& twin = twins[n];
            SCOPED_TRACE("beside the record of a recovery cut after report " +
                         std::to_string(cut) + ", a twin with " + changes[n]);
            const std::unique_ptr<CutUnit> unit = row.make();
            unit->cutPowerAfter(k);
            (void)unit->operate();
            unit->reopen();
            unit->cutPowerAfter(cut);
            ASSERT_FALSE(unit->recover().has_value()) << "the recovery is cut";
            unit->cutPowerAfter(longest);
            // Memory the family cannot hold (a region of another length) is no case.
            if (!unit->replaceWithTwin(twin)) continue;
            const bool isLeft = isState(twin);
            SCOPED_TRACE(isLeft ? "a state the recovery passes through" : "another unit's memory");
            const std::vector<Bytes> memory = unit->memory();
            ASSERT_EQ(memory, twin) << "the twin holds other memory";
            const Result<Journal::State> pending = unit->journalState();
            const std::size_t writes = unit->writes();
            const Result<Recovery> outcome = unit->recover();
            if (isLeft) {
                ASSERT_TRUE(outcome.has_value()) << "a twin the recovery can have left";
                expectRecovered(row, *unit, *outcome, sides, true);
                continue;
            }
            EXPECT_EQ(outcome, fail(PeripheralError::stale));
            EXPECT_EQ(unit->writes(), writes) << "a write reached another unit";
            EXPECT_EQ(unit->memory(), memory);
            EXPECT_EQ(unit->journalState(), pending) << "the journal stays for its own unit";
            // The first unit back: its own recovery ends its write.
            ASSERT_TRUE(unit->replaceWithTwin(base));
            const Result<Recovery> ended = unit->recover();
            ASSERT_TRUE(ended.has_value()) << "the first unit's own recovery";
            expectRecovered(row, *unit, *ended, sides, false);
        }
    }
}

}  // namespace cutSweep

// Runs the sweep of one row; failures name the row and the cut.
inline void sweepCuts(const CutCase& row) {
    SCOPED_TRACE(row.name);
    const std::unique_ptr<CutUnit> whole = row.make();
    const std::vector<Bytes> before = whole->memory();
    const std::vector<std::string> buttons = whole->buttons();
    const auto valuesOf = [&buttons](const CutUnit& unit) {
        std::vector<std::optional<Bytes>> values;
        for (const std::string& button : buttons)
            values.push_back(unit.buttonsValue(button));
        return values;
    };
    const std::vector<std::optional<Bytes>> valuesBefore = valuesOf(*whole);
    const std::optional<Bytes> ranBefore = whole->running();
    const std::size_t start = whole->reports();
    ASSERT_TRUE(whole->operate().has_value()) << "the operation without a cut";
    const std::vector<Bytes> after = whole->memory();
    const std::optional<Bytes> ranAfter = whole->running();
    if (row.keepsMemory) {
        ASSERT_EQ(after, before) << "the operation writes back what the memory holds";
    } else {
        ASSERT_NE(after, before) << "the operation changes the memory";
    }
    cutSweep::expectRunsAndFiles(*whole);
    const std::size_t total = whole->reports() - start;
    ASSERT_GT(total, 0u);

    // No press, then each button of the device once, then each button onto each value it has
    // on either side where the cut left it another.
    const std::vector<std::optional<Bytes>> valuesAfter = valuesOf(*whole);
    const cutSweep::Sides sides{before, after, ranBefore, ranAfter};
    for (const std::size_t k : cutSweep::cutsOf(total, row.spread)) {
        const std::string cut =
            "cut after report " + std::to_string(k) + " of " + std::to_string(total);
        cutSweep::ButtonsValues found;
        {
            SCOPED_TRACE(cut);
            cutSweep::sweepOneCut(row, k, {}, sides, &found);
        }
        for (const std::string& button : buttons) {
            SCOPED_TRACE(cut + ", then " + button + " pressed");
            cutSweep::sweepOneCut(row, k, {button, std::nullopt}, sides);
        }
        for (std::size_t b = 0; b < buttons.size(); ++b)
            for (const bool isAfter : {false, true}) {
                const auto& onto = isAfter ? valuesAfter[b] : valuesBefore[b];
                const auto now = found.find(buttons[b]);
                if (!onto || now == found.end() || now->second == *onto ||
                    (isAfter && onto == valuesBefore[b]))
                    continue;
                SCOPED_TRACE(cut + ", then " + buttons[b] + " pressed onto its value " +
                             (isAfter ? "after" : "before") + " the operation");
                cutSweep::sweepOneCut(row, k, {buttons[b], onto}, sides);
            }
        if (row.setsAside) continue;
        // Every other cut presses a button (each in turn) between the cut recoveries.
        const std::string button = buttons.empty() || k % 2 == 0 || !row.pressesBetweenRecoveries
                                       ? std::string()
                                       : buttons[k / 2 % buttons.size()];
        SCOPED_TRACE(cut + ", its recoveries cut in turn" +
                     (button.empty() ? std::string() : ", then " + button + " pressed"));
        cutSweep::sweepRecoveryCuts(row, k, button, sides);
    }
    if (!row.setsAside) {
        // Chains two cut recoveries deep, the hands taking turns between them; for a shared
        // store, again with another unit beside each cut recovery's record.
        const std::set<std::size_t> writeCuts = cutSweep::chainCutsOf(total);
        const std::vector<cutSweep::ChainHands> hands = cutSweep::chainHandsOf(row, buttons);
        std::size_t chains = 0;
        for (const bool besideRecord : {false, true}) {
            if (besideRecord && !row.isShared) continue;
            const cutSweep::ChainCount count =
                cutSweep::sweepChains(row, writeCuts, hands, besideRecord, sides);
            if (count.chains > 0) {
                EXPECT_GT(count.twoDeep, 0u) << "no chain cut two recoveries";
            }
            chains += count.chains;
        }
        // The hands at every report of each recovery, where a recovery sends any.
        const std::vector<std::string> during = whole->buttonsWhileRecovering();
        if (chains > 0 && !during.empty() && row.pressesBetweenRecoveries) {
            EXPECT_GT(cutSweep::sweepPressesDuringRecoveries(row, writeCuts, during, sides), 0u)
                << "no recovery pressed during";
            (void)cutSweep::sweepPressesAfterAPick(row, writeCuts, during, sides);
        }
    }

    if (!row.isShared || row.setsAside) return;
    // Another unit of the model behind the same store: its memory is neither side, so the
    // journal is not its own, and nothing is written to it.
    for (const std::size_t k : cutSweep::cutsOf(total, row.spread)) {
        SCOPED_TRACE("another unit, cut after report " + std::to_string(k));
        const std::unique_ptr<CutUnit> unit = row.make();
        unit->cutPowerAfter(k);
        (void)unit->operate();
        unit->replaceWithOtherUnit();
        const auto state = unit->journalState();
        ASSERT_TRUE(state.has_value());
        if (!cutSweep::isPending(state)) continue;
        cutSweep::expectNotItsOwn(*unit);
    }
    // Beside the record of a cut recovery, for the cut before the write's last report, where its
    // recovery mostly completes (the roll-backs are the store's property test's).
    std::vector<cutSweep::Beside> besides{cutSweep::Beside::otherUnit};
    if (whole->replaceWithTwin(before)) besides.push_back(cutSweep::Beside::oldSide);
    for (const cutSweep::Beside beside : besides) {
        SCOPED_TRACE("cut after report " + std::to_string(total - 1));
        cutSweep::sweepBesideRecord(row, total - 1, beside, before);
    }
    // Beside the record, twins of chosen memory, where the family plugs them in: for a write cut
    // halfway, whose recovery rolls back, and one cut before its last report.
    if (besides.size() < 2) return;
    for (const std::size_t k : std::set<std::size_t>{total / 2, total - 1}) {
        SCOPED_TRACE("twins of chosen memory, cut after report " + std::to_string(k));
        cutSweep::sweepMixturesBesideRecord(row, k, sides);
    }
}

}  // namespace cobaltine::testing
