// The LampArray driver end to end against the emulated device: what it reads, the exact reports
// it writes, and how it hands the lamps back when a step fails.
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>
#include <thread>

#include "emulators/lamparray/LampArrayEmulator.h"
#include "peripherals/contract/DriverCatalog.h"
#include "peripherals/contract/JobCancellation.h"
#include "peripherals/lamparray/LampArray.h"
#include "tests/peripherals/lamparray/LampReports.h"
#include "tests/support/FakeFeatureTransport.h"

using namespace cobaltine;

namespace {

using Emulator = LampArrayEmulator;
using namespace cobaltine::testing::lamps;
using Kind = LightEffect::Kind;

// Runs the driver against an emulated device, or a scripted transport, and compares the returned
// errors, the recorded writes and the driver's own idea of who holds the lamps. Making a device
// reads its attributes report and writes nothing. Setting a fixed colour or off then sends a
// take-over and one range update, in that order, and checks the control mode by reading it back; a
// failed step leads to a hand-back. Faults set on the emulator last until replaced, so where a
// setup call has to succeed they are set after it. Tests build their own emulators and share no
// state.
constexpr std::uint8_t lampRange = 0x35;
constexpr RGB lampRed{255, 0, 0};

// A device made by the standard catalogue's usage profile, as a device source would make it.
std::shared_ptr<LampArray> opened(const std::shared_ptr<Emulator>& emulator) {
    // The profile works from the interface's descriptor, so the report IDs are looked up there
    // rather than taken from the fixed set.
    auto made =
        UsageProfile::lampArray().make(emulator, emulator->candidate(), emulator->interface());
    // An EXPECT with a null return, because gtest's ASSERT macros return void and cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(made.has_value());
    if (!made) return nullptr;
    // The profile returns a general device pointer. The cast gives null if it made some other
    // driver, which the caller sees as a null device.
    return std::dynamic_pointer_cast<LampArray>(*made);
}

// A device as another driver's catalogue makes it, with the effect probe on.
std::shared_ptr<LampArray> probing(const std::shared_ptr<Emulator>& emulator) {
    // The last argument turns the effect probe on. The report IDs are the fixed ones, so no
    // descriptor is consulted here.
    auto made = LampArray::make(emulator, LampArray::Reports::fixed, "Probe", true, std::nullopt,
                                std::nullopt, true);
    EXPECT_TRUE(made.has_value());
    return made ? *made : nullptr;
}

LightEffect fixed(RGB color) {
    return LightEffect(Kind::fixed, {color});
}

// Gives nullopt both when the state cannot be read and when there are no zones, as with zero
// lamps. The front zone is enough because a LampArray has just one.
std::optional<LightEffect> effectOf(LampArray& device) {
    const auto state = device.lightingState();
    if (!state || state->zones.empty()) return std::nullopt;
    return state->zones.front().effect;
}

std::vector<Emulator::Lamp> lampsOf(int count, Emulator::Lamp lamp) {
    // Parentheses pick the constructor that makes count copies; braces could be taken as a list of
    // elements.
    return std::vector<Emulator::Lamp>(static_cast<std::size_t>(count), lamp);
}

// A descriptor whose LampArray attributes collection declares `attributes` reports of 23 bytes.
Bytes descriptorWith(int attributes) {
    // 05 59 selects usage page 0x59 and 09 01 usage 1, the pair by which the standard catalogue
    // finds LampArrays.
    Bytes d{0x05, 0x59, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00};  // LampArray application collection
    // Report IDs count up from 1, so two reports get IDs 1 and 2. More than five would run into ID
    // 6, which the range update below uses.
    for (int i = 0; i < attributes; ++i)
        d.insert(d.end(), {0x85, static_cast<std::uint8_t>(1 + i), 0x09, 0x02, 0xA1, 0x02,  //
                           0x75, 0x08, 0x95, 0x16, 0xB1, 0x03, 0xC0});  // 22 data bytes
    // The lengths follow from the report counts plus one ID byte: 9 + 1 = 10 for the range update
    // and 1 + 1 = 2 for control.
    d.insert(d.end(), {0x85, 0x06, 0x09, 0x60, 0xA1, 0x02, 0x75, 0x08, 0x95, 0x09, 0xB1, 0x02,
                       0xC0,  // range update
                       0x85, 0x07, 0x09, 0x70, 0xA1, 0x02, 0x75, 0x08, 0x95, 0x01, 0xB1, 0x02,
                       0xC0,  // control
                       0xC0});
    return d;
}

}  // namespace

