// The Bragi link against the Bragi emulator: addressing, framing detection, sessions, batches,
// host control and reading notes.
#include <gtest/gtest.h>

#include <algorithm>

#include "BragiFixture.h"

namespace cobaltine::corsair {
namespace {

using Bragi::Change;
using Bragi::Property;
using Bragi::Stage;
using Bragi::Target;
using EmulatedFraming = BragiEmulator::Framing;

constexpr std::uint16_t dpiID = 0x0020;
constexpr std::uint16_t modeID = 0x0003;

// The value a set request writes: property id and value from a recorded payload.
std::pair<std::uint16_t, std::uint32_t> setOf(const BragiEmulator::Request& request) {
    // Both numbers are stored low byte first: the payload 03 00 02 00 00 00 gives {modeID, 2}.
    const auto& p = request.payload;
    return {static_cast<std::uint16_t>(p[0] | p[1] << 8),
            static_cast<std::uint32_t>(p[2] | p[3] << 8 | p[4] << 16 | p[5] << 24)};
}

class BragiLinkTest : public BragiFixture {};

TEST_F(BragiLinkTest, AddressesThePeripheralBehindAReceiverAndEverythingAtZeroWhenWired) {
    BragiLink& behind = connect(receiverConfig());
    // The last argument is the width of the value in bytes. The target picks the address: 1 for
    // the peripheral behind a receiver, 0 for the receiver itself.
    EXPECT_EQ(behind.number(Property::dpi, Target::peripheral, 2), reads(800));
    EXPECT_EQ(behind.isDirect(), false);
    EXPECT_EQ(requestsOf(0x02).back().address, 1);
    EXPECT_EQ(behind.number(Property::pollingRate, Target::receiver, 1), reads(4));
    EXPECT_EQ(requestsOf(0x02).back().address, 0);

    // The session's nonce: the random number plus one, little-endian.
    const auto opening = requestsOf(0x1B).front();
    EXPECT_EQ(Bytes(opening.payload.begin(), opening.payload.begin() + 5),
              (Bytes{0x01, 0x45, 0x33, 0x22, 0x11}));

    BragiLink& wired = connect(wiredConfig());
    EXPECT_EQ(wired.number(Property::dpi, Target::peripheral, 2), reads(800));
    EXPECT_EQ(wired.isDirect(), true);
    for (const auto& request : device->requests())
        EXPECT_EQ(request.address, 0);
}

TEST_F(BragiLinkTest, AsksForTheDPIWhenTheLinksReadIsRefusedOtherwise) {
    for (const bool isWired : {true, false}) {
        BragiLink& link = connect(isWired ? wiredConfig() : receiverConfig());
        // isWired() depends on property 0x0036. Status 9 leaves the question open, so the link
        // reads the DPI at address 0 instead, and the outcome of that second read decides.
        device->setFaults(Faults{.properties = {{0x0036, Refusal{.status = 9}}}});
        EXPECT_EQ(link.isWired(), isWired);
        const auto reads = requestsOf(0x02);
        ASSERT_EQ(reads.size(), 2u);
        EXPECT_EQ(reads[1].address, 0);
        EXPECT_EQ(reads[1].payload[0], dpiID);
    }
}

TEST_F(BragiLinkTest, FindsTheClassicFramingAfterASilentSessionOpening) {
    BragiLink& link = connect(receiverConfig(EmulatedFraming::classic));
    // Connecting sends nothing by itself; the first value asked for sets off the detection of the
    // framing.
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), reads(800));
    EXPECT_EQ(link.framing(), Bragi::Framing::classic);
    EXPECT_EQ(link.isDirect(), false);
    EXPECT_GE(elapsed(), 1.0);  // the session opening waited its second
}

TEST_F(BragiLinkTest, ASilentDeviceTimesOutAndIsDetectedAgainNextTime) {
    BragiLink& link = connect(receiverConfig());
    device->setFaults(Faults{.isSilent = true});
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), fail(PeripheralError::timeout));
    // A classic device leaves the session opening unanswered too, but silence alone is not taken
    // for the classic framing. A framing remembered here would keep the device from being detected
    // properly once it answers.
    EXPECT_EQ(link.framing(), std::nullopt);
    device->setFaults(Faults{});
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), reads(800));
    EXPECT_EQ(link.framing(), Bragi::Framing::sessions);
}

