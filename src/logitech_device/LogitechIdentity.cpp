// The identity, battery, originals store and DPI range of a Logitech mouse, and the onboard-
// profile information its identification reads.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "logitech_device/LogitechMouse.h"
#include "logitech_device/protocol/BatteryCurve.h"
#include "logitech_device/protocol/DPIList.h"
#include "logitech_device/protocol/OnboardProfile.h"
#include "peripherals/device/UserMoves.h"

namespace cobaltine::logitech {

namespace {

// The second attempt is spent only after a busy or timed-out one; `answer` gives up at once on
// other errors.
constexpr int identityAttempts = 2;

bool isPrintable(std::uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

// The bytes from the start while printable, at most `limit` of them, as text.
std::string printablePrefix(ByteView bytes, std::size_t limit) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < limit && isPrintable(bytes[i]); ++i)
        text.push_back(static_cast<char>(bytes[i]));
    return text;
}

// Has no bounds check, so the caller must know that `at + 1` lies inside the bytes. For example,
// 0x03 0x20 gives 800.
int bigEndian16(ByteView bytes, std::size_t at) {
    return (bytes[at] << 8) | bytes[at + 1];
}

}  // namespace

// The model ids are packed from byte 7 on, one two-byte place for each transport bit set in byte
// 6, counted from the lowest bit up. With byte 6 = 0x0A the id at byte 7 belongs to bit 0x02 and
// the one at byte 9 to the cable's 0x08, so a cabled mouse gets the second.
std::optional<int> LogitechMouse::listedProduct(ByteView information) const {
    // 13 bytes reach the end of the third id, which takes bytes 11 and 12.
    if (information.size() < 13) return std::nullopt;
    static constexpr std::array<std::uint8_t, 4> transportBits{0x01, 0x02, 0x04, 0x08};
    static constexpr std::uint8_t cable = 0x08;
    struct Pair {
        std::uint8_t transport;
        int model;
    };
    std::vector<Pair> pairs;
    std::size_t next = 0;
    for (const std::uint8_t bit : transportBits) {
        if ((information[6] & bit) == 0) continue;
        if (next < 3) {
            const int model = bigEndian16(information, 7 + 2 * next);
            // A model of 0 names nothing and is left out, but its place is still counted below, so
            // the ids after it stay matched to their own bits.
            if (model != 0) pairs.push_back({bit, model});
        }
        ++next;
    }
    // `device_` must be resolved by now, or a cabled mouse would be taken for a wireless one. The
    // callers here ask for the information first, which resolves it.
    const bool wantsCable = !linked_ && device_ == HIDPP::directIndex;
    for (const Pair& pair : pairs)
        if ((pair.transport == cable) == wantsCable) return pair.model;
    if (pairs.empty()) return std::nullopt;
    // No id fits the way the device is reached, so the one of the lowest listed bit stands for the
    // product.
    return pairs.front().model;
}

std::optional<std::string> LogitechMouse::unit(ByteView information) {
    if (information.size() < 5) return std::nullopt;
    if (information[1] == 0 && information[2] == 0 && information[3] == 0 && information[4] == 0)
        return std::nullopt;
    return fmt::format("{:02x}{:02x}{:02x}{:02x}", information[1], information[2], information[3],
                       information[4]);
}

Result<UnitOriginals> LogitechMouse::copies() {
    const auto information = askIf(Feature::deviceInformation, 0, {}, identityAttempts);
    if (!information) return fail(information.error());
    if (!*information) return fail(PeripheralError::failure);
    const auto product = listedProduct(**information);
    if (!product) return fail(PeripheralError::failure);
    // A missing unit id is no failure, unlike a missing product: the key is then made with no
    // unit, and no former name is passed on.
    const auto id = unit(**information);
    std::vector<std::string> formerly;
    if (id) formerly.push_back("logitech-" + *id + "-");
    return UnitOriginals(originals_, "logitech", UnitKey(vendorID, *product, id),
                         std::move(formerly));
}

