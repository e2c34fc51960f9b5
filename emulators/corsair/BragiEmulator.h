#pragma once
// BragiEmulator: a simulated Corsair device that speaks Bragi on its vendor interface: a
// peripheral on its cable, or a receiver at address 0 with its peripheral at address 1. Requests
// and answers are reports of exactly the configured length, in the classic framing (address |
// 0x08, order, payload; answers: address, order, status, data) or the sessions framing (address,
// 0x01, session, order, payload; answers: address, 0x00 or the refusal marker 0x0F, session,
// order, status, data), and it hands out session numbers. Each target answers its own
// properties; the peripheral keeps a file store (ids to at most 4096 bytes, one file open at a
// time).
//
// Strict as a device: a report of another length, or whose address byte names no device, gets no
// answer; a sessions request with a session number never handed out gets marker 0x0F; a property
// the target does not answer, or a 16-bit property id in the classic framing (which knows 8-bit
// ids only), gets status 5; a value outside the property's table (polling rate 1...7 and at most
// the target's maximum, brightness 0...1000 tenths, lift-off 2...4, a stage 0...4, mode 1 or 2,
// an active profile the profile list names) gets status 4 and is not stored. The file store
// serves the host only while the peripheral is in host mode (status 9 otherwise); opening a
// missing file, or any file while one is open, and a size, chunk or write with no open file get
// status 3; a continue-write past the size given at the start gets status 3 and stores nothing.
// A write empties the file and the file takes the bytes only once all the bytes announced at the
// start have arrived: a close before then (status 3) or a power cut leaves the file empty. The
// current DPI is the active stage's value: the live stage properties, or without them the active
// profile's stored stage. The framing, statuses and layouts here are written from the protocol's
// tables, not with the driver's encoders, so a codec fault is not mirrored.
//
// Two faces: a ReportTransport for direct tests (answers wait in its inbox; a receive that finds
// none calls `elapse` and fails `timeout`, so silence costs no real time on a test clock), and a
// ReportEmulator that EmulatedReportDevice hosts on the simulated HID backend.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_hid/HidNodeProperties.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/ReportsDue.h"
#include "peripherals/Bytes.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine::corsair {

class BragiEmulator final : public ReportTransport, public ReportEmulator {
  public:
    enum class Framing { classic, sessions };
    // The peripheral behind a receiver: answering, asleep (status 6 at its address), or missing
    // (the receiver answers an error in its place).
    enum class Peripheral { paired, asleep, missing };

    // Statuses the device answers.
    static constexpr std::uint8_t fileUnavailable = 3;
    static constexpr std::uint8_t refusedValue = 4;
    static constexpr std::uint8_t unknown = 5;
    static constexpr std::uint8_t needsHostMode = 9;

    struct Config {
        int length = 64;
        Framing framing = Framing::sessions;
        bool isWired = true;
        Peripheral behind = Peripheral::paired;
        int productID = 0;
        // Property id to value, per target (the receiver's unused when wired).
        std::map<std::uint16_t, std::uint32_t> receiver{
            {0x0001, 4}, {0x0003, 1}, {0x0036, 1}, {0x0096, 7}};
        std::map<std::uint16_t, std::uint32_t> peripheral{
            {0x0002, 1000}, {0x0003, 1},     {0x0006, 3},    {0x000E, 600000},
            {0x000F, 800},  {0x0018, 800},   {0x0019, 1600}, {0x001A, 3200},
            {0x001B, 6400}, {0x001C, 12800}, {0x001E, 0},    {0x001F, 0x03},
            {0x0020, 800},  {0x0037, 60000}, {0x0045, 0},    {0x0113, 0}};
        // Properties the peripheral answers only in host mode.
        std::set<std::uint16_t> hiddenOutsideHost{};
        // Properties whose writes are refused (status 9) outside host mode.
        std::set<std::uint16_t> needsHost{0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001E, 0x001F};
        // Properties that go back to their configured value at a power cycle (mode always does).
        std::set<std::uint16_t> volatiles{0x001E};
        std::map<std::uint16_t, Bytes> files{};
        // The hold (sniper) button held down: the current DPI reads this instead of the active
        // stage's value.
        std::optional<std::uint32_t> heldDPI{};
    };

    // A status answered in place of the real answer; none for `times`: always.
    struct Refusal {
        std::uint8_t status = needsHostMode;
        std::optional<int> times{};
    };

    enum class RateRestart { none, answered, unanswered };

    struct Faults {
        int refusedSessions = 0;                        // session openings answered 0x0F
        std::map<std::uint8_t, Refusal> orders{};       // by order
        std::map<std::uint16_t, Refusal> properties{};  // by property id, gets and sets
        bool isSilent = false;                          // nothing answers
        bool isPeripheralSilent = false;                // nothing answers at address 1
        bool sendsStale = false;           // an answer of another order or session first
        bool sendsOutside = false;         // a report outside the answer prefixes first
        int corruptAnswers = 0;            // answers garbled (status and data 0xA5)
        bool readsDiffer = false;          // a file's first byte reads differently at each opening
        bool dropsPropertyWrites = false;  // acknowledged, not stored (mode excepted)
        bool dropsFileWrites = false;      // acknowledged, not stored
        std::map<std::uint16_t, std::uint32_t> clamps{};  // property id to largest value stored
        bool otherHost = false;                           // another program holds mode 2
        RateRestart rateRestart = RateRestart::none;  // a polling-rate change restarts the receiver
        std::optional<int> powerCutAfter{};  // state-changing requests before the power fails
        // The power fails as the state-changing request that makes this many is taken: it is
        // stored, but neither it nor any later request is answered (a device unplugged right
        // after a write reached it). At once when that many were taken already.
        std::optional<int> powerCutTaking{};
    };

