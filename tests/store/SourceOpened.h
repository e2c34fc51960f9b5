#pragma once
// SourceOpened: a device opened the way the store opens it: the sources of the given catalogues
// over a simulated HID backend hosting the emulated devices, with an originals folder, and the
// device the source of one profile offers once it has heard of every node. The sources stay
// alive with the device: a report source closes its channels when it goes.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device_hid/DeviceSources.h"
#include "emulators/bluetooth/SimulatedCentral.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/hid/SimulatedHidBackend.h"
#include "peripherals/files/OriginalFiles.h"
#include "runtime/ThreadExecutor.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/support/OfferedCandidates.h"

namespace cobaltine::testing {

struct SourceOpened {
    std::vector<std::shared_ptr<DeviceSource>> sources;
    std::shared_ptr<Peripheral> device;  // none when the source offered not exactly one
};

inline SourceOpened sourceOpened(const std::vector<DriverCatalog>& catalogs,
                                 std::vector<std::shared_ptr<EmulatedHidDevice>> devices,
                                 const std::filesystem::path& originals,
                                 const std::string& profile) {
    auto backend = std::make_shared<SimulatedHidBackend>();
    for (auto& device : devices)
        (void)backend->plug(std::move(device));
    SourceOpened opened{deviceSources(catalogs, std::make_shared<OriginalFiles>(originals),
                                      std::make_shared<MemoryConfirmations>(), backend,
                                      std::make_shared<SimulatedCentral>(
                                          std::make_shared<ThreadExecutor>(".bluetooth")),
                                      std::make_shared<SimulatedClassicPlatform>(
                                          std::make_shared<ThreadExecutor>(".classic"))),
                        nullptr};
    const auto source = std::ranges::find_if(
        opened.sources, [&profile](const auto& s) { return s->id() == profile; });
    if (source == opened.sources.end()) return opened;
    const auto offered = offeredCandidates(**source);
    if (offered.size() != 1) return opened;
    if (auto made = (*source)->peripheral(offered.front())) opened.device = *made;
    return opened;
}

}  // namespace cobaltine::testing