TEST_F(BragiLinkTest, ARefusedReadIsSentOnceMoreInANewSessionARefusedWriteIsNot) {
    BragiLink& link = connect(wiredConfig());
    ASSERT_TRUE(link.isWired());
    device->clearRequests();
    device->setFaults(Faults{.properties = {{dpiID, Refusal{.status = 3, .times = 1}}}});
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), reads(800));
    // After status 3 the link opens a new session with 0x1B and repeats the read in it. That does
    // no harm, since a read changes nothing on the device.
    EXPECT_EQ(orders(), (std::vector<std::uint8_t>{0x02, 0x1B, 0x02}));
    EXPECT_NE(device->requests()[0].session, device->requests()[2].session);

    device->setFaults(Faults{.properties = {{0x000E, Refusal{.status = 3, .times = 1}}}});
    device->clearRequests();
    // The same status on a write is reported at once: one set order, no new session, and no change
    // sent twice.
    EXPECT_EQ(link.apply({Change::sleep(30000)}), fail(PeripheralError::failure));
    EXPECT_EQ(requestsOf(0x01).size(), 1u);
    EXPECT_EQ(requestsOf(0x1B).size(), 0u);
}

TEST_F(BragiLinkTest, ReadsNoPropertyBeyondEightBitsInTheClassicFraming) {
    BragiLink& link = connect(wiredConfig(EmulatedFraming::classic));
    ASSERT_TRUE(link.isWired());
    device->clearRequests();
    // The id does not fit the eight bits of the classic framing. The link gives no value and sends
    // nothing, as a shortened id would name a different property.
    EXPECT_EQ(link.number(Property::motionSync, Target::peripheral, 1), noValue());
    EXPECT_TRUE(device->requests().empty());
}

TEST_F(BragiLinkTest, WritesSessionsBatchesWithHostModeOnlyWhereNeeded) {
    BragiLink& link = connect(receiverConfig());
    ASSERT_TRUE(link.isWired());
    device->clearRequests();
    ASSERT_TRUE(
        link.apply({Change::sleep(30000), Change::brightness(*Bragi::Brightness::make(40))}));
    // Sleep and brightness can be written in device mode, so this batch must not touch the mode at
    // all.
    for (const auto& set : requestsOf(0x01))
        EXPECT_NE(setOf(set).first, modeID);
    EXPECT_EQ(device->property(1, 0x000E), 30000u);
    // Brightness 40 is stored as 400, ten times the number given.
    EXPECT_EQ(device->property(1, 0x0002), 400u);

    device->clearRequests();
    ASSERT_TRUE(link.apply(
        {Change::stage(Stage::first, {.dpi = 1200}), Change::activeStage(Stage::second)}));
    const auto sets = requestsOf(0x01);
    // Host mode, the DPI of the stage, the active stage, device mode: one pair of mode writes
    // encloses the whole batch, not each change.
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(setOf(sets.front()), (std::pair<std::uint16_t, std::uint32_t>{modeID, 2}));
    EXPECT_EQ(setOf(sets.back()), (std::pair<std::uint16_t, std::uint32_t>{modeID, 1}));
    EXPECT_EQ(device->property(1, 0x0018), 1200u);
    EXPECT_EQ(device->property(1, modeID), 1u);
    EXPECT_TRUE(link.hosted().empty());
}

TEST_F(BragiLinkTest, RefusesABatchForTwoTargetsUnsent) {
    BragiLink& link = connect(receiverConfig());
    // Behind a receiver the sleep time belongs to the peripheral at address 1 and the polling rate
    // to the receiver at address 0.
    EXPECT_EQ(link.apply({Change::sleep(1000), Change::pollingRate(Bragi::Rate::hz500)}),
              fail(PeripheralError::invalidValue));
    // Not even a request for detecting the framing was sent, so the batch is checked before the
    // link turns to the device.
    EXPECT_TRUE(device->requests().empty());
}

TEST_F(BragiLinkTest, AWriteThatDoesNotStickIsUnverified) {
    BragiLink& link = connect(wiredConfig());
    // The device takes the write of 1200 but keeps 1000, which shows only when the value is read
    // back. Host mode must be given back in this case as well.
    device->setFaults(Faults{.clamps = {{0x0018, 1000}}});
    EXPECT_EQ(link.apply({Change::stage(Stage::first, {.dpi = 1200})}),
              fail(PeripheralError::unverified));
    EXPECT_EQ(device->property(0, modeID), 1u);
}

