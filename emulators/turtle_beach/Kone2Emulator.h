#pragma once
// Kone2Emulator: a simulated ROCCAT Kone II that answers its six feature reports as the mouse
// does, from its memory: five profiles of a settings block (report 0x06, 69 bytes) and a buttons
// block (0x07, 101 bytes), the global block (0x11, 17 bytes), the active profile (0x05) and the
// firmware (0x09). A select (0x04) picks the block the next 0x06 or 0x07 read returns; a block
// written lands in the profile of its byte 2; the status report (0x04) says how the last write
// went. Settings take effect when their profile is activated.
//
// Strict as the mouse: a set report of the wrong length, an unknown id, a block whose length
// byte, profile byte or sum is wrong, or a malformed select or activation is refused (status 2)
// and stores nothing. Its wire side is written from the report table, not with the driver's
// encoders. Thread-safe.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "emulators/hid/ReportsDue.h"
#include "peripherals/Bytes.h"
#include "peripherals/contract/FeatureTransport.h"

namespace cobaltine::turtlebeach {

class Kone2Emulator final : public FeatureTransport {
  public:
    static constexpr int productID = 0x5008;
    static constexpr int profileCount = 5;
    static constexpr std::size_t settingsLength = 69;
    static constexpr std::size_t buttonsLength = 101;
    static constexpr std::size_t globalLength = 17;

    // How the status report answers after a write.
    enum class Verdict { done, failed, unknown };

    Kone2Emulator();

    // FeatureTransport
    [[nodiscard]] AnyResult<Bytes> feature(std::uint8_t reportID, int length) override;
    [[nodiscard]] AnyStatus setFeature(ByteView report) override;

    // Memory. The setters store the bytes as they are (a test may store a spoiled block).
    [[nodiscard]] Bytes settings(int profile) const;
    [[nodiscard]] Bytes buttons(int profile) const;
    [[nodiscard]] Bytes global() const;
    [[nodiscard]] int activeProfile() const;
    void setSettings(int profile, Bytes bytes);
    void setButtons(int profile, Bytes bytes);
    void setGlobal(Bytes bytes);
    // Puts the mouse on a profile as after power-up, or as the user choosing it with the
    // mouse's profile button: it runs that profile's stored settings.
    void setActiveProfile(int profile);
    void setFirmware(std::uint8_t version);
    // Puts the right click (record 00 00 02 01) on slot 0 of a profile's base records, the sum
    // made right: a profile whose primary button is not the left click.
    void setPrimaryRightClick(int profile);
    // Changes one byte of a profile's settings block as the mouse would (the sum follows), as
    // when the DPI button is pressed on the mouse.
    void changeSettingsByte(int profile, std::size_t offset, std::uint8_t value);
    // The DPI button: the active profile's stage (settings byte 6) moves on to the next of its
    // five, stored and run at once (the sums follow); nothing where the stage byte is unknown.
    void pressDPIButton();
    // The profile button: the mouse runs the next profile's stored settings.
    void pressProfileButton();

    // Knobs.
    // The status report answers busy for the next `polls` reads after each write; none: for ever.
    void setBusy(std::optional<int> polls);
    // Every later write is judged so (the block is then not stored unless done).
    void setVerdict(Verdict verdict);
    // The status report comes 3 bytes long.
    void setShortStatus(bool isShort);
    // The info report comes 8 bytes long.
    void setShortInfo(bool isShort);
    // Every read fails as an unanswered request does.
    void setSilent(bool silent);
    // The next block read carries another profile's byte 2 (its sum made right).
    void setStale(bool stale);
    // The next block read carries a wrong trailer.
    void setCorrupt(bool corrupt);
    // The next `writes` blocks are answered done but not stored.
    void setDroppedWrites(int writes);
    // Every settings byte at `offset` is stored at most `maximum` (the sum made right).
    void setClamp(std::size_t offset, std::uint8_t maximum);
    // The next `count` activations are answered done but leave the active profile as it is.
    void setIgnoredActivations(int count);
    // The next `count` activations land on `profile` instead of the one asked for.
    void setStrayActivations(int profile, int count);
    // After `reports` more answered reports (gets and sets) every exchange fails until
    // powerCycle().
    void cutPowerAfter(int reports);
    // `action` runs once `reports` more are answered (as cutPowerAfter counts them), right after
    // the last of them, with the mouse free to be called (a press while the program writes). A
    // power cycle drops it.
    void afterReports(int reports, std::function<void()> action);
    // Power returns: memory stays, the selection and status are gone.
    void powerCycle();

    // Every report set, in order; the activations, in order; the settings the mouse runs with
    // (those of the active profile when it was last activated).
    [[nodiscard]] std::vector<Bytes> received() const;
    [[nodiscard]] std::vector<int> activations() const;
    [[nodiscard]] Bytes effective() const;
    [[nodiscard]] int reads() const;
    [[nodiscard]] int reads(std::uint8_t reportID) const;
    [[nodiscard]] bool isPoweredOff() const;
    // Every answered exchange in order: the report id, and whether it was set (true) or got.
    [[nodiscard]] std::vector<std::pair<std::uint8_t, bool>> traffic() const;

  private:
    // Judges one set report; false when the mouse refuses it.
    bool acceptLocked(ByteView report);
    bool storeBlockLocked(ByteView report);
    Bytes blockReadLocked(std::uint8_t reportID);
    // Counts one answered exchange toward a power cut.
    void spendPowerLocked(std::uint8_t reportID, bool isSet);
    // feature() and setFeature() under the mouse's lock.
    [[nodiscard]] AnyResult<Bytes> featureTaken(std::uint8_t reportID, int length);
    [[nodiscard]] AnyStatus setFeatureTaken(ByteView report);

    mutable std::mutex lock_;
    cobaltine::testing::ReportsDue due_;
    std::array<Bytes, profileCount> settings_;
    std::array<Bytes, profileCount> buttons_;
    Bytes global_;
    int active_ = 0;
    std::uint8_t firmware_ = 123;
    std::optional<std::pair<std::uint8_t, int>> selected_;  // report id and profile
    std::uint8_t status_ = 1;
    int busyLeft_ = 0;
    Bytes effective_;

    std::optional<int> busy_ = 0;
    Verdict verdict_ = Verdict::done;
    bool isShortStatus_ = false;
    bool isShortInfo_ = false;
    bool isSilent_ = false;
    bool isStale_ = false;
    bool isCorrupt_ = false;
    int droppedWrites_ = 0;
    std::optional<std::pair<std::size_t, std::uint8_t>> clamp_;
    int ignoredActivations_ = 0;
    int strayActivations_ = 0;
    int strayProfile_ = 0;
    std::optional<int> powerLeft_;
    bool isPoweredOff_ = false;

    std::vector<Bytes> received_;
    std::vector<int> activations_;
    int reads_ = 0;
    std::map<std::uint8_t, int> readsByID_;
    std::vector<std::pair<std::uint8_t, bool>> traffic_;
};

}  // namespace cobaltine::turtlebeach
