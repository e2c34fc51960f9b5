#pragma once
// DevicePage: the main window's page of one section of one device: the section's status (its
// notes and the red card of an unreadable capability), the section's card, and the store's
// notice. Pointer, response and audio always show their card; the other sections only while
// the device state holds the value the card shows. A render updates the card in place, so a
// slider being dragged or a field being typed in stays under the pointer; the card appears or
// goes with its value.
#include <QWidget>
#include <map>
#include <optional>

#include "app/cards/CardEnvironment.h"
#include "app/cards/SettingLocks.h"
#include "app/panel/Notice.h"
#include "app/panel/SectionNotes.h"
#include "peripherals/device/HostState.h"
#include "peripherals/device/LightEffect.h"
#include "store/DeviceStore.h"

class QVBoxLayout;

namespace cobaltine {

class KeyboardRows;
class SectionStatus;

class DevicePage : public QWidget {
  public:
    // What the page reads of the application.
    struct Services {
        CardEnvironment environment;
        SectionNotes::Read notes;
        Confirm confirm = confirmDestructive;
    };
    // What one render shows.
    struct Inputs {
        DeviceStore::Device device;
        SettingLocks locks;
        // False while the store is busy or the device is shown without being selected.
        bool canAct = false;
        NoticeContext notice;
        std::map<int, LightEffect> effects;  // the lighting effect shown per zone id
    };

    DevicePage(DeviceSection section, Services services, QWidget* parent = nullptr);

    void update(const Inputs& inputs);

    [[nodiscard]] DeviceSection section() const { return section_; }
    [[nodiscard]] SectionStatus* status() const { return status_; }
    // The section's card; null while the page shows none.
    [[nodiscard]] QWidget* card() const { return card_; }
    [[nodiscard]] Notice* notice() const { return notice_; }

  private:
    void renderCard(const Inputs& inputs);
    // Keeps the card of type W: made when it appears, updated while it stays, removed when it
    // goes.
    template <class W, class Make, class Update>
    void keep(bool isPresent, Make&& make, Update&& update);
    void drop();

    DeviceSection section_;
    Services services_;
    QVBoxLayout* stack_;
    SectionStatus* status_;
    QWidget* card_ = nullptr;
    KeyboardRows* keyboardRows_ = nullptr;
    // The host card is made anew when what it shows changes.
    std::optional<std::pair<HostState, bool>> hosts_;
    Notice* notice_;
};

}  // namespace cobaltine