// A polling-rate change is answered done only where a read shows the rate: read once the device
// is back where the change restarted it (no mode 1 written: it left host mode by itself), and
// after host control is given back where it did not restart. A device that takes the change and
// keeps its old rate leaves the change unverified, never done, and never in host mode.
TEST_F(BragiLinkTest, APollingRateChangeIsReadBackWhetherOrNotTheDeviceRestarts) {
    using Restart = BragiEmulator::RateRestart;
    struct Case {
        const char* name;
        bool isWired;
        EmulatedFraming framing;
        Restart restart;
        bool drops;  // the device answers the change and keeps its old rate
    };
    const Case cases[] = {
        {"wired, no restart", true, EmulatedFraming::sessions, Restart::none, false},
        {"wired, no restart, kept", true, EmulatedFraming::sessions, Restart::none, true},
        {"receiver, no restart", false, EmulatedFraming::sessions, Restart::none, false},
        {"receiver, no restart, kept", false, EmulatedFraming::sessions, Restart::none, true},
        {"receiver, answered restart", false, EmulatedFraming::sessions, Restart::answered, false},
        {"receiver, answered restart, kept", false, EmulatedFraming::sessions, Restart::answered,
         true},
        {"receiver, unanswered restart", false, EmulatedFraming::sessions, Restart::unanswered,
         false},
        {"receiver, unanswered restart, kept", false, EmulatedFraming::sessions,
         Restart::unanswered, true},
        {"classic receiver, no restart", false, EmulatedFraming::classic, Restart::none, false},
        {"classic receiver, answered restart", false, EmulatedFraming::classic, Restart::answered,
         false},
        {"classic receiver, answered restart, kept", false, EmulatedFraming::classic,
         Restart::answered, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = c.isWired ? wiredConfig(c.framing) : receiverConfig(c.framing);
        // Both kinds start from rate 4 at address 0, which the receiver's configuration already
        // has. The new rate, hz2000, is stored as 5.
        if (c.isWired) config.peripheral[0x0001] = 4;
        BragiLink& link = connect(std::move(config));
        ASSERT_TRUE(link.isWired());
        device->clearRequests();
        device->setFaults(Faults{.dropsPropertyWrites = c.drops, .rateRestart = c.restart});
        const Status applied = link.apply({Change::pollingRate(Bragi::Rate::hz2000)});
        EXPECT_EQ(applied, c.drops ? Status(fail(PeripheralError::unverified)) : ok());
        EXPECT_EQ(device->property(0, 0x0001), c.drops ? 4u : 5u);
        // value_or(1) lets an address pass that has no mode property; where there is one, it must
        // be back at 1.
        for (const std::uint8_t address : {0, 1})
            EXPECT_EQ(device->property(address, modeID).value_or(1), 1u) << int(address);
        // Host mode, the rate, and mode 1 only where the device did not leave host mode itself.
        const auto sets = requestsOf(0x01);
        ASSERT_EQ(sets.size(), c.restart == Restart::none ? 3u : 2u);
        EXPECT_EQ(setOf(sets[1]).first, 0x0001);
        // The rate is read after it was set.
        const auto& sent = device->requests();
        // The search starts at the request that sets the rate, so a read sent before it cannot
        // satisfy the check.
        const auto set = std::find(sent.begin(), sent.end(), sets[1]);
        EXPECT_TRUE(std::any_of(set, sent.end(), [](const BragiEmulator::Request& request) {
            return request.order == 0x02 && request.payload[0] == 0x01;
        }));
    }
}

TEST_F(BragiLinkTest, StopsABatchAtItsDeadline) {
    BragiLink& link = connect(wiredConfig());
    ASSERT_TRUE(link.isWired());
    // Each stage write takes 2 s: the fourth starts past the 5 s deadline.
    transport->afterWrite = [this](ByteView report) {
        // Byte 3 of a report is the order and byte 4 the low byte of the property id, so the clock
        // moves for stage writes and not for reads or mode changes.
        if (report[3] == 0x01 && report[4] >= 0x18 && report[4] <= 0x1C)
            clock->advance(Seconds{2.0});
    };
    std::vector<Change> stages;
    for (const Stage stage : {Stage::first, Stage::second, Stage::third, Stage::fourth})
        stages.push_back(Change::stage(stage, {.dpi = 400}));
    // Some stages were written and others were not, so the result is `unverified`.
    EXPECT_EQ(link.apply(stages), fail(PeripheralError::unverified));
    // The writes start at 0, 2 and 4 seconds; the next would start at 6, past the deadline. So the
    // third stage has its 400, while the fourth keeps 6400. Host mode is still given back after
    // the deadline.
    EXPECT_EQ(device->property(0, 0x001A), 400u);
    EXPECT_EQ(device->property(0, 0x001B), 6400u);
    EXPECT_EQ(device->property(0, modeID), 1u);

    // A device that dies before the first change has taken none: `timeout`.
    transport->afterWrite = nullptr;
    // stateChanges() is a running total, so adding 1 leaves room for a single change, which the
    // switch to host mode uses up.
    device->setFaults(Faults{.powerCutAfter = device->stateChanges() + 1});
    EXPECT_EQ(link.apply(stages), fail(PeripheralError::timeout));
}

TEST_F(BragiLinkTest, LeaveTriesAgainAfterHalfASecondAndReportsAHostThatKeepsControl) {
    BragiLink& link = connect(wiredConfig());
    auto status = link.files<int>([this](BragiLink::Files&) -> Result<int> {
        // Another program takes the device while the body runs; the first give-back is refused.
        device->setFaults(
            Faults{.orders = {{0x01, Refusal{.status = 9, .times = 1}}}, .otherHost = true});
        return 1;
    });
    // The body returned 1, but a device that could not be given back turns that success into an
    // error.
    EXPECT_EQ(status, fail(PeripheralError::hostControlled));
    // There is one more attempt after the pause, and then the link gives up.
    EXPECT_EQ(pauses, (std::vector<double>{0.5}));
    EXPECT_EQ(requestsOf(0x01).size(), 3u);  // host, refused device, device again
}

TEST_F(BragiLinkTest, SettlesADeviceLeftInHostModeBeforeTheNextRead) {
    BragiLink& link = connect(wiredConfig());
    ASSERT_TRUE(link.isWired());
    // The device falls silent once the first stage is written: the batch and its give-back fail.
    transport->afterWrite = [this](ByteView report) {
        // The hook runs after the report was written, so the device has already taken this stage
        // when it falls silent.
        if (report[3] == 0x01 && report[4] == 0x18) device->setFaults(Faults{.isSilent = true});
    };
    EXPECT_EQ(link.apply({Change::stage(Stage::first, {.dpi = 400}),
                          Change::stage(Stage::second, {.dpi = 500})}),
              fail(PeripheralError::unverified));
    EXPECT_EQ(device->property(0, modeID), 2u);
    // hosted() without a body lists the addresses still to be given back; 0 is the wired device.
    EXPECT_EQ(link.hosted(), std::set<std::uint8_t>{0});

    transport->afterWrite = nullptr;
    device->setFaults(Faults{});
    device->clearRequests();
    // The first stage, active, holds the 400 written before the device fell silent.
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), reads(400));
    // The first three requests settle the mode, with the set order among them, and only the last
    // one reads the DPI. Without them the device would stay in host mode after the failed batch.
    EXPECT_EQ(orders(), (std::vector<std::uint8_t>{0x02, 0x01, 0x02, 0x02}));
    EXPECT_EQ(device->property(0, modeID), 1u);
    EXPECT_TRUE(link.hosted().empty());
}

