#pragma once
// ControlTransport: whole requests and replies of a fixed report length over USB control
// transfers. Fails with the implementation's own errors (AnyError).
#include "peripherals/Bytes.h"
#include "peripherals/contract/AnyError.h"

namespace cobaltine {

class ControlTransport {
  public:
    virtual ~ControlTransport() = default;

    // Writes one request.
    [[nodiscard]] virtual AnyStatus send(ByteView report) = 0;
    // Reads one reply.
    [[nodiscard]] virtual AnyResult<Bytes> receive() = 0;
};

}  // namespace cobaltine
