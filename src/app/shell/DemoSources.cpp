#include "app/shell/DemoSources.h"

#include <cstdlib>
#include <system_error>

#include "app/shell/DemoFolderOwner.h"
#include "device_hid/DeviceSources.h"
#include "emulators/apple/AppleEmulator.h"
#include "emulators/bluetooth/LowEnergyHidNode.h"
#include "emulators/bluetooth/SdpElements.h"
#include "emulators/bose/BoseHeadsetEmulator.h"
#include "emulators/corsair/CorsairPresets.h"
#include "emulators/hid/EmulatedReportDevice.h"
#include "emulators/logitech/LogitechEmulator.h"
#include "emulators/razer/RazerBluetoothEmulator.h"
#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerHidDescription.h"
#include "emulators/turtle_beach/BurstAirHidDescription.h"
#include "emulators/turtle_beach/Kone2HidDescription.h"
#include "emulators/turtle_beach/KoneAirHidDescription.h"
#include "emulators/turtle_beach/Swarm2HidDescription.h"
#include "emulators/via/ViaHidDescription.h"
#include "razer_device/RazerCatalog.h"

namespace cobaltine {

namespace {

QString folderTemplate(const std::filesystem::path& temporaryRoot) {
    return QString::fromStdString((temporaryRoot / "cobaltine-demo-XXXXXX").string());
}

}  // namespace

std::expected<std::optional<DemoSet>, std::string> DemoSources::requested(
    const std::vector<std::string>& arguments) {
    constexpr std::string_view flag = "--demo";
    std::optional<DemoSet> set;
    // The program's own path is not an argument.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == flag) {
            set = DemoSet::default_;
        } else if (argument.starts_with(flag) && argument.substr(flag.size()).starts_with("=")) {
            const std::string_view name = argument.substr(flag.size() + 1);
            set = fromText<DemoSet>(name);
            if (!set) {
                std::string names;
                for (DemoSet known : allCases<DemoSet>())
                    names += (names.empty() ? "" : ", ") + std::string(toText(known));
                return std::unexpected("Cobaltine has no demo set \"" + std::string(name) +
                                       "\". The demo sets are: " + names + ".");
            }
        }
    }
    return set;
}

std::expected<std::unique_ptr<DemoSources>, std::string> DemoSources::make(
    const std::filesystem::path& temporaryRoot, DemoSet set) {
    // Without this check, a missing folder would leave the demo with a folder made elsewhere, or
    // with none and so no devices, and nothing said.
    std::error_code error;
    if (!std::filesystem::is_directory(temporaryRoot, error))
        return std::unexpected("Cobaltine cannot start the demo: the temporary folder " +
                               temporaryRoot.string() +
                               " is not an existing folder. Set TMPDIR to an existing folder.");
    // The folders of earlier runs that ended without removing theirs hold copies of originals.
    DemoFolderOwner::removeAbandoned(temporaryRoot);
    std::unique_ptr<DemoSources> demo(new DemoSources(temporaryRoot, set));
    if (!demo->folder_->isValid())
        return std::unexpected("Cobaltine cannot start the demo: it cannot make its folder in " +
                               temporaryRoot.string() + ": " +
                               demo->folder_->errorString().toStdString() + ".");
    return demo;
}

std::filesystem::path DemoSources::temporaryRoot() {
    if (const char* folder = std::getenv("TMPDIR"); folder && *folder) return folder;
    return "/tmp";
}