    // One request as received.
    struct Request {
        std::uint8_t address = 0;
        std::uint8_t order = 0;
        std::uint8_t session = 0;  // 0 in the classic framing
        Bytes payload;
        friend bool operator==(const Request&, const Request&) = default;
    };

    explicit BragiEmulator(Config config);

    // Usage page 0xFF42, usage 1: input and output reports of the length, no report id.
    [[nodiscard]] HidNodeProperties properties(std::int64_t location = 0x0016'3000) const;

    void setFaults(Faults faults);
    void setPeripheral(Peripheral peripheral);
    // Power off and on: mode 1, no sessions, no open file, volatile properties at their power-on
    // values, files kept; a power cut is over.
    void powerCycle();
    // `action` runs once `changes` more requests that change state are taken (stateChanges()),
    // right after the last of them is answered, with the device free to be called (a press while
    // the program writes). A power cycle drops it.
    void afterStateChanges(int changes, std::function<void()> action);

    [[nodiscard]] std::vector<Request> requests() const;
    void clearRequests();
    // Requests that changed (or would have changed) state: sets, writes, creations, deletions.
    [[nodiscard]] int stateChanges() const;
    [[nodiscard]] std::map<std::uint16_t, Bytes> files() const;
    // The profile file the device runs: its profile list's entry at the active profile; none
    // when the list names no profile there.
    [[nodiscard]] std::optional<std::uint16_t> runningProfile() const;
    // A property's stored value at the address (0: the receiver or the wired peripheral).
    [[nodiscard]] std::optional<std::uint32_t> property(std::uint8_t address,
                                                        std::uint16_t id) const;
    void setProperty(std::uint8_t address, std::uint16_t id, std::uint32_t value);
    // The peripheral's own buttons, pressed once. The profile button runs the next profile the
    // list names (the first after the last, or where the active position names none). The stage
    // button moves the profile in use on to the next stage its properties file enables; it does
    // nothing while the active position names no profile, where that file holds no mask (as
    // while a write of it is under way), or on a device that keeps no stage for the profile.
    void pressProfileButton();
    void pressStageButton();
    [[nodiscard]] bool isPoweredOff() const;
    // Called on every unanswered receive with the span waited.
    void setElapse(std::function<void(Seconds)> elapse);

    // ReportTransport
    [[nodiscard]] Status write(ByteView report) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;

    // ReportEmulator
    void output(ByteView report) override;
    void setSink(Sink sink) override;
    void elapse(Seconds span) override;

  private:
    struct OpenFile {
        std::uint16_t id = 0;
        std::size_t position = 0;            // of the next chunk read
        std::optional<std::size_t> total{};  // of a write begun
        Bytes received{};                    // of that write so far
    };
    // The outcome of one request: a status and its data; none: no answer.
    struct Answer {
        std::uint8_t status = 0;
        Bytes data{};
    };

    [[nodiscard]] std::vector<Bytes> answerLocked(ByteView report);
    [[nodiscard]] std::optional<Answer> executeLocked(std::uint8_t address, std::uint8_t order,
                                                      ByteView payload);
    [[nodiscard]] Answer getLocked(std::uint8_t address, ByteView payload);
    [[nodiscard]] bool acceptsLocked(std::uint8_t address, std::uint16_t id,
                                     std::uint32_t value) const;
    [[nodiscard]] std::optional<std::uint32_t> activeDPILocked() const;
    [[nodiscard]] std::vector<std::uint16_t> profilesLocked() const;
    void receiveLocked(ByteView bytes);
    [[nodiscard]] std::optional<Answer> setLocked(std::uint8_t address, ByteView payload);
    [[nodiscard]] Answer fileLocked(std::uint8_t order, ByteView payload);
    [[nodiscard]] std::optional<std::uint8_t> refusalLocked(std::uint8_t order, ByteView payload);
    [[nodiscard]] std::map<std::uint16_t, std::uint32_t>& targetLocked(std::uint8_t address);
    [[nodiscard]] const std::map<std::uint16_t, std::uint32_t>& targetLocked(
        std::uint8_t address) const;
    [[nodiscard]] bool isHostLocked() const;
    [[nodiscard]] Bytes frameLocked(std::uint8_t address, std::uint8_t marker, std::uint8_t session,
                                    std::uint8_t order, const Answer& answer) const;
    void restartReceiverLocked();
    void emit(std::vector<Bytes> reports);

    Config config_;
    const Config powerOn_;
    mutable std::mutex lock_;
    cobaltine::testing::ReportsDue due_;
    Faults faults_;
    std::map<std::uint8_t, std::set<std::uint8_t>> handedOut_;  // sessions per address
    std::uint8_t nextSession_ = 1;
    std::optional<OpenFile> open_;
    int openings_ = 0;
    int stateChanges_ = 0;
    bool isOff_ = false;
    std::vector<Request> requests_;
    std::deque<Bytes> inbox_;
    std::function<void(Seconds)> elapse_;
    Sink sink_;
};

}  // namespace cobaltine::corsair
