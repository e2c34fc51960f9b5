/*
 * Builds starting configurations for BragiEmulator. `model` turns a product id and a connection
 * into a base: the default property table, trimmed to what a mouse or a keyboard answers, plus the
 * factory files. The other presets take such a base and then remove properties or overwrite files,
 * so their edits must come after it. Configurations are passed and returned by value, so changing
 * one preset's result leaves the others alone.
 */
#include "emulators/corsair/CorsairPresets.h"

#include <fmt/format.h>

#include "emulators/corsair/CorsairFactoryFiles.h"

namespace cobaltine::corsair::CorsairPresets {

namespace {

// Property ids, from the protocol's table.
constexpr std::uint16_t sleepEnabledID = 0x000D;
constexpr std::uint16_t sleepID = 0x000E;
constexpr std::uint16_t batteryLevelID = 0x000F;
constexpr std::uint16_t batteryStatusID = 0x0010;
constexpr std::uint16_t vendorID = 0x0011;
constexpr std::uint16_t productID = 0x0012;
constexpr std::uint16_t firmwareID = 0x0013;
constexpr std::uint16_t dpiID = 0x0020;
// What only a mouse answers: lift-off, the live stages, stage mask and active stage, motion sync.
constexpr std::uint16_t mouseOnlyIDs[] = {0x0006, 0x0018, 0x0019, 0x001A, 0x001B, 0x001C,
                                          0x001E, 0x001F, dpiID,  0x0113};
constexpr std::uint16_t firstProfileStageIDs[] = {0x004F, 0x0050, 0x0051};
constexpr std::uint16_t layoutID = 0x0041;
constexpr std::uint16_t winLockID = 0x0045;
constexpr std::uint16_t activeProfileID = 0x006E;
constexpr std::uint16_t hostEffectFile = 0x6D60;

bool isKeyboard(int product) {
    return product == 0x2B31 || product == 0x2B11;
}
bool speaksClassic(int product) {
    return product == 0x2B11 || product == 0x2B22;
}

}  // namespace

BragiEmulator::Config model(int product, bool isWired) {
    BragiEmulator::Config config;
    config.isWired = isWired;
    // Behind a receiver, the USB node carries the receiver's product id, while property 0x0012
    // below still names the peripheral itself.
    config.productID = isWired ? product : receiverProduct;
    config.framing =
        speaksClassic(product) ? BragiEmulator::Framing::classic : BragiEmulator::Framing::sessions;
    auto& peripheral = config.peripheral;
    peripheral[vendorID] = 0x1B1C;
    peripheral[productID] = static_cast<std::uint32_t>(product);
    // Low byte 1, next byte 2, upper sixteen bits 0x0039 = 57.
    peripheral[firmwareID] = 0x0039'0201;  // 1.2.57
    peripheral[sleepEnabledID] = 1;
    peripheral[sleepID] = 600000;
    // Every model here is a wireless one: it charges on its cable.
    peripheral[batteryLevelID] = 815;
    peripheral[batteryStatusID] = isWired ? 1 : 2;
    // The default table is a mouse's and also holds the win lock, so each kind has to drop what it
    // must not answer; a property left in would be answered.
    if (isKeyboard(product)) {
        for (const std::uint16_t id : mouseOnlyIDs)
            peripheral.erase(id);
        peripheral[layoutID] = 1;
        peripheral[winLockID] = 0;
    } else {
        peripheral.erase(winLockID);
    }
    peripheral[activeProfileID] = 0;
    config.files = CorsairFactoryFiles::files(product, factoryProfiles, serialOf(product));
    if (!isWired) {
        config.receiver[vendorID] = 0x1B1C;
        config.receiver[productID] = receiverProduct;
    }
    return config;
}

std::string serialOf(int product) {
    // Product 0x2B11 gives "K2B11000042"; products that are not keyboards share one serial.
    return isKeyboard(product) ? fmt::format("K{:04X}000042", product) : factorySerial;
}

BragiEmulator::Config receiver() {
    return model(0x2B1C, false);
}

// With no live stages, the current DPI comes from the active profile's stored stage. The range
// also takes the active stage (0x001E) and the mask (0x001F).
BragiEmulator::Config withoutLiveStages(BragiEmulator::Config config) {
    for (std::uint16_t id = 0x0018; id <= 0x001F; ++id)
        config.peripheral.erase(id);
    return config;
}

BragiEmulator::Config maskZeroStages(bool isWired) {
    auto config = withoutLiveStages(model(0x2B1C, isWired));
    for (const std::uint16_t id : firstProfileStageIDs)
        config.peripheral[id] = 0;
    // Replaces only the first profile's properties file; later profiles keep mask 0x1F.
    CorsairFactoryFiles::storeMaskZero(config.files);
    return config;
}

BragiEmulator::Config splitLights(bool isWired) {
    auto config = model(0x2B1C, isWired);
    CorsairFactoryFiles::splitLights(config.files);
    return config;
}

BragiEmulator::Config classic() {
    auto config = model(0x2B1C, true);
    // `model` gives this product the sessions framing, so it is overridden here.
    config.framing = BragiEmulator::Framing::classic;
    config.hiddenOutsideHost = {sleepEnabledID, sleepID};
    // The effect the device runs on its own, kept in the first file of the host's own range:
    // breathing (type 0xAD4F, byte 2 0x02) at speed 5 (byte 3: speed + 1).
    config.files[hostEffectFile] = {0x4F, 0xAD, 0x02, 0x06};
    return config;
}

}  // namespace cobaltine::corsair::CorsairPresets
