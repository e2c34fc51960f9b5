// The diagnostic report model: the offer, recording, production and delivery.
#include "app/report/DeviceReport.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "app/report/ReportFileName.h"
#include "peripherals/files/Folder.h"
#include "peripherals/files/UserFiles.h"
#include "runtime/Log.h"

namespace cobaltine {
namespace device_report {

const Log& reportLog() {
    static const Log log("report");
    return log;
}

// Borrows the text's bytes without copying: the string must outlive the view.
ByteView bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace device_report

using namespace device_report;

// The dismissed set is read through services_, which is declared first and so already initialized;
// the parameter has been moved from by then.
DeviceReport::DeviceReport(Services services)
    : services_(std::move(services)), dismissed_(registrar_, readDismissed(services_.defaults)) {}

// The listener's callback holds a plain pointer to this object, so it is stopped before the
// members go. A production still waiting sees life_ expired when it resumes and ends without
// touching the model.
DeviceReport::~DeviceReport() {
    if (listener_) listener_->stop();
}

// All or nothing: one bad element discards the whole list, so [12, 3.5] reads as empty, not as
// {12}. A missing value is empty too, but logs nothing.
std::set<int> DeviceReport::readDismissed(const Defaults& defaults) {
    const std::optional<nlohmann::json> stored = defaults.data(dismissedKey);
    if (!stored) return {};
    std::set<int> ids;
    bool isReadable = stored->is_array();
    if (isReadable)
        for (const auto& element : *stored) {
            // Integers only: no fraction, no boolean, no text, nothing beyond an int.
            isReadable = element.is_number_integer() &&
                         (element.is_number_unsigned()
                              ? element.get<std::uint64_t>() <=
                                    static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                              : element.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                    element.get<std::int64_t>() <= std::numeric_limits<int>::max());
            if (!isReadable) break;
            ids.insert(element.get<int>());
        }
    if (!isReadable) {
        reportLog().error("unreadable \"{}\", read as empty", dismissedKey);
        // Not `ids`, which may already hold the elements before the bad one.
        return {};
    }
    return ids;
}

bool DeviceReport::isOffered(const ReportStore& store) const {
    const auto device = store.selected();
    if (!device || device->isKnown || dismissed().contains(device->productID)) return false;
    return store.hasSelectedLink();
}

void DeviceReport::dismiss(int productID) {
    dismissed_.change([productID](std::set<int>& ids) { ids.insert(productID); });
    // Written on every call, so an unreadable value is replaced at the first dismissal.
    services_.defaults.setData(dismissedKey, nlohmann::json(dismissed()));
}

// Can be called with no recording running. The recorded inputs stay in pressed_, where a following
// production picks them up.
void DeviceReport::endRecording() {
    if (listener_) listener_->stop();
    listener_.reset();
    isRecording_.set(false);
}

void DeviceReport::record(const std::optional<DeviceStore::Device>& device) {
    endRecording();
    if (!device) return;
    // Cleared only for a new recording: a call without a device keeps the earlier inputs for the
    // report.
    pressed_.set({});
    std::weak_ptr<int> life = life_;
    // The weak pointer is tested before `this` is used, in case an input arrives after the model
    // is gone. A repeated input is dropped, so the list keeps the order of first presses.
    auto onInput = [this, life](const RawInput& input) {
        if (life.expired()) return;
        if (std::ranges::find(pressed(), input) != pressed().end()) return;
        pressed_.change([&input](std::vector<RawInput>& list) { list.push_back(input); });
    };
    if (services_.isEmulated) {
        status_.set(ReportStatus{"buttons.identify.emulated"});
        return;
    }
    // A missing startListener service and a listener that could not start both give null, and so
    // the same failed status.
    listener_ = services_.startListener
                    ? services_.startListener(device->vendorID, device->productID, device->location,
                                              onInput)
                    : nullptr;
    isRecording_.set(listener_ != nullptr);
    status_.set(listener_ ? std::nullopt
                          : std::optional<ReportStatus>(ReportStatus{"buttons.identify.failed"}));
}

void DeviceReport::save(ReportStore& store) {
    start(store, Delivery::save);
}

void DeviceReport::mail(ReportStore& store) {
    start(store, Delivery::mail);
}

void DeviceReport::stop() {
    endRecording();
    // Only raises the flag; the production reads it after getting its source and again after the
    // device read.
    if (cancelled_) *cancelled_ = true;
}

void DeviceReport::start(ReportStore& store, Delivery delivery) {
    endRecording();
    // A fresh flag for each production, so a stop() meant for an earlier one does not cancel this
    // one.
    cancelled_ = std::make_shared<bool>(false);
    // The store is passed as a plain pointer and must outlive the production.
    spawn(services_.executor, produce(this, life_, &store, delivery, cancelled_));
}

std::optional<ReportStatus> DeviceReport::saveFile(const std::string& text,
                                                   const std::string& name) {
    const auto path =
        services_.chooseFile ? services_.chooseFile(ReportFileName::stem(name)) : std::nullopt;
    // A cancelled dialog is no failure: it returns no status, which clears the "working" one.
    if (!path) return std::nullopt;
    if (!UserFiles::save(bytesOf(text), *path, false)) return ReportStatus{"report.failed"};
    return ReportStatus{"report.saved"};
}

std::optional<std::filesystem::path> DeviceReport::writeForMail(const std::string& text,
                                                                const std::string& name) {
    const std::optional<Folder> folder = Folder::make(services_.reportsFolder);
    const std::string file = ReportFileName::file(name);
    if (!folder || !isStoreName(file) || !folder->replace(file, bytesOf(text), true)) {
        reportLog().error("the report was not written");
        return std::nullopt;
    }
    return services_.reportsFolder / file;
}

// Static, with its arguments kept in the coroutine's frame, so that `life` can still be tested
// once the model is destroyed. After every co_await that test must come before any use of `self`.
Task<void> DeviceReport::produce(DeviceReport* self, std::weak_ptr<void> life, ReportStore* store,
                                 Delivery delivery, std::shared_ptr<bool> cancelled) {
    std::optional<DeviceStore::ReportSource> source = co_await store->reportSource();
    if (life.expired()) co_return;
    if (*cancelled) {
        self->status_.set(std::nullopt);
        co_return;
    }
    if (!source) {
        self->status_.set(ReportStatus{"report.failed"});
        co_return;
    }
    // Set only once there is a source, so the exits above have nothing to reset.
    self->isWorking_.set(true);
    self->status_.set(ReportStatus{"report.working"});
    std::vector<RawInput> sorted = self->pressed();
    // Sorts a copy by page, then usage: (9, 2), (9, 1), (1, 48) becomes (1, 48), (9, 1), (9, 2).
    // The observed list keeps its order of arrival.
    std::ranges::stable_sort(sorted, [](const RawInput& a, const RawInput& b) {
        return std::tie(a.page, a.usage) < std::tie(b.page, b.usage);
    });
    std::vector<std::string> lines = header(source->device, source->interfaces, source->controller,
                                            source->detection, sorted, self->services_.running);
    std::vector<std::string> read;
    // A source without a read function gives a report of the header lines alone.
    if (source->read) read = co_await source->read();
    if (life.expired()) co_return;
    // Reset before the cancel check, so that a cancelled production does not leave the model
    // working.
    self->isWorking_.set(false);
    if (*cancelled) {
        self->status_.set(std::nullopt);
        co_return;
    }
    std::string text;
    for (const auto* part : {&lines, &read})
        for (const std::string& line : *part)
            text += line + "\n";
    const std::string name = "Cobaltine " + reportedName(source->device);

    // The offer is turned down for the device selected when the report was handed on.
    auto handedOn = [self, store] {
        const auto selected = store->selected();
        self->dismiss(selected ? selected->productID : 0);
    };
    if (delivery == Delivery::save) {
        std::optional<ReportStatus> status = self->saveFile(text, name);
        // A cancelled or failed save leaves the offer standing.
        if (status == ReportStatus{"report.saved"}) handedOn();
        self->status_.set(std::move(status));
        co_return;
    }
    const std::optional<std::filesystem::path> file = self->writeForMail(text, name);
    if (!file) {
        self->status_.set(ReportStatus{"report.failed"});
        co_return;
    }
    const std::string address = self->services_.supportAddress;
    // Stays so when there is no mail service, which then ends in the same status as a mail that
    // was not handed over.
    MailRequest::Outcome outcome = MailRequest::Outcome::unavailable;
    if (self->services_.sendMail) {
        Task<MailRequest::Outcome> sending = self->services_.sendMail(
            MailRequest{.subject = name, .file = *file, .address = address});
        outcome = co_await std::move(sending);
    }
    // The mail may have gone out by now, but with the model gone there is no status or dismissal
    // left to record.
    if (life.expired()) co_return;
    if (outcome == MailRequest::Outcome::handedOver) {
        handedOn();
        self->status_.set(ReportStatus{"report.mailed", address});
    } else {
        self->status_.set(ReportStatus{"report.noMail", address});
    }
}

}  // namespace cobaltine