TEST_F(BragiLinkTest, NotesAFailedRequestAndForgetsItWhenItSucceeds) {
    BragiLink& link = connect(wiredConfig());
    device->setFaults(Faults{.properties = {{dpiID, Refusal{.status = 9, .times = 1}}}});
    // Status 9, unlike status 3, is not tried again. A repeat would succeed here, as the refusal
    // holds for one request, and no failure would be seen.
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), fail(PeripheralError::failure));
    // Finds the note by the bytes of the DPI read: the session number 01, the order 02, then the
    // id 20 00, low byte first. An empty string means that there is no such note.
    auto noted = [this] {
        for (const std::string& line : readings.lines())
            if (line.find("00 01 01 02 20 00") != std::string::npos) return line;
        return std::string();
    };
    EXPECT_NE(noted().find("-> rejected(9)"), std::string::npos) << noted();
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), reads(800));
    EXPECT_EQ(noted(), "");
}

TEST_F(BragiLinkTest, AnAbsentPeripheralTimesOut) {
    BragiLink& link = connect(receiverConfig(EmulatedFraming::classic));
    // Only the presence of an answer matters, since the answer is false behind a receiver. The
    // framing is thus settled while the peripheral can still reply.
    ASSERT_TRUE(link.isWired().has_value());
    device->setPeripheral(BragiEmulator::Peripheral::asleep);
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), fail(PeripheralError::timeout));
    device->setPeripheral(BragiEmulator::Peripheral::missing);
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), fail(PeripheralError::timeout));
    // The receiver still answers for itself, so the timeouts above come from the peripheral alone.
    EXPECT_EQ(link.number(Property::links, Target::receiver, 1), reads(1));
}

