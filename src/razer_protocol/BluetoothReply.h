#pragma once
// BluetoothReply: the reply to one Bluetooth LE request, assembled from notifications. The first
// notification with the request's id is the 8-byte header (id, payload length, five bytes not
// interpreted, status 0x02 for success); the payload is the following notifications joined and
// cut to the length.
#include <cstdint>
#include <optional>

#include "peripherals/Bytes.h"

namespace cobaltine::razer {

class BluetoothReply {
  public:
    static constexpr std::uint8_t success = 0x02;

    struct Outcome {
        enum class Case { complete, rejected, incomplete };
        static Outcome complete(Bytes payload) { return {Case::complete, std::move(payload), 0}; }
        static Outcome rejected(std::uint8_t status) { return {Case::rejected, {}, status}; }
        static Outcome incomplete() { return {Case::incomplete, {}, 0}; }

        Case kind;
        Bytes payload;        // complete
        std::uint8_t status;  // rejected

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    explicit BluetoothReply(std::uint8_t id) : id(id) {}

    // Takes the next notification. Before the header, notifications shorter than 8 bytes or
    // answering another id are ignored, and a rejecting header leaves the reply unchanged.
    Outcome append(ByteView notification);

    std::uint8_t id;

  private:
    std::optional<std::uint8_t> length_;
    Bytes data_;
};

}  // namespace cobaltine::razer
