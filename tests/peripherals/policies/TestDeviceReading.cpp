/*
 * Reads whole devices into a DeviceState and checks what ends up in it. state() reads everything,
 * refreshed() reads some capabilities again over a known state, and opened() identifies the device
 * first and falls back to a partial result on failure. Each fake device shares its FakeScript with
 * the test, so an answer changed later applies to the next read, and the recorded calls show the
 * order of the traffic. Failures come in two sorts: some leave a single capability absent, others
 * end the whole read.
 */
#include <gtest/gtest.h>

#include "peripherals/input/SoftwareKeyMap.h"
#include "peripherals/policies/DeviceReading.h"
#include "peripherals/policies/UnopenedDevice.h"
#include "tests/peripherals/StateFixtures.h"
#include "tests/support/FakeDevice.h"

using namespace cobaltine;
using namespace cobaltine::testing;
using E = PeripheralError;
using C = Capability;
using Calls = std::vector<std::string>;

namespace {

// Slots and accessibility are the parameters because they decide together whether a layout is
// kept: an empty one is dropped when accessible and kept when not.
InputLayout readingLayout(std::vector<int> slots, bool isAccessible = true) {
    return InputLayout(InputLayout::Fields{
        .sets = {InputSet{1, InputSet::Kind::profile, 1, std::nullopt, std::nullopt}},
        .activeSet = 1,
        .slots = std::move(slots),
        .editable = {InputAction::Kind::mouse},
        .isAccessible = isAccessible,
    });
}

// The keys and their caps are tied together by slot, so both lists name the slots 4 and 5.
KeyboardArrangement twoKeys() {
    KeyboardArrangement a;
    a.keys = {{.slot = 4}, {.slot = 5, .x = 1}};
    a.caps = {{4, InputAction::key(0, 0x04)}, {5, InputAction::key(0, 0x05)}};
    return a;
}

// A DPI value is enough for the pointer settings to count as present, unlike the hold stage alone
// in EmptyValuesAreAbsent.
PointerSettings somePointer() {
    return PointerSettings(800, std::nullopt, fixtureRange());
}

// These product numbers differ from the {1, 2} of listing(), so a test can tell which of the two a
// fallback identity was built from.
DeviceCandidate readingCandidate() {
    DeviceCandidate c;
    c.id = 9;
    c.vendorID = 0x1532;
    c.productID = 0x0099;
    return c;
}

// The kind is unknown, which lets a test see whether the kind passed to opened() was filled in.
PeripheralIdentity listing(std::optional<Connection> connection) {
    return PeripheralIdentity{
        "Listed", connection,      std::nullopt, std::nullopt, PeripheralKind::unknown,
        true,     ProductID{1, 2}, std::nullopt};
}

}  // namespace

// A capability that answers notSupported is simply absent, one that fails with invalidValue is
// absent and listed as unreadable, and an error that means the device cannot be reached ends the
// read.
TEST(DeviceReading, FailuresAreClassifiedPerCapability) {
    using Device = FakeDevice<PointerDevice, RateDevice, LightingDevice, SensorDevice>;
    auto script = std::make_shared<FakeScript>();
    script->pointer = fail(E::invalidValue);
    script->rate = std::optional<RateState>{RateState{*PollingRate::make({500}, 500), true}};
    script->lighting = fail(E::notSupported);
    // The sensor is read after the failing capabilities, so its presence shows that the read went
    // on past them.
    script->sensor =
        SensorState({{SensorSetting::angle, Adjustable::unbounded(3, Adjustable::Unit::degrees)}});
    Device device(script);

    const auto read = state(device);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->pointer.has_value());
    EXPECT_TRUE(read->rate.has_value());
    EXPECT_FALSE(read->lighting.has_value());
    EXPECT_TRUE(read->sensor.has_value());
    EXPECT_EQ(read->unreadable, (std::set<C>{C::pointer}));  // notSupported is silent
    // Without pointer or wheel values the software-keys view asks who the device is (a mouse:
    // no drawing).
    EXPECT_EQ(script->calls,
              (Calls{"pointerSettings", "rateState", "lightingState", "identify", "sensorState"}));

    // Here the error itself is returned and no partial state, although the rate was already read
    // by then. The pointer still fails with invalidValue in each round, which does not hide the
    // later error.
    for (E unreachable : {E::transport, E::timeout, E::cancelled, E::asleep}) {
        script->lighting = fail(unreachable);
        EXPECT_EQ(state(device), fail(unreachable)) << toText(unreachable);
    }
}

