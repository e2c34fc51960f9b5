#pragma once
// deviceSources: every device source of the system, built once when the device store starts,
// none of them started and no device opened. Each HID source makes its watch on first use.
//
// The claims all HID sources share take input monitoring over the bound vendors as their
// permission test. The order of the result:
//   1. catalogue by catalogue, in the given order: a ControlMonitor per control profile, a
//      ProfileMonitor per report profile, a FeatureMonitor per feature profile and a
//      UsageMonitor per usage profile, each with its profile's id;
//   2. a SystemMonitor for every vendor id of every catalogue's system profile, in catalogue and
//      listed order ("apple-5ac");
//   3. an unclaimed SystemMonitor for every vendor id of a brand that no system profile lists,
//      ascending ("unclaimed-1532");
//   4. the Bluetooth LE source ("ble"), always, over `central` and `backend`;
//   5. the classic Bluetooth source ("classic"), over `classic`, when some catalogue has classic
//      profiles.
#include <memory>
#include <vector>

#include "device_hid/BluetoothCentral.h"
#include "device_hid/ClassicPlatform.h"
#include "device_hid/HidBackend.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/DriverCatalog.h"
#include "peripherals/files/ConfirmationStore.h"
#include "peripherals/files/OriginalStore.h"

namespace cobaltine {

// `backend` is the system's HID nodes: LinuxHidBackend in the application, a
// SimulatedHidBackend in the tests and the demo. `central` is the system's Bluetooth LE central
// (a SimulatedCentral in the tests and the demo). `classic` is the system's classic Bluetooth:
// LinuxClassicPlatform in the application, a SimulatedClassicPlatform in the tests and the demo.
[[nodiscard]] std::vector<std::shared_ptr<DeviceSource>> deviceSources(
    const std::vector<DriverCatalog>& catalogs, std::shared_ptr<OriginalStore> originals,
    std::shared_ptr<ConfirmationStore> confirmations, std::shared_ptr<HidBackend> backend,
    std::shared_ptr<BluetoothCentral> central, std::shared_ptr<ClassicPlatform> classic);

}  // namespace cobaltine
