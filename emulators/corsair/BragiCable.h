#pragma once
// BragiCable: the cable of a wireless Corsair unit whose receiver stays plugged in, a second host
// link to the peripheral a receiver-mode BragiEmulator keeps: what the cable's host sends to
// address 0 reaches the peripheral at the receiver's address 1, and the peripheral's answers come
// back from address 0. Both links reach one device state (properties, mode, files, sessions, the
// one open file), as the one unit does; the receiver's own properties are not on the cable.
#include <memory>

#include "emulators/corsair/BragiEmulator.h"

namespace cobaltine::corsair {

class BragiCable final : public ReportTransport {
  public:
    explicit BragiCable(std::shared_ptr<BragiEmulator> unit);

    [[nodiscard]] Status write(ByteView report) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;

  private:
    std::shared_ptr<BragiEmulator> unit_;
};

}  // namespace cobaltine::corsair
