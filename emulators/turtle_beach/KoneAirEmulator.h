#pragma once
// KoneAirEmulator: a simulated ROCCAT Kone Pro Air, on its cable or through its USB receiver. It
// keeps five profile slots (a 5-byte table entry each, and for every slot the five blocks of a
// profile record: sensor 20, light 11, functions 28, entries 24 and shifted 24 bytes), the
// selected and the active profile, its battery and the power-saving switch, and answers the
// mouse's 64-byte requests from that state.
//
// Two faces. Seen from the driver it is a ReportTransport: a written request queues its answer,
// which the next receive takes; a receive with nothing queued waits out its time on the `elapse`
// hook (tests move a fake clock there) and times out. As a ReportEmulator, EmulatedReportDevice
// hosts it as a HID node: once that host has set its sink, every answer goes there instead.
//
// Strict as the mouse: it answers only requests of the mouse's own forms (header [prefix,
// command, length, 0x00], data from byte 4, zeros after it, the info request's fixed token); any
// other request, and any report of another length than 64 bytes, gets a refusal status and
// changes nothing. Writes are answered with a status. A block write lands in the profile that
// the sensor block written last names in its byte 0 (the selected profile before any).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/hid/ReportsDue.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine::turtlebeach {

class KoneAirEmulator final : public ReportTransport, public ReportEmulator {
  public:
    static constexpr int vendorID = 0x1E7D;
    static constexpr int slotCount = 5;
    static constexpr std::size_t recordLength = 112;
    // The refusal codes of a sleeping mouse and of a request the mouse does not know.
    static constexpr std::uint8_t asleepCode = 0x0D;
    static constexpr std::uint8_t unknownCode = 0x02;

    struct Model {
        int productID = 0x2C92;
        bool isWireless = false;  // through the receiver
        std::uint8_t firmwareMajor = 1;
        std::uint8_t firmwareMinor = 27;
        std::string serialNumber = "KA0001";
        int profiles = 3;  // slots 1 to this hold a profile at first
    };

    struct Faults {
        bool asleep = false;                          // every request refused 0x0D, sync too
        std::optional<std::uint8_t> refusal{};        // every request but sync refused this code
        bool silent = false;                          // nothing is answered
        bool emptyInfo = false;                       // the info answer is all zeros (no mouse)
        bool stale = false;                           // another request's answer comes first
        bool ignoresSelect = false;                   // a select is accepted but does not take
        bool losesWrites = false;                     // writes accepted, not stored
        std::optional<std::uint8_t> debounceLimit{};  // sensor byte 19 stored at most this
        // Under the automatic effect the mouse turns its colours (light bytes 5 to 10) by
        // itself: each read of the light block finds them moved on.
        bool drivesAutomatic = false;
        // The power goes after this many accepted write reports: from then on nothing answers.
        std::optional<int> powerCutAfter{};
    };

    KoneAirEmulator();
    explicit KoneAirEmulator(Model model);

    [[nodiscard]] const Model& model() const { return model_; }
    void setFaults(Faults faults);
    // The power goes after this many more accepted write reports (the fault powerCutAfter).
    void cutPowerAfter(int writes);
    // `action` runs once `writes` more write reports are accepted (as cutPowerAfter counts
    // them), right after the last of them, with the mouse free to be called (a press while the
    // program writes). A power cycle drops it.
    void afterReports(int writes, std::function<void()> action);
    void setElapse(std::function<void(Seconds)> elapse);
    // The power comes back after a cut: stored profiles stay, the power saving is off again and
    // the active profile is selected.
    void powerCycle();
    [[nodiscard]] bool isPowered() const;

    // A slot's contents: the 112-byte record when its entry's byte 0 is 1, else the entry alone.
    [[nodiscard]] Bytes slot(int number) const;
    // Replaces a slot: 112 bytes set the entry and every block, 5 bytes the entry alone.
    void setSlot(int number, const Bytes& contents);
    // A block of a slot as stored.
    [[nodiscard]] Bytes block(int number, std::uint8_t id) const;
    void setBlock(int number, std::uint8_t id, const Bytes& bytes);
    [[nodiscard]] int selected() const;
    [[nodiscard]] int active() const;
    void setActive(int number);  // selects it too
    // The DPI button: the active profile's stage (sensor byte 3) moves on to its next stage
    // whose DPI is on, as stored; nothing where the profile has none on or its stage is unknown.
    void pressDPIButton();
    [[nodiscard]] bool isSaving() const;
    void setBattery(std::uint8_t percent, bool isCharging);
    [[nodiscard]] int writesStored() const;
    // Every report written, in order.
    [[nodiscard]] std::vector<Bytes> requests() const;

    // ReportTransport
    [[nodiscard]] Status write(ByteView report) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;
    [[nodiscard]] std::optional<Connection> connection() const override;

    // ReportEmulator
    void output(ByteView report) override;
    void setSink(Sink sink) override;
    void elapse(Seconds span) override;

  private:
    struct Slot {
        std::array<std::uint8_t, 5> entry{};
        std::array<Bytes, 5> blocks;
    };

    [[nodiscard]] std::vector<Bytes> repliesLocked(ByteView report);
    [[nodiscard]] Bytes answerLocked(const Bytes& request);
    [[nodiscard]] Bytes readAnswer(const Bytes& request);
    [[nodiscard]] Bytes writeAnswer(const Bytes& request);
    // Counts an accepted write; false when the power goes now.
    bool accepted();
    void send(std::vector<Bytes> replies);
    [[nodiscard]] Slot& at(int number) { return slots_[static_cast<std::size_t>(number - 1)]; }
    [[nodiscard]] const Slot& at(int number) const {
        return slots_[static_cast<std::size_t>(number - 1)];
    }

    const Model model_;
    mutable std::mutex lock_;
    cobaltine::testing::ReportsDue due_;
    Faults faults_;
    std::function<void(Seconds)> elapse_;
    Sink sink_;
    std::deque<Bytes> inbox_;
    std::optional<Bytes> lastReply_;
    std::array<Slot, slotCount> slots_;
    int selected_ = 1;
    int active_ = 1;
    int target_ = 0;  // the profile block writes land in; 0 until a sensor block names one
    bool saving_ = false;
    std::uint8_t percent_ = 76;
    bool charging_ = false;
    int writes_ = 0;
    bool isPowered_ = true;
    std::vector<Bytes> requests_;
};

}  // namespace cobaltine::turtlebeach