// A capability that answers without anything to show is treated as absent, and not as unreadable,
// since no reading failed.
TEST(DeviceReading, EmptyValuesAreAbsent) {
    auto script = std::make_shared<FakeScript>();
    // The hold stage is the only content, without a DPI, and that does not keep the pointer
    // settings.
    PointerSettings holdOnly;
    holdOnly.hold = HoldStage(400, true);
    script->pointer = holdOnly;
    // Idle stands at 600 and power-off at 900. The idle option 900 and the power-off option 300
    // would both break the order of the two, which gives offered() something to change.
    PowerState power({{PowerSetting::idle,
                       Adjustable(600, std::vector<int>{60, 600, 900}, Adjustable::Unit::seconds)},
                      {PowerSetting::powerOff,
                       Adjustable(900, std::vector<int>{300, 900}, Adjustable::Unit::seconds)}});
    script->power = power;
    // The options alone, without a current mode, do not make the indicators present.
    script->indicators = IndicatorState{{}, {IndicatorMode::off, IndicatorMode::dpi}};
    AnalogKeysState noKeys;
    script->keys = std::optional<AnalogKeysState>{noKeys};
    script->hosts = std::optional<HostState>{HostState{}};
    FakeDevice<PointerDevice, PowerDevice, IndicatorDevice, AnalogKeyDevice, HostDevice,
               WheelDevice, AudioDevice>
        device(script);

    const auto read = state(device);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->pointer.has_value());
    EXPECT_FALSE(read->indicators.has_value());
    EXPECT_FALSE(read->keys.has_value());
    EXPECT_FALSE(read->hosts.has_value());
    EXPECT_FALSE(read->wheel.has_value());
    EXPECT_FALSE(read->audio.has_value());
    EXPECT_TRUE(read->unreadable.empty());
    // Power is offered in the form that keeps idle below power-off.
    EXPECT_EQ(read->power, power.offered());
    // Without this line the comparison above would also pass if offered() returned its input
    // unchanged.
    EXPECT_NE(read->power, power);
}

// Covers what is read besides the plain settings: notes, sets of keys, means and the journal, all
// within one pass.
TEST(DeviceReading, NotesAndSetsComeInTheirOrder) {
    using Device = FakeDevice<SnapshotDevice, ProfileDevice, InputMapDevice, NotedDevice,
                              PersistentDevice, RestartingDevice, RestorableDevice,
                              PermissionedDevice, TransientDevice, JournaledDevice>;
    auto script = std::make_shared<FakeScript>();
    script->profiles = std::optional<ProfileState>{
        ProfileState::derive(1, {1}, std::nullopt, false, false, false, std::nullopt)};
    // This layout is empty but not accessible, the one combination in which an empty layout is
    // kept.
    script->inputLayout = std::optional<InputLayout>{readingLayout({}, false)};
    script->notes = {DeviceNote::batteryOnlyByConnection};
    // The persistent, restarting and transient sets get different keys, so that a mix-up between
    // them would show.
    script->persistent = std::set<Stored>{Stored::rate};
    script->restarting = std::set<Stored>{Stored::activeProfile};
    script->canRestore = true;
    script->means = {{Stored::rate, Means::available()}};
    script->transient = {Stored::brightness};
    script->journal = Journal::State{Journal::Pending{}};
    Device device(script);

    const auto read = state(device);
    ASSERT_TRUE(read.has_value());
    // An inaccessible layout without slots stays and is noted.
    EXPECT_TRUE(read->inputs.has_value());
    // The order is fixed: the note about the layout comes first, then those the device reports
    // itself, then the one on activation, and the journal last. The checks with back() below rely
    // on that.
    EXPECT_EQ(read->notes, (std::vector<DeviceNote>{
                               DeviceNote::limitedByConnection, DeviceNote::batteryOnlyByConnection,
                               DeviceNote::activationUnconfirmed, DeviceNote::journalPending}));
    EXPECT_EQ(read->persistent, (std::set<Stored>{Stored::rate}));
    EXPECT_EQ(read->restarting, (std::set<Stored>{Stored::activeProfile}));
    // A restore is not offered while the device's own journal is unsettled.
    EXPECT_FALSE(read->canRestore);
    EXPECT_EQ(read->means, script->means);
    EXPECT_EQ(read->transient, script->transient);
    // canRestore is asked before the journal, so its true answer is overruled afterwards and not
    // skipped. beginPass and endPass enclose all the reads.
    EXPECT_EQ(script->calls,
              (Calls{"beginPass", "profileState", "inputLayout", "notes", "persistent",
                     "restarting", "canRestore", "means", "transient", "journalState", "endPass"}));

    // A journal that cannot be read blocks the restore just as a pending one does, and only the
    // note differs.
    script->journal = Journal::State{Journal::Unreadable{}};
    EXPECT_EQ(state(device)->notes.back(), DeviceNote::journalUnreadable);
    EXPECT_FALSE(state(device)->canRestore);
    // Once the journal is recovered or set aside the offer comes back.
    script->journal = Journal::State{Journal::None{}};
    // The last note is again the one on activation, which shows that no journal note was added.
    EXPECT_EQ(state(device)->notes.back(), DeviceNote::activationUnconfirmed);
    EXPECT_TRUE(state(device)->canRestore);
}