// Function 0 gives the name's length and function 1 a piece of it from a given offset. The result
// is empty when the feature is absent or no printable character comes back, and an error when any
// request fails.
Result<std::optional<std::string>> LogitechMouse::readName() {
    const auto length = askIf(Feature::deviceName, 0, {}, identityAttempts);
    if (!length) return fail(length.error());
    if (!*length) return std::optional<std::string>();
    const std::size_t wanted = (**length)[0];
    std::string name;
    // The count of characters taken so far is the offset of the next piece: a name of 20 read in
    // full 16-byte pieces is asked for at 0 and then at 16.
    while (name.size() < wanted) {
        const auto part = ask(Feature::deviceName, 1, {static_cast<std::uint8_t>(name.size())},
                              identityAttempts);
        if (!part) return fail(part.error());
        const std::string taken = printablePrefix(*part, wanted - name.size());
        // A piece that starts with an unprintable byte adds nothing, and the same offset would be
        // asked for without end. What was read before it is kept as the name.
        if (taken.empty()) break;
        name += taken;
    }
    if (name.empty()) return std::optional<std::string>();
    return std::optional(name);
}

// Takes the first entity whose low four bits in byte 0 are 0 and passes over the others. The
// version bytes are written in hex, only the second one padded: prefix "ABC" with 0x12 and 0x03
// gives "ABC 12.03".
Result<std::optional<std::string>> LogitechMouse::readFirmware(int entities) {
    for (int entity = 0; entity < entities; ++entity) {
        const auto firmware = ask(Feature::deviceInformation, 1,
                                  {static_cast<std::uint8_t>(entity)}, identityAttempts);
        if (!firmware) return fail(firmware.error());
        const Bytes& bytes = *firmware;
        if ((bytes[0] & 0x0F) != 0) continue;
        const std::string prefix = printablePrefix(ByteView(bytes).subspan(1, 3), 3);
        return std::optional(fmt::format("{} {:x}.{:02x}", prefix, bytes[4], bytes[5]));
    }
    return std::optional<std::string>();
}

// The cached profile and the enabled list would answer from before this pass, so both go. The new
// empty map also replaces one left by a pass that was not ended.
void LogitechMouse::beginPass() {
    profile_.reset();
    enabled_.reset();
    passSectors_.emplace();
}

void LogitechMouse::endPass() {
    passSectors_.reset();
}

Result<PeripheralIdentity> LogitechMouse::identify() {
    // The old index must go first, because `resolveDevice` returns a known one without searching.
    // The feature indexes and the cached readings below belong to the device found before and go
    // with it.
    setDevice(std::nullopt);
    features_.clear();
    range_.reset();
    userProfiles_.reset();
    enabled_.reset();
    spare_.reset();
    profile_.reset();
    // Emptied rather than reset: the map's presence marks a running pass, which may go on after
    // this call.
    if (passSectors_) passSectors_->clear();
    names_.reset();
    const auto device = resolveDevice();
    if (!device) return fail(device.error());

    PeripheralIdentity identity{.name = std::nullopt,
                                .connection = std::nullopt,
                                .firmware = std::nullopt,
                                .serialNumber = std::nullopt,
                                .kind = kind_,
                                .isRecognized = true,
                                .product = std::nullopt,
                                .unit = std::nullopt};
    auto name = readName();
    if (!name) return fail(name.error());
    identity.name = std::move(*name);

    const auto information = askIf(Feature::deviceInformation, 0, {}, identityAttempts);
    if (!information) return fail(information.error());
    if (*information) {
        const Bytes& bytes = **information;
        const auto product = listedProduct(bytes);
        if (product) {
            identity.product = ProductID{vendorID, *product};
            identity.unit = UnitKey(vendorID, *product, unit(bytes));
        }
        auto firmware = readFirmware(bytes[0]);
        if (!firmware) return fail(firmware.error());
        identity.firmware = std::move(*firmware);
        // Bit 0 of byte 14 decides where the serial number comes from: function 2 when it is set,
        // the unit id otherwise.
        if ((bytes[14] & 0x01) != 0) {
            const auto serial = ask(Feature::deviceInformation, 2, {}, identityAttempts);
            if (!serial) return fail(serial.error());
            // An unprintable answer leaves the serial number empty; the unit id does not step in
            // for it here.
            if (auto text = printablePrefix(*serial, 12); !text.empty())
                identity.serialNumber = std::move(text);
        } else {
            identity.serialNumber = unit(bytes);
        }
    }
    // What the transport says of its link comes first. Without that, the direct index means a
    // cable and a receiver slot means wireless.
    identity.connection = linked_ ? *linked_
                          : *device == HIDPP::directIndex ? Connection::wired
                                                          : Connection::wireless;

    // The sector itself is not needed here. The call fills `userProfiles_`, which the recognition
    // test below reads, so it has to come before it.
    const auto active = activeSector();
    if (!active) return fail(active.error());
    const auto onboard = index(Feature::onboardProfiles);
    if (!onboard) return fail(onboard.error());
    // Only a device that has the onboard-profile feature but no user profile this driver can use
    // is unrecognized. One without the feature also has a count of 0, yet stays recognized.
    identity.isRecognized = !(*onboard && userProfiles_ == 0);
    identity.kind = kind_;
    return identity;
}

