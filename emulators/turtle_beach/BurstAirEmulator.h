#pragma once
// BurstAirEmulator: a simulated Turtle Beach Burst II Air that answers its vendor feature report
// as the mouse does, on the cable, behind its wireless receiver (the mouse as target 1, reached
// only between `open` and `close`) or over Bluetooth LE (report 0x05 of 21 bytes). It keeps every
// memory block for five profiles, serves block reads and writes in chunks of the chosen size, and
// pushes 8-byte event reports when something changes on the mouse itself.
//
// Strict as the mouse: a report with a wrong sum, an unknown command or block, a chunk out of
// sequence or a write of the wrong size is refused (its answer does not frame, or carries another
// status) and changes nothing. The wire side is written from the packet tables, not from the
// driver's encoders. Thread-safe; events are sent outside its lock.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

#include "emulators/hid/ReportsDue.h"
#include "peripherals/Bytes.h"
#include "peripherals/contract/FeatureTransport.h"

namespace cobaltine::turtlebeach {

class BurstAirEmulator final : public FeatureTransport {
  public:
    enum class Connection { cable, receiver, lowEnergy };
    // Which request a busy knob holds up.
    enum class Stage { header, chunk, commit };
    // How the next answer is spoiled.
    enum class Corruption { none, sum, chunkCode, shortReport };

    static constexpr int profileCount = 5;

    // `chunkSize` (1 to 57) is what header answers give; over Bluetooth LE at most 19 lets a
    // write chunk fit the report.
    explicit BurstAirEmulator(Connection connection, std::uint8_t chunkSize = 0);

    [[nodiscard]] Connection connection() const { return connection_; }
    [[nodiscard]] int productID() const;

    // FeatureTransport
    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

    // Event reports go to the sink (the event interface); set once by its host.
    void setEventSink(std::function<void(Bytes)> sink);
    // The DPI button: the active profile's stage moves on, event 0xB0.
    void pressDPIButton();
    // The battery changes: event 0x08 0x00.
    void setBattery(int percent, bool isCharging);
    // Sends any 8-byte event report as the mouse would.
    void sendEvent(Bytes event);

    // Memory, by block number, profile and sub.
    [[nodiscard]] Bytes block(std::uint8_t number, std::uint8_t profile = 0,
                              std::uint8_t sub = 0) const;
    void setBlock(std::uint8_t number, std::uint8_t profile, std::uint8_t sub, Bytes bytes);

    // Knobs.
    void setChunkSize(std::uint8_t size);
    // The next `polls` reads of the answer to the next request of that stage give [C0 02].
    void setBusy(int polls, Stage stage);
    // The receiver refuses `open` (03 80 01).
    void setOpenRefused(bool refused);
    // Every answer report is zeros after the id: nothing frames.
    void setSilent(bool silent);
    // The next `reads` reads of an answer echo another command.
    void setStale(int reads);
    // The next answer is spoiled once.
    void setCorruption(Corruption corruption);
    // The next `commits` commits are answered C0 01 and store nothing.
    void setFailedCommits(int commits);
    // The next `writes` commits are answered C0 00 but store nothing.
    void setDroppedWrites(int writes);
    // Every byte written to the block is stored at most `maximum`.
    void setClamp(std::uint8_t block, std::uint8_t maximum);
    // The profile's buttons block loses the left click on slot 0 (its first record becomes the
    // right click, 00 00 02 01), as a block spoiled by other software would.
    void spoilButtons(std::uint8_t profile);
    // After `reports` more accepted reports every exchange fails until powerCycle().
    void cutPowerAfter(int reports);
    // `action` runs once `reports` more are received, right after the last of them, with the
    // mouse free to be called (a press while the program writes). A power cycle drops it.
    void afterReports(int reports, std::function<void()> action);
    // Power returns: memory stays, presence is 0, any transfer and receiver bracket are gone.
    void powerCycle();

    // Every report set, in order, and the number of committed writes that were stored.
    [[nodiscard]] std::vector<Bytes> received() const;
    [[nodiscard]] int writes() const;
    [[nodiscard]] bool isPoweredOff() const;
    [[nodiscard]] bool isOpen() const;

  private:
    // setFeature() under the mouse's lock.
    [[nodiscard]] AnyStatus setFeatureTaken(ByteView report);
    using Place = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>;
    struct Transfer {
        bool isWrite = false;
        Place place{};
        Bytes data;            // the block read, or the bytes written so far
        std::size_t size = 0;  // the bytes a write announced
        std::uint8_t sum = 0;  // the sum a write announced
        std::uint8_t next = 0x81;
        bool isComplete = false;
    };

    // A transfer request waiting while the mouse is busy.
    struct Held {
        Bytes payload;
        std::size_t carried = 0;
    };

    [[nodiscard]] static std::optional<Stage> stageOf(ByteView payload);
    // Acts on one transfer request and sets the answer (a refusal when the mouse refuses it).
    void answerLocked(ByteView payload, std::size_t carried);
    std::optional<Bytes> headerLocked(ByteView payload);
    std::optional<Bytes> chunkLocked(ByteView payload, std::size_t carried);
    Bytes commitLocked();
    // Frames an answer payload for the answer report.
    Bytes framedLocked(std::uint8_t command, ByteView payload) const;
    Bytes refusalLocked(std::uint8_t command) const;
    void emitLocked(Bytes event, std::vector<Bytes>& outbox);
    void deliver(const std::vector<Bytes>& outbox);

    const Connection connection_;
    mutable std::mutex lock_;
    cobaltine::testing::ReportsDue due_;
    std::map<Place, Bytes> memory_;
    std::uint8_t chunkSize_;
    std::optional<Transfer> transfer_;
    bool isOpen_ = false;
    Bytes answer_;  // what a read of the report gives now
    std::uint8_t lastCommand_ = 0x82;
    std::function<void(Bytes)> sink_;

    int busyPolls_ = 0;
    std::optional<Stage> busyStage_;
    int pendingBusy_ = 0;
    std::optional<Held> held_;
    bool openRefused_ = false;
    bool isSilent_ = false;
    int staleReads_ = 0;
    Corruption corruption_ = Corruption::none;
    int failedCommits_ = 0;
    int droppedWrites_ = 0;
    std::map<std::uint8_t, std::uint8_t> clamps_;
    std::optional<int> powerLeft_;
    bool isPoweredOff_ = false;

    std::vector<Bytes> received_;
    int writes_ = 0;
};

}  // namespace cobaltine::turtlebeach
