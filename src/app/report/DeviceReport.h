#pragma once
// DeviceReport: the diagnostic report of the selected device, written so that the maker's
// support can add a model the program does not know.
//
// The model decides when the panel offers the report (a selected device of an unknown model
// with a live link whose product the user did not turn the offer down for), remembers the
// turned-down products under "report.dismissed", records the buttons pressed on the device,
// produces the text from the store and a fresh read of the device object, and hands it to a
// save dialog or to the desktop's mail program. Its observed values (`status`, `pressed`,
// `isWorking`, `isRecording`, the dismissed set) feed the offer, the report card and the About
// page. Everything runs on the main executor; only the read of the device runs on its worker.
//
// - Recording and producing never overlap: a production ends the recording first, and what was
//   recorded so far goes into the report.
// - stop() ends a recording and cancels a running production: it still waits for its read, then
//   ends with no status and delivers nothing.
// - The mailed report is written 0600 into the application's private 0700 reports folder under
//   a name made safe from the device's name (ReportFileName), and left there.
//
// The static functions write the report's text: pure functions of values that read no device
// and keep no state. The text leaves the machine as a saved file or a mail attachment, so every
// label is part of an outside interface and must stay as it is.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/inputs/IdentifyListener.h"
#include "app/report/MailRequest.h"
#include "app/report/ReportStatus.h"
#include "app/report/ReportStore.h"
#include "app/shell/RunningVersion.h"
#include "device_hid/RawInput.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/device/Adjustable.h"
#include "peripherals/device/HostState.h"
#include "peripherals/device/PowerState.h"
#include "peripherals/input/InputLayout.h"
#include "peripherals/input/KeyboardArrangement.h"
#include "peripherals/policies/Findings.h"
#include "runtime/Executor.h"
#include "store/Defaults.h"
#include "store/DeviceStore.h"
#include "store/Observation.h"

namespace cobaltine {

class DeviceReport {
  public:
    static constexpr std::string_view dismissedKey = "report.dismissed";

    struct Services {
        Executor& executor;
        Defaults& defaults;
        RunningVersion running;
        // The maker's support address: the mail's recipient.
        std::string supportAddress;
        StartIdentifyListener startListener;
        // Asks where to save a plain-text file, suggesting the name; none when cancelled.
        std::function<std::optional<std::filesystem::path>(const std::string& name)> chooseFile;
        SendMail sendMail;
        // The private folder mailed reports are written to (made 0700 when needed).
        std::filesystem::path reportsFolder;
        // The devices are emulated (the demo): a recording can hear no press of theirs.
        bool isEmulated = false;
    };

    explicit DeviceReport(Services services);
    ~DeviceReport();
    DeviceReport(const DeviceReport&) = delete;
    DeviceReport& operator=(const DeviceReport&) = delete;

    [[nodiscard]] const std::optional<ReportStatus>& status() const { return status_.get(); }
    // The distinct inputs recorded since recording last started, in order of arrival.
    [[nodiscard]] const std::vector<RawInput>& pressed() const { return pressed_.get(); }
    [[nodiscard]] bool isWorking() const { return isWorking_.get(); }
    // A listener runs.
    [[nodiscard]] bool isRecording() const { return isRecording_.get(); }
    [[nodiscard]] const std::set<int>& dismissed() const { return dismissed_.get(); }
    [[nodiscard]] const std::string& supportAddress() const { return services_.supportAddress; }
    [[nodiscard]] const RunningVersion& running() const { return services_.running; }

    // Whether the panel offers the report now.
    [[nodiscard]] bool isOffered(const ReportStore& store) const;
    // Turns the offer down for the product, for good.
    void dismiss(int productID);
    // Starts recording the device's inputs; given none, only stops a recording.
    void record(const std::optional<DeviceStore::Device>& device);
    void save(ReportStore& store);
    void mail(ReportStore& store);
    void stop();

    // Every line of the report but those read from the device object: the program and system
    // lines, who the device is, the detection lines, findings, what was detected, the HID
    // interfaces and the recorded inputs (`pressed` already sorted).
    [[nodiscard]] static std::vector<std::string> header(
        const DeviceStore::Device& device, const std::vector<HIDInterface>& interfaces,
        const std::string& controller, const std::vector<std::string>& detection,
        const std::vector<RawInput>& pressed, const RunningVersion& running);
    // The items of the "detected: " line.
    [[nodiscard]] static std::vector<std::string> detected(const DeviceStore::Device& device);
    // The items of the "findings: " line.
    [[nodiscard]] static std::vector<std::string> findings(const std::optional<Findings>& findings);
    [[nodiscard]] static std::string inputs(const InputLayout& layout);
    [[nodiscard]] static std::string arrangement(const KeyboardArrangement& arrangement);
    [[nodiscard]] static std::string power(const PowerState& power);
    [[nodiscard]] static std::string hosts(const HostState& hosts);
    // One entry per setting, sorted and joined by one space.
    template <class Key>
    [[nodiscard]] static std::string values(const std::map<Key, Adjustable>& settings);
    [[nodiscard]] static std::string allowed(const Adjustable::Allowed& allowed);
    // The device as the report names it: a Bluetooth device of an unknown model by its product
    // ID in hex, since its name may be one its user gave it; any other by its name.
    [[nodiscard]] static std::string reportedName(const DeviceStore::Device& device);
    // A floating-point size in the shortest form that reads back, always with a fraction.
    [[nodiscard]] static std::string size(double value);

  private:
    enum class Delivery { save, mail };
    // The shared production; `life` tells whether the model is still there when it resumes.
    static Task<void> produce(DeviceReport* self, std::weak_ptr<void> life, ReportStore* store,
                              Delivery delivery, std::shared_ptr<bool> cancelled);
    [[nodiscard]] Task<std::optional<ReportStatus>> deliver(Delivery delivery, std::string text,
                                                            std::string name);
    [[nodiscard]] std::optional<ReportStatus> saveFile(const std::string& text,
                                                       const std::string& name);
    // The mailed file, written 0600 into the private reports folder; none when not written.
    [[nodiscard]] std::optional<std::filesystem::path> writeForMail(const std::string& text,
                                                                    const std::string& name);
    void endRecording();
    void start(ReportStore& store, Delivery delivery);
    [[nodiscard]] static std::set<int> readDismissed(const Defaults& defaults);

    [[nodiscard]] static std::string valuesOf(std::vector<std::string> entries);
    [[nodiscard]] static std::string entry(std::string_view name, const Adjustable& adjustable);

    Services services_;
    std::unique_ptr<IdentifyListener> listener_;
    // Cancels the latest production; a previous one is not cancelled by a new one.
    std::shared_ptr<bool> cancelled_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    ObservationRegistrar registrar_;
    Observed<std::optional<ReportStatus>> status_{registrar_, std::nullopt};
    Observed<std::vector<RawInput>> pressed_{registrar_, {}};
    Observed<bool> isWorking_{registrar_, false};
    Observed<bool> isRecording_{registrar_, false};
    Observed<std::set<int>> dismissed_;
};

template <class Key>
std::string DeviceReport::values(const std::map<Key, Adjustable>& settings) {
    std::vector<std::string> entries;
    for (const auto& [key, adjustable] : settings)
        entries.push_back(entry(toText(key), adjustable));
    return valuesOf(std::move(entries));
}

}  // namespace cobaltine