DemoSources::DemoSources(const std::filesystem::path& temporaryRoot, DemoSet set)
    : folder_(std::in_place, folderTemplate(temporaryRoot)) {
    // Marked before anything is kept in it, so that a later run tells whether this one goes on;
    // a folder that could not be marked is only never removed by another run.
    if (folder_->isValid()) {
        (void)DemoFolderOwner::mark(folder());
        stores_ = std::make_shared<DemoFolderStores>(folder());
    }
    // `default`, and so `all`: the two mice the idle benchmark measures. Devices added later join
    // `all` only.
    auto mouse = razer::RazerEmulator::Model::nagaV3ProReceiver();
    mouse.batteryLevel = 0x8C;  // 55 %
    backend_->plug(razer::RazerHidDescription::device(std::make_shared<razer::RazerEmulator>(mouse),
                                                      0x0011'1000));
    // A second mouse of its own, on its cable.
    auto wired = razer::RazerEmulator::Model::nagaV3ProWired();
    wired.serial = "PM2313H87654321";
    backend_->plug(razer::RazerHidDescription::device(std::make_shared<razer::RazerEmulator>(wired),
                                                      0x0012'1000));
    if (set == DemoSet::all) {
        addBluetoothMouse();
        addLogitechMouse();
        addBurstAirMouse();
        addSwarm2Mouse();
        addViaKeyboardAndAppleMouse();
        addAnalogKeyboard();
        addUnknownMouse();
        addCorsairMouse();
        addCorsairKeyboard();
        addKoneAirMouse();
        addBoseHeadset();
        addKone2Mouse();
    }
}

void DemoSources::addBluetoothMouse() {
    // A Razer mouse over Bluetooth LE: its HID node, and its peripheral among the system's
    // connected ones, whose vendor service the emulator answers.
    const auto emulator = std::make_shared<razer::RazerBluetoothEmulator>();
    const auto& model = emulator->model();
    SimulatedPeripheral peripheral;
    peripheral.identifier = "demo-razer-bluetooth";
    peripheral.name = "Razer " + model.name;
    peripheral.address = 0xC8'2E'47'1A'2B'3C;
    peripheral.vendorID = model.vendorID;
    peripheral.productID = model.productID;
    peripheral.services = model.services;
    peripheral.battery = 72;
    peripheral.vendor = razer::bluetoothProfile().service;
    peripheral.backing = emulator;
    central_->add(peripheral);
    backend_->plug(std::make_shared<LowEnergyHidNode>(peripheral, model.kind));
}

void DemoSources::addLogitechMouse() {
    // A Logitech mouse behind its receiver, speaking HID++ 2.0, with a battery; its running
    // onboard profile gives DPI stages, power timers and buttons, and the report-rate feature
    // a polling rate.
    logitech::LogitechEmulator::Model mouse;
    mouse.features.push_back(logitech::LogitechEmulator::extendedReportRateID);
    mouse.unified = {64, 0x04, 0};  // 64 %, not charging
    mouse.unitID = {0x5E, 0x3D, 0x00, 0x91};
    const auto emulator = std::make_shared<logitech::LogitechEmulator>(
        logitech::LogitechEmulator::Mode::receiver,
        std::map<std::uint8_t, logitech::LogitechEmulator::Model>{{1, mouse}});
    backend_->plug(EmulatedReportDevice::make(emulator, emulator->properties(0x0013'1000)));
}

void DemoSources::addBurstAirMouse() {
    // A Turtle Beach Burst II Air behind its wireless receiver: its feature and event interfaces.
    const auto emulator = std::make_shared<turtlebeach::BurstAirEmulator>(
        turtlebeach::BurstAirEmulator::Connection::receiver);
    emulator->setBattery(47, false);
    for (auto& device : turtlebeach::BurstAirHidDescription::devices(emulator, 0x0015'1000))
        backend_->plug(std::move(device));
}

void DemoSources::addSwarm2Mouse() {
    // A Turtle Beach Burst II Pro behind its receiver: its feature and event interfaces.
    const auto emulator =
        turtlebeach::Swarm2Emulator::make(turtlebeach::Swarm2Emulator::Connection::receiver);
    emulator->setStatus(0x23, 0x01, 62, 0);
    for (auto& device : turtlebeach::Swarm2HidDescription::devices(emulator, 0x0015'6900))
        backend_->plug(std::move(device));
}

void DemoSources::addKone2Mouse() {
    // A ROCCAT Kone II on its cable: one vendor interface of six feature reports.
    backend_->plug(turtlebeach::Kone2HidDescription::device(
        std::make_shared<turtlebeach::Kone2Emulator>(), 0x0015'3000));
}

void DemoSources::addViaKeyboardAndAppleMouse() {
    // A Keychron B1 Pro through its receiver, and an Apple mouse listed with its battery.
    backend_->plug(via::ViaHidDescription::device(
        std::make_shared<via::ViaEmulator>(via::ViaEmulator::Model::b1ProReceiver()), 0x0016'1000));
    backend_->plug(std::make_shared<apple::AppleEmulator>(
        apple::AppleEmulator::Model{.location = 0x0014'2000}, 81));
}

void DemoSources::addAnalogKeyboard() {
    // A Razer keyboard with analog keys on its cable, so the keyboard drawing can be tried. Its
    // control interface declares the mouse collection the Razer driver anchors on; the driver
    // tells a keyboard by its answers.
    auto emulator =
        std::make_shared<razer::RazerEmulator>(razer::RazerEmulator::Model::analogKeyboard());
    HidNodeProperties shown =
        razer::RazerHidDescription::properties(emulator->model(), 0x0017'1000);
    shown.reportDescriptor = razer::RazerHidDescription::descriptor(false);
    backend_->plug(std::make_shared<EmulatedControlDevice>(std::move(emulator), std::move(shown)));
}

void DemoSources::addUnknownMouse() {
    // A Razer mouse on its cable whose product id the Razer catalogue does not list: the driver
    // reaches it, the store does not know its model, so the diagnostic report offers itself.
    auto mouse = razer::RazerEmulator::Model::withoutProductID();
    mouse.productID = unknownProductID;
    backend_->plug(razer::RazerHidDescription::device(std::make_shared<razer::RazerEmulator>(mouse),
                                                      0x0018'1000));
}

void DemoSources::addCorsairMouse() {
    // A Corsair NIGHTSWORD v2 behind its wireless receiver 0x2B00, with a battery.
    const auto emulator =
        std::make_shared<corsair::BragiEmulator>(corsair::CorsairPresets::receiver());
    backend_->plug(EmulatedReportDevice::make(emulator, emulator->properties(0x0019'1000)));
}

void DemoSources::addCorsairKeyboard() {
    // A Corsair CLIPPER PRO MINI 60 HE on its cable: profile lighting, v3 key assignments over
    // its own drawing, and analog-key travel files.
    const auto emulator =
        std::make_shared<corsair::BragiEmulator>(corsair::CorsairPresets::clipperKeyboard());
    backend_->plug(EmulatedReportDevice::make(emulator, emulator->properties(0x0019'2000)));
}

void DemoSources::addKoneAirMouse() {
    // A ROCCAT Kone Pro Air through its receiver, with a battery.
    turtlebeach::KoneAirEmulator::Model mouse;
    mouse.isWireless = true;
    const auto emulator = std::make_shared<turtlebeach::KoneAirEmulator>(mouse);
    emulator->setBattery(63, false);
    backend_->plug(turtlebeach::KoneAirHidDescription::device(emulator, 0x0020'1000));
}

void DemoSources::addBoseHeadset() {
    // A QuietComfort 35 II paired over classic Bluetooth, its settings on the serial port, with
    // two paired hosts: this computer and a phone.
    BoseHeadsetEmulator::State state;
    state.battery = 65;
    state.hosts = {
        {.address = {0x3C, 0x22, 0xFB, 0x10, 0x20, 0x30}, .status = 3, .name = "This computer"},
        {.address = {0x88, 0x66, 0x5A, 0x01, 0x02, 0x03}, .status = 0, .name = "Phone"},
    };
    constexpr std::uint8_t serialChannel = 8;
    using namespace SdpElements;
    SimulatedClassicPlatform::Device device;
    device.paired = {.address = std::string(boseHeadsetAddress),
                     .name = "Bose QC35 II",
                     .classMajor = 4,  // audio/video
                     .classMinor = 6,  // headphones
                     .isConnected = true};
    device.records = attributeLists({serviceRecord({uuid16(0x1101)}, "SPP Dev", serialChannel),
                                     pnpRecord(1, 0x009E, 0x4020, 0x0100)});
    device.peers[serialChannel] = std::make_shared<BoseHeadsetEmulator>(std::move(state));
    classic_->add(std::move(device));
}

std::vector<std::shared_ptr<DeviceSource>> DemoSources::sources(
    const std::vector<DriverCatalog>& catalogs) {
    if (folder().empty() || !stores_) return {};
    return deviceSources(catalogs, stores_, stores_, backend_, central_, classic_);
}

std::filesystem::path DemoSources::folder() const {
    if (!folder_ || !folder_->isValid()) return {};
    return folder_->path().toStdString();
}

void DemoSources::removeFolder() {
    if (stores_) stores_->close();
    folder_.reset();
}

}  // namespace cobaltine
