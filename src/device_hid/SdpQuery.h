#pragma once
// SdpQuery: the requests and responses of one read of a device's service records, with the
// continuations a server splits a long answer by. Pure: the caller sends request() and hands
// each response to take() until it says done or failed. Bounded: at most 64 KiB of attribute
// bytes and 256 responses, so a server that keeps continuing cannot hold a read forever.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "device_hid/SdpRecord.h"
#include "peripherals/Bytes.h"

namespace cobaltine {

class SdpQuery {
  public:
    static constexpr std::size_t mostResponses = 256;

    enum class Step { more, done, failed };

    explicit SdpQuery(std::uint16_t firstTransaction = 1) : transaction_(firstTransaction) {}

    // The request to send now: the first one, or the continuation of the last response.
    [[nodiscard]] Bytes request() const;
    // Takes the response to request(): more when another request is due, done when the answer
    // is complete, failed for a malformed or refused response or an answer past the bounds.
    Step take(ByteView response);
    // The records of a complete answer; none when it failed, is incomplete or does not decode.
    [[nodiscard]] std::optional<std::vector<SdpRecord>> records() const;

  private:
    std::uint16_t transaction_;
    Bytes continuation_;
    Bytes lists_;
    std::size_t responses_ = 0;
    std::optional<Step> end_;
};

}  // namespace cobaltine