// Only the persistent set tolerates an error such as busy, by staying empty. The same error from
// the restarting set ends the read, as do the failures of canRestore and the journal below.
TEST(DeviceReading, ExtraReadsFailAsTheirTableSays) {
    using Device =
        FakeDevice<PersistentDevice, RestartingDevice, RestorableDevice, JournaledDevice>;
    auto script = std::make_shared<FakeScript>();
    Device device(script);
    script->persistent = fail(E::busy);
    const auto read = state(device);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->persistent.empty());

    // An unreachable device ends the read even for the persistent set.
    script->persistent = fail(E::timeout);
    EXPECT_EQ(state(device), fail(E::timeout));
    // Each answer is repaired before the next one is made to fail, or the earlier error would end
    // the read and hide the later one.
    script->persistent = std::set<Stored>{};
    script->restarting = fail(E::busy);
    EXPECT_EQ(state(device), fail(E::busy));
    script->restarting = std::set<Stored>{};
    script->canRestore = fail(E::failure);
    EXPECT_EQ(state(device), fail(E::failure));
    script->canRestore = true;
    script->journal = fail(E::damaged);
    EXPECT_EQ(state(device), fail(E::damaged));
}

// The layout is adjusted with the profile state of the same read, so the profiles have to be read
// before the inputs.
TEST(DeviceReading, ALayoutIsGuardedWithWhatWasReadBeforeIt) {
    auto script = std::make_shared<FakeScript>();
    script->pointer = somePointer();
    const ProfileState profiles =
        ProfileState::derive(1, {1}, std::nullopt, false, false, true, std::nullopt);
    script->profiles = std::optional<ProfileState>{profiles};
    script->inputLayout = std::optional<InputLayout>{readingLayout({1, 2})};
    FakeDevice<PointerDevice, ProfileDevice, InputMapDevice> device(script);
    const auto read = state(device);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->inputs, readingLayout({1, 2}).guarded(true, profiles));

    script->inputLayout = std::optional<InputLayout>{readingLayout({})};
    EXPECT_FALSE(state(device)->inputs.has_value());  // readable and empty
}

TEST(DeviceReading, SoftwareKeysStandInForAMissingLayout) {
    auto script = std::make_shared<FakeScript>();
    script->softwareKeys = std::optional<KeyboardArrangement>{twoKeys()};
    // The expected layout comes from the same drawing, so the test compares the choice of layout
    // and not how a drawing is converted.
    const InputLayout software = SoftwareKeyMap::layout(twoKeys());

    // Neither pointer nor wheel, no layout of its own: the software layout.
    FakeDevice<SoftwareKeysDevice> keyboard(script);
    EXPECT_EQ(state(keyboard)->inputs, software);

    // A pointing device gets it only when it declares software keys itself.
    script->pointer = somePointer();
    FakeDevice<PointerDevice, SoftwareKeysDevice> declared(script);
    EXPECT_EQ(state(declared)->inputs, software);
    // Even an identity that claims to be a keyboard does not help here: pointer values were read
    // and no software keys are declared.
    script->identity->kind = PeripheralKind::keyboard;
    FakeDevice<PointerDevice> pointing(script);
    // The devices in this test share one script, so the calls of the earlier reads have to be
    // cleared first.
    script->calls.clear();
    EXPECT_FALSE(state(pointing)->inputs.has_value());
    // No identify call: the pointer values settle the question before the kind is needed.
    EXPECT_EQ(script->calls, (Calls{"pointerSettings"}));

    // A failed layout reading is not retried through software keys.
    script->inputLayout = fail(E::busy);
    FakeDevice<InputMapDevice, SoftwareKeysDevice> failing(script);
    script->calls.clear();
    const auto read = state(failing);
    EXPECT_FALSE(read->inputs.has_value());
    EXPECT_EQ(read->unreadable, (std::set<C>{C::inputs}));
    // Software keys are declared and scripted, yet they are not asked. A fallback here would
    // present a different layout while the real one is only busy.
    EXPECT_EQ(script->calls, (Calls{"inputLayout"}));

    // The software view's unreachable failure ends the read.
    script->softwareKeys = fail(E::timeout);
    // This device has no input map, so the busy answer left in the script does not touch it and
    // the timeout comes from the software keys.
    EXPECT_EQ(state(keyboard), fail(E::timeout));
}

