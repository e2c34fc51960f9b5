// The probes of the Razer mouse over Bluetooth LE with the user's hand on its DPI button: pressed
// once, or twice, at any request of a pointer probe. Whatever the presses meet, the mouse ends as
// the presses alone leave it, and the probe learns nothing it would not learn from the device as
// found or as the presses leave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "peripherals/device/UserMoves.h"
#include "peripherals/policies/Probing.h"
#include "tests/razer_device/BluetoothMouseFixture.h"

using namespace cobaltine;
using namespace cobaltine::razer;

namespace {

// A press of the DPI button up or down just before the request numbered `request` (from 0)
// reaches the mouse.
struct DPIPress {
    std::size_t request = 0;
    bool isUp = true;
};

// The mouse's exchange with a hand on it: the presses come as the first write of their request
// is sent.
class PressingExchange final : public ReportTransport {
  public:
    PressingExchange(std::shared_ptr<RazerBluetoothEmulator> device, std::vector<DPIPress> presses)
        : device_(std::move(device)), presses_(std::move(presses)) {}

    // The presses that changed what the mouse runs, in order; one that picks the stage it runs
    // at its DPI changes nothing.
    [[nodiscard]] const std::vector<DPIPress>& made() const { return made_; }

    Status write(ByteView report) override {
        const std::size_t received = device_->requests().size();
        if (current_ != received) {
            current_ = received;
            for (const DPIPress& press : presses_)
                if (press.request == received) {
                    const auto was = device_->state();
                    device_->pressDPIButton(press.isUp);
                    if (device_->state() != was) made_.push_back(press);
                }
        }
        return device_->write(report);
    }
    Result<Bytes> receive(Seconds timeout) override {
        auto received = device_->receive(timeout);
        if (received) heard_.push_back(*received);
        return received;
    }
    // Every notification the mouse sent, in order.
    [[nodiscard]] const std::vector<Bytes>& heard() const { return heard_; }
    void discardPending() override { device_->discardPending(); }

  private:
    std::shared_ptr<RazerBluetoothEmulator> device_;
    std::vector<DPIPress> presses_;
    std::vector<DPIPress> made_;
    std::vector<Bytes> heard_;
    std::optional<std::size_t> current_;
};

// 1,200 DPI running off its 800 stage: a stages write makes it run 800 until the DPI is put back.
RazerBluetoothEmulator::State offItsStage() {
    auto state = RazerBluetoothEmulator::State::standard(PeripheralKind::mouse);
    state.dpi = {0xB0, 0x04, 0xB0, 0x04, 0x07, 0x01};
    return state;
}

struct PressedRun {
    std::optional<Probe::Outcome> outcome;
    RazerBluetoothEmulator::State end;
    std::vector<RazerBluetoothEmulator::Request> requests;
    std::vector<DPIPress> presses;
    // Whether the driver noted that its own reads saw the user move what the presses move.
    bool isMoveNoted = false;
    std::vector<Bytes> heard;
};

PressedRun probePressed(const Stored& key, const RazerBluetoothEmulator::State& found,
                        std::vector<DPIPress> presses) {
    BluetoothMouseFixture f;
    f.device->setState(found);
    BluetoothLink link = RazerBluetoothEmulator::link(f.device);
    const auto hand = std::make_shared<PressingExchange>(f.device, std::move(presses));
    link.exchange = hand;
    const auto mouse = RazerBluetoothMouse::make(link, f.clock);
    PressedRun run;
    {
        const UserMoves moves;
        run.outcome = probeUnlessStopped(*mouse, key);
        run.isMoveNoted = moves.isSeen();
    }
    run.end = f.device->state();
    run.requests = f.device->requests();
    run.presses = hand->made();
    run.heard = hand->heard();
    return run;
}

// What the presses move: the active stage and the DPI payload.
std::string shown(const RazerBluetoothEmulator::State& state) {
    return fmt::format("stage {}, dpi {:02x}", state.stages.at(0), fmt::join(state.dpi, ""));
}

std::string outcomeName(const std::optional<Probe::Outcome>& outcome) {
    static const char* const names[] = {"editable", "rejected", "unprobed",   "silent",
                                        "unknown",  "damaged",  "sideEffect", "unrestored"};
    return outcome ? names[static_cast<int>(*outcome)] : "nothing learnt";
}

// Whether a press just before that request is one on the very write of what it moves (the stages
// or the DPI), which no read before the write can see.
bool isOnItsWrite(const std::vector<RazerBluetoothEmulator::Request>& requests,
                  std::size_t request) {
    if (request >= requests.size()) return false;
    // The pointer commands' class: the DPI and the stages.
    const BluetoothCommand& command = requests[request].command;
    return !command.isRead() && command.key[0] == BluetoothCommand::dpi().key[0];
}

}  // namespace

