#pragma once
// BluetoothExchange: the request/reply rules of the Razer Bluetooth LE vendor service over the
// link's report transport. Each request takes the next id (0x31 first, 0x30 after 0xFF), drops
// the notifications left from earlier requests, writes the header and the payload pieces, and
// assembles the reply from notifications within 2.5 s, skipping notifications that answer another
// id. A rejected reply's payload is drained for at most 0.15 s before the next request; a busy
// read is sent once more after a 0.15 s drain, a busy write never. Failed reads may be noted in
// the device's reading notes; a later success of the same command clears its note.
//
// Not thread-safe: the device object that owns it runs one operation at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/ReportTransport.h"
#include "razer_protocol/BluetoothCommand.h"

namespace cobaltine::razer {

class BluetoothExchange {
  public:
    // Whether failed reads are written to the reading notes.
    enum class Noting { quiet, noted };

    static constexpr Seconds replyTimeout{2.5};
    static constexpr Seconds drainTime{0.15};
    static constexpr std::uint8_t initialID = 0x30;  // the id before the first request

    // `readings` must outlive the exchange.
    BluetoothExchange(std::shared_ptr<ReportTransport> transport,
                      std::shared_ptr<const MonotonicClock> clock, ReadingNotes& readings);

    // One request and its reply payload.
    [[nodiscard]] Result<Bytes> once(const BluetoothCommand& command, Noting noting);
    // `once`, with a busy read sent a second time after a drain.
    [[nodiscard]] Result<Bytes> send(const BluetoothCommand& command, Noting noting);
    // `send` with noting, except that a command the device rejects as not supported or failed
    // gives no value instead of an error.
    [[nodiscard]] Result<std::optional<Bytes>> probe(const BluetoothCommand& command);

    // The bytes a command's reading notes are kept under: its key.
    [[nodiscard]] static Bytes noteKey(const BluetoothCommand& command) {
        return Bytes(command.key.begin(), command.key.end());
    }

    // The last request id used.
    [[nodiscard]] std::uint8_t id() const { return id_; }
    // The requests sent so far that may change the device (every one but a read).
    [[nodiscard]] std::size_t writesSent() const { return writesSent_; }
    [[nodiscard]] const std::shared_ptr<ReportTransport>& transport() const { return transport_; }

  private:
    // Takes notifications for at most 0.15 s until `count` bytes have come (or none come).
    void discard(std::size_t count);
    // Takes whatever arrives for 0.15 s.
    void drain();

    std::shared_ptr<ReportTransport> transport_;
    std::shared_ptr<const MonotonicClock> clock_;
    ReadingNotes& readings_;
    std::uint8_t id_ = initialID;
    std::size_t writesSent_ = 0;
};

}  // namespace cobaltine::razer