TEST(DeviceReading, AKeyboardWithoutDrawingGetsTheStandardOne) {
    auto script = std::make_shared<FakeScript>();
    script->identity->kind = PeripheralKind::keyboard;
    // Without any capability the kind in the identity is all there is to decide the layout.
    FakeDevice<> keyboard(script);
    const auto read = state(keyboard);
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->inputs.has_value());
    EXPECT_TRUE(read->inputs->isSoftware());

    script->identity->kind = PeripheralKind::mouse;
    // As a mouse the same device gives an entirely empty state, without notes or unreadable
    // entries.
    EXPECT_EQ(state(keyboard), DeviceState{});
}

// refreshed() starts from the known state and replaces only the capabilities it is given;
// everything else is carried over without asking the device.
TEST(DeviceReading, RefreshReadsOnlyTheGivenCapabilities) {
    using Device = FakeDevice<SnapshotDevice, RateDevice, LightingDevice, TransientDevice>;
    auto script = std::make_shared<FakeScript>();
    script->rate = std::optional<RateState>{RateState{*PollingRate::make({500}, 500), true}};
    script->lighting = fail(E::busy);
    script->transient = {Stored::rate};
    Device device(script);
    const DeviceState known = *state(device);
    // The lighting has to start as unreadable, so that the refresh can show it leaving that set.
    ASSERT_EQ(known.unreadable, (std::set<C>{C::lighting}));

    script->calls.clear();
    script->lighting = fullState().lighting.value();
    // The device would now report no transient settings, but the known set must survive because a
    // refresh does not ask for it.
    script->transient = {};
    DeviceState known2 = known;
    known2.notes = {DeviceNote::asleep};
    known2.unreadable.insert(C::hosts);  // not adopted, not asked: stays out of the refresh
    // The unreadable set goes in as lighting and hosts. Lighting is read successfully and leaves
    // it, while hosts was not asked for and stays.
    const auto fresh = refreshed(device, known2, {C::lighting});
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(fresh->lighting, fullState().lighting);
    EXPECT_EQ(fresh->unreadable, (std::set<C>{C::hosts}));
    EXPECT_EQ(fresh->notes, known2.notes);
    EXPECT_EQ(fresh->transient, (std::set<Stored>{Stored::rate}));
    EXPECT_EQ(fresh->rate, known.rate);
    EXPECT_EQ(script->calls, (Calls{"beginPass", "lightingState", "endPass"}));

    // A failure that concerns one capability puts it back into the unreadable set, and the refresh
    // still succeeds.
    script->lighting = fail(E::unverified);
    EXPECT_EQ(refreshed(device, known, {C::lighting})->unreadable, (std::set<C>{C::lighting}));
    // The rate now fails as asleep, which ends the refresh as a whole, while the lighting error
    // alone would not.
    script->rate = fail(E::asleep);
    EXPECT_EQ(refreshed(device, known, {C::rate, C::lighting}), fail(E::asleep));

    script->calls.clear();
    // An empty set reads nothing and returns the known state, but the pass is still opened and
    // closed.
    EXPECT_EQ(refreshed(device, known, {}), known);
    EXPECT_EQ(script->calls, (Calls{"beginPass", "endPass"}));
}

