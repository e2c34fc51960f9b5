/*
 * Checks DPI stages, the hold stage, lift-off and polling rates for the two ways a mouse keeps its
 * stages: live, in device properties, or stored, in a profile's properties file. Tests open a
 * preset, call the driver, then look at properties, files and recorded requests, so what was left
 * alone counts as much as what was written. The driver numbers stages from 1, while the device's
 * active stage counts from 0. A stored write must stay in the profile it read, even if the user
 * changes profile meanwhile.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>

#include <fmt/format.h>

#include "CorsairDeviceFixture.h"
#include "emulators/corsair/CorsairPresets.h"

namespace cobaltine::corsair {

namespace {

using StagePreset = BragiEmulator::Config (*)();

// Live stages under another product id, for which the driver has no DPI range: it can still read
// the stages and change the active one, but not their values.
BragiEmulator::Config unknownModel() {
    auto config = CorsairPresets::liveStages();
    config.peripheral[0x0012] = 0x2BFF;
    return config;
}

// The factory profiles store all five stages; the device names its active stored stage or not.
BragiEmulator::Config withoutFifthStage(bool namesStoredStage) {
    // Without property 0x001C the live form is incomplete and the driver has to turn to the stored
    // stages. It can do so only if 0x004F names the active one; the 0 set here means the first.
    auto config = CorsairPresets::liveStages();
    config.peripheral.erase(0x001C);
    if (namesStoredStage) config.peripheral[0x004F] = 0;
    return config;
}

// The stored form's properties file as the device holds it now.
std::map<std::uint16_t, std::uint32_t> storedValues(const BragiEmulator& device) {
    // A file that cannot be parsed gives an empty map, but a device without the file makes `at`
    // throw.
    return BragiProfile::propertyValues(device.files().at(CorsairPresets::firstPropertiesFile))
        .value_or(std::map<std::uint16_t, std::uint32_t>{});
}

}  // namespace

class CorsairStagesTest : public CorsairDeviceFixture {};

TEST_F(CorsairStagesTest, ReadsLiveAndStoredStages) {
    auto& live = open(CorsairPresets::liveStages());
    auto settings = live.pointerSettings();
    ASSERT_TRUE(settings) << toText(settings.error());
    // Stage 2 is the active one. Live stages carry neither colors nor a profile number, unlike the
    // stored ones below.
    EXPECT_EQ(settings->stages,
              DPIStages(2, {DPIStages::Stage(1, 800), DPIStages::Stage(2, 1600)}));
    EXPECT_EQ(settings->liftOff,
              (LiftOffState{.level = 1,
                            .heights = {LiftOffState::Height::low, LiftOffState::Height::medium,
                                        LiftOffState::Height::high}}));
    // The live form can set the DPI directly but has no colors and no hold stage. With the stored
    // form it is the other way round.
    EXPECT_EQ(settings->editable,
              (std::set<PointerSetting>{PointerSetting::dpi, PointerSetting::stageValues,
                                        PointerSetting::activeStage, PointerSetting::liftOff}));
    EXPECT_FALSE(settings->hold);

    auto& stored = open(CorsairPresets::storedStages());
    settings = stored.pointerSettings();
    ASSERT_TRUE(settings) << toText(settings.error());
    // The last argument is the profile the stages belong to. The driver compares it on a write, as
    // the stale case in RefusedWritesSendNothing shows.
    EXPECT_EQ(settings->stages, DPIStages(2,
                                          {DPIStages::Stage(1, 800, std::nullopt, RGB{255, 128, 0}),
                                           DPIStages::Stage(2, 1600, std::nullopt, RGB{0, 0, 255})},
                                          1));
    EXPECT_EQ(settings->hold, HoldStage(400, true, RGB{255, 255, 255}));
    EXPECT_EQ(settings->editable,
              (std::set<PointerSetting>{PointerSetting::stageValues, PointerSetting::activeStage,
                                        PointerSetting::stageColors, PointerSetting::hold,
                                        PointerSetting::liftOff}));
}

TEST_F(CorsairStagesTest, LiveStageReadings) {
    // With `error` set the whole reading must fail. With `stageIDs` at nullopt the reading
    // succeeds but reports no stages.
    struct Case {
        std::string name;
        std::function<BragiEmulator::Config()> config;
        std::optional<PeripheralError> error;
        std::optional<std::vector<int>> stageIDs;
    };
    const std::vector<Case> cases{
        {"mask 0 enables all five",
         [] {
             auto config = CorsairPresets::liveStages();
             // Zero does not mean that no stage is enabled: it stands for all five, the same as
             // 0b11111.
             config.peripheral[0x001F] = 0;
             return config;
         },
         std::nullopt, std::vector<int>{1, 2, 3, 4, 5}},
        {"fourth stage active, mask 0b00011",
         [] {
             auto config = CorsairPresets::liveStages();
             // Counted from 0, so 3 is the fourth stage. Mask 0b00011 enables only the first two,
             // and an active stage outside the mask makes the answer invalid.
             config.peripheral[0x001E] = 3;
             return config;
         },
         PeripheralError::invalidResponse, std::nullopt},
        {"fifth stage unsupported, stored stages", [] { return withoutFifthStage(true); },
         std::nullopt, std::vector<int>{1, 2, 3, 4, 5}},
        {"fifth stage unsupported, no active stored stage", [] { return withoutFifthStage(false); },
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto settings = open(c.config()).pointerSettings();
        if (c.error) {
            EXPECT_EQ(settings, fail(*c.error));
            continue;
        }
        ASSERT_TRUE(settings) << toText(settings.error());
        // Stays nullopt when there are no stages, so that case cannot be mistaken for an empty
        // list.
        std::optional<std::vector<int>> ids;
        if (settings->stages) {
            ids.emplace();
            for (const auto& stage : settings->stages->stages)
                ids->push_back(stage.id);
        }
        EXPECT_EQ(ids, c.stageIDs);
    }
}

TEST_F(CorsairStagesTest, RefusedWritesSendNothing) {
    using Write = std::function<Status(CorsairPeripheral&)>;
    // Each case pairs a device with a write it must refuse and the exact error. `config` is a
    // plain function pointer, so every case gets a freshly built Config.
    struct Case {
        std::string name;
        StagePreset config;
        Write write;
        PeripheralError error;
    };
    // Ids must be unique and lie between 1 and 5; each of these two lists breaks one of the rules.
    const DPIStages twice(1, {DPIStages::Stage(1, 800), DPIStages::Stage(1, 1600)});
    const DPIStages sixth(1, {DPIStages::Stage(1, 800), DPIStages::Stage(6, 1600)});
    const std::vector<Case> cases{
        {"vertical differs", CorsairPresets::liveStages,
         [](auto& mouse) { return mouse.setDPI(800, 900); }, PeripheralError::invalidValue},
        {"DPI below 100", CorsairPresets::liveStages,
         [](auto& mouse) { return mouse.setDPI(50, std::nullopt); }, PeripheralError::invalidValue},
        {"stage id twice", CorsairPresets::liveStages,
         [&](auto& mouse) { return mouse.setDPIStages(twice); }, PeripheralError::invalidValue},
        {"stage id 6", CorsairPresets::liveStages,
         [&](auto& mouse) { return mouse.setDPIStages(sixth); }, PeripheralError::invalidValue},
        {"hold stage on live stages", CorsairPresets::liveStages,
         [](auto& mouse) { return mouse.setHoldStage(HoldStage(400, true)); },
         PeripheralError::invalidValue},
        {"lift-off level 3", CorsairPresets::liveStages,
         [](auto& mouse) { return mouse.setLiftOff(3); }, PeripheralError::invalidValue},
        {"DPI of a stored stage", CorsairPresets::storedStages,
         [](auto& mouse) { return mouse.setDPI(1000, std::nullopt); },
         PeripheralError::invalidValue},
        {"profile 2 while 1 is active", CorsairPresets::storedStages,
         [](auto& mouse) {
             // The trailing 2 says the stages came from profile 2 while profile 1 is active. The
             // values may be fine, but they belong elsewhere, hence `stale` and not
             // `invalidValue`.
             return mouse.setDPIStages(
                 DPIStages(1, {DPIStages::Stage(1, 800), DPIStages::Stage(2, 1600)}, 2));
         },
         PeripheralError::stale},
        {"stage values of a model without range", unknownModel,
         [](auto& mouse) {
             // Stage 1 goes from 800 to 900, a change of value that needs the model's range.
             // LiveWrites passes the unchanged 800 and 1600 to the same model and succeeds.
             return mouse.setDPIStages(
                 DPIStages(2, {DPIStages::Stage(1, 900), DPIStages::Stage(2, 1600)}));
         },
         PeripheralError::invalidValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& mouse = open(c.config());
        // A copy, so the comparison after the write is with the files as they were.
        const auto before = device->files();
        EXPECT_EQ(c.write(mouse), fail(c.error));
        EXPECT_FALSE(wroteAnything());
        EXPECT_EQ(device->files(), before);
    }
    // Values no device takes are refused before any traffic at all.
    auto& mouse = open(CorsairPresets::liveStages());
    // These calls need no knowledge of the device: the numbers are wrong for every model, so the
    // driver can refuse them without reading anything first.
    EXPECT_EQ(mouse.setLiftOff(3), fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.setDPI(50, std::nullopt), fail(PeripheralError::invalidValue));
    // 50 and 42001 lie on either side of the DPI values the driver accepts.
    EXPECT_EQ(mouse.setDPI(42001, std::nullopt), fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.setDPIStages(twice), fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.setDPIStages(sixth), fail(PeripheralError::invalidValue));
    EXPECT_EQ(mouse.setHoldStage(HoldStage(99, true)), fail(PeripheralError::invalidValue));
    // 300 Hz can be built as a PollingRate, so `make` succeeds and it is setPollingRate that
    // refuses it.
    EXPECT_EQ(mouse.setPollingRate(*PollingRate::make({}, 300)),
              fail(PeripheralError::invalidValue));
    // Stricter than wroteAnything above: not even a read may have been sent.
    EXPECT_TRUE(device->requests().empty());
}

TEST_F(CorsairStagesTest, LiveWrites) {
    auto& mouse = open(CorsairPresets::liveStages());
    // The DPI goes into the active (second) stage.
    ASSERT_TRUE(mouse.setDPI(1200, std::nullopt));
    EXPECT_EQ(device->property(0, 0x0019), 1200u);
    EXPECT_EQ(device->property(0, 0x0020), 800u);

    // The same values and mask with another active stage write only the active stage.
    device->clearRequests();
    // 1200 is the value setDPI has just stored in stage 2, so the only difference from the device
    // is the active stage, 1 instead of 2.
    ASSERT_TRUE(
        mouse.setDPIStages(DPIStages(1, {DPIStages::Stage(1, 800), DPIStages::Stage(2, 1200)})));
    // Collects the ids of the properties written, in order. The id is the first two payload bytes,
    // low byte first: 0x1E, 0x00 gives 0x001E.
    std::vector<std::uint16_t> written;
    for (const auto& request : device->requests())
        // Host control around the write (property 3) aside.
        if (request.order == 0x01 && request.payload.size() >= 2 && request.payload[0] != 0x03)
            written.push_back(
                static_cast<std::uint16_t>(request.payload[0] | request.payload[1] << 8));
    EXPECT_EQ(written, std::vector<std::uint16_t>{0x001E});
    // Stage 1 is stored as index 0.
    EXPECT_EQ(device->property(0, 0x001E), 0u);

    // Adding a stage takes three writes: its value 2400, the mask 0b111 for stages 1 to 3, and
    // index 2 for the active stage 3.
    ASSERT_TRUE(mouse.setDPIStages(DPIStages(
        3, {DPIStages::Stage(1, 800), DPIStages::Stage(2, 1200), DPIStages::Stage(3, 2400)})));
    EXPECT_EQ(device->property(0, 0x001A), 2400u);
    EXPECT_EQ(device->property(0, 0x001F), 0x07u);
    EXPECT_EQ(device->property(0, 0x001E), 2u);
    ASSERT_TRUE(mouse.setLiftOff(2));
    // The device does not store the level itself: level 2 is written as 4.
    EXPECT_EQ(device->property(0, 0x0006), 4u);

    // Without a model range the active stage still changes.
    auto& unknown = open(unknownModel());
    auto settings = unknown.pointerSettings();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->editable.contains(PointerSetting::dpi));
    EXPECT_FALSE(settings->editable.contains(PointerSetting::stageValues));
    // The stage values equal those on the device, so no range is needed and only the active stage
    // is written.
    ASSERT_TRUE(
        unknown.setDPIStages(DPIStages(1, {DPIStages::Stage(1, 800), DPIStages::Stage(2, 1600)})));
    EXPECT_EQ(device->property(0, 0x001E), 0u);
}

TEST_F(CorsairStagesTest, StoredWritesRewriteThePropertiesFile) {
    auto& mouse = open(CorsairPresets::storedStages());
    // Changes a value, a color and the number of stages at once. Stage 3 comes without a color.
    ASSERT_TRUE(mouse.setDPIStages(DPIStages(
        2,
        {DPIStages::Stage(1, 1000, std::nullopt, RGB{255, 128, 0}),
         DPIStages::Stage(2, 1600, std::nullopt, RGB{0, 255, 0}), DPIStages::Stage(3, 3200)},
        1)));
    auto values = storedValues(*device);
    EXPECT_EQ(values[0x18], 1000u);
    // The low bits are the mask, 0b111 for stages 1 to 3. The top bit is the switch of the hold
    // stage, which was on and must survive a write that concerns only the stages.
    EXPECT_EQ(values[0x1F], 0x8000'0007u);
    // Colors are packed as 0x00RRGGBB: green {0, 255, 0} gives 0x0000FF00, and {255, 128, 0} in
    // the line below gives 0x00FF8000.
    EXPECT_EQ(values[0x30], 0x0000'FF00u);
    EXPECT_EQ(values[0x2F], 0x00FF'8000u);
    // The active stage is not in the file but in this property, counted from 0, so stage 2 is 1.
    EXPECT_EQ(device->property(0, 0x004F), 1u);
    // The file's original is kept and the journal is gone.
    const UnitOriginals originals = unit(0x2B1C);
    EXPECT_TRUE(originals.original("0-101"));
    EXPECT_FALSE(originals.journal("journal"));

    // The active stage alone is the per-profile property; the file stays.
    const auto file = device->files().at(CorsairPresets::firstPropertiesFile);
    device->clearRequests();
    // The same stages as before with 1 active instead of 2. If the driver rewrote the file
    // whenever stages are set, fileWrites would not stay at 0.
    ASSERT_TRUE(mouse.setDPIStages(DPIStages(
        1,
        {DPIStages::Stage(1, 1000, std::nullopt, RGB{255, 128, 0}),
         DPIStages::Stage(2, 1600, std::nullopt, RGB{0, 255, 0}), DPIStages::Stage(3, 3200)},
        1)));
    EXPECT_EQ(device->property(0, 0x004F), 0u);
    EXPECT_EQ(fileWrites(), 0);
    EXPECT_EQ(device->files().at(CorsairPresets::firstPropertiesFile), file);

    ASSERT_TRUE(mouse.setHoldStage(HoldStage(500, false, RGB{0, 0, 0})));
    values = storedValues(*device);
    EXPECT_EQ(values[0x1D], 500u);
    // Switching the hold stage off clears only the top bit; the mask of three stages stays at 7.
    EXPECT_EQ(values[0x1F], 0x0000'0007u);
    EXPECT_EQ(values[0x34], 0u);
}

// The user picks another profile on the mouse's button while the first profile's stages or hold
// stage are written, just after any one of the write's reads of the running profile: the values
// land in the profile whose stages the write read and checked, or nowhere (`stale`), never in the
// properties file of the profile picked.
TEST_F(CorsairStagesTest, StoredStagesLandOnlyInTheProfileTheirWriteRead) {
    const DPIStages stages(
        1, {DPIStages::Stage(1, 1000), DPIStages::Stage(2, 1600), DPIStages::Stage(3, 3200)}, 1);
    // Both kinds of stored write go through the same loop, since each one reads the running
    // profile and then rewrites a properties file.
    const std::function<Status(CorsairPeripheral&)> writes[] = {
        [&](CorsairPeripheral& mouse) { return mouse.setDPIStages(stages); },
        [](CorsairPeripheral& mouse) { return mouse.setHoldStage(HoldStage(500, true)); },
    };
    const std::uint16_t second = CorsairPresets::secondPropertiesFile;
    for (std::size_t write = 0; write < std::size(writes); ++write) {
        // There is no upper bound because the number of reads is up to the driver. The loop moves
        // the press one read later each time and ends at the break below.
        for (int press = 1;; ++press) {
            SCOPED_TRACE(
                fmt::format("write {}, pressed after the running profile's read {}", write, press));
            // Opened anew for each press, so a profile change or a write from the previous pass
            // cannot affect this one.
            auto& mouse = openWatched(CorsairPresets::storedStages());
            const Bytes before = device->files().at(second);
            // Set to zero only after opening, so that the count covers the reads of the write
            // alone.
            profileReads = 0;
            pressAt = press;
            const Status written = writes[write](mouse);
            // Disarms the button press once the write is over, so that later reads cannot trigger
            // it.
            pressAt.reset();
            // The write finished before the press was due, so all its reads have been tried. With
            // two reads, for example, presses 1 and 2 are tested and press 3 ends the loop with
            // profileReads at 2.
            if (profileReads < press) break;
            // Success and `stale` are both right, depending on when the press came. What counts is
            // the next check: the second profile's file is unchanged.
            EXPECT_TRUE(written || written.error() == PeripheralError::stale)
                << toText(written.error());
            EXPECT_EQ(device->files().at(second), before);
        }
    }
}

// A profile that stores its mask as 0 has all five stages: switching the hold stage on and off
// changes only its bit and keeps the five stages.
TEST_F(CorsairStagesTest, TheHoldStageOverAStoredMaskOfZeroKeepsTheFiveStages) {
    auto config = CorsairPresets::storedStages();
    Bytes& properties = config.files.at(CorsairPresets::firstPropertiesFile);
    // Sets the mask to 0 on top of the file's existing contents, so its other properties stay as
    // the preset has them.
    properties = *BragiProfile::propertiesIn({{0x1F, 0}}, properties);
    auto& mouse = open(config);
    // Reads the stage ids afresh on every call. A failed reading gives an empty list, so the
    // comparison fails instead of the test crashing.
    const auto fiveStages = [&mouse]() -> std::vector<std::uint8_t> {
        auto settings = mouse.pointerSettings();
        if (!settings || !settings->stages) return {};
        std::vector<std::uint8_t> ids;
        for (const auto& stage : settings->stages->stages)
            ids.push_back(stage.id);
        return ids;
    };
    ASSERT_EQ(fiveStages(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));

    struct Case {
        bool isEnabled;
        std::uint32_t stored;
    };
    // The stored 0 is written out as 0x1F, the five low bits, with the top bit added when the hold
    // stage is on. The rows build on each other: the second one starts from 0x8000001F and clears
    // the top bit.
    for (const Case& row : {Case{true, 0x8000'001F}, Case{false, 0x0000'001F}}) {
        SCOPED_TRACE(row.isEnabled);
        ASSERT_TRUE(mouse.setHoldStage(HoldStage(400, row.isEnabled)));
        EXPECT_EQ(storedValues(*device)[0x1F], row.stored);
        // The mask on the device is now spelled out instead of 0, yet the stages read must be the
        // same five.
        EXPECT_EQ(fiveStages(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
        auto settings = mouse.pointerSettings();
        ASSERT_TRUE(settings);
        ASSERT_TRUE(settings->hold);
        EXPECT_EQ(settings->hold->isEnabled, row.isEnabled);
    }
}

// A keyboard has no pointer, whatever stage properties its device or profile answers: no
// pointer state, and every pointer write refused. The CLIPPER that answers the current DPI, the
// live stages and the lift-off as a mouse does shows that the kind is settled first.
TEST_F(CorsairStagesTest, AKeyboardOffersNoPointerState) {
    // Called on the spot so that `pointing` can be const. Its answers form a complete, valid set
    // of stages: mask 31 is 0b11111 and index 1 is one of them, so bad values cannot be why
    // nothing is reported.
    const Config pointing = [] {
        Config config = CorsairPresets::clipperKeyboard();
        const std::map<Bragi::Property, std::uint32_t> answers{
            {Bragi::Property::dpi, 1600},         {Bragi::Property::firstStage, 800},
            {Bragi::Property::secondStage, 1600}, {Bragi::Property::thirdStage, 3200},
            {Bragi::Property::fourthStage, 6400}, {Bragi::Property::fifthStage, 12800},
            {Bragi::Property::enabledStages, 31}, {Bragi::Property::activeStage, 1},
            {Bragi::Property::liftOff, 3}};
        for (const auto& [property, value] : answers)
            config.peripheral[static_cast<std::uint16_t>(property)] = value;
        return config;
    }();
    for (const auto& [what, config] : std::vector<std::pair<const char*, Config>>{
             {"CLIPPER", CorsairPresets::clipperKeyboard()},
             {"K65 PLUS", CorsairPresets::k65Plus(true)},
             {"CLIPPER answering the pointer properties", pointing}}) {
        SCOPED_TRACE(what);
        auto& keyboard = open(config);
        auto settings = keyboard.pointerSettings();
        ASSERT_TRUE(settings) << toText(settings.error());
        // Having no pointer is a normal answer: the reading succeeds and is empty.
        EXPECT_TRUE(settings->isEmpty());
        // The values written here are ordinary ones that a mouse could take, so each refusal comes
        // from the kind of device and not from the number.
        EXPECT_EQ(keyboard.setLiftOff(0), fail(PeripheralError::invalidValue));
        EXPECT_EQ(keyboard.setDPIStages(DPIStages(1, {DPIStages::Stage(1, 800)})),
                  fail(PeripheralError::invalidValue));
        EXPECT_EQ(keyboard.setHoldStage(HoldStage(400, true)),
                  fail(PeripheralError::invalidValue));
    }
}

TEST_F(CorsairStagesTest, PollingRates) {
    struct Case {
        std::string name;
        StagePreset config;
        std::vector<int> options;
        int hertz;
    };
    // The maximum decides how far the choices go. A receiver that reports none is offered rates up
    // to 2000, the one it is running at, since no higher rate is known to work.
    const std::vector<Case> cases{
        {"with a maximum",
         CorsairPresets::receiverWithMaximum,
         {125, 250, 500, 1000, 2000, 4000, 8000},
         1000},
        {"without a maximum, running at 2000 Hz",
         CorsairPresets::receiverWithoutMaximum,
         {125, 250, 500, 1000, 2000},
         2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& receiver = open(c.config());
        auto state = receiver.rateState();
        ASSERT_TRUE(state) << toText(state.error());
        ASSERT_TRUE(*state);
        EXPECT_EQ((*state)->polling.options(), c.options);
        EXPECT_EQ((*state)->polling.hertz, c.hertz);
        EXPECT_TRUE((*state)->isEditable);

        // Drops the requests made so far, so that the next check sees only the traffic of setting
        // the rate already in use, which must write nothing.
        device->clearRequests();
        ASSERT_TRUE(receiver.setPollingRate(*PollingRate::make({}, c.hertz)));
        EXPECT_FALSE(wroteAnything());
        EXPECT_EQ(receiver.setPollingRate(*PollingRate::make({}, 300)),
                  fail(PeripheralError::invalidValue));
        ASSERT_TRUE(receiver.setPollingRate(*PollingRate::make({}, 500)));
        // The device stores a code and not the hertz: 500, the third choice in both lists, becomes
        // 3.
        EXPECT_EQ(device->property(0, 0x0001), 3u);
    }
}

}  // namespace cobaltine::corsair
