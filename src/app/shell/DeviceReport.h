#pragma once
// DeviceReport: the diagnostic report of the selected device, as the shell holds it. Stand-in
// until the report is built: it is never offered.
namespace cobaltine {

class DeviceReport {
  public:
    [[nodiscard]] static bool isOffered() { return false; }
};

}  // namespace cobaltine