// Tries three features in turn. The unified battery settles the answer whenever the device has it,
// even with none; the battery status settles it only with a percentage above 0; the voltage is the
// last resort.
Result<std::optional<BatteryStatus>> LogitechMouse::battery() {
    const auto unified = askIf(Feature::unifiedBattery, 1, {}, identityAttempts);
    if (!unified) return fail(unified.error());
    if (*unified) {
        const Bytes& bytes = **unified;
        int percent = bytes[0];
        // A percentage of 0 is taken as not given, and the level flags in byte 1 stand in for it.
        // They are tried from the highest down, so 0x06, with both 0x04 and 0x02 set, gives 50.
        // With no flag set there is no reading.
        if (percent == 0) {
            static constexpr std::array<std::pair<std::uint8_t, int>, 4> levels{
                {{0x08, 90}, {0x04, 50}, {0x02, 20}, {0x01, 5}}};
            const auto level = std::find_if(levels.begin(), levels.end(), [&](const auto& flag) {
                return (bytes[1] & flag.first) != 0;
            });
            if (level == levels.end()) return std::optional<BatteryStatus>();
            percent = level->second;
        }
        return std::optional(BatteryStatus{.percent = std::min(percent, 100),
                                           .isCharging = bytes[2] >= 1 && bytes[2] <= 3});
    }
    const auto status = askIf(Feature::batteryStatus, 0, {}, identityAttempts);
    if (!status) return fail(status.error());
    // A 0 here also counts as no reading and falls through to the voltage. The charging states run
    // to 4 in this feature, but to 3 in the unified one.
    if (*status && (**status)[0] != 0) {
        const Bytes& bytes = **status;
        return std::optional(BatteryStatus{.percent = std::min<int>(bytes[0], 100),
                                           .isCharging = bytes[2] >= 1 && bytes[2] <= 4});
    }
    const auto voltage = askIf(Feature::batteryVoltage, 0, {}, identityAttempts);
    if (!voltage) return fail(voltage.error());
    if (!*voltage) return std::optional<BatteryStatus>();
    // The first two bytes are the voltage, high byte first, so 0x0F 0xA0 reaches the curve as
    // 4000. The top bit of byte 2 tells charging.
    const Bytes& bytes = **voltage;
    return std::optional(BatteryStatus{.percent = BatteryCurve::percent(bigEndian16(bytes, 0)),
                                       .isCharging = (bytes[2] & 0x80) != 0});
}

Result<bool> LogitechMouse::extendedRange() {
    static constexpr int pages = 8;
    Bytes list;
    for (int page = 0; page < pages; ++page) {
        const auto reply = ask(Feature::extendedDPI, 2,
                               {0x00, 0x00, static_cast<std::uint8_t>(page)}, identityAttempts);
        if (!reply) return fail(reply.error());
        // The first 3 bytes of a reply are not list content. The 13 left of a 16-byte payload are
        // an odd number, so a value can begin on one page and end on the next; that is why the
        // bytes are joined before they are split into values.
        list.insert(list.end(), reply->begin() + 3, reply->end());
        // A trailing odd byte waits for the next page.
        std::vector<int> values;
        // The values are built again from the start of the list on each page: 13 bytes give 6
        // values, 26 give 13.
        for (std::size_t at = 0; at + 1 < list.size(); at += 2) {
            values.push_back(bigEndian16(list, at));
            if (values.back() == 0) {
                range_ = DPIList::range(values);
                return true;
            }
        }
    }
    // The page limit ends a list that has no closing 0. `range_` is left untouched, and `dpiRange`
    // goes on to the other DPI feature.
    return false;
}