TEST(LampArray, ReportIdsComeFromTheDescriptor) {
    // These IDs differ from the fixed 0x31, 0x35 and 0x36, so a lookup that fell back to the fixed
    // set would show up here.
    const Emulator emulator({.attributesID = 0x01, .rangeID = 0x06, .controlID = 0x07});
    const HIDInterface interface = emulator.interface();
    // Lengths include the report ID byte: 22 data bytes make 23.
    EXPECT_EQ(interface.featureReportsWithin(LampArray::Reports::attributesUsage),
              (ReportLengths{{1, 23}}));
    EXPECT_EQ(interface.featureReportsWithin(LampArray::Reports::rangeUsage),
              (ReportLengths{{6, 10}}));
    EXPECT_EQ(interface.featureReportsWithin(LampArray::Reports::controlUsage),
              (ReportLengths{{7, 2}}));
    EXPECT_EQ(LampArray::Reports::in(emulator.interface()), (LampArray::Reports{1, 6, 7}));
    EXPECT_EQ(LampArray::Reports::fixed, (LampArray::Reports{0x31, 0x35, 0x36}));
    EXPECT_EQ(LampArray::Reports::fixed.lengths(),
              (ReportLengths{{0x31, 23}, {0x35, 10}, {0x36, 2}}));

    // The same hand-built descriptor is accepted with one attributes report and refused with two,
    // since the choice between IDs 1 and 2 would be ambiguous. An empty descriptor gives nullopt
    // as well, not a set of default IDs.
    HIDInterface twice;
    twice.descriptor = descriptorWith(1);
    EXPECT_EQ(LampArray::Reports::in(twice), (LampArray::Reports{1, 6, 7}));
    twice.descriptor = descriptorWith(2);
    EXPECT_EQ(LampArray::Reports::in(twice), std::nullopt);
    EXPECT_EQ(LampArray::Reports::in(HIDInterface{}), std::nullopt);
}

// Opening may read but must not write, so a device that is merely found keeps its own lighting.
// The identity joins the name and product ID from the model with the kind read from the attributes
// report.
TEST(LampArray, TheUsageProfileOpensTheDeviceWithoutWriting) {
    const auto emulator = std::make_shared<Emulator>(
        Emulator::Model{.name = "Lamp Keyboard", .vendorID = 0x1234, .productID = 0x5678});
    const auto device = opened(emulator);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->count(), 24);
    EXPECT_EQ(device->reports(), LampArray::Reports::fixed);
    EXPECT_EQ(device->identify(),
              (PeripheralIdentity{"Lamp Keyboard", std::nullopt, std::nullopt, std::nullopt,
                                  PeripheralKind::keyboard, false, ProductID{0x1234, 0x5678},
                                  UnitKey(0x1234, 0x5678, std::nullopt)}));
    // The call succeeds and holds no value: having no battery reading is not an error for this
    // driver. Calling value() on a failed result would not get this far.
    EXPECT_EQ(device->battery().value(), std::nullopt);
    EXPECT_TRUE(emulator->writes().empty());

    // Both transport names have to map to the same connection. The name is streamed so that a
    // failure tells which one broke.
    for (const std::string transport : {"Bluetooth", "Bluetooth Low Energy"}) {
        const auto wireless = std::make_shared<Emulator>(Emulator::Model{.transport = transport});
        EXPECT_EQ(opened(wireless)->identify()->connection, Connection::bluetooth) << transport;
    }
}

