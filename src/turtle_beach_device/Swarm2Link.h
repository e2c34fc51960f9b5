#pragma once
// Swarm2Link: carries the Swarm II protocol over one feature exchange. On the cable the mouse
// answers read requests directly. Through the receiver every exchange happens inside a receiver
// session: a turn opens it when needed, and it is closed again `idle` seconds after the last turn
// by a deferred job. Orders the receiver must confirm (polling rate, profiles) wait for its
// acknowledgement events. While the receiver does not answer, the link stays quiet for a growing
// rest period instead of asking again at once.
//
// One lock is held for every operation, its pauses and event waits included, and by the deferred
// close, so a close never interleaves with a turn. The deferred close goes through an injected
// `schedule` (default: a Swarm2Timer of the link's own) and holds the link weakly: one that runs
// after the link is gone does nothing. Build it with make(), as the jobs need a weak owner.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/ReadingNotes.h"
#include "turtle_beach_device/protocol/Swarm2Message.h"
#include "turtle_beach_device/protocol/Swarm2Order.h"
#include "turtle_beach_device/protocol/Swarm2Selector.h"

namespace cobaltine::turtlebeach {

class Swarm2Timer;

class Swarm2Link : public std::enable_shared_from_this<Swarm2Link> {
  public:
    // Blocks the calling thread for the span.
    using Pause = std::function<void(Seconds)>;
    using Job = std::function<void()>;
    // Runs the job once the span has passed, on a thread that is not the caller's.
    using Schedule = std::function<void(Seconds after, Job job)>;

    // The receiver's timing.
    struct Relay {
        Seconds settle{0.5};     // pause after a session open when not listening
        Seconds idle{0.5};       // idle time after a turn before the session closes
        int closings = 3;        // attempts to close a session
        Seconds restLower{10.0};  // quiet period after the first unanswered open, doubled per
        Seconds restUpper{60.0};  // failure up to this
        Seconds statusAge{300.0};  // age up to which a status may answer the battery

        friend bool operator==(const Relay&, const Relay&) = default;
    };

    struct Path {
        int attempts = 0;  // reads of the feature report after a request
        Seconds wait{0.005};  // pause between two of them
        std::optional<Relay> relay;  // present through the receiver

        [[nodiscard]] static Path receiver() { return {60, Seconds{0.005}, Relay{}}; }
        [[nodiscard]] static Path cable() { return {5, Seconds{0.005}, std::nullopt}; }

        friend bool operator==(const Path&, const Path&) = default;
    };

    // Acknowledgement sources: the receiver (which also confirms sessions) and the mouse.
    static constexpr std::uint8_t receiverSource = 0x06;
    static constexpr std::uint8_t mouseSource = 0xF2;
    static constexpr Seconds ackWait{2.0};
    static constexpr Seconds rateWait{0.3};
    static constexpr Seconds neededRateWait{0.5};
    static constexpr Seconds sendGap{0.05};
    // The rate a receiver announces when a session lowered it; its close must see it again.
    static constexpr int highestRate = 8000;
    // The record counts `records` tries, as reply sizes 4n + 5.
    static constexpr int mostRecords = 14;

    // Sleeps the calling thread.
    [[nodiscard]] static Pause sleeping();

    // Sends nothing. Without `schedule` the link runs a timer thread of its own on `clock`.
    [[nodiscard]] static std::shared_ptr<Swarm2Link> make(
        Path path, std::shared_ptr<FeatureExchange> exchange,
        std::shared_ptr<ReadingNotes> readings, Pause pause = sleeping(),
        std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system(),
        Schedule schedule = {});
    // A session still open (or a close still owed) gets one close, whose result is ignored.
    ~Swarm2Link();
    Swarm2Link(const Swarm2Link&) = delete;
    Swarm2Link& operator=(const Swarm2Link&) = delete;

    [[nodiscard]] const Path& path() const { return path_; }
    [[nodiscard]] FeatureExchange& exchange() const { return *exchange_; }
    [[nodiscard]] const MonotonicClock& clock() const { return *clock_; }

    // The accepted reply of one block (`size` defaults to the selector's reply size).
    [[nodiscard]] Result<Bytes> read(Swarm2::Selector selector, int profile,
                                     std::optional<int> size = std::nullopt);
    // The number of 4-byte records (1 to 14) of a buttons or layer block.
    [[nodiscard]] Result<int> records(Swarm2::Selector selector, int profile);
    // Writes orders and confirms that the mouse still answers.
    [[nodiscard]] Status send(const std::vector<Swarm2::Message>& messages);
    // Closes an open receiver session now.
    [[nodiscard]] Status release();

    // Forgets failed opens, so the next turn tries the receiver at once.
    void resetQuiet();
    // A receiver session is open now.
    [[nodiscard]] bool isSessionOpen() const;
    // Whether acknowledgement events can be heard: an event source and no permission missing.
    [[nodiscard]] bool canListen() const;

  private:
    Swarm2Link(Path path, std::shared_ptr<FeatureExchange> exchange,
               std::shared_ptr<ReadingNotes> readings, Pause pause,
               std::shared_ptr<const MonotonicClock> clock, Schedule schedule);

    [[nodiscard]] Result<Bytes> fetch(Swarm2::Selector selector, int profile,
                                      std::optional<int> size);
    [[nodiscard]] Result<int> count(Swarm2::Selector selector, int profile);
    [[nodiscard]] Status open(const Relay& relay, bool hearing);
    [[nodiscard]] Status close(const Relay& relay);
    // The receiver's session acknowledgement and then a rate notice: the rate, or none when none
    // was needed and none came.
    [[nodiscard]] Result<std::optional<int>> settled(EventListener& listener, bool needsRate);
    [[nodiscard]] Status heard(const Swarm2::Message& message);
    [[nodiscard]] Status sendConfirmed(const std::vector<Swarm2::Message>& messages);
    // One turn through the receiver: opens the session when needed, runs the body, schedules the
    // close.
    [[nodiscard]] Status within(bool hearing, const std::function<Status()>& body);
    void scheduleClose(int turn, Seconds after);
    void deferredClose(int turn);
    [[nodiscard]] Status post(const Swarm2::Message& message);

    const Path path_;
    const std::shared_ptr<FeatureExchange> exchange_;
    const std::shared_ptr<ReadingNotes> readings_;
    const Pause pause_;
    const std::shared_ptr<const MonotonicClock> clock_;
    std::shared_ptr<Swarm2Timer> timer_;  // only when no schedule was given
    Schedule schedule_;

    mutable std::mutex lock_;
    bool isOpen_ = false;
    int turn_ = 0;
    int unanswered_ = 0;
    MonotonicClock::TimePoint quietUntil_ = MonotonicClock::TimePoint::min();
    bool isSilent_ = false;
    bool heard_ = false;
    bool lowered_ = false;
    bool closePending_ = false;
};

}  // namespace cobaltine::turtlebeach
