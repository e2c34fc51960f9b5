// How the catalogue claims the Kone Pro Air: its cable's and its receiver's vendor interfaces
// (opened only when they carry 64-byte output reports), and the Bluetooth LE battery profile of
// the family's mice.
#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/TurtleBeachMouse.h"
#include "turtle_beach_device/protocol/Kone.h"

namespace cobaltine::turtlebeach {

namespace {

namespace koneAirCatalog {

constexpr int cablePage = 0xFF13;
constexpr int receiverPage = 0xFF00;

std::optional<ReportFormat> koneFormat(int outputLength) {
    if (outputLength < static_cast<int>(Kone::reportLength)) return std::nullopt;
    return Kone::format();
}

// The format handed in is not used: the mouse always speaks its own.
std::shared_ptr<Peripheral> makeKoneAir(std::shared_ptr<ReportTransport> transport, ReportFormat,
                                        DeviceCandidate candidate,
                                        std::shared_ptr<OriginalStore> originals) {
    return std::make_shared<TurtleBeachMouse>(std::move(transport), candidate.name,
                                              candidate.serialNumber, std::move(originals));
}

}  // namespace koneAirCatalog

}  // namespace

const HIDProfile& TurtleBeachMouse::profile() {
    static const HIDProfile built("turtlebeach", vendorID, std::nullopt, koneAirCatalog::cablePage,
                                  1, std::nullopt, {}, koneAirCatalog::koneFormat,
                                  koneAirCatalog::makeKoneAir);
    return built;
}

const HIDProfile& TurtleBeachMouse::receiver() {
    static const HIDProfile built("turtlebeach-receiver", vendorID, std::nullopt,
                                  koneAirCatalog::receiverPage, 1, std::nullopt, {},
                                  koneAirCatalog::koneFormat, koneAirCatalog::makeKoneAir);
    return built;
}

const BluetoothProfile& TurtleBeachMouse::bluetooth() {
    static const BluetoothProfile built = [] {
        std::map<int, BluetoothModel> models;
        for (const auto& [product, model] : TurtleBeachMouse::models())
            if (model.bluetooth.value)
                models.emplace(*model.bluetooth.value,
                               BluetoothModel{model.name.value, PeripheralKind::mouse});
        // The Swarm II family's products join after the Kone Pro Air rows: emplace keeps a Kone
        // Pro Air entry where both name the same product.
        for (const auto& [product, model] : Swarm2Mouse::bluetoothModels())
            models.emplace(product, model);
        return BluetoothProfile{
            .manufacturers = {"ROCCAT", "Turtle Beach"},
            .vendorIDs = {vendorID, 0x10F5},
            .models = std::move(models),
            .service = std::nullopt,
            .make = {},
        };
    }();
    return built;
}

}  // namespace cobaltine::turtlebeach