TEST(LampArray, TheUsageProfileLeavesInterfacesWithoutTheReports) {
    const auto emulator = std::make_shared<Emulator>();
    HIDInterface bare = emulator->interface();
    // The emulator itself would still answer. Only the descriptor handed to the profile is
    // ambiguous, with two attributes reports, so the refusal has to come from the descriptor
    // lookup and be notSupported rather than a transport error.
    bare.descriptor = descriptorWith(2);
    const auto made = UsageProfile::lampArray().make(emulator, emulator->candidate(), bare);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(peripheralError(made.error()), PeripheralError::notSupported);
}

TEST(LampArray, LampArrayKindGivesTheDeviceKind) {
    // 3 stands for a kind without a mapping, which gives unknown instead of failing the open.
    // 0x10001 masked to 16 bits is 1, hence keyboard.
    const std::vector<std::pair<std::uint32_t, PeripheralKind>> table{
        {1, PeripheralKind::keyboard},       {2, PeripheralKind::mouse},
        {11, PeripheralKind::headset},       {3, PeripheralKind::unknown},
        {0x10001, PeripheralKind::keyboard},  // only the low 16 bits count
    };
    for (const auto& [lampArrayKind, kind] : table) {
        const auto emulator =
            std::make_shared<Emulator>(Emulator::Model{.lampArrayKind = lampArrayKind});
        EXPECT_EQ(opened(emulator)->kind(), kind) << lampArrayKind;
    }
}

TEST(LampArray, AttributesReplyIsChecked) {
    // Bytes 1 and 2 hold the lamp count, low byte first: 18 00 is 24.
    Bytes attributes{0x31, 0x18, 0x00};
    // 19 bytes is the shortest reply accepted, because the four-byte kind field covers offsets 15
    // to 18. The last four bytes of a full 23-byte report may be absent.
    attributes.resize(19, 0x00);
    attributes[15] = 0x02;  // mouse
    const auto withReply = [](Bytes reply) {
        auto transport = std::make_shared<FakeFeatureTransport>();
        // The handler keeps its own copy of the reply. The transport lives on inside the returned
        // driver after this lambda's parameter is gone, so a reference would dangle.
        transport->onFeature([reply](std::uint8_t, int) -> AnyResult<Bytes> { return reply; });
        return LampArray::make(transport, LampArray::Reports::fixed, "x", false, std::nullopt,
                               std::nullopt, false);
    };
    const auto accepted = withReply(attributes);
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ((*accepted)->count(), 24);
    EXPECT_EQ((*accepted)->kind(), PeripheralKind::mouse);

    // 18 bytes cut off the last byte of the kind field, so the reply is refused rather than read
    // with a partial kind.
    Bytes tooShort = attributes;
    tooShort.resize(18);
    EXPECT_EQ(withReply(tooShort).error(), PeripheralError::invalidResponse);
    Bytes otherID = attributes;
    // The length and contents are still good; the ID byte alone must be enough to refuse a reply
    // that belongs to another report.
    otherID[0] = 0x32;
    EXPECT_EQ(withReply(otherID).error(), PeripheralError::invalidResponse);
}

// A failure while reading the attributes makes the whole make call fail, and the transport's error
// comes through unchanged: timeout stays timeout. A silent emulator shows up as a transport error.
TEST(LampArray, AttributesReadFailurePassesPeripheralErrorsOn) {
    auto transport = std::make_shared<FakeFeatureTransport>();
    transport->failAll(AnyError(PeripheralError::timeout));
    EXPECT_EQ(LampArray::make(transport, LampArray::Reports::fixed, "x", false, std::nullopt,
                              std::nullopt, false)
                  .error(),
              PeripheralError::timeout);

    const auto silent = std::make_shared<Emulator>();
    silent->setFaults({.isSilent = true});
    EXPECT_EQ(LampArray::make(silent, LampArray::Reports::fixed, "x", false, std::nullopt,
                              std::nullopt, false)
                  .error(),
              PeripheralError::transport);
}

