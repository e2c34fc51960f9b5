/*
 * Reads, checks and edits 255-byte profile sectors and the directory sector that lists the
 * profiles. A profile is created only by make, which demands a matching CRC and well-formed
 * stages. Each edit copies the stored bytes, patches its fields, renews the CRC and goes through
 * make again, so an edited profile meets the same conditions as one read from a device. The
 * directory instead keeps only its entries and builds its sector anew from them.
 */
#include "logitech_device/protocol/OnboardProfile.h"

#include <set>

#include "peripherals/Require.h"

namespace cobaltine::logitech {

namespace {

constexpr std::size_t stagesAt = 4;
constexpr std::size_t stageWidth = 5;
constexpr std::size_t buttonsAt = 48;
constexpr std::size_t bindingWidth = 4;
constexpr std::uint8_t specialFunction = 0x90;

// The caller must make sure that both at and at + 1 lie inside the bytes.
int littleEndian16(ByteView bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

void putLittleEndian16(Bytes& bytes, std::size_t at, int value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The offset of a power setting's 2-byte timer in the sector.
std::optional<std::size_t> timerOffset(PowerSetting setting) {
    switch (setting) {
        case PowerSetting::idle:
            return 44;
        case PowerSetting::powerOff:
            return 46;
        case PowerSetting::lowBattery:
            break;
    }
    return std::nullopt;
}

// The sector with bytes 253-254 set to the CRC of 0-252.
Bytes resealed(Bytes bytes) {
    const auto crc = OnboardProfile::checksum(ByteView(bytes).first(OnboardProfile::contentSize));
    bytes[253] = crc[0];
    bytes[254] = crc[1];
    return bytes;
}

}  // namespace

// Works bit by bit from the top: each byte is XORed into the high half, then eight shifts follow,
// with 0x1021 XORed in whenever a set bit leaves at the top. The casts cut the result back to 16
// bits. Empty input leaves the start value, 0xFF 0xFF.
std::array<std::uint8_t, 2> OnboardProfile::checksum(ByteView bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const std::uint8_t byte : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ (byte << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc & 0xFF)};
}

bool OnboardProfile::isSealed(ByteView bytes) {
    if (bytes.size() != sectorSize) return false;
    const auto crc = checksum(bytes.first(contentSize));
    return bytes[253] == crc[0] && bytes[254] == crc[1];
}

Bytes OnboardProfile::sealed(ByteView content) {
    Bytes bytes(content.begin(), content.begin() + std::min(content.size(), contentSize));
    // Fills the two CRC places as well; resealed then overwrites them.
    bytes.resize(sectorSize, 0xFF);
    return resealed(std::move(bytes));
}

std::optional<OnboardProfile> OnboardProfile::make(ByteView sector) {
    if (!isSealed(sector)) return std::nullopt;
    std::vector<Stage> stages;
    bool ended = false;
    for (int k = 0; k < stageCount; ++k) {
        const std::size_t at = stagesAt + stageWidth * k;
        const int x = littleEndian16(sector, at);
        // A zero x marks an unused record. The scan goes on after it to make sure that no used
        // record follows: x values 800, 1600, 0, 0, 0 give two stages, while 800, 0, 1600, 0, 0
        // are rejected.
        if (x == 0) {
            if (k == 0) return std::nullopt;
            ended = true;
            continue;
        }
        if (ended) return std::nullopt;
        stages.push_back(Stage{x, littleEndian16(sector, at + 2), sector[at + 4]});
    }
    // Since used records have no gaps, stage k of the list is record k of the sector, which with
    // relies on when writing stages back.
    return OnboardProfile(Bytes(sector.begin(), sector.end()), std::move(stages));
}

std::vector<Bytes> OnboardProfile::chunks(ByteView sector) {
    Bytes padded(sector.begin(), sector.begin() + std::min<std::size_t>(sector.size(), sectorSize));
    // 16 chunks of 16 bytes make 256, one more than a sector, hence the single filler byte; a
    // shorter input gets more.
    padded.resize(chunkSize * chunkSize, 0xFF);
    std::vector<Bytes> result;
    for (int k = 0; k < chunkSize; ++k)
        result.emplace_back(padded.begin() + k * chunkSize, padded.begin() + (k + 1) * chunkSize);
    return result;
}

std::optional<std::vector<Bytes>> OnboardProfile::factoryButtons(ByteView sector, int count) {
    if (sector.size() != sectorSize || count < 0 || count > maximumButtons) return std::nullopt;
    std::vector<Bytes> bindings;
    for (int i = 0; i < count; ++i) {
        // The last binding, number 15, starts at 48 + 4 * 15 = 108 and ends before 112, well
        // inside the sector.
        const auto at = sector.begin() + static_cast<std::ptrdiff_t>(buttonsAt + bindingWidth * i);
        bindings.emplace_back(at, at + bindingWidth);
    }
    return bindings;
}

Bytes OnboardProfile::button(int index) const {
    COBALTINE_REQUIRE(index >= 0 && index < maximumButtons, "a profile has buttons 0 to 15");
    const auto at = bytes_.begin() + static_cast<std::ptrdiff_t>(buttonsAt + bindingWidth * index);
    return Bytes(at, at + bindingWidth);
}

std::uint8_t OnboardProfile::reserved() const {
    // The first special-function binding with an accepted filler decides; one with another value
    // in byte 2 is passed over.
    for (int i = 0; i < maximumButtons; ++i) {
        const Bytes binding = button(i);
        if (binding[0] == specialFunction && (binding[2] == 0x00 || binding[2] == 0xFF))
            return binding[2];
    }
    return 0xFF;
}

std::optional<int> OnboardProfile::seconds(PowerSetting setting) const {
    const auto at = timerOffset(setting);
    if (!at) return std::nullopt;
    return littleEndian16(bytes_, *at);
}

std::optional<OnboardProfile> OnboardProfile::with(PowerSetting setting, int seconds) const {
    const auto at = timerOffset(setting);
    // The limits are narrower than the 2-byte field: 0 and 65535 are refused here, though seconds
    // still reports them when a sector holds them.
    if (!at || seconds < 1 || seconds > 65534) return std::nullopt;
    Bytes bytes = bytes_;
    putLittleEndian16(bytes, *at, seconds);
    return make(resealed(std::move(bytes)));
}

std::optional<OnboardProfile> OnboardProfile::with(const std::vector<Stage>& stages) const {
    // An equal count means that no record is switched on or off, so the unused ones after the last
    // stage stay as they are.
    if (stages.size() != stages_.size()) return std::nullopt;
    Bytes bytes = bytes_;
    for (std::size_t k = 0; k < stages.size(); ++k) {
        const Stage& stage = stages[k];
        // An x of 0 would turn the record into an unused one, so only y may be 0.
        if (stage.x < 1 || stage.x > 65535 || stage.y < 0 || stage.y > 65535) return std::nullopt;
        const std::size_t at = stagesAt + stageWidth * k;
        putLittleEndian16(bytes, at, stage.x);
        putLittleEndian16(bytes, at + 2, stage.y);
        bytes[at + 4] = stage.liftOff;
    }
    return make(resealed(std::move(bytes)));
}

std::optional<OnboardProfile::Directory> OnboardProfile::Directory::make(ByteView sector,
                                                                         int profiles) {
    if (!isSealed(sector)) return std::nullopt;
    std::vector<Entry> entries;
    std::set<int> named;
    // At most as many entries as the sector holds before its CRC.
    const int readable = std::min<int>(profiles, static_cast<int>(contentSize / 4));
    for (int i = 0; i < readable; ++i) {
        const std::size_t at = 4 * static_cast<std::size_t>(i);
        const Entry entry{sector[at], sector[at + 1], sector[at + 2], sector[at + 3]};
        // The terminator is not required: a directory that lists as many entries as there are
        // profiles ends with the loop.
        if (entry[0] == 0xFF && entry[1] == 0xFF) break;
        // insert reports false for a number already seen, which rejects duplicates. The flag and
        // the fourth byte are accepted with any value.
        if (entry[0] != 0 || entry[1] < 1 || entry[1] > profiles || !named.insert(entry[1]).second)
            return std::nullopt;
        entries.push_back(entry);
    }
    return Directory(std::move(entries));
}

std::vector<int> OnboardProfile::Directory::enabled() const {
    std::vector<int> numbers;
    // Any flag other than zero counts as enabled, although setting writes just 0 or 1.
    for (const Entry& entry : entries_)
        if (entry[2] != 0) numbers.push_back(entry[1]);
    return numbers;
}

std::optional<OnboardProfile::Directory> OnboardProfile::Directory::setting(int profile,
                                                                            bool enabled) const {
    if (profile < 0 || profile > 255) return std::nullopt;
    std::vector<Entry> entries = entries_;
    const std::uint8_t flag = enabled ? 1 : 0;
    const auto found =
        std::ranges::find_if(entries, [&](const Entry& e) { return e[1] == profile; });
    // A known profile keeps its place, and with it the order that enabled reports.
    if (found != entries.end()) {
        (*found)[2] = flag;
    } else {
        entries.push_back(Entry{0x00, static_cast<std::uint8_t>(profile), flag, 0x00});
    }
    return Directory(std::move(entries));
}

Bytes OnboardProfile::Directory::sector() const {
    Bytes content;
    // The 0xFF filler added by sealed also serves as terminator: after two entries in bytes 0 to
    // 7, bytes 8 and 9 are 0xFF.
    for (const Entry& entry : entries_)
        content.insert(content.end(), entry.begin(), entry.end());
    return sealed(content);
}

}  // namespace cobaltine::logitech