// One press at every request of each pointer probe, and two (the second at each of the next 20
// requests, the same way or back), up and down. The put-back's DPI write used to land on the
// stage just picked (the mouse ran 1,200 on its 1,600 stage), and a reading torn by a press
// (stages from before it, the DPI from after) used to end the probe unrestored.
TEST(RazerBluetoothMousePresses, APressAtAnyRequestOfAPointerProbeStaysAndTeachesNothing) {
    const RazerBluetoothEmulator::State found = offItsStage();
    for (const Stored& key :
         {Stored::pointer(PointerSetting::stageValues),
          Stored::pointer(PointerSetting::activeStage), Stored::pointer(PointerSetting::dpi)}) {
        SCOPED_TRACE(key.name());
        const PressedRun unpressed = probePressed(key, found, {});
        const std::size_t requests = unpressed.requests.size();
        ASSERT_GT(requests, 0u);
        std::vector<std::vector<DPIPress>> cases;
        for (std::size_t at = 0; at < requests; ++at)
            for (const bool isUp : {true, false}) {
                cases.push_back({{at, isUp}});
                for (std::size_t next = at + 1; next <= at + 20 && next < requests + 2; ++next)
                    for (const bool isSecondUp : {true, false})
                        cases.push_back({{at, isUp}, {next, isSecondUp}});
            }
        for (const std::vector<DPIPress>& presses : cases) {
            std::string trace;
            for (const DPIPress& press : presses)
                trace +=
                    fmt::format(" {} at request {}", press.isUp ? "up" : "down", press.request);
            SCOPED_TRACE("DPI button pressed" + trace);
            const PressedRun run = probePressed(key, found, presses);
            if (std::ranges::any_of(run.presses, [&](const DPIPress& press) {
                    return isOnItsWrite(run.requests, press.request);
                }))
                continue;
            // What the presses alone leave, and what a probe of that state learns.
            RazerBluetoothEmulator emulator;
            emulator.setState(found);
            for (const DPIPress& press : run.presses)
                emulator.pressDPIButton(press.isUp);
            const RazerBluetoothEmulator::State alone = emulator.state();
            // Presses that every read answers as it does unpressed (a stage picked away and back
            // between two reads) leave nothing a probe can see.
            if (run.heard == unpressed.heard) continue;
            EXPECT_TRUE(run.end == alone)
                << "ends " << shown(run.end) << ", where the presses alone leave " << shown(alone);
            // A probe whose driver saw the user move learns nothing, by the probe's own rule; the
            // driver's part is to see it.
            const PressedRun fromPressed = probePressed(key, alone, {});
            EXPECT_TRUE(!run.outcome || run.isMoveNoted || run.outcome == unpressed.outcome ||
                        run.outcome == fromPressed.outcome)
                << outcomeName(run.outcome) << ", where unpressed "
                << outcomeName(unpressed.outcome) << " and from the pressed state "
                << outcomeName(fromPressed.outcome);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A press between the reading's stages read and its DPI read used to leave the stages of the
// stage before it beside the DPI of the next (a torn reading), which a probe's check took for a
// setting it could not put back. Where the DPI is off the active stage, the stages are read
// again, and the DPI after them where they moved; a DPI that really runs off its stage reads so.
TEST(RazerBluetoothMousePresses, AReadingTornByAPressIsReadAgain) {
    struct Case {
        const char* what;
        RazerBluetoothEmulator::State found;
        std::vector<DPIPress> presses;
        std::uint8_t stage;
        int dpi;
    };
    const RazerBluetoothEmulator::State standard =
        RazerBluetoothEmulator::State::standard(PeripheralKind::mouse);
    const Case cases[] = {
        {"pressed up before the DPI read", standard, {{1, true}}, 2, 1600},
        {"pressed up before the DPI read and before the stages read again",
         standard,
         {{1, true}, {2, true}},
         3,
         3200},
        {"unpressed, off its stage", offItsStage(), {}, 1, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BluetoothMouseFixture f;
        f.device->setState(c.found);
        BluetoothLink link = RazerBluetoothEmulator::link(f.device);
        link.exchange = std::make_shared<PressingExchange>(f.device, c.presses);
        const auto mouse = RazerBluetoothMouse::make(link, f.clock);
        const UserMoves moves;
        const auto settings = mouse->pointerSettings();
        ASSERT_TRUE(settings && settings->stages);
        EXPECT_EQ(settings->stages->activeID, c.stage);
        EXPECT_EQ(settings->dpi, c.dpi);
        EXPECT_EQ(moves.isSeen(), !c.presses.empty());
    }
}