TEST(LampArray, ReportLines) {
    const auto emulator = std::make_shared<Emulator>(Emulator::Model{.lampArrayKind = 11});
    // The second line is the full 23-byte reply in hex. 18 00 after the ID is the count 24, and 0b
    // 00 00 00 at offset 15 is kind 11, shown as headset in the first line.
    EXPECT_EQ(opened(emulator)->report(),
              (std::vector<std::string>{
                  "lamps 24 kind headset",
                  "lamparray attributes -> 31 18 00 60 cc 05 00 d0 fb 01 00 30 75 00 00 0b 00 00 "
                  "00 10 27 00 00",
              }));
}

TEST(LampArray, LightingStateIsOneVolatileZone) {
    const auto device = opened(std::make_shared<Emulator>());
    const auto state = device->lightingState();
    ASSERT_TRUE(state.has_value());
    ASSERT_EQ(state->zones.size(), 1u);
    const auto& zone = state->zones.front();
    EXPECT_EQ(zone.zone, LightZone(0, LightZone::Place::general));
    EXPECT_EQ(zone.brightness, std::nullopt);
    // Before the host sets anything the effect reads as automatic, meaning that the device runs
    // its own lighting.
    EXPECT_EQ(zone.effect, LightEffect(Kind::automatic));
    // The order of the offered effects is checked too, and fixed takes a palette of exactly one
    // colour. This list is what setEffect holds a request against.
    ASSERT_EQ(zone.effects.size(), 3u);
    EXPECT_EQ(zone.effects[0].kind(), Kind::automatic);
    EXPECT_EQ(zone.effects[1].kind(), Kind::fixed);
    EXPECT_EQ(zone.effects[1].palettes(), std::vector{EffectPalette::colors(1)});
    EXPECT_EQ(zone.effects[2].kind(), Kind::off);
    EXPECT_TRUE(state->isVolatile);
    EXPECT_EQ(state->brightness, std::nullopt);
    EXPECT_EQ(state->idle, std::nullopt);
    EXPECT_FALSE(state->isLinked);

    // With no lamps there is no zone to offer, so the state is empty yet still a success. Setting
    // a colour is then refused as an invalid value; a range ending at count - 1 would have no
    // meaning for a count of 0.
    const auto dark = opened(std::make_shared<Emulator>(Emulator::Model{.lampCount = 0}));
    EXPECT_TRUE(dark->lightingState()->isEmpty());
    EXPECT_EQ(dark->setEffect(fixed(lampRed), all, std::nullopt).error(),
              PeripheralError::invalidValue);
}

TEST(LampArray, FixedRedOnTwentyFourLampsAndOff) {
    const auto emulator = std::make_shared<Emulator>();
    const auto device = opened(emulator);

    ASSERT_TRUE(device->setEffect(fixed(lampRed), all, 3).has_value());  // the profile is ignored
    // The range update carries a flag byte, first lamp 0, last lamp 0x0017, then red, green, blue
    // and intensity. The last lamp is inclusive: 24 lamps end at 23, or 0x17. The take-over has to
    // come first because the device ignores range updates while it is autonomous.
    EXPECT_EQ(emulator->writes(),
              (std::vector<Bytes>{
                  takeOver, {lampRange, 0x01, 0x00, 0x00, 0x17, 0x00, 0xFF, 0x00, 0x00, 0xFF}}));
    EXPECT_FALSE(emulator->isAutonomous());
    EXPECT_EQ(emulator->lamps(), lampsOf(24, {lampRed, 0xFF}));
    EXPECT_TRUE(device->holdsLights());
    EXPECT_EQ(effectOf(*device), fixed(lampRed));

    ASSERT_TRUE(device->setEffect(LightEffect(Kind::off), all, std::nullopt).has_value());
    // The take-over is sent again although the host already holds the lamps, so two effects make
    // four writes. Off is a range update with black and intensity 0, not a hand-back: the lamps
    // stay dark under host control.
    EXPECT_EQ(
        emulator->writes(),
        (std::vector<Bytes>{takeOver,
                            {lampRange, 0x01, 0x00, 0x00, 0x17, 0x00, 0xFF, 0x00, 0x00, 0xFF},
                            takeOver,
                            {lampRange, 0x01, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00}}));
    EXPECT_EQ(emulator->lamps(), lampsOf(24, {RGB{}, 0x00}));
    EXPECT_EQ(effectOf(*device), LightEffect(Kind::off));
}

