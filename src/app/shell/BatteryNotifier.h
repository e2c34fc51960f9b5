#pragma once
// BatteryNotifier: warns with a desktop notification when the battery of a device that is not
// charging falls below the low-battery threshold of the preferences, once per episode (the
// BatteryWatch decides). Devices are known by their connection key's text. Authorization is
// asked once, and only when there is something to watch (a threshold above 0 and a device with a
// battery reading); a refusal holds for the rest of the run. Each check runs under observation,
// so one `start()` keeps it checking after every change of the devices or the threshold. Main
// executor only.
#include <memory>
#include <optional>

#include "app/Preferences.h"
#include "app/shell/NotificationCenter.h"
#include "peripherals/policies/BatteryWatch.h"
#include "runtime/Executor.h"
#include "store/DeviceStore.h"
#include "store/Observation.h"

namespace cobaltine {

class BatteryNotifier {
  public:
    BatteryNotifier(DeviceStore& store, Preferences& preferences, NotificationCenter& center,
                    Executor& executor);
    ~BatteryNotifier();
    BatteryNotifier(const BatteryNotifier&) = delete;
    BatteryNotifier& operator=(const BatteryNotifier&) = delete;

    // Runs one check now and again after every change of what it read.
    void start();

    [[nodiscard]] const std::optional<bool>& isAuthorized() const { return isAuthorized_; }

  private:
    DeviceStore& store_;
    Preferences& preferences_;
    NotificationCenter& center_;
    Executor& executor_;
    BatteryWatch watch_;
    std::optional<bool> isAuthorized_;
    bool isAsking_ = false;
    Tracking tracking_;
    // Lets posted steps and answers find out whether the notifier still exists.
    std::shared_ptr<BatteryNotifier*> self_ = std::make_shared<BatteryNotifier*>(this);
};

}  // namespace cobaltine
