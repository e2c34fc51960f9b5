/*
 * Checks how HIDProfile::confirmed turns a stored answer, or a single run of the profile's own
 * test, into a result and a new stored value. The table-driven test feeds it a MemoryStore, which
 * can refuse chosen values, and a profile whose test gives a fixed outcome and counts its runs.
 * The last two tests use ConfirmationFiles in a temporary folder, so the answer has to survive
 * through a file between calls.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "peripherals/contract/HIDProfile.h"
#include "peripherals/files/ConfirmationFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/FakeReportTransport.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// A confirmation store in memory that can refuse to store chosen values.
class MemoryStore final : public ConfirmationStore {
  public:
    std::map<std::string, ProtocolConfirmation> stored;
    std::set<ProtocolConfirmation> refused;
    // Holds each attempted write in call order, refused ones included, so front() is the first
    // value confirmed tried to store.
    std::vector<ProtocolConfirmation> writes;

    [[nodiscard]] std::optional<ProtocolConfirmation> confirmation(
        const ConfirmationKey& confirmationKey) const override {
        const auto found = stored.find(confirmationKey.text());
        if (found == stored.end()) return std::nullopt;
        return found->second;
    }
    [[nodiscard]] bool setConfirmation(ProtocolConfirmation value,
                                       const ConfirmationKey& confirmationKey) override {
        writes.push_back(value);
        if (refused.contains(value)) return false;
        stored[confirmationKey.text()] = value;
        return true;
    }
};

const ProductID product{0x3434, 0x0A11};
const ReportFormat format(33, {33}, {0});
// Must match what confirmed derives from the profile name, the product and the revision argument,
// because the tests seed and read the stores through this key.
const ConfirmationKey confirmationKey{"keyboard", product, "256"};

// A report profile whose test answers `outcome` and counts its runs.
HIDProfile profileAnswering(AnyResult<bool> outcome, int& runs) {
    // The lambda copies the outcome but holds runs by reference, so the caller's counter must
    // outlive the profile.
    return HIDProfile("keyboard", 0x3434, std::nullopt, 0xFF60, 0x61, std::nullopt,
                      [outcome, &runs](ReportTransport&, const ReportFormat& f) {
                          ++runs;
                          // The test must receive the same format that was passed to confirmed.
                          EXPECT_EQ(f, format);
                          return outcome;
                      },
                      {}, {});
}

using Stored = std::optional<ProtocolConfirmation>;
constexpr auto asked = ProtocolConfirmation::asked;
constexpr auto confirmed = ProtocolConfirmation::confirmed;
constexpr auto denied = ProtocolConfirmation::denied;

}  // namespace

TEST(HIDProfileConfirmed, FollowsTheStoredAnswerOrRunsTheTestOnce) {
    // The two errors differ in how they come back: a PeripheralError is returned as it is, while a
    // SystemError is expected as PeripheralError::transport.
    const AnyError timeout = PeripheralError::timeout;
    const AnyError systemFault = SystemError{"hid", "io"};
    struct Case {
        const char* name;
        Stored before;
        AnyResult<bool> test;
        std::set<ProtocolConfirmation> refused;
        Result<bool> expected;
        int runs;
        Stored after;
    };
    // With nothing stored, asked is written before the test runs, then confirmed or denied
    // replaces it. In "passes" the store goes from empty to asked to confirmed with one run. An
    // error from the test leaves asked behind, and so does a refused outcome. If asked itself is
    // refused, the test must not run at all, hence 0 runs and an empty store.
    const Case cases[] = {
        {"stored confirmed", confirmed, false, {}, true, 0, confirmed},
        {"stored asked", asked, true, {}, false, 0, asked},
        {"stored denied", denied, true, {}, false, 0, denied},
        {"passes", std::nullopt, true, {}, true, 1, confirmed},
        {"fails", std::nullopt, false, {}, false, 1, denied},
        {"test times out",
         std::nullopt,
         std::unexpected(timeout),
         {},
         fail(PeripheralError::timeout),
         1,
         asked},
        {"system error",
         std::nullopt,
         std::unexpected(systemFault),
         {},
         fail(PeripheralError::transport),
         1,
         asked},
        {"asked refused",
         std::nullopt,
         true,
         {asked},
         fail(PeripheralError::failure),
         0,
         std::nullopt},
        {"outcome refused",
         std::nullopt,
         true,
         {confirmed},
         fail(PeripheralError::failure),
         1,
         asked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStore store;
        // Seeds the map directly, so the refused set does not apply and writes holds only what
        // confirmed itself attempts.
        if (c.before) store.stored[confirmationKey.text()] = *c.before;
        store.refused = c.refused;
        int runs = 0;
        const HIDProfile profile = profileAnswering(c.test, runs);
        FakeReportTransport transport;
        EXPECT_EQ(profile.confirmed(transport, format, product, "256", store), c.expected);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(store.confirmation(confirmationKey), c.after);
        // Cases with a stored answer are left out because they run no test and so have no first
        // write to look at.
        if (!c.before && c.runs > 0) {
            EXPECT_EQ(store.writes.front(), asked) << "asked comes first";
        }
    }
}

// An empty test function means there is nothing to ask: the result is true although the store is
// empty, and nothing is written to it.
TEST(HIDProfileConfirmed, AProfileWithoutTestNeedsNoStore) {
    const HIDProfile profile("razer", 0x1532, std::nullopt, 0xFF00, std::nullopt, std::nullopt, {},
                             {}, {});
    MemoryStore store;
    FakeReportTransport transport;
    EXPECT_EQ(profile.confirmed(transport, format, product, "256", store), true);
    EXPECT_TRUE(store.writes.empty());
}

TEST(HIDProfileConfirmed, AnUnfinishedTestIsNeverRepeatedForThatRevision) {
    TemporaryFolder folder;
    ConfirmationFiles files(folder.store());
    int runs = 0;
    // The test fails with a timeout each time it runs, so a second run would show both in the
    // counter and as another timeout.
    const HIDProfile profile = profileAnswering(std::unexpected(PeripheralError::timeout), runs);
    FakeReportTransport transport;
    EXPECT_EQ(profile.confirmed(transport, format, product, "256", files),
              fail(PeripheralError::timeout));
    // The first call left asked in the file, so this one reads it and answers false without
    // running the test; runs stays at 1.
    EXPECT_EQ(profile.confirmed(transport, format, product, "256", files), false);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(files.confirmation(confirmationKey), asked);
    // Another firmware revision is a new question.
    EXPECT_EQ(profile.confirmed(transport, format, product, "257", files),
              fail(PeripheralError::timeout));
    EXPECT_EQ(runs, 2);
}

// A file that exists but cannot be parsed must not count as "nothing stored", or the test would
// run again on a device that may already have been asked. The profile's test would pass here, so a
// false result with 0 runs shows that it was not consulted.
TEST(HIDProfileConfirmed, AnUnreadableFileKeepsTheDeviceUntested) {
    TemporaryFolder folder;
    ConfirmationFiles files(folder.store());
    ASSERT_TRUE(files.setConfirmation(confirmed, confirmationKey));
    // Replaces the valid file just written for this key with a lone brace, which is incomplete
    // JSON.
    writeFile(folder.store() / ConfirmationFiles::fileName(confirmationKey), Bytes{'{'});
    int runs = 0;
    const HIDProfile profile = profileAnswering(true, runs);
    FakeReportTransport transport;
    EXPECT_EQ(profile.confirmed(transport, format, product, "256", files), false);
    EXPECT_EQ(runs, 0);
}