TEST_F(BragiLinkTest, ARefusedSessionOpeningFailsAndASilentPeripheralTimesOut) {
    BragiLink& link = connect(receiverConfig());
    device->setFaults(Faults{.refusedSessions = 1});
    // A refusal is an answer, so the result is `failure`, not `timeout`, and the link does not go
    // on to the classic framing as it does after silence. No framing is kept, and the next request
    // detects it afresh.
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), fail(PeripheralError::failure));
    EXPECT_EQ(link.framing(), std::nullopt);
    device->setFaults(Faults{.isPeripheralSilent = true});
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), fail(PeripheralError::timeout));
    EXPECT_EQ(link.number(Property::pollingRate, Target::receiver, 1), reads(4));
}

TEST_F(BragiLinkTest, TakesNoStaleOrForeignReportForAnAnswer) {
    BragiLink& link = connect(receiverConfig());
    device->setFaults(Faults{.sendsStale = true, .sendsOutside = true});
    // Reports that do not belong to the open request are passed over until its own answer arrives.
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), reads(800));
    device->setFaults(Faults{.corruptAnswers = 1});
    // A corrupt answer is not passed over like a stale report; it ends the request with a failure.
    EXPECT_EQ(link.number(Property::dpi, Target::peripheral, 2), fail(PeripheralError::failure));
}

TEST_F(BragiLinkTest, HostedBodiesRunOnlyOnClassicDevicesInDeviceMode) {
    BragiLink& sessions = connect(wiredConfig());
    auto skipped = sessions.hosted<int>([](BragiLink::Hosted&) -> Result<int> { return 1; });
    ASSERT_TRUE(skipped);
    // A skipped body is a success without a value, which callers can tell from a body that ran and
    // failed.
    EXPECT_EQ(*skipped, std::nullopt);

    Config hiding = wiredConfig(EmulatedFraming::classic);
    // The DPI can be read only in host mode here: the plain read finds no value, and the read
    // inside the hosted body gets 800.
    hiding.hiddenOutsideHost = {dpiID};
    BragiLink& classic = connect(hiding);
    EXPECT_EQ(classic.number(Property::dpi, Target::peripheral, 2), noValue());
    auto ran =
        classic.hosted<std::uint64_t>([this](BragiLink::Hosted& access) -> Result<std::uint64_t> {
            EXPECT_EQ(device->property(0, modeID), 2u);
            auto dpi = access.read(Property::dpi);
            if (!dpi) return fail(dpi.error());
            // The first dereference opens the Result and the second the optional in it, since a
            // read can succeed without finding a value.
            return Bragi::number(**dpi, 2);
        });
    EXPECT_EQ(ran, reads(800));
    EXPECT_EQ(device->property(0, modeID), 1u);
}

TEST(BragiLinkLength, OnlyTheTwoReportLengthsAreTaken) {
    // The threadsafe style runs the death check in a newly started copy of the test program
    // instead of going on in a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ReadingNotes notes;
    auto device = std::make_shared<BragiEmulator>(BragiEmulator::Config{});
    // A wrong length ends the program with this message; it is not reported as an error the caller
    // could handle.
    EXPECT_DEATH(BragiLink(device, 63, notes, true), "64 or 512");
}

TEST(BragiEmulatorStrictness, RefusesASessionItNeverGave) {
    BragiEmulator device(BragiEmulator::Config{});
    Bytes request(64, 0);
    request[1] = 0x01;
    request[2] = 0x42;  // never handed out
    request[3] = 0x02;
    request[4] = 0x20;
    ASSERT_TRUE(device.write(request));
    auto answer = device.receive(Seconds{1.0});
    ASSERT_TRUE(answer);
    // 0x0F in byte 1 is how the emulator refuses a session number it did not hand out.
    EXPECT_EQ((*answer)[1], 0x0F);
    request.resize(63);
    ASSERT_TRUE(device.write(request));
    // A report one byte short is taken by write() but gets no answer, so the mistake shows only as
    // a timeout.
    EXPECT_EQ(device.receive(Seconds{1.0}), fail(PeripheralError::timeout));
}

}  // namespace
}  // namespace cobaltine::corsair