// The kind passed to opened() fills in for an identity that reports unknown. The name still comes
// from the device.
TEST(DeviceReading, OpenedIdentifiesAndReadsWithoutRestoreCheck) {
    auto script = std::make_shared<FakeScript>();
    script->identity->kind = PeripheralKind::unknown;
    script->rate = std::optional<RateState>{RateState{*PollingRate::make({500}, 500), true}};
    // RestorableDevice is declared so that the missing canRestore call means it was left out, and
    // not that the device lacks it.
    FakeDevice<RateDevice, RestorableDevice> device(script);
    const Opened result = opened(device, readingCandidate(), PeripheralKind::keyboard);
    EXPECT_FALSE(result.isPartial());
    EXPECT_EQ(result.identity.kind, PeripheralKind::keyboard);
    EXPECT_EQ(result.identity.name, "Fake");
    EXPECT_TRUE(result.state.rate.has_value());
    // canRestore is not read; the second identify is the software-keys view's.
    EXPECT_EQ(script->calls, (Calls{"identify", "rateState", "identify"}));
}

// When identifying or reading fails, opened() still returns a result: an identity built from the
// candidate, a state with just a note on the cause, and the error in failure.
TEST(DeviceReading, OpenedFallsBackWithoutDeviceTraffic) {
    UnopenedDevice unopened;
    const Opened result = opened(unopened, readingCandidate(), PeripheralKind::keyboard);
    EXPECT_TRUE(result.isPartial());
    EXPECT_EQ(result.failure, E::failure);
    // The product numbers are those of the candidate and the kind is the one passed in. The
    // identity is marked as not recognized.
    EXPECT_EQ(result.identity, (PeripheralIdentity{std::nullopt, std::nullopt, std::nullopt,
                                                   std::nullopt, PeripheralKind::keyboard, false,
                                                   ProductID{0x1532, 0x0099}, std::nullopt}));
    DeviceState unresponsive;
    unresponsive.notes = {DeviceNote::unresponsive};
    EXPECT_EQ(result.state, unresponsive);
    // Without a kind to fall back on, it remains unknown.
    EXPECT_EQ(opened(unopened, readingCandidate(), std::nullopt).identity.kind,
              PeripheralKind::unknown);

    auto script = std::make_shared<FakeScript>();
    // The note follows the error: asleep has a note of its own, while a general failure gives
    // unresponsive.
    script->identity = fail(E::asleep);
    FakeDevice<> asleep(script);
    EXPECT_EQ(opened(asleep, readingCandidate(), std::nullopt).state.notes,
              (std::vector<DeviceNote>{DeviceNote::asleep}));

    // A failure of the reading after a good identification drops that identity too.
    auto reading = std::make_shared<FakeScript>();
    // The scripted identity is still good here, so the fallback is caused by the rate reading
    // alone.
    reading->rate = fail(E::timeout);
    FakeDevice<RateDevice> timing(reading);
    const Opened partial = opened(timing, readingCandidate(), PeripheralKind::mouse);
    EXPECT_EQ(partial.failure, E::timeout);
    // Both checks tell the fallback from the scripted identity: the product is the candidate's,
    // and the recognized mark is gone.
    EXPECT_EQ(partial.identity.product, (ProductID{0x1532, 0x0099}));
    EXPECT_FALSE(partial.identity.isRecognized);
}

// A device that has a listing uses it in place of the identity built from the candidate. The
// unknown kind is replaced by the one passed in, except over a wireless connection; a missing
// connection is treated like a wired one.
TEST(DeviceReading, AListingIsTheFallbackIdentity) {
    struct Case {
        std::optional<Connection> connection;
        PeripheralKind kind;
    };
    // Over the vendor's receiver a listing keeps its own kind.
    const std::vector<Case> cases{{Connection::wireless, PeripheralKind::unknown},
                                  {Connection::wired, PeripheralKind::mouse},
                                  {std::nullopt, PeripheralKind::mouse}};
    for (const Case& c : cases) {
        auto script = std::make_shared<FakeScript>();
        // Identifying has to fail, since the listing is only the fallback.
        script->identity = fail(E::failure);
        script->listing = listing(c.connection);
        FakeDevice<ListedDevice> device(script);
        const Opened result = opened(device, readingCandidate(), PeripheralKind::mouse);
        EXPECT_EQ(result.identity.kind, c.kind);
        EXPECT_EQ(result.identity.name, "Listed");
        // {1, 2} comes from the listing; the candidate would have given 0x1532 and 0x0099.
        EXPECT_EQ(result.identity.product, (ProductID{1, 2}));
    }
}
