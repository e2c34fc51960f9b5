#pragma once
// BoseHeadsetEmulator: a Bose headset's BMAP end of an RFCOMM stream, for the tests and the demo.
// It cuts requests out of the byte stream (across reads), answers them from its state by the
// protocol's tables, and refuses what a headset refuses: an unknown function gets error 4, a
// malformed request (operator or payload not fitting the function) error 5 and changes nothing.
// Host orders answer `result` (or `processing`) and change the host list after a set delay on
// the given clock.
//
// Knobs (any thread): silence; an error code per function; a reply operator in place of the right
// one (or none, the operation byte 0); a reply split into two deliveries; an unrelated packet in
// front of the answer; the answer to the previous request sent in front of this one; writes
// acknowledged but not stored; values stored clamped; host orders without effect or late; a reply
// of other bytes to a function's read (an older firmware's shorter answer); a power cut after a
// number of stored writes, which drops the channel until the power comes back.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "peripherals/contract/MonotonicClock.h"

namespace cobaltine {

class BoseHeadsetEmulator final : public SimulatedClassicPlatform::Peer {
  public:
    struct PairedHost {
        Bytes address;            // 6 bytes
        std::uint8_t status = 0;  // 0 paired, 1 connected, 3 connected and the asking computer
        std::string name;
    };
    struct State {
        std::string version = "1.3.0";
        std::uint16_t product = 0x4020;
        std::string firmware = "4.5.2";
        std::uint8_t battery = 80;
        std::string name = "Bose QC35 II";
        std::uint8_t prompts = 0x21;              // bit 5 on, language 1
        Bytes languages{0x00, 0x00, 0x00, 0x07};  // offered languages mask
        std::uint8_t autoOff = 20;
        std::uint8_t noise = 1;
        std::uint8_t noiseMask = 0x0F;
        Bytes buttonID{0x00, 0x80};
        std::uint8_t buttonAction = 1;
        Bytes buttonCodes{0x06};
        std::uint8_t sidetoneLead = 0x01;
        std::uint8_t sidetone = 2;
        std::uint8_t sidetoneMask = 0x0F;
        std::vector<PairedHost> hosts;
    };

    explicit BoseHeadsetEmulator(
        State state, std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    // SimulatedClassicPlatform::Peer.
    std::vector<Bytes> received(ByteView bytes) override;
    [[nodiscard]] bool isPowered() const override;

    // Knobs. `function` is the request's [block, function] pair.
    void setSilent(bool isSilent);
    // Stores writes but sends no answer to them (the read-back is answered).
    void setSilentWrites(bool isSilent);
    void setError(std::uint8_t block, std::uint8_t function, std::optional<std::uint8_t> code);
    // An error reply with this payload (empty: no code at all).
    void setErrorPayload(std::uint8_t block, std::uint8_t function, Bytes payload);
    void setReplyOperation(std::optional<std::uint8_t> operation);
    void setSplitReplies(bool split);
    void setUnrelatedFirst(bool unrelated);
    void setLateReplies(bool late);
    void setIgnoresWrites(bool ignores);
    void setClampsTo(std::optional<std::uint8_t> most);
    void setHostOrderEffect(bool hasEffect, Seconds delay = Seconds{0});
    void setAnswersProcessing(bool processing);
    // Answers a get of the function with these bytes in place of its state (none: the state).
    void setReply(std::uint8_t block, std::uint8_t function, std::optional<Bytes> payload);
    // After this many stored writes the power goes: the next write is not stored, nothing is
    // answered and the channel drops and stays down. None: no cut.
    void setPowerCutAfter(std::optional<int> writes);
    // The power comes back: what was stored before the cut stays, the cut is over.
    void powerCycle();

    [[nodiscard]] State state() const;
    // Every request the headset read, whole, in order.
    [[nodiscard]] std::vector<Bytes> requests() const;

  private:
    struct Pending {
        MonotonicClock::TimePoint due;
        std::uint8_t order;  // 1 connect, 2 disconnect, 3 remove
        Bytes address;
    };

    Bytes answer(const Bytes& request);
    Bytes reply(std::uint8_t block, std::uint8_t function, std::uint8_t operation,
                const Bytes& payload) const;
    Bytes readValue(std::uint8_t block, std::uint8_t function, const Bytes& payload, bool& known);
    std::optional<std::uint8_t> writeValue(std::uint8_t block, std::uint8_t function,
                                           const Bytes& payload);
    std::optional<std::uint8_t> order(std::uint8_t function, const Bytes& payload);
    void applyDue();
    PairedHost* host(ByteView address);
    std::uint8_t stored(std::uint8_t value) const;
    // Counts a write about to be stored; false when the power goes instead.
    bool powered();

    const std::shared_ptr<const MonotonicClock> clock_;
    mutable std::mutex lock_;
    State state_;
    Bytes inbox_;
    std::vector<Bytes> requests_;
    std::vector<Pending> pending_;
    Bytes previous_;
    bool isSilent_ = false;
    bool silentWrites_ = false;
    std::map<std::pair<std::uint8_t, std::uint8_t>, Bytes> errors_;
    std::optional<std::uint8_t> replyOperation_;
    bool split_ = false;
    bool unrelatedFirst_ = false;
    bool late_ = false;
    bool ignoresWrites_ = false;
    std::optional<std::uint8_t> clampsTo_;
    bool ordersTakeEffect_ = true;
    Seconds orderDelay_{0};
    bool answersProcessing_ = false;
    std::map<std::pair<std::uint8_t, std::uint8_t>, Bytes> replies_;
    std::optional<int> powerCutAfter_;
    int writesStored_ = 0;
    bool isPowered_ = true;
};

}  // namespace cobaltine