TEST(LampArray, EffectsTheDeviceDoesNotTakeWriteNothing) {
    const auto emulator = std::make_shared<Emulator>();
    const auto device = opened(emulator);
    // Each row breaks one rule. The first seven spoil the effect: too many or too few colours, an
    // extra setting, a kind that is not offered, or a colour given to off. The last four spoil the
    // zones: none, a different place, a different index, or the right zone twice.
    const std::vector<std::pair<LightEffect, std::vector<LightZone>>> refused{
        {LightEffect(Kind::fixed, {lampRed, lampRed}), all},
        {LightEffect(Kind::fixed, {}), all},
        {LightEffect(Kind::fixed, {lampRed}, 2), all},
        {LightEffect(Kind::fixed, {lampRed}, std::nullopt, true), all},
        {LightEffect(Kind::fixed, {lampRed}, std::nullopt, false, true), all},
        {LightEffect(Kind::breathing, {lampRed}), all},
        {LightEffect(Kind::off, {lampRed}), all},
        {fixed(lampRed), {}},
        {fixed(lampRed), {LightZone(0)}},
        {fixed(lampRed), {LightZone(1, LightZone::Place::general)}},
        {fixed(lampRed), {LampArray::zone(), LampArray::zone()}},
    };
    for (const auto& [effect, zones] : refused)
        EXPECT_EQ(device->setEffect(effect, zones, std::nullopt).error(),
                  PeripheralError::invalidValue)
            << effect.toJson().dump() << " on " << zones.size() << " zones";
    // Checked after the whole table: a request must be refused before the take-over, or a bad one
    // would leave the lamps under host control.
    EXPECT_TRUE(emulator->writes().empty());
    EXPECT_EQ(device->setBrightness(50, all, std::nullopt).error(), PeripheralError::notSupported);
    EXPECT_EQ(device->setLightIdle(60, std::nullopt, std::nullopt).error(),
              PeripheralError::notSupported);
}

TEST(LampArray, AutomaticHandsBackOnlyWhatTheHostHolds) {
    // Automatic acts on the mode read from the device as well as on the driver's own flag, so it
    // can skip a needless write and still release lamps that this driver did not take.
    const auto emulator = std::make_shared<Emulator>();
    const auto device = opened(emulator);

    // Already autonomous and not held: a read, no write.
    ASSERT_TRUE(device->setEffect(LightEffect(Kind::automatic), all, std::nullopt).has_value());
    EXPECT_TRUE(emulator->writes().empty());

    ASSERT_TRUE(device->setEffect(fixed(lampRed), all, std::nullopt).has_value());
    ASSERT_TRUE(device->setEffect(LightEffect(Kind::automatic), all, std::nullopt).has_value());
    EXPECT_EQ(emulator->writes().back(), handBack);
    EXPECT_TRUE(emulator->isAutonomous());
    EXPECT_FALSE(device->holdsLights());
    EXPECT_EQ(effectOf(*device), LightEffect(Kind::automatic));

    // Left under host control by someone else: handed back too.
    emulator->setAutonomous(false);
    ASSERT_TRUE(device->setEffect(LightEffect(Kind::automatic), all, std::nullopt).has_value());
    // Three writes came before: take-over, range update and hand-back. The fourth is the single
    // hand-back for the mode changed behind the driver's back, since holdsLights was already false
    // by then.
    EXPECT_EQ(emulator->writes().size(), 4u);
    EXPECT_EQ(emulator->writes().back(), handBack);
    EXPECT_TRUE(emulator->isAutonomous());
}

