#pragma once
// PressingTransport: an emulated device's transport on which the user presses the device's
// buttons just before chosen requests reach it (the nth of a command each), as a hand on the
// mouse does while a read or a probe is under way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "emulators/razer/RazerEmulator.h"
#include "peripherals/contract/ControlTransport.h"

namespace cobaltine::razer::testing {

class PressingTransport final : public ControlTransport {
  public:
    struct Press {
        std::uint8_t commandClass;
        std::uint8_t commandID;
        std::size_t occurrence;  // from 1, counted from the transport's first request
        std::uint8_t button;
    };

    PressingTransport(std::shared_ptr<RazerEmulator> device, Press press)
        : PressingTransport(std::move(device), std::vector<Press>{press}) {}
    PressingTransport(std::shared_ptr<RazerEmulator> device, std::vector<Press> presses)
        : device_(std::move(device)), presses_(std::move(presses)), seen_(presses_.size(), 0) {}

    AnyStatus send(ByteView report) override {
        const auto request = Report::make(report);
        for (std::size_t at = 0; request && at < presses_.size(); ++at) {
            const Press& press = presses_[at];
            if (request->commandClass == press.commandClass &&
                request->commandID == press.commandID && ++seen_[at] == press.occurrence)
                device_->press(press.button);
        }
        return device_->send(report);
    }
    AnyResult<Bytes> receive() override { return device_->receive(); }

  private:
    std::shared_ptr<RazerEmulator> device_;
    std::vector<Press> presses_;
    std::vector<std::size_t> seen_;  // of each press's command so far
};

}  // namespace cobaltine::razer::testing
