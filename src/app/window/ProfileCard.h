#pragma once
// ProfileCard: the main window's card of the on-board profiles, on the inputs page of a device
// with profiles. It holds the profile choice (one segment per profile row) inside the lock of the
// active-profile setting; a pick asks the store to activate that profile. A re-render with the same
// profile rows updates the segments in place, so a pick under way is not lost to a rebuild.
#include <optional>
#include <utility>
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/cards/CardFrame.h"
#include "app/cards/SettingLocks.h"
#include "app/kit/Segmented.h"
#include "peripherals/device/ProfileState.h"

namespace cobaltine {

class ProfileCard : public CardFrame {
  public:
    // `canAct`: false while the store is busy, or while the device is shown without being
    // selected (the store activates profiles on the selected device only): no profile can be
    // picked then.
    ProfileCard(const ProfileState& profiles, const SettingLocks& locks, bool canAct,
                const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const ProfileState& profiles, const SettingLocks& locks, bool canAct);

    [[nodiscard]] Lockable* lockable() const { return lockable_; }
    [[nodiscard]] Segmented<int>* choice() const { return choice_; }

  private:
    CardEnvironment environment_;
    // The numbers and labels the segments were built with.
    std::optional<std::vector<std::pair<int, CardText>>> shown_;
    Lockable* lockable_ = nullptr;
    Segmented<int>* choice_ = nullptr;
};

}  // namespace cobaltine
