#pragma once
// KoneAirRig: an emulated Kone Pro Air with its mouse object over an originals folder of the
// test's own, a fake clock the emulator's silences move, and readers of what reached the mouse.
// A request the rig is told to drop never reaches the mouse, so its receive times out.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "emulators/turtle_beach/KoneAirEmulator.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/FakeClock.h"
#include "turtle_beach_device/TurtleBeachMouse.h"

namespace cobaltine::turtlebeach::testing {

// Forwards to the emulator, but swallows the requests `drops` picks.
class KoneAirGate final : public ReportTransport {
  public:
    explicit KoneAirGate(std::shared_ptr<KoneAirEmulator> mouse) : mouse_(std::move(mouse)) {}

    std::function<bool(ByteView)> drops;

    [[nodiscard]] Status write(ByteView report) override {
        if (drops && drops(report)) return {};
        return mouse_->write(report);
    }
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override {
        return mouse_->receive(timeout);
    }
    void discardPending() override { mouse_->discardPending(); }

  private:
    std::shared_ptr<KoneAirEmulator> mouse_;
};

struct KoneAirRig {
    explicit KoneAirRig(KoneAirEmulator::Model model = {})
        : mouse(std::make_shared<KoneAirEmulator>(std::move(model))),
          gate(std::make_shared<KoneAirGate>(mouse)),
          originals(std::make_shared<OriginalFiles>(folder.store())) {
        mouse->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        reopen();
    }

    // A new mouse object on the same emulator and folder, as after a restart.
    void reopen() {
        device = std::make_unique<TurtleBeachMouse>(
            gate, "ROCCAT Kone Pro Air", mouse->model().serialNumber, originals,
            [this](Seconds span) { pauses.push_back(span); }, clock);
    }

    // The requests that reached the mouse from the `from`-th on, by their first two bytes.
    [[nodiscard]] std::vector<std::pair<int, int>> commands(std::size_t from = 0) const {
        std::vector<std::pair<int, int>> list;
        const auto all = mouse->requests();
        for (std::size_t i = from; i < all.size(); ++i)
            list.emplace_back(all[i][0], all[i][1]);
        return list;
    }
    // How many write requests (0x10 ...) of command `command` reached the mouse from `from` on.
    [[nodiscard]] long writes(int command, std::size_t from = 0) const {
        const auto all = commands(from);
        return std::ranges::count(all, std::pair<int, int>{0x10, command});
    }
    [[nodiscard]] std::size_t sent() const { return mouse->requests().size(); }
    // Every slot's contents.
    [[nodiscard]] std::vector<Bytes> slots() const {
        std::vector<Bytes> list;
        for (int n = 1; n <= KoneAirEmulator::slotCount; ++n)
            list.push_back(mouse->slot(n));
        return list;
    }

    cobaltine::testing::TemporaryFolder folder;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<KoneAirEmulator> mouse;
    std::shared_ptr<KoneAirGate> gate;
    std::shared_ptr<OriginalFiles> originals;
    std::unique_ptr<TurtleBeachMouse> device;
    std::vector<Seconds> pauses;
};

}  // namespace cobaltine::turtlebeach::testing