// Only a range that was found is cached; when the result is none, the next call asks the device
// again.
Result<std::optional<DPIRange>> LogitechMouse::dpiRange() {
    if (range_) return range_;
    const auto extended = index(Feature::extendedDPI);
    if (!extended) return fail(extended.error());
    if (*extended) {
        const auto ended = extendedRange();
        if (!ended) return fail(ended.error());
        // A list that ended settles the answer even if no range came of it; the older feature is
        // asked only when the list had no end.
        if (*ended) return range_;
    }
    const auto listed = askIf(Feature::adjustableDPI, 1, {0x00}, identityAttempts);
    if (!listed) return fail(listed.error());
    if (!*listed) return std::optional<DPIRange>();
    std::vector<int> values;
    // Byte 0 is skipped, and the pairs start at 1, 3, and so on up to 13: seven values in bytes 1
    // to 14.
    for (std::size_t at = 1; at + 1 <= 14; at += 2)
        values.push_back(bigEndian16(**listed, at));
    range_ = DPIList::range(values);
    return range_;
}

// Gives a sector only past three gates: the device has usable user profiles, it is in onboard
// mode, and the running profile is one of them. Mode and profile are asked for on each call, the
// counts only once.
Result<std::optional<Bytes>> LogitechMouse::activeSector() {
    // A failed request leaves the count unset, so the next call asks again; an absent feature
    // stores 0, which counts as known.
    if (!userProfiles_) {
        const auto information = askIf(Feature::onboardProfiles, 0, {}, identityAttempts);
        if (!information) return fail(information.error());
        if (!*information) {
            userProfiles_ = 0;
            buttonCount_ = 0;
            factoryProfiles_ = 0;
        } else {
            const Bytes& bytes = **information;
            // A format, sector size or profile count that does not fit makes the user profiles
            // count as 0, so this method gives none until the next identify. The button and
            // factory counts are still kept.
            const bool fits = OnboardProfile::isFormat(bytes[1]) &&
                              bigEndian16(bytes, 7) == OnboardProfile::sectorSize &&
                              bytes[3] <= OnboardProfile::maximumUserProfiles;
            userProfiles_ = fits ? bytes[3] : 0;
            buttonCount_ = std::min<int>(bytes[5], OnboardProfile::maximumButtons);
            factoryProfiles_ = bytes[4];
        }
    }
    if (*userProfiles_ < 1) return std::optional<Bytes>();
    const auto mode = ask(Feature::onboardProfiles, 2, {}, identityAttempts);
    if (!mode) return fail(mode.error());
    if ((*mode)[0] != 1) return std::optional<Bytes>();
    const auto active = ask(Feature::onboardProfiles, 4, {}, identityAttempts);
    if (!active) return fail(active.error());
    const Bytes& bytes = *active;
    // With 5 user profiles, 0x00 0x03 passes, while 0x01 0x01, a factory profile, and 0x00 0x06
    // give none.
    if (bytes[0] != 0 || bytes[1] < 1 || bytes[1] > *userProfiles_) return std::optional<Bytes>();
    Bytes sector{bytes[0], bytes[1]};
    // Read within a probe, the move is noted for it at once: the probe learns nothing.
    if (lastSector_ && *lastSector_ != sector) {
        isProfileMoved_ = true;
        UserMoves::note();
    }
    // The early returns above leave this as it was, so a profile found after a time in host mode
    // is compared with the last user profile seen before it.
    lastSector_ = sector;
    return std::optional(std::move(sector));
}

}  // namespace cobaltine::logitech