TEST(LampArray, AControlWriteThatDoesNotStickIsHandedBackAndUnverified) {
    const auto emulator = std::make_shared<Emulator>();
    // A lost report is accepted and recorded but has no effect, so the write itself returns no
    // error. Only reading the mode back reveals that the device is still autonomous.
    emulator->setFaults({.lost = {control}});
    const auto device = opened(emulator);

    EXPECT_EQ(device->setEffect(fixed(lampRed), all, std::nullopt).error(),
              PeripheralError::unverified);
    EXPECT_EQ(emulator->writes(),
              (std::vector<Bytes>{takeOver,
                                  {lampRange, 0x01, 0x00, 0x00, 0x17, 0x00, 0xFF, 0x00, 0x00, 0xFF},
                                  handBack}));
    // The hand-back is lost too, but the device was autonomous throughout, so its mode reads as
    // handed back and the driver lets go.
    EXPECT_FALSE(device->holdsLights());
    EXPECT_EQ(effectOf(*device), LightEffect(Kind::automatic));
    EXPECT_EQ(emulator->lamps(), lampsOf(24, {}));  // ignored while autonomous
}

TEST(LampArray, FailedStepsHandBackAndReportTheStepsError) {
    struct Case {
        const char* what;
        LampArrayEmulator::Faults faults;
        PeripheralError error;
        bool holdsLights;  // afterwards: the hand-back failed
    };
    // In the second case the take-over and the hand-back are both refused, so the lamps count as
    // still held. In the third the hand-back is accepted but lost: the mode still reads as host
    // control, and that unverified result is reported in place of the range update's transport
    // error.
    const std::vector<Case> cases{
        {"range refused, hand-back works",
         {.refused = {lampRange}},
         PeripheralError::transport,
         false},
        {"control refused, hand-back cannot be written",
         {.refused = {control}},
         PeripheralError::transport,
         true},
        {"range refused, device stays under host control",
         {.refused = {lampRange}, .lost = {control}},
         PeripheralError::unverified,
         true},
    };
    for (const Case& c : cases) {
        const auto emulator = std::make_shared<Emulator>();
        const auto device = opened(emulator);
        // Blue is set before the faults, so the device is already under host control, and a kept
        // effect (blue) can be told from the requested one (red).
        ASSERT_TRUE(device->setEffect(fixed(RGB{0, 0, 255}), all, std::nullopt).has_value());
        emulator->setFaults(c.faults);

        EXPECT_EQ(device->setEffect(fixed(lampRed), all, std::nullopt).error(), c.error) << c.what;
        // Refused writes are recorded as well, so the attempted hand-back is last even in the case
        // where the device turns it down.
        EXPECT_EQ(emulator->writes().back(), handBack) << c.what;
        EXPECT_EQ(device->holdsLights(), c.holdsLights) << c.what;
        // A failed hand-back keeps the effect the host last set.
        EXPECT_EQ(effectOf(*device),
                  c.holdsLights ? fixed(RGB{0, 0, 255}) : LightEffect(Kind::automatic))
            << c.what;
    }
}

TEST(LampArray, LeavingTemporaryMode) {
    const auto emulator = std::make_shared<Emulator>();
    const auto device = opened(emulator);
    // Nothing is held yet, so leaving succeeds without a write. It can therefore be called without
    // first checking holdsLights.
    ASSERT_TRUE(device->leaveTemporaryMode().has_value());
    EXPECT_TRUE(emulator->writes().empty());

    ASSERT_TRUE(device->setEffect(fixed(lampRed), all, std::nullopt).has_value());
    emulator->setFaults({.isSilent = true});
    // After a failed hand-back the driver must go on reporting the lamps as held, with their
    // effect. That is what lets the second call below try again instead of returning early as the
    // first did.
    EXPECT_EQ(device->leaveTemporaryMode().error(), PeripheralError::transport);
    EXPECT_TRUE(device->holdsLights());
    EXPECT_EQ(effectOf(*device), fixed(lampRed));

    emulator->setFaults({});
    ASSERT_TRUE(device->leaveTemporaryMode().has_value());
    EXPECT_EQ(emulator->writes().back(), handBack);
    EXPECT_TRUE(emulator->isAutonomous());
    EXPECT_FALSE(device->holdsLights());
    EXPECT_EQ(effectOf(*device), LightEffect(Kind::automatic));
}

