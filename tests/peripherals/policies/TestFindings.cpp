/*
 * Checks how the results of probing and of ordinary writes turn into findings about a device
 * model, and how these survive or lapse. Outcomes go in through `record` or `recordSideEffect`,
 * which update maps keyed by setting names such as "pointer.dpi" and return whether anything
 * changed. A verdict read back with `operator[]` depends on what was recorded before it, so the
 * tests feed outcomes in a set order. Later tests cover what drops findings again, namely age or
 * another probe revision, and the JSON text that stores them.
 */
#include <gtest/gtest.h>

#include "peripherals/policies/Findings.h"

using namespace cobaltine;
using namespace std::chrono_literals;
using O = Probe::Outcome;
using E = PeripheralError;

namespace {

const Stored dpi = Stored::pointer(PointerSetting::dpi);
const Stored idle = Stored::power(PowerSetting::idle);
// A whole second, so that tests adding 250 ms or 1500 ms can show that the fraction survives in
// the stored number.
const Findings::Date t0 = Findings::Date(1'700'000'000s);

}  // namespace

TEST(Probe, WaitDoublesFromThirtySecondsUpToAnHour) {
    const double expected[] = {30, 30, 30, 60, 120, 240, 480, 960, 1920, 3600, 3600};
    // Index n + 1 lets the table start at n = -1. Counts up to 1 give 30 seconds, then each step
    // doubles: n = 2 gives 60 and n = 7 gives 1920. For n = 8 doubling would give 3840, so the cap
    // of 3600 applies.
    for (int n = -1; n <= 9; ++n)
        EXPECT_EQ(Probe::wait(n), expected[n + 1]) << n;
    // A huge count must still give the cap; doubling once per count would leave the range of any
    // number type long before that.
    EXPECT_EQ(Probe::wait(1'000'000), 3600);
}

TEST(Probe, OutcomeOfEachError) {
    // No error means that the probe succeeded.
    EXPECT_EQ(Probe::outcome(std::nullopt), O::editable);
    const std::pair<E, O> table[] = {
        {E::transport, O::unknown},     {E::invalidResponse, O::unknown},
        {E::stale, O::unknown},         {E::busy, O::unknown},
        {E::failure, O::rejected},      {E::timeout, O::silent},
        {E::notSupported, O::unprobed}, {E::invalidValue, O::unprobed},
        {E::unverified, O::rejected},   {E::cancelled, O::unknown},
        {E::damaged, O::damaged},       {E::hostControlled, O::unknown},
        {E::asleep, O::unknown},
    };
    // Ties the table to the enum: a new error without a row fails here, before the loop could pass
    // without having looked at it.
    ASSERT_EQ(std::size(table), allCases<E>().size());
    for (const auto& [error, outcome] : table)
        EXPECT_EQ(Probe::outcome(error), outcome) << toText(error);
}

TEST(ModelKey, TextNamesTheFindingsFile) {
    // The ids are written in lower-case hex without leading zeros, so 0x046D becomes "46d". This
    // text names a file, so a change to it would leave existing findings under the old name.
    EXPECT_EQ(ModelKey({0x046D, 0xC539}, std::nullopt, Connection::wired).text(),
              "46d-c539-wired-e3b0c44298fc1c14");
    // An empty firmware text and an absent one must give the same key, or one model would have two
    // sets of findings.
    EXPECT_EQ(ModelKey({0x046D, 0xC539}, "", Connection::wired),
              ModelKey({0x046D, 0xC539}, std::nullopt, Connection::wired));
    // A missing connection is written as "unknown" and makes a key of its own, different from that
    // of any known connection tried below.
    const ModelKey unknown({0x1532, 0x00AB}, "1.02", std::nullopt);
    EXPECT_TRUE(unknown.text().starts_with("1532-ab-unknown-"));
    EXPECT_TRUE(unknown.hasFirmware());
    EXPECT_NE(unknown, ModelKey({0x1532, 0x00AB}, "1.02", Connection::bluetooth));
}

TEST(Findings, ProbeOutcomes) {
    // Each row starts from empty findings, records the outcomes in order and checks the result.
    struct Row {
        const char* what;
        std::vector<O> outcomes;
        std::optional<Finding> verdict;
        // Empty means that the map has no entry for the setting, which differs from a stored count
        // of 0.
        std::optional<std::int64_t> silences;
        // What the last `record` call returned; the results of earlier calls in the row are
        // overwritten.
        bool lastChanged;
    };
    // A first silence only adds a count of 1 and leaves the verdict alone. The second one turns
    // into a rejection and removes the count, so {editable, silent, silent} ends as rejected with
    // no silences.
    const Row rows[] = {
        {"editable", {O::editable}, Finding::editable, std::nullopt, true},
        {"rejected", {O::rejected}, Finding::rejected, std::nullopt, true},
        {"first silence", {O::silent}, std::nullopt, 1, true},
        {"second silence rejects", {O::silent, O::silent}, Finding::rejected, std::nullopt, true},
        {"silences count over a verdict", {O::editable, O::silent}, Finding::editable, 1, true},
        {"and reject it on the second",
         {O::editable, O::silent, O::silent},
         Finding::rejected,
         std::nullopt,
         true},
        {"unknown changes nothing", {O::unknown}, std::nullopt, std::nullopt, false},
        {"damaged changes nothing",
         {O::editable, O::damaged},
         Finding::editable,
         std::nullopt,
         false},
        {"a verdict clears silences",
         {O::silent, O::editable},
         Finding::editable,
         std::nullopt,
         true},
        {"unprobed keeps the verdict",
         {O::editable, O::unprobed},
         Finding::editable,
         std::nullopt,
         true},
        {"side effect forgets the verdict",
         {O::editable, O::sideEffect},
         std::nullopt,
         std::nullopt,
         true},
        {"unrestored is a side effect",
         {O::rejected, O::unrestored},
         std::nullopt,
         std::nullopt,
         true},
    };
    for (const Row& row : rows) {
        Findings f;
        bool changed = false;
        for (const O outcome : row.outcomes)
            changed = f.record(outcome, dpi, "1.0", t0, true);
        EXPECT_EQ(f[dpi], row.verdict) << row.what;
        const auto count = f.silences.find("pointer.dpi");
        // Reads the map through `find`, because looking up with `[]` would insert a 0 and hide the
        // difference between no entry and a count.
        EXPECT_EQ(count == f.silences.end() ? std::nullopt : std::optional(count->second),
                  row.silences)
            << row.what;
        EXPECT_EQ(changed, row.lastChanged) << row.what;
        // A rejection time exists exactly when the verdict is rejected. In the last row the side
        // effect must therefore remove both the verdict and its time.
        EXPECT_EQ(f.rejectedAt.contains("pointer.dpi"), row.verdict == Finding::rejected)
            << row.what;
    }
}

TEST(Findings, RejectionTimeUnprobedVersionsAndSideEffects) {
    Findings f;
    f.record(O::silent, dpi, "1.0", t0, true);
    EXPECT_TRUE(f.record(O::silent, dpi, "1.0", t0 + 1500ms, true));
    // The time is that of the silence which caused the rejection, not of the first one: t0 plus
    // 1.5 s, kept as seconds with a fraction.
    EXPECT_EQ(f.rejectedAt.at("pointer.dpi"), 1'700'000'001.5);

    EXPECT_TRUE(f.record(O::unprobed, idle, "1.0", t0, true));
    // Recording the same version with the same means mark changes nothing, so the call returns
    // false. Changing either one, as the next calls do, counts as a change.
    EXPECT_FALSE(f.record(O::unprobed, idle, "1.0", t0, true));
    EXPECT_TRUE(f.record(O::unprobed, idle, "1.0", t0, false)) << "the means mark changed";
    EXPECT_TRUE(f.isUnprobed(idle, "1.0"));
    // The unprobed mark holds for one firmware version, so an update to 1.1 makes the setting open
    // to probing again.
    EXPECT_FALSE(f.isUnprobed(idle, "1.1"));
    EXPECT_TRUE(f.record(O::unprobed, idle, "1.1", t0, false));

    Findings s;
    EXPECT_TRUE(s.recordSideEffect(idle, "1.0", t0, true));
    // Side effects are also kept by version: a repeat under 1.0 is no change, but 2.0 replaces the
    // entry.
    EXPECT_FALSE(s.recordSideEffect(idle, "1.0", t0, true));
    EXPECT_TRUE(s.hasSideEffect(idle, "1.0"));
    EXPECT_TRUE(s.recordSideEffect(idle, "2.0", t0, true));
    // A verdict recorded since makes the same version count again.
    s.verdicts["power.idle"] = Finding::editable;
    EXPECT_TRUE(s.recordSideEffect(idle, "2.0", t0, true));
    // Recording the side effect took away the verdict set by hand above, which is why that call
    // reported a change.
    EXPECT_FALSE(s[idle]);
}

TEST(Findings, OrdinaryWrites) {
    struct Row {
        std::optional<Finding> before;
        // Empty stands for a write that succeeded.
        std::optional<E> error;
        std::optional<Finding> after;
        bool changed;
    };
    // A successful write adds a verdict where there is none but does not lift a rejection. Only
    // `unverified` and `failure` count against a setting here; the timeout, busy, unsupported and
    // damaged rows leave the findings as they were.
    const Row rows[] = {
        {std::nullopt, std::nullopt, Finding::editable, true},
        {Finding::editable, std::nullopt, Finding::editable, false},
        {Finding::rejected, std::nullopt, Finding::rejected, false},
        {std::nullopt, E::unverified, Finding::rejected, true},
        {std::nullopt, E::failure, Finding::rejected, true},
        // Took writes before: forgotten, so it is examined again, not marked rejected.
        {Finding::editable, E::unverified, std::nullopt, true},
        {Finding::rejected, E::failure, Finding::rejected, false},
        {std::nullopt, E::timeout, std::nullopt, false},
        {Finding::editable, E::notSupported, Finding::editable, false},
        {std::nullopt, E::busy, std::nullopt, false},
        {Finding::editable, E::damaged, Finding::editable, false},
    };
    for (const Row& row : rows) {
        Findings f;
        // The earlier verdict is recorded without the means, so a mark found after the write must
        // come from the write itself.
        if (row.before)
            f.record(*row.before == Finding::editable ? O::editable : O::rejected, dpi, "1.0", t0,
                     false);
        const Findings before = f;
        EXPECT_EQ(f.record(row.error, dpi, t0, true), row.changed);
        EXPECT_EQ(f[dpi], row.after);
        if (row.changed) {
            EXPECT_TRUE(f.withMeans.contains("pointer.dpi"));
        } else {
            // An unchanged result covers the whole object: the means mark must not be added
            // either, although the write was made with the means.
            EXPECT_EQ(f, before);
        }
    }
}

TEST(Findings, ForgettingKeepsTheMeansMark) {
    Findings f;
    f.record(O::editable, dpi, "1.0", t0, true);
    // The verdict was recorded with the means and they are available now, so it still holds.
    EXPECT_TRUE(f.isCurrent(dpi, Means::available()));
    f.record(E::unverified, dpi, t0, true);
    EXPECT_FALSE(f[dpi]);
    EXPECT_TRUE(f.withMeans.contains("pointer.dpi"));

    // Nothing is recorded for `idle`, so it has no means mark. That matters only while the means
    // are available: a missing permission or no means at all leaves nothing to redo.
    EXPECT_FALSE(f.isCurrent(idle, Means::available()));
    EXPECT_TRUE(f.isCurrent(idle, Means::needs(SystemPermission::inputMonitoring)));
    EXPECT_TRUE(f.isCurrent(idle, std::nullopt));
}

TEST(Findings, RejectionsOfModelsWithoutFirmwareExpireAfterThirtyDays) {
    const ModelKey plain({0x1532, 0x0084}, std::nullopt, Connection::wired);
    const ModelKey versioned({0x1532, 0x0084}, "1.2", Connection::wired);
    // Thirty days in seconds: 30 * 86,400 = 2,592,000.
    const auto month = 2'592'000s;
    Findings f;
    // Four cases for one expiry: a rejection exactly at the limit, one a millisecond past it, one
    // without a time and an old editable verdict.
    f.record(O::rejected, dpi, "1", t0, true);
    f.record(O::rejected, idle, "1", t0 - 1ms, true);
    f.record(O::rejected, Stored::rate, "1", t0, true);
    f.rejectedAt.erase("rate");  // a rejection without time
    f.record(O::editable, Stored::brightness, "1", t0 - 10 * month, true);

    Findings versionedCopy = f;
    // A model with firmware in its key keeps its rejections for any age, here twelve months, since
    // an update gives it a new key.
    EXPECT_FALSE(versionedCopy.expire(versioned, t0 + 12 * month));
    EXPECT_EQ(versionedCopy, f);

    EXPECT_TRUE(f.expire(plain, t0 + month));
    EXPECT_EQ(f[dpi], Finding::rejected) << "exactly thirty days old stays";
    EXPECT_FALSE(f[idle]);
    // Without a time the age can't be told, so the rejection is treated as expired instead of
    // staying for good.
    EXPECT_FALSE(f[Stored::rate]);
    EXPECT_EQ(f[Stored::brightness], Finding::editable);
    EXPECT_FALSE(f.expire(plain, t0 + month));
}

TEST(Findings, RevisedForgetsWhatAnotherProbeRevisionFound) {
    Findings three;
    // `declared` holds the probe revision in force, and `record` copies it to `revisions` beside
    // the finding. It must be set before recording, as here.
    three.declared["pointer.dpi"] = 3;
    three.record(O::editable, dpi, "1", t0, true);
    three.declared["power.idle"] = 3;
    three.record(O::silent, idle, "1", t0, true);
    three.record(O::editable, Stored::rate, "1", t0, true);
    EXPECT_EQ(three.revisions.at("pointer.dpi"), 3);

    const Findings none = three.revised({});
    EXPECT_FALSE(none[dpi]);
    EXPECT_EQ(none.silences.count("power.idle"), 0u);
    EXPECT_EQ(none[Stored::rate], Finding::editable);
    EXPECT_TRUE(none.declared.empty());
    // A setting without a declared revision counts as revision 1. So `rate`, recorded with none,
    // stays in both results, while the findings made under 3 go.
    EXPECT_EQ(three.revised({{dpi, 1}}), none) << "revision 1 is the same as none";

    const Findings same = three.revised({{dpi, 3}});
    EXPECT_EQ(same[dpi], Finding::editable);
    // The result declares exactly the revisions passed in, with the settings turned into their
    // names.
    EXPECT_EQ(same.declared, (std::map<std::string, std::int64_t>{{"pointer.dpi", 3}}));
    EXPECT_EQ(same.silences.count("power.idle"), 0u) << "its silence was counted under 3";
}

TEST(Findings, EmptyFindingsFile) {
    // Compared as exact text, so the order of the members matters too. Empty maps are written out,
    // not left out.
    EXPECT_EQ(Findings().json(),
              R"({"format":2,"verdicts":{},"silences":{},"unprobed":{},"rejectedAt":{},)"
              R"("sideEffects":{},"withMeans":[],"revisions":{}})");
}

TEST(Findings, FileRoundTripLeavesDeclaredOut) {
    Findings f;
    f.declared["pointer.dpi"] = 2;
    f.record(O::rejected, dpi, "1", t0 + 250ms, true);
    // Recorded without the means, as is the effect below, so neither appears in `withMeans`.
    f.record(O::silent, idle, "1", t0, false);
    f.record(O::unprobed, Stored::rate, "1.4 (77)", t0, true);
    f.recordSideEffect(Stored::effect, "1.4 (77)", t0, false);
    EXPECT_EQ(f.json(),
              R"j({"format":2,"verdicts":{"pointer.dpi":"rejected"},"silences":{"power.idle":1},)j"
              R"j("unprobed":{"rate":"1.4 (77)"},"rejectedAt":{"pointer.dpi":1700000000.25},)j"
              R"j("sideEffects":{"effect":"1.4 (77)"},"withMeans":["pointer.dpi","rate"],)j"
              R"j("revisions":{"pointer.dpi":2}})j");
    // `declared` isn't written to the file, so a copy read back has it empty; the revision of the
    // finding itself does survive.
    Findings expected = f;
    expected.declared.clear();
    EXPECT_EQ(Findings::fromJSON(f.json()), expected);
}

TEST(Findings, ReadingTheFile) {
    struct Row {
        const char* json;
        std::optional<std::size_t> verdicts;  // none: the file is refused
    };
    // Another whole-number format, or none, reads as empty findings, so the device is examined
    // afresh. Format 2 must have `verdicts`, and a wrong type or unknown verdict refuses the whole
    // file. Unknown members are ignored. The large revision is 2^64 - 1, which doesn't fit a
    // signed 64-bit integer.
    const Row rows[] = {
        {R"({"format":2,"verdicts":{"rate":"editable"}})", 1},
        {R"({"format":2,"verdicts":{"rate":"editable"},"extra":[1,2]})", 1},
        {R"({"format":1,"verdicts":{"rate":"editable"}})", 0},
        {R"({"verdicts":{"rate":"editable"}})", 0},
        {R"({"format":3})", 0},
        {R"({"format":2})", std::nullopt},
        {R"({"format":"2","verdicts":{}})", std::nullopt},
        {R"({"format":2.0,"verdicts":{}})", std::nullopt},
        {R"({"format":2,"verdicts":{"rate":"maybe"}})", std::nullopt},
        {R"({"format":2,"verdicts":[]})", std::nullopt},
        {R"({"format":2,"verdicts":{},"silences":{"rate":1.5}})", std::nullopt},
        {R"({"format":2,"verdicts":{},"silences":{"rate":"1"}})", std::nullopt},
        {R"({"format":2,"verdicts":{},"revisions":{"rate":18446744073709551615}})", std::nullopt},
        {R"({"format":2,"verdicts":{},"rejectedAt":{"rate":"now"}})", std::nullopt},
        {R"({"format":2,"verdicts":{},"rejectedAt":{"rate":5}})", 0},
        {R"({"format":2,"verdicts":{},"withMeans":{"rate":true}})", std::nullopt},
        {R"({"format":2,"verdicts":{},"withMeans":[1]})", std::nullopt},
        {R"({"format":2,"verdicts":{},"sideEffects":null})", std::nullopt},
        {R"([])", std::nullopt},
        {R"("format")", std::nullopt},
        {R"({"format":2,"verdicts":{})", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto f = Findings::fromJSON(row.json);
        EXPECT_EQ(f.has_value(), row.verdicts.has_value()) << row.json;
        // The check above doesn't stop the test, so both values are tested before they are read.
        if (f && row.verdicts) {
            EXPECT_EQ(f->verdicts.size(), *row.verdicts) << row.json;
        }
    }
}

TEST(Findings, SilenceCountsFromAFileCannotOverflow) {
    // The count is the largest signed 64-bit value, so adding 1 before comparing would overflow.
    // One more silence must simply reject.
    auto f = Findings::fromJSON(
        R"({"format":2,"verdicts":{},"silences":{"pointer.dpi":9223372036854775807}})");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->record(O::silent, dpi, "1", t0, true));
    EXPECT_EQ((*f)[dpi], Finding::rejected);
}
