#pragma once
// DemoSources: simulated devices for `--demo`: the simulated HID backend hosting the project's
// emulators (a Razer Naga V3 Pro behind its receiver, with a battery, and a second one on its
// cable), offered to the store by the same device sources as real nodes, so the application can be
// tried with no hardware and the real drivers in the loop. The original settings and confirmations
// of these devices are kept in a folder of the run under the temporary folder, never among the
// user's own; the program removes it before it ends.
//
// The devices come in named sets, so devices added later do not change what an existing set
// offers: `default` is the two mice above (and a Bluetooth LE central with no peripheral), `all`
// every emulated device: a Razer mouse over Bluetooth LE too, joined to its peripheral, a
// Logitech mouse behind its receiver, with a battery, a Turtle Beach Burst II Air behind its
// receiver, a Turtle Beach Burst II Pro behind its receiver, a Keychron B1 Pro keyboard through
// its receiver, an Apple mouse with its battery, a Razer keyboard with analog keys on its cable,
// a Razer mouse of a model the store does not know, for the diagnostic report, a Corsair
// NIGHTSWORD v2 behind its receiver, a Bose QuietComfort 35 II over classic Bluetooth with two
// paired hosts, one of them this computer, and a ROCCAT Kone Pro Air through its receiver.
#include <QTemporaryDir>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/DemoFolderStores.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/EnumNames.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/DriverCatalog.h"
#include "runtime/ThreadExecutor.h"

namespace cobaltine {

enum class DemoSet { default_, all };

template <>
struct EnumNames<DemoSet> {
    static constexpr std::array cases{NamedCase{DemoSet::default_, "default"},
                                      NamedCase{DemoSet::all, "all"}};
};

class DemoSources {
  public:
    // The product id of the `all` set's Razer mouse that no catalogue lists.
    static constexpr int unknownProductID = 0x0F99;
    // The classic Bluetooth address of the `all` set's Bose headset.
    static constexpr std::string_view boseHeadsetAddress = "04:52:C7:5E:A0:01";

    // The set the program's arguments ask for: none without `--demo`; `--demo` is `default`,
    // `--demo=NAME` the set of that name. An unknown name gives the message for the user, which
    // names the sets.
    [[nodiscard]] static std::expected<std::optional<DemoSet>, std::string> requested(
        const std::vector<std::string>& arguments);

    // The demo with its folder made in `temporaryRoot`; the message for the user when that is not
    // an existing folder or the folder cannot be made there.
    [[nodiscard]] static std::expected<std::unique_ptr<DemoSources>, std::string> make(
        const std::filesystem::path& temporaryRoot, DemoSet set = DemoSet::default_);
    // The folder the system names for temporary files: TMPDIR when set, else /tmp.
    [[nodiscard]] static std::filesystem::path temporaryRoot();

    [[nodiscard]] SimulatedHidBackend& backend() { return *backend_; }
    // The device sources of the catalogues over the simulated devices, made anew at each call;
    // none once the folder is removed.
    [[nodiscard]] std::vector<std::shared_ptr<DeviceSource>> sources(
        const std::vector<DriverCatalog>& catalogs);

    // The run's folder, empty once removed.
    [[nodiscard]] std::filesystem::path folder() const;
    // Removes the run's folder with everything in it, once the files of the devices' stores are
    // closed: a device worker still at work then writes nothing more into it. The program ends
    // without running destructors, so it calls this itself once its event loop has ended.
    void removeFolder();

  private:
    DemoSources(const std::filesystem::path& temporaryRoot, DemoSet set);
    void addBluetoothMouse();
    void addLogitechMouse();
    void addBurstAirMouse();
    void addSwarm2Mouse();
    void addViaKeyboardAndAppleMouse();
    void addAnalogKeyboard();
    void addUnknownMouse();
    void addCorsairMouse();
    void addCorsairKeyboard();
    void addKoneAirMouse();
    void addBoseHeadset();
    void addKone2Mouse();

    std::shared_ptr<SimulatedHidBackend> backend_ = std::make_shared<SimulatedHidBackend>();
    // The Bluetooth LE central of the demo, on a queue of its own.
    std::shared_ptr<SimulatedCentral> central_ =
        std::make_shared<SimulatedCentral>(std::make_shared<ThreadExecutor>(".bluetooth"));
    std::shared_ptr<SimulatedClassicPlatform> classic_ =
        std::make_shared<SimulatedClassicPlatform>(std::make_shared<ThreadExecutor>(".classic"));
    // Removed with everything in it when reset.
    std::optional<QTemporaryDir> folder_;
    // The devices' originals and confirmations in the folder; closed before it is removed.
    std::shared_ptr<DemoFolderStores> stores_;
};

}  // namespace cobaltine
