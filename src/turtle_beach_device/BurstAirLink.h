#pragma once
// BurstAirLink: the Burst II Air's channel to its on-board memory. It sends the BurstAir packets
// as feature reports, polls the answer report after a pause until an answer is accepted, reads a
// block in chunks and checks its sum, writes a block in chunks and commits it (again after 0.2 s
// when the mouse was busy or did not commit, five runs at most), brackets every exchange with a
// mouse behind the receiver with `open` and `close`, keeps the blocks read during a pass so each
// is fetched once per pass, and remembers whether it told the mouse that a host is present.
//
// No thread of its own. `lock_` serialises whole transactions (so an open/close bracket is never
// interleaved); `memory_` guards the pass cache, the epoch and the presence flags, held only for
// bookkeeping and never together with `lock_`.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReadingNotes.h"
#include "turtle_beach_device/protocol/BurstAir.h"

namespace cobaltine::turtlebeach {

class BurstAirLink {
  public:
    // Blocks the calling thread for the span.
    using Pause = std::function<void(Seconds)>;

    // How one connection reaches the mouse, fixed when the link is built.
    struct Path {
        std::uint8_t target = 0;  // the target byte of cable and receiver packets
        Seconds wait{0};          // the pause before each poll of the answer
        int attempts = 0;         // answer polls per request
        bool isLowEnergy = false;

        [[nodiscard]] static Path cable() { return {0, Seconds{0.05}, 6, false}; }
        [[nodiscard]] static Path receiver() { return {1, Seconds{0.05}, 10, false}; }
        [[nodiscard]] static Path lowEnergy() { return {0, Seconds{0.03}, 10, true}; }

        friend bool operator==(const Path&, const Path&) = default;
    };

    // The address of a block.
    struct Place {
        BurstAir::Block block;
        std::uint8_t profile = 0;
        std::uint8_t sub = 0;

        friend auto operator<=>(const Place&, const Place&) = default;
    };

    // The pause before a whole write runs again, and the most runs.
    static constexpr Seconds rewritePause{0.2};
    static constexpr int writeRuns = 5;
    static constexpr int commitSends = 5;
    // The most chunks one transfer takes.
    static constexpr int chunkLimit = 8;

    // Sleeps the calling thread.
    [[nodiscard]] static Pause sleeping();

    // Without a path every read and write fails with `notSupported`. `readings` is the device's
    // and must outlive the link. Sends nothing.
    BurstAirLink(std::optional<Path> path, std::shared_ptr<FeatureExchange> exchange,
                 ReadingNotes& readings, Pause pause = sleeping(),
                 std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] const std::optional<Path>& path() const { return path_; }
    [[nodiscard]] FeatureExchange& exchange() const { return *exchange_; }

    void beginPass();
    // The last pass to end empties the cache.
    void endPass();
    // Raises the epoch and empties the cache: the mouse announced a change.
    void invalidate();

    // The bytes kept for the place during an open pass, else a fetch (kept when a pass is open
    // and nothing changed meanwhile).
    [[nodiscard]] Result<Bytes> read(BurstAir::Block block, std::uint8_t profile, std::uint8_t sub);
    // Reads one block from the mouse.
    [[nodiscard]] Result<Bytes> fetch(BurstAir::Block block, std::uint8_t profile,
                                      std::uint8_t sub);
    // Writes one block of its write size and commits it.
    [[nodiscard]] Status write(BurstAir::Block block, std::uint8_t profile, std::uint8_t sub,
                               ByteView data);
    // Switches host presence on, or off when it was switched on; nothing over Bluetooth LE. A
    // failed write leaves the flags as they were.
    [[nodiscard]] Status setPresence(bool on);

    [[nodiscard]] bool isPresent() const;
    [[nodiscard]] std::optional<MonotonicClock::TimePoint> presentAt() const;
    [[nodiscard]] const MonotonicClock& clock() const { return *clock_; }

  private:
    using Accepts = std::function<bool(ByteView payload)>;

    [[nodiscard]] Status post(const Path& path, BurstAir::Command command, ByteView payload);
    [[nodiscard]] Result<Bytes> send(const Path& path, BurstAir::Command command, ByteView payload,
                                     const Accepts& accepts);
    [[nodiscard]] Status transaction(const std::function<Status(const Path&)>& body);
    [[nodiscard]] Status commitTransaction(const Path& path, BurstAir::Block block,
                                           std::uint8_t profile, std::uint8_t sub, ByteView data);
    [[nodiscard]] static Bytes chunkAsk(bool isLowEnergy, std::uint8_t code);
    [[nodiscard]] std::pair<std::optional<Bytes>, int> known(const Place& place) const;
    void keep(Bytes bytes, const Place& place, int epoch);
    void bump();

    const std::optional<Path> path_;
    const std::shared_ptr<FeatureExchange> exchange_;
    ReadingNotes& readings_;
    Bytes last_;  // the payload of the latest framed answer, under lock_
    const Pause pause_;
    const std::shared_ptr<const MonotonicClock> clock_;
    std::mutex lock_;
    mutable std::mutex memory_;
    int passes_ = 0;
    int epoch_ = 0;
    std::map<Place, Bytes> kept_;
    bool isPresent_ = false;
    std::optional<MonotonicClock::TimePoint> presentAt_;
};

}  // namespace cobaltine::turtlebeach
