#pragma once
// PressingTransport: an emulated device's transport on which the user presses one of the
// device's buttons just before a chosen request reaches it (the nth of its command), as a hand
// on the mouse does while a read or a probe is under way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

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
        : device_(std::move(device)), press_(press) {}

    AnyStatus send(ByteView report) override {
        const auto request = Report::make(report);
        if (request && request->commandClass == press_.commandClass &&
            request->commandID == press_.commandID && ++seen_ == press_.occurrence)
            device_->press(press_.button);
        return device_->send(report);
    }
    AnyResult<Bytes> receive() override { return device_->receive(); }

  private:
    std::shared_ptr<RazerEmulator> device_;
    Press press_;
    std::size_t seen_ = 0;
};

}  // namespace cobaltine::razer::testing
