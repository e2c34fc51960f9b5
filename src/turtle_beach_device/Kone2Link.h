#pragma once
// Kone2Link: the Kone II's reports over its feature exchange. A write is a set-feature of a whole
// report followed by polls of the status report (0x04) until the mouse says done, failed or stays
// busy too long; a profile block is read by selecting it with such a write and getting its
// report. Every malformed report is noted in the device's reading log under the request.
//
// It owns no thread and no lock: it runs on the device object's worker, pausing that thread
// between polls through the pause it was given.
#include <cstdint>
#include <functional>
#include <memory>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReadingNotes.h"
#include "turtle_beach_device/protocol/Kone2.h"

namespace cobaltine::turtlebeach {

class Kone2Link final {
  public:
    using Pause = std::function<void(Seconds)>;

    // The wait after a write before the first status read, and between two polls.
    static constexpr Seconds settle{0.1};
    static constexpr Seconds poll{0.05};
    // The polls after the first status read while the mouse says busy.
    static constexpr int polls = 17;

    // Sleeps the calling thread.
    [[nodiscard]] static Pause sleeping();

    Kone2Link(std::shared_ptr<FeatureExchange> exchange, ReadingNotes& readings,
              Pause pause = sleeping());

    [[nodiscard]] FeatureExchange& exchange() const { return *exchange_; }

    // One report of its listed length starting with its id; else noted "unparsed" under [id]
    // and `invalidResponse`.
    [[nodiscard]] Result<Bytes> read(Kone2::Report report);
    // Writes one report and waits for the mouse's verdict: done, `failure`, `timeout` after 17
    // busy polls, `invalidResponse` for a malformed status report or an unknown status.
    [[nodiscard]] Status send(ByteView bytes);
    // Selects and reads the profile index's block; `invalidResponse` unless it is sound.
    [[nodiscard]] Result<Bytes> read(Kone2::Block block, int profile);
    // Makes the profile index (0 to 4) the active one; `invalidValue` for any other.
    [[nodiscard]] Status activate(int profile);

  private:
    // The verdict of one status read: done, failed, busy (none) or malformed.
    [[nodiscard]] Result<bool> status();

    std::shared_ptr<FeatureExchange> exchange_;
    ReadingNotes& readings_;
    Pause pause_;
};

}  // namespace cobaltine::turtlebeach
