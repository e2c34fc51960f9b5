#pragma once
// DeviceSelector: the choice of the shown device among the devices, in the order given, each
// named by its name (shown as plain text) and told apart by its id. With fewer than two devices it
// shows nothing. A pick reports the device's id, also when it is the selected one; the caller
// makes it the selection and passes it back.
#include <QBoxLayout>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/kit/Choice.h"

namespace cobaltine {

struct DeviceEntry {
    std::string id;
    QString name;
    std::optional<int> batteryPercent = {};  // none without a battery reading

    friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

class DeviceSelector : public QWidget {
  public:
    using Select = std::function<void(const std::string& id)>;

    // `label` is the translated "label.device", the choice's accessible title.
    DeviceSelector(QString label, Select select, QWidget* parent = nullptr);

    void setDevices(std::vector<DeviceEntry> devices, std::optional<std::string> selected);

    // The choice shown, null with fewer than two devices.
    [[nodiscard]] Choice<std::string>* choice() const { return choice_; }

  private:
    QString label_;
    Select select_;
    std::vector<DeviceEntry> devices_;
    QPointer<Choice<std::string>> choice_;
    QHBoxLayout* row_;
};

}  // namespace cobaltine
