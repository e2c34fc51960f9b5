/*
 * Turns battery readings into low-battery notifications, one check per start(). A check reads the
 * devices and the threshold inside track(), so a later change to either posts another start() on
 * the executor. It then needs permission before it hands the levels to the BatteryWatch, and it
 * adds a notification for the keys the watch returns.
 */
#include "app/shell/BatteryNotifier.h"

#include <map>
#include <vector>

#include "app/localization/Tr.h"

namespace cobaltine {

BatteryNotifier::BatteryNotifier(DeviceStore& store, Preferences& preferences,
                                 NotificationCenter& center, Executor& executor)
    : store_(store), preferences_(preferences), center_(center), executor_(executor) {}

BatteryNotifier::~BatteryNotifier() {
    *self_ = nullptr;
}

void BatteryNotifier::start() {
    std::vector<DeviceStore::Device> devices;
    int threshold = 0;
    std::weak_ptr<BatteryNotifier*> weak = self_;
    tracking_ = track(
        [&] {
            for (auto& device : store_.devices())
                if (device.battery) devices.push_back(std::move(device));
            threshold = preferences_.lowBatteryThreshold();
        },
        [this, weak] {
            executor_.post([weak] {
                if (auto self = weak.lock(); self && *self) (*self)->start();
            });
        });

    // Tracking is already in place here, so raising the threshold from 0 or gaining a reading
    // still starts a new check.
    if (threshold <= 0 || devices.empty()) return;
    if (!isAuthorized_) {
        if (isAsking_) return;
        // Set before asking, so that changes arriving ahead of the answer do not ask again; the
        // answer's own start() reads fresh values.
        isAsking_ = true;
        center_.requestAuthorization([this, weak](bool isAuthorized) {
            if (auto self = weak.lock(); !self || !*self) return;
            isAsking_ = false;
            isAuthorized_ = isAuthorized;
            start();
        });
        return;
    }
    if (!*isAuthorized_) return;

    // The first device of a connection key decides its level.
    std::map<std::string, BatteryStatus> levels;
    for (const auto& device : devices)
        levels.emplace(device.connectionKey.text, *device.battery);
    for (const std::string& key : watch_.newlyLow(levels, threshold)) {
        // This search also stops at the first match, so name and percent come from the same device
        // even when readings of 15 and 40 share a key.
        const auto device = std::ranges::find_if(
            devices, [&](const auto& d) { return d.connectionKey.text == key; });
        if (device == devices.end()) continue;
        center_.add("battery." + key, tr("battery.low.title"),
                    tr("battery.low.body", device->name, levels.at(key).percent));
    }
}

}  // namespace cobaltine
