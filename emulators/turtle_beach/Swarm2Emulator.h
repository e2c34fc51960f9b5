#pragma once
// Swarm2Emulator: a simulated Turtle Beach Burst II Pro (the Swarm II family) on its cable or
// behind its USB receiver. It answers feature report 0x10 as the mouse does: a read request
// ([0x10, 0x1C, 0x00, selector, profile]) is answered after a chosen number of polls with the
// block's reply (header, block, check byte, zero padding); orders change its state (idle time,
// sessions, rate, angle, profiles, stages, button and layer tables of eight records, lift-off,
// debounce). Behind the receiver nothing reaches the mouse outside a session; the receiver
// acknowledges sessions and orders (source 0x06), the mouse acknowledges rate and profile orders
// (source 0xF2), and rate notices come when a session lowers an 8000 Hz rate, when its close
// restores it and when a rate order changes it.
//
// Strict as a device: an order with an unknown code, a profiles order with a wrong check byte,
// or a payload that does not fit its order is refused (through the receiver its acknowledgement
// carries status 3) and changes nothing. The wire side is written from the protocol's tables,
// not from the driver's encoders. Event reports go to every channel opened through `events()`
// and to the sink of the event interface. Thread-safe; events are delivered outside its lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/EventSource.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine::turtlebeach {

class Swarm2Emulator final : public FeatureTransport,
                             public std::enable_shared_from_this<Swarm2Emulator> {
  public:
    enum class Connection { cable, receiver };

    static constexpr int profileLimit = 5;
    static constexpr int slots = 8;
    static constexpr std::uint8_t receiverSource = 0x06;
    static constexpr std::uint8_t mouseSource = 0xF2;

    [[nodiscard]] static std::shared_ptr<Swarm2Emulator> make(Connection connection);
    // The same mouse reached the other way at once: behind its receiver when this is its cable,
    // on its cable when this is its receiver. Both paths answer from and store into one memory
    // (tables, sensor blocks, profiles, idle time, debounce, status) under one lock; each keeps
    // its own session, pending read, received reports, event channels, fault knobs and power.
    [[nodiscard]] std::shared_ptr<Swarm2Emulator> otherPath();

    [[nodiscard]] Connection connection() const { return connection_; }
    [[nodiscard]] int productID() const { return connection_ == Connection::cable ? 0x5027 : 0x5029; }

    // FeatureTransport
    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

    // Channels that get every event report from now on; a receive that finds none calls the
    // elapse hook with the span and fails `timeout`.
    [[nodiscard]] EventSource events();
    // Called with the span of every wait that nothing answered (tests move a clock with it).
    void setElapse(std::function<void(Seconds)> elapse);
    // The event interface's sink; set once by its host.
    void setEventSink(std::function<void(Bytes)> sink);
    // Sends any 8-byte event report as the receiver would.
    void sendEvent(Bytes event);

    // State, as the reply blocks hold it (bytes 3 onwards, before the check byte).
    [[nodiscard]] Bytes sensorBlock(int profile) const;
    void setSensorBlock(int profile, Bytes block);
    [[nodiscard]] Bytes table(int profile, bool isLayer) const;  // 32 bytes
    void setTable(int profile, bool isLayer, Bytes records);
    [[nodiscard]] int activeProfile() const;
    [[nodiscard]] int profileCount() const;
    [[nodiscard]] bool saving() const;
    void setProfiles(int active, int count, std::uint8_t savingNibble);
    [[nodiscard]] int idleMinutes() const;
    [[nodiscard]] std::pair<int, int> debounce() const;
    void setDebounce(int first, int second);
    void setStatus(std::uint8_t minor, std::uint8_t major, std::uint8_t battery,
                   std::uint8_t charging);

    // Knobs.
    void setReplyPolls(int polls);         // reads before a read request's answer shows
    void setSilentReceiver(bool silent);   // the receiver answers nothing at all
    void setAsleep(bool asleep);           // the mouse answers nothing; the receiver acks
    void refuseNextOrder();                // status 3, nothing changes
    void leaveNextOrderOpen();             // only a status-1 acknowledgement
    void dropRateNotices(int notices);   // the next ones are not sent
    void setStaleReads(int reads);         // the next reads answer the previous request again
    void spoilNextCheck();                 // the next reply's check byte is off by one
    void dropNextWrite();                  // the next order is acknowledged but not stored
    void setDPIClamp(int dpi);             // stage DPIs are stored at most this
    // After `reports` more accepted reports every exchange fails until powerCycle().
    void cutPowerAfter(int reports);
    // The power goes while the mouse stores the next button or layer table: only its first
    // `records` records take their new value, and every exchange fails until powerCycle().
    void cutPowerWithinNextTable(int records);
    // The mouse stores a button or layer table record by record and any other report at once:
    // the stores it has taken, one per record of a table order and one per other report.
    [[nodiscard]] std::size_t stores() const;
    // After `stores` more stores, counted as stores() counts them, every exchange fails until
    // powerCycle(): a cut inside a table order leaves its first records new and the rest old.
    void cutPowerAfterStores(int stores);
    // Power returns: memory stays, sessions closed, power saving back off.
    void powerCycle();

    [[nodiscard]] std::vector<Bytes> received() const;
    // The order codes of the reports set, in order.
    [[nodiscard]] std::vector<std::uint8_t> orders() const;
    [[nodiscard]] bool isSessionOpen() const;
    [[nodiscard]] bool isPoweredOff() const;
    [[nodiscard]] int sessionsOpened() const;

  private:
    class Channel;
    struct Memory;
    Swarm2Emulator(Connection connection, std::shared_ptr<Memory> memory);

    // Carries out one order; false when refused.
    bool applyLocked(std::uint8_t code, ByteView payload, std::vector<Bytes>& outbox);
    std::optional<Bytes> replyLocked(std::uint8_t selector, std::uint8_t profile) const;
    void ackLocked(std::uint8_t source, std::uint8_t order, std::uint8_t status,
                   std::vector<Bytes>& outbox) const;
    void rateNoticeLocked(int hertz, std::vector<Bytes>& outbox);
    [[nodiscard]] int wirelessRateLocked() const;
    void deliver(const std::vector<Bytes>& outbox);
    // Counts the stores of a report with this order code; true when the power goes after it.
    bool countStoresLocked(std::uint8_t code);

    const Connection connection_;
    // The mouse's memory and the lock that guards it and every field below.
    const std::shared_ptr<Memory> memory_;
    bool liftOffArmed_ = false;
    bool isOpen_ = false;
    int opened_ = 0;
    std::optional<Bytes> answer_;  // the reply the pending read request gets
    std::optional<Bytes> previous_;
    std::size_t answerSize_ = 0;  // the accepted length of answer_, its check byte last
    int pollsLeft_ = 0;

    int replyPolls_ = 0;
    bool silentReceiver_ = false;
    bool asleep_ = false;
    bool refuseNext_ = false;
    bool leaveOpenNext_ = false;
    int dropNotices_ = 0;
    int staleReads_ = 0;
    bool spoilCheck_ = false;
    bool dropWrite_ = false;
    std::optional<int> dpiClamp_;
    std::optional<int> powerLeft_;
    std::optional<int> tornRecords_;
    std::size_t stores_ = 0;
    std::optional<int> storesLeft_;
    bool isPoweredOff_ = false;

    std::vector<Bytes> received_;
    std::vector<std::weak_ptr<Channel>> channels_;
    std::function<void(Bytes)> sink_;
    std::function<void(Seconds)> elapse_;
};

}  // namespace cobaltine::turtlebeach
