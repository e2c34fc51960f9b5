/*
 * Checks how a secured write of one value behaves when the device accepts, ignores, garbles or
 * refuses it. A fake device holds a single int and logs its calls, so the tests can compare the
 * result, the value left behind and the exact order of writes, reads and settles. The first test
 * runs a table of failure cases, with a fresh device for each row but one shared permission for
 * the region "flag". The second test replaces the equality check on the planned base with a custom
 * comparison.
 */
#include <gtest/gtest.h>

#include <deque>

#include "peripherals/files/OriginalFiles.h"
#include "peripherals/files/PersistentStore.h"
#include "tests/peripherals/TemporaryFolder.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using E = PeripheralError;

namespace {

// One number in a device, as drivers write single values; every call is logged ("w5", "r",
// "s5,1").
struct NumberDevice {
    int stored = 1;
    // Takes precedence over takesAnyway: when set, no write changes the stored value, yet the
    // write still reports success unless writeError is set.
    bool keeps = false;
    std::optional<E> writeError;
    bool takesAnyway = false;
    // Cleared after one use unless garblesAlways is set, so writing 5 stores 9 but the following
    // write of 1 stores 1.
    std::optional<int> garble;  // the first write stores this instead
    bool garblesAlways = false;
    // Fails every read, but the rows reach it only after a write, because the value before the
    // write is passed in by the caller.
    std::optional<E> readErrorAfterWrite;
    // Consumed one per settle call from the front; once empty, settling succeeds.
    std::deque<E> settleErrors;
    std::string log;

    void note(const std::string& entry) { log += (log.empty() ? "" : " ") + entry; }

    Status write(int value) {
        note("w" + std::to_string(value));
        // Storing and reporting are decided separately, so a write can report an error and still
        // change the value, or report success and change nothing.
        if (!keeps && (!writeError || takesAnyway)) {
            stored = garble ? *garble : value;
            if (!garblesAlways) garble.reset();
        }
        if (writeError) return fail(*writeError);
        return ok();
    }
    Result<int> read() {
        note("r");
        if (readErrorAfterWrite) return fail(*readErrorAfterWrite);
        return stored;
    }
    Status settle(int now, int before) {
        note("s" + std::to_string(now) + "," + std::to_string(before));
        if (settleErrors.empty()) return ok();
        const E error = settleErrors.front();
        settleErrors.pop_front();
        return fail(error);
    }
};

// The permission is tied to the region name "flag"; a write that names "other" fails before the
// device is touched.
Secured securedFlag(PersistentStore& store) {
    auto secured = store.vacant("flag", [] { return Result<Bytes>(Bytes{}); });
    EXPECT_TRUE(secured);
    return *secured;
}

}  // namespace

