#pragma once
// KnownModel: the Razer products the driver knows: for each, its product ids when wired, through
// its receiver and over Bluetooth LE, its largest DPI, its buttons (or keys) with their factory
// actions, and for a keyboard its analog-key model. The table is built once, on first use, and
// may be read from any thread.
#include <map>
#include <optional>
#include <vector>

#include "peripherals/device/Connection.h"
#include "peripherals/device/PeripheralKind.h"
#include "razer_protocol/KeyboardModel.h"
#include "razer_protocol/ModelButton.h"

namespace cobaltine::razer {

struct KnownModel {
    Connection connection = Connection::wired;  // the column whose product id matched
    int maximumDPI = 0;                         // 0 for keyboards
    std::vector<ModelButton> buttons;           // in table order
    std::optional<KeyboardModel> keyboard;      // none for mice

    // The first row holding the product id, wired then wireless then Bluetooth column; none
    // for an id no row holds (0 included).
    [[nodiscard]] static std::optional<KnownModel> make(int productID);
    // A row holds the id, or it is a known headset.
    [[nodiscard]] static bool knows(int productID);
    // The Bluetooth product id of every row that has one: keyboard rows give `keyboard`, the
    // others `mouse`.
    [[nodiscard]] static const std::map<int, PeripheralKind>& bluetoothKinds();
    // The model standing in for a keyboard that is not in the table.
    [[nodiscard]] static const std::optional<KnownModel>& genericKeyboard();

    friend bool operator==(const KnownModel&, const KnownModel&) = default;
};

}  // namespace cobaltine::razer