TEST(LampArray, EffectProbeRewritesAutonomousMode) {
    const auto emulator = std::make_shared<Emulator>();
    const auto device = probing(emulator);
    // The probe writes back the mode the device already has: it reads 1, sends the hand-back and
    // reads 1 again, so a device in its own lighting sees no change.
    ASSERT_TRUE(device->rewrite(Stored::effect).has_value());
    EXPECT_EQ(emulator->writes(), std::vector<Bytes>{handBack});
    EXPECT_EQ(device->rewrite(Stored::brightness).error(), PeripheralError::notSupported);
    EXPECT_TRUE(device->probeRevisions().empty());

    // Under host control there is nothing of the device's own to write again.
    ASSERT_TRUE(device->setEffect(fixed(lampRed), all, std::nullopt).has_value());
    const auto written = emulator->writes().size();
    EXPECT_EQ(device->rewrite(Stored::effect).error(), PeripheralError::notSupported);
    EXPECT_EQ(emulator->writes().size(), written);
    {
        // Asked to stop, the refusal says that nothing was sent: a stopped probe ends at once.
        std::stop_source stop;
        stop.request_stop();
        // The rewrite calls take no token; the job object makes the stop request known to them for
        // as long as it is in scope. It needs a name, since an unnamed temporary would end with
        // its own statement.
        const JobCancellation job(stop.get_token());
        EXPECT_EQ(device->rewrite(Stored::effect).error(), PeripheralError::cancelled);
        // Without the stop request this gives notSupported, so cancellation is looked at before
        // the question whether the value can be probed.
        EXPECT_EQ(device->rewrite(Stored::brightness).error(), PeripheralError::cancelled);
        EXPECT_EQ(emulator->writes().size(), written);
    }

    emulator->setFaults({.isSilent = true});
    // The lamps are still held from the fixed red above, yet the answer is transport, not
    // notSupported: the probe asks the device for its mode instead of relying on the driver's
    // flag.
    EXPECT_EQ(device->rewrite(Stored::effect).error(), PeripheralError::transport);

    // The standard catalogue never probes.
    EXPECT_EQ(opened(std::make_shared<Emulator>())->rewrite(Stored::effect).error(),
              PeripheralError::notSupported);
}

TEST(LampArray, EffectProbeThatDoesNotReadBackIsUnverified) {
    auto transport = std::make_shared<FakeFeatureTransport>();
    // One lamp, with the other fields left at zero by the resize to the full 23 bytes.
    Bytes attributes{0x31, 0x01, 0x00};
    attributes.resize(23);
    transport->store(attributes);
    // The mode must start as autonomous, or the probe would be refused before it wrote anything.
    transport->store({control, 0x01});
    // A device that drops out of its own lighting when told to keep it.
    transport->onSetFeature([&](ByteView) -> AnyStatus {
        // The write succeeds but flips the stored mode to 0. The probe reads 1, sends 1 and then
        // reads 0, and that mismatch is what makes it unverified.
        transport->store({control, 0x00});
        return {};
    });
    auto device = LampArray::make(transport, LampArray::Reports::fixed, "x", false, std::nullopt,
                                  std::nullopt, true);
    ASSERT_TRUE(device.has_value());
    EXPECT_EQ((*device)->rewrite(Stored::effect).error(), PeripheralError::unverified);
}