TEST(Secured, WriteVerifiesAndPutsThePreviousValueBack) {
    struct Row {
        const char* what;
        std::function<void(NumberDevice&)> setUp;
        int value;
        Status result;
        int stored;
        // An empty log is an expectation too: the write must be rejected without a single device
        // call.
        std::string log;
        std::string region = "flag";
        // Without a base the staleness check does not apply; with one, it is compared with the
        // previous value 1, so 2 is stale and 1 passes.
        std::optional<int> base = std::nullopt;
    };
    const Row rows[] = {
        {"written and settled", [](NumberDevice&) {}, 5, ok(), 5, "w5 r s5,1"},
        {"another region's permission", [](NumberDevice&) {}, 5, fail(E::failure), 1, "", "other"},
        {"planned from other content", [](NumberDevice&) {}, 5, fail(E::stale), 1, "", "flag", 2},
        {"planned from this content", [](NumberDevice&) {}, 5, ok(), 5, "w5 r s5,1", "flag", 1},
        {"acknowledged but kept", [](NumberDevice& d) { d.keeps = true; }, 5, fail(E::unverified),
         1, "w5 r"},
        {"refused and kept", [](NumberDevice& d) { d.writeError = E::busy; }, 5, fail(E::busy), 1,
         "w5 r"},
        {"reported an error but took it",
         [](NumberDevice& d) {
             // The read-back decides, not the reported error: reading 5 makes the write a success,
             // and it is settled as usual.
             d.writeError = E::timeout;
             d.takesAnyway = true;
         },
         5, ok(), 5, "w5 r s5,1"},
        {"same value with an error is not settled", [](NumberDevice& d) { d.writeError = E::busy; },
         1, fail(E::busy), 1, "w1 r"},
        {"refused settle: put back, not settled again",
         [](NumberDevice& d) { d.settleErrors = {E::failure}; }, 5, fail(E::failure), 1,
         "w5 r s5,1 w1 r"},
        {"not supported counts as a refusal",
         [](NumberDevice& d) { d.settleErrors = {E::notSupported}; }, 5, fail(E::notSupported), 1,
         "w5 r s5,1 w1 r"},
        {"other settle failure: put back and settled",
         [](NumberDevice& d) { d.settleErrors = {E::busy}; }, 5, fail(E::busy), 1,
         "w5 r s5,1 w1 r s1,5"},
        {"second settle fails",
         [](NumberDevice& d) {
             // The first error hits s5,1 and the second hits s1,5. The value is back at 1, but the
             // result is damaged because the restored value could not be settled.
             d.settleErrors = {E::busy, E::timeout};
         },
         5, fail(E::damaged), 1, "w5 r s5,1 w1 r s1,5"},
        {"settle fails on an unchanged value", [](NumberDevice& d) { d.settleErrors = {E::busy}; },
         1, fail(E::busy), 1, "w1 r s1,1"},
        {"neither value: one rewrite", [](NumberDevice& d) { d.garble = 9; }, 5,
         fail(E::unverified), 1, "w5 r w1 r"},
        {"neither value after an error: that error",
         [](NumberDevice& d) {
             // Both writes report a timeout, yet the read after the rewrite finds 1, so the
             // restore counts and the first error is returned instead of damaged.
             d.garble = 9;
             d.writeError = E::timeout;
             d.takesAnyway = true;
         },
         5, fail(E::timeout), 1, "w5 r w1 r"},
        {"neither value and the rewrite does not take",
         [](NumberDevice& d) {
             // The rewrite of 1 stores 9 again, so neither the new nor the previous value is in
             // place.
             d.garble = 9;
             d.garblesAlways = true;
         },
         5, fail(E::damaged), 9, "w5 r w1 r"},
        {"read-back fails: nothing put back",
         [](NumberDevice& d) { d.readErrorAfterWrite = E::asleep; }, 5, fail(E::asleep), 5, "w5 r"},
        {"read-back fails after a failed write: the write's error",
         [](NumberDevice& d) {
             // The value cannot be confirmed, so nothing is rewritten, and the earlier write error
             // wins over the read error.
             d.readErrorAfterWrite = E::asleep;
             d.writeError = E::busy;
         },
         5, fail(E::busy), 1, "w5 r"},
    };
    TemporaryFolder folder;
    PersistentStore store(UnitOriginals(std::make_shared<OriginalFiles>(folder.store()), "test",
                                        UnitKey(1, 2, "S1")));
    const Secured secured = securedFlag(store);
    for (const Row& row : rows) {
        // Starts at 1, which must agree with the previous value passed to the write below.
        NumberDevice device;
        row.setUp(device);
        const Status result = secured.write<int>(
            row.value, 1, row.region, [&](const int& v) { return device.write(v); },
            [&] { return device.read(); },
            [&](const int& now, const int& before) { return device.settle(now, before); },
            row.base);
        EXPECT_EQ(result, row.result) << row.what;
        EXPECT_EQ(device.stored, row.stored) << row.what;
        EXPECT_EQ(device.log, row.log) << row.what;
    }
}

TEST(Secured, MatchesDecidesWhetherTheBaseStillHolds) {
    TemporaryFolder folder;
    PersistentStore store(UnitOriginals(std::make_shared<OriginalFiles>(folder.store()), "test",
                                        UnitKey(1, 2, "S1")));
    const Secured secured = securedFlag(store);
    NumberDevice device;
    device.stored = 11;
    // Only the tens count, as a driver would compare a block ignoring a counter byte.
    const auto sameTens = [](const int& current, const int& base) {
        return current / 10 == base / 10;
    };
    const auto write = [&](const int& v) { return device.write(v); };
    const auto read = [&] { return device.read(); };
    // The empty settle argument skips settling. Base 13 matches current 11 because both have tens
    // digit 1, although the numbers differ.
    EXPECT_EQ(secured.write<int>(20, 11, "flag", write, read, {}, 13, sameTens), ok());
    // Now the current value is 20, whose tens digit 2 differs from that of 13, so the write is
    // stale and 20 stays stored.
    EXPECT_EQ(secured.write<int>(30, 20, "flag", write, read, {}, 13, sameTens), fail(E::stale));
    EXPECT_EQ(device.stored, 20);
}
