// The change notices of a Logitech mouse: unsolicited battery and onboard-profile events turned
// into ChangeNotice values, read on a thread of each notice stream's own.
#include <thread>

#include "logitech_device/LogitechMouse.h"

namespace cobaltine::logitech {

namespace {

std::optional<ChangeNotice> changeOf(const HIDPP::Noticed::Notice& notice) {
    switch (notice.feature) {
    case Feature::batteryStatus:
    case Feature::batteryVoltage:
    case Feature::unifiedBattery:
        if (notice.number == 0) return ChangeNotice{.capabilities = {}, .battery = true};
        return std::nullopt;
    case Feature::onboardProfiles:
        if (notice.number == 0)
            return ChangeNotice{.capabilities = {Capability::profiles, Capability::pointer,
                                                 Capability::inputs, Capability::rate,
                                                 Capability::power},
                                .battery = false};
        if (notice.number == 1)
            return ChangeNotice{.capabilities = {Capability::pointer}, .battery = false};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Reads the reports until their stream ends (the notice stream's consumer cancels it by
// dropping its stream, or the transport goes away), then finishes the notice stream.
void readNotices(std::shared_ptr<AsyncStream<Bytes>> reports,
                 AsyncStream<ChangeNotice>::Continuation notices,
                 std::shared_ptr<const HIDPP::Noticed> noticed,
                 std::shared_ptr<const std::atomic<int>> device,
                 std::shared_ptr<std::atomic<int>> readers) {
    // Long enough that an idle stream does not wake the thread; ending the stream wakes it.
    static constexpr Seconds idleWait{3600};
    while (!reports->isFinished()) {
        const auto report = reports->next(idleWait);
        if (!report) continue;
        const auto notice = noticed->notice(*report);
        if (!notice || device->load() != notice->device) continue;
        if (const auto change = changeOf(*notice)) notices.yield(*change);
    }
    notices.finish();
    readers->fetch_sub(1);
}

}  // namespace

AsyncStream<ChangeNotice> LogitechMouse::notices() {
    if (!unsolicited_) {
        auto [ended, producer] = AsyncStream<ChangeNotice>::make();
        producer.finish();
        return std::move(ended);
    }
    auto noticed = noticed_;
    auto reports = std::make_shared<AsyncStream<Bytes>>(unsolicited_->stream(
        [noticed](ByteView report) { return noticed->notice(report).has_value(); }));
    // The consumer dropping its stream ends the report stream, which ends the reading thread.
    std::weak_ptr<AsyncStream<Bytes>> weakReports = reports;
    auto [notices, feed] = AsyncStream<ChangeNotice>::make(0, [weakReports] {
        if (auto reading = weakReports.lock()) reading->cancel();
    });
    noticeReaders_->fetch_add(1);
    std::thread(readNotices, reports, std::move(feed), noticed_,
                std::shared_ptr<const std::atomic<int>>(published_), noticeReaders_)
        .detach();
    return std::move(notices);
}

Means LogitechMouse::noticeMeans() {
    return Means::available();
}

ChangeNotice LogitechMouse::announces() {
    const auto present = [this](Feature feature) {
        const auto known = features_.find(rawValue(feature));
        return known != features_.end() && known->second != 0;
    };
    ChangeNotice notice;
    if (present(Feature::onboardProfiles) && userProfiles_ && *userProfiles_ > 0)
        notice.capabilities = {Capability::pointer, Capability::profiles, Capability::rate};
    notice.battery = present(Feature::unifiedBattery) || present(Feature::batteryStatus) ||
                     present(Feature::batteryVoltage);
    return notice;
}

}  // namespace cobaltine::logitech