TEST(LampArray, MalformedControlRepliesAreInvalidResponses) {
    // In order: too short, a mode that is neither 0 nor 1, another report's ID, and one byte too
    // long. The length has to match exactly here, unlike the attributes reply, which may be cut to
    // 19 bytes.
    for (const Bytes& reply :
         {Bytes{control}, Bytes{control, 0x02}, Bytes{0x37, 0x01}, Bytes{control, 0x01, 0x00}}) {
        auto transport = std::make_shared<FakeFeatureTransport>();
        Bytes attributes{0x31, 0x01, 0x00};
        attributes.resize(23);
        transport->onFeature([&](std::uint8_t id, int) -> AnyResult<Bytes> {
            // The attributes reply stays valid so that make succeeds and the control reply alone
            // is at fault. Capturing by reference works because the device is used and destroyed
            // within the same pass of the loop.
            if (id == control) return reply;
            return attributes;
        });
        auto device = LampArray::make(transport, LampArray::Reports::fixed, "x", false,
                                      std::nullopt, std::nullopt, true);
        ASSERT_TRUE(device.has_value());
        EXPECT_EQ((*device)->rewrite(Stored::effect).error(), PeripheralError::invalidResponse);
        EXPECT_EQ((*device)->setEffect(LightEffect(Kind::automatic), all, std::nullopt).error(),
                  PeripheralError::invalidResponse);
    }
}

// The take-over and its range update must go out as one unit per call, even with two threads on
// the same device. The order of the two colours is left open; only the pairing of reports is
// checked.
TEST(LampArray, TwoCallersNeverInterleaveTheirReports) {
    const auto emulator = std::make_shared<Emulator>();
    const auto device = opened(emulator);
    const auto setMany = [&](RGB color) {
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(device->setEffect(fixed(color), all, std::nullopt).has_value());
    };
    std::thread first(setMany, lampRed);
    std::thread second(setMany, RGB{0, 0, 255});
    first.join();
    second.join();

    const std::vector<Bytes> writes = emulator->writes();
    // Two threads with 50 calls of two reports make 2 * 50 * 2 = 200. Even positions must then be
    // take-overs and odd ones range updates; one interleaved call would break the pattern.
    ASSERT_EQ(writes.size(), 200u);
    for (std::size_t i = 0; i < writes.size(); i += 2) {
        EXPECT_EQ(writes[i], takeOver) << i;
        EXPECT_EQ(writes[i + 1].front(), lampRange) << i;
    }
}

TEST(LampArray, StandardCatalogue) {
    const DriverCatalog& standard = DriverCatalog::standard();
    EXPECT_EQ(standard.brand, "");
    EXPECT_TRUE(standard.profiles.empty() && standard.controls.empty() &&
                standard.features.empty() && standard.classic.empty());
    EXPECT_FALSE(standard.bluetooth || standard.system);
    // The ASSERT on the size guards the index below it, as do those on protocols and tested
    // further down. Three protocols are described, but just one is matched by a HID usage.
    ASSERT_EQ(standard.usages.size(), 1u);
    EXPECT_EQ(standard.usages[0].id, "lamparray");
    EXPECT_EQ(standard.usages[0].usage, (HIDUsage{0x59, 0x01}));

    ASSERT_EQ(standard.protocols.size(), 3u);
    const auto& lamps = standard.protocols[0];
    EXPECT_EQ(lamps.name, "HID LampArray");
    EXPECT_EQ(lamps.company, "USB-IF");
    EXPECT_EQ(lamps.identifier, "HID 59:01");
    EXPECT_EQ(lamps.kinds, (std::vector{PeripheralKind::keyboard, PeripheralKind::mouse,
                                        PeripheralKind::headset}));
    EXPECT_EQ(lamps.connections, (std::vector{Connection::wired, Connection::wireless}));
    EXPECT_EQ(standard.protocols[1].name, "VIA");
    EXPECT_EQ(standard.protocols[1].identifier, "HID FF60:61");
    const auto& battery = standard.protocols[2];
    EXPECT_EQ(battery.company, "Bluetooth SIG");
    EXPECT_EQ(battery.identifier, "GATT 180F");
    ASSERT_EQ(battery.tested.size(), 4u);
    // The first and last of the four entries are compared, which pins the list's order and its
    // ends without repeating the middle.
    EXPECT_EQ(battery.tested[0].name, "NIGHTSWORD v2 SD");
    EXPECT_EQ(battery.tested[0].product, (ProductID{0x0A82, 0x2B1C}));
    EXPECT_EQ(battery.tested[3].name, "Naga Pro");
    EXPECT_EQ(battery.tested[3].product, (ProductID{0x1532, 0x0092}));
}
