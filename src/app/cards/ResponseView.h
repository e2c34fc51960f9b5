#pragma once
// ResponseView: the main window's response page: the switch card without a title, or nothing
// when the device has neither a polling rate nor switch settings.
#include "app/cards/ResponsePage.h"
#include "app/cards/SwitchCard.h"

namespace cobaltine {

class ResponseView : public QWidget {
  public:
    ResponseView(const DeviceState& state, const SettingLocks& locks,
                 const CardEnvironment& environment, QWidget* parent = nullptr);

    void update(const DeviceState& state, const SettingLocks& locks);
    // Null while the page is empty.
    [[nodiscard]] SwitchCard* card() const { return card_; }

  private:
    CardEnvironment environment_;
    SwitchCard* card_ = nullptr;
};

}  // namespace cobaltine
