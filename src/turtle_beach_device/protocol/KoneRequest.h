#pragma once
// Kone::Request: one 64-byte request to a Kone Pro Air, its listed bytes padded with zeros, and
// the check of whether an input report answers it.
#include <expected>
#include <optional>

#include "peripherals/Bytes.h"
#include "turtle_beach_device/protocol/KoneBlock.h"
#include "turtle_beach_device/protocol/KoneRefusal.h"

namespace cobaltine::turtlebeach::Kone {

class Request {
  public:
    using Answer = std::expected<Bytes, Refusal>;

    // Fixed requests.
    [[nodiscard]] static const Request& sync();     // 90 00 00 00
    [[nodiscard]] static const Request& info();     // 90 00 04 00, the token
    [[nodiscard]] static const Request& battery();  // 90 0A 00 00
    [[nodiscard]] static const Request& table();    // 90 11 00 00
    [[nodiscard]] static const Request& saving();   // 90 72 00 00: reads the power-saving switch
    // The read of one block of the selected profile: the info request for the sensor block,
    // 90 01/02/04/05 00 00 for light, functions, entries and shifted.
    [[nodiscard]] static const Request& contents(Block block);

    // 10 11 06 00, number, the 5 bytes: the table entry of profile slot `number`; none unless
    // the number is 1 to 5 and there are exactly 5 bytes.
    [[nodiscard]] static std::optional<Request> entry(int number, ByteView data);
    // 10 13 01 00, number: selects stored profile 1 to 5 for reading and writing.
    [[nodiscard]] static std::optional<Request> select(int number);
    // 10 03 01 00, number: makes profile 1 to 5 the active one.
    [[nodiscard]] static std::optional<Request> activate(int number);
    // 10 72 01 00, 0xAA when on or 0x00: writes the power-saving switch.
    [[nodiscard]] static Request saving(bool on);
    // 10 50, the block's length, its id, its bytes: writes one block of a profile record; none
    // unless the bytes have the block's length.
    [[nodiscard]] static std::optional<Request> blockWrite(Block block, ByteView data);

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] bool isRead() const;
    [[nodiscard]] bool isWrite() const;

    // Whether `report` answers this request, and how: none unless it is 64 bytes whose first two
    // bytes are the request's. A status answer (bytes 2 to 4 03 00 EC) is done (no data) with
    // byte 5 = 0xAC, else a refusal of code byte 6. Otherwise a write keeps waiting (none) and a
    // read gets bytes 4 to 63.
    [[nodiscard]] std::optional<Answer> answer(ByteView report) const;

    friend bool operator==(const Request&, const Request&) = default;

  private:
    explicit Request(const Bytes& listed);
    Bytes bytes_;
};

}  // namespace cobaltine::turtlebeach::Kone
