#pragma once
// OnboardProfile: one user profile sector of a Logitech mouse's onboard memory, 255 bytes sealed
// by a CRC-16/CCITT-FALSE of bytes 0-252 stored high byte first at 253-254. The sector holds the
// DPI stages (five 5-byte records from offset 4: x and y little-endian, lift-off code), the idle
// and power-off timers (offsets 44 and 46) and sixteen 4-byte button bindings from offset 48;
// everything else is kept as it is on every edit. Also the layout facts the onboard-profile
// information is checked against.
//
// Pure: bytes in, values out. A sector that is not sealed or whose stages are malformed gives
// nothing; no device byte can stop the program.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/PowerSetting.h"

namespace cobaltine::logitech {

class OnboardProfile {
  public:
    // The profile format ids (byte 1 of the onboard-profile information) this layout describes.
    static constexpr std::array<std::uint8_t, 2> formats{6, 7};
    static constexpr int sectorSize = 255;
    static constexpr int maximumUserProfiles = 16;
    static constexpr int maximumButtons = 16;
    static constexpr int chunkSize = 16;
    static constexpr int stageCount = 5;
    static constexpr std::size_t contentSize = 253;  // the bytes the CRC covers

    struct Stage {
        int x = 0;
        int y = 0;
        std::uint8_t liftOff = 0;
        friend bool operator==(const Stage&, const Stage&) = default;
    };

    class Directory;

    [[nodiscard]] static constexpr bool isFormat(std::uint8_t format) {
        return std::ranges::find(formats, format) != formats.end();
    }

    // The CRC of the bytes, high byte first.
    [[nodiscard]] static std::array<std::uint8_t, 2> checksum(ByteView bytes);
    // 255 bytes whose last two are the CRC of the first 253.
    [[nodiscard]] static bool isSealed(ByteView bytes);
    // The content padded with 0xFF (or cut) to 253 bytes, followed by its CRC.
    [[nodiscard]] static Bytes sealed(ByteView content);
    // A sealed sector with well-formed stages: 1 to 5 in use, none after the first zero x.
    [[nodiscard]] static std::optional<OnboardProfile> make(ByteView sector);
    // The sixteen 16-byte chunks a sector is written in; the last ends with one 0xFF filler.
    [[nodiscard]] static std::vector<Bytes> chunks(ByteView sector);
    // The first `count` bindings of any 255-byte sector, its CRC unchecked; none unless the
    // sector has 255 bytes and count is 0...16.
    [[nodiscard]] static std::optional<std::vector<Bytes>> factoryButtons(ByteView sector,
                                                                          int count);

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] const std::vector<Stage>& stages() const { return stages_; }
    // The 4-byte binding of button 0...15.
    [[nodiscard]] Bytes button(int index) const;
    // The filler byte this profile's special-function bindings use; 0xFF when it has none.
    [[nodiscard]] std::uint8_t reserved() const;
    // The setting's timer in seconds; none for a setting without a timer in the sector.
    [[nodiscard]] std::optional<int> seconds(PowerSetting setting) const;
    // A resealed copy with the timer changed; none without a timer or outside 1...65534.
    [[nodiscard]] std::optional<OnboardProfile> with(PowerSetting setting, int seconds) const;
    // A resealed copy with as many new stages as are in use, x in 1...65535 and y in 0...65535.
    [[nodiscard]] std::optional<OnboardProfile> with(const std::vector<Stage>& stages) const;

    friend bool operator==(const OnboardProfile&, const OnboardProfile&) = default;

  private:
    OnboardProfile(Bytes bytes, std::vector<Stage> stages)
        : bytes_(std::move(bytes)), stages_(std::move(stages)) {}

    Bytes bytes_;
    std::vector<Stage> stages_;
};

// The profile directory sector: 4-byte entries (0x00, profile number, enabled flag, 0x00) from
// offset 0, ended by an entry beginning 0xFF 0xFF, then filler up to the CRC.
class OnboardProfile::Directory {
  public:
    using Entry = std::array<std::uint8_t, 4>;

    // Parses a sealed directory of a device with `profiles` user profiles: every entry before
    // the terminator names a distinct profile in 1...profiles.
    [[nodiscard]] static std::optional<Directory> make(ByteView sector, int profiles);
    explicit Directory(std::vector<Entry> entries) : entries_(std::move(entries)) {}

    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    // The enabled profile numbers, in entry order.
    [[nodiscard]] std::vector<int> enabled() const;
    // A copy with the profile's flag set, its entry appended when missing; none outside 0...255.
    [[nodiscard]] std::optional<Directory> setting(int profile, bool enabled) const;
    // The sector as this driver writes it: the entries, 0xFF filler to 253 bytes, the CRC.
    [[nodiscard]] Bytes sector() const;

    friend bool operator==(const Directory&, const Directory&) = default;

  private:
    std::vector<Entry> entries_;
};

}  // namespace cobaltine::logitech
