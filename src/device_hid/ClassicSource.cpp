/*
 * Turns the connected paired devices of classic Bluetooth into candidates, and opens a candidate
 * either as a driver's peripheral over an RFCOMM channel or as a plain system device. Platform
 * changes lead to refresh, which rebuilds all entries from the service records and reports them
 * when the set of candidates differs from the previous one. Activation, refresh and timers run on
 * the platform's executor, while peripheral and detection look up those entries from their
 * callers' threads. The lock covers entries_, opened_ and onChange_; isActive_ and retried_ have
 * no lock and must stay on the executor.
 */
#include "device_hid/ClassicSource.h"

#include <algorithm>

#include "device_hid/BluetoothAddress.h"
#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"
#include "peripherals/RepairedUTF8.h"
#include "peripherals/Require.h"
#include "peripherals/contract/BluetoothJoin.h"
#include "peripherals/contract/ClassicLink.h"
#include "peripherals/contract/SystemDevice.h"

namespace cobaltine {

const Log ClassicSource::log("bluetooth");

ClassicSource::ClassicSource(std::vector<ClassicProfile> profiles,
                             std::shared_ptr<ClassicPlatform> platform)
    : profiles_(std::move(profiles)), platform_(std::move(platform)) {}

// The callback is stored before the job is posted, so the first refresh already finds it. If
// permission is missing at that point, activation does nothing and is tried again only through
// accessRequested or another start.
void ClassicSource::start(OnChange onChange) {
    {
        std::lock_guard guard(lock_);
        onChange_ = std::move(onChange);
    }
    platform_->executor().post([weak = weak_from_this()] {
        if (const auto self = weak.lock()) (void)self->activate();
    });
}

void ClassicSource::accessRequested() {
    platform_->executor().post([weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->awaitGrant(self->platform_->executor().clock().now());
    });
}

bool ClassicSource::activate() {
    if (isActive_) return true;
    // With no profiles the platform is never activated, so unclaimed audio devices are not offered
    // either.
    if (!platform_->isGranted() || profiles_.empty()) return false;
    becomeActive();
    return true;
}

void ClassicSource::becomeActive() {
    isActive_ = true;
    // The watch has to be in place before the refresh below, because that refresh starts the first
    // record reads and their end is reported through this callback.
    platform_->activate([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->refresh();
    });
    refresh();
}

// Polls for the permission with a timer that sets the next one. The start time is handed on
// unchanged, so the whole wait is bounded and not each step. Overlapping requests poll side by
// side; once one has activated the source, the others stop at the first line.
void ClassicSource::awaitGrant(MonotonicClock::TimePoint since) {
    if (isActive_) return;
    if (platform_->isGranted() && !profiles_.empty()) {
        becomeActive();
        return;
    }
    Executor& executor = platform_->executor();
    const auto now = executor.clock().now();
    // Tested after the permission, so a grant seen by the last check still counts.
    if (now - since >= grantWait) return;
    (void)executor.setTimer(MonotonicClock::deadline(now, grantCheck),
                            [weak = weak_from_this(), since] {
                                if (const auto self = weak.lock()) self->awaitGrant(since);
                            });
}

void ClassicSource::refresh() {
    std::vector<ClassicPlatform::Paired> connected;
    for (ClassicPlatform::Paired& device : platform_->pairedDevices())
        if (device.isConnected) connected.push_back(std::move(device));

    std::unordered_map<DeviceCandidate, Entry> found;
    // Forgetting a device that is no longer connected lets its retries start afresh when it
    // returns.
    std::erase_if(retried_, [&](const auto& item) {
        return std::none_of(connected.begin(), connected.end(),
                            [&](const auto& device) { return device.address == item.first; });
    });
    for (const ClassicPlatform::Paired& device : connected) {
        const ClassicPlatform::Records read = platform_->records(device.address);
        // Until the records are read (or could not be), nobody can tell what the device is.
        if (read.isPending) continue;
        // The records are empty after a failed read, yet the device still goes through matching
        // below, so an audio device can be offered while its retry is waiting.
        if (read.failures > 0) retryRecords(device.address, read.failures);
        ClassicDevice seen = ClassicSource::seen(device, read.records);
        std::optional<Claim> claim;
        // The first profile that recognises a service wins, so the order of profiles_ matters. The
        // claim stores the profile's index, which peripheral and detection use later.
        for (std::size_t i = 0; i < profiles_.size() && !claim; ++i)
            if (auto service = profiles_[i].service(seen)) claim = Claim{i, std::move(*service)};
        // A device no profile claims is kept only when its major class is audio/video; peripheral
        // then opens it as a SystemDevice.
        if (!claim && seen.classMajor != ClassicDevice::audioVideo) continue;
        DeviceCandidate made = candidate(device, seen);
        found.insert_or_assign(std::move(made), Entry{device, std::move(seen), std::move(claim)});
    }

    std::vector<std::shared_ptr<RFCOMMChannel>> gone;
    bool changed = false;
    OnChange onChange;
    {
        std::lock_guard guard(lock_);
        // Dropping the opened entry of a vanished candidate makes a later open build a new channel
        // instead of returning a peripheral whose channel was retired. The vector keeps those
        // channels alive until they are retired after the lock is released.
        for (auto it = opened_.begin(); it != opened_.end();) {
            if (found.contains(it->first)) {
                ++it;
                continue;
            }
            if (it->second.channel) gone.push_back(it->second.channel);
            it = opened_.erase(it);
        }
        // Equal sizes with no new key mean the same set. Going from A and B to A and C keeps the
        // size at 2, but C is unknown, so it counts as a change.
        changed = found.size() != entries_.size() ||
                  std::any_of(found.begin(), found.end(),
                              [&](const auto& item) { return !entries_.contains(item.first); });
        // Entries are replaced even when the set is the same, so the next open uses the newest
        // claim and service.
        entries_ = found;
        onChange = onChange_;
    }
    for (const auto& channel : gone)
        channel->retire();
    if (!changed) return;

    log.debug("clásico: {} reconocidos de {} conectados", found.size(), connected.size());
    std::vector<DeviceCandidate> candidates;
    for (const auto& [c, entry] : found)
        candidates.push_back(c);
    // The map has no defined order; sorting by id gives the listener a stable one.
    std::sort(candidates.begin(), candidates.end(),
              [](const DeviceCandidate& a, const DeviceCandidate& b) { return a.id < b.id; });
    // Runs on a copy and without the lock, so the listener may call detection, which takes the
    // lock itself.
    onChange(std::move(candidates));
}

// Sets at most one timer for each failure count of a connection, since refresh may run many times
// while the count stays the same. Failure 1 waits for the delay at index 0, failure 2 for the one
// at index 1, and once the failures outnumber the delays no retry follows. The count must be at
// least 1, which refresh checks before calling.
void ClassicSource::retryRecords(const std::string& address, int failures) {
    const auto scheduled = retried_.find(address);
    if (scheduled != retried_.end() && scheduled->second >= failures) return;
    if (failures > static_cast<int>(std::size(recordRetries))) return;
    retried_.insert_or_assign(address, failures);
    Executor& executor = platform_->executor();
    const auto at = MonotonicClock::deadline(executor.clock().now(),
                                             recordRetries[static_cast<std::size_t>(failures - 1)]);
    (void)executor.setTimer(at, [weak = weak_from_this(), address, failures] {
        const auto self = weak.lock();
        if (!self) return;
        // A device that went away, or came back since (its reads count again), is not read here.
        const auto it = self->retried_.find(address);
        if (it == self->retried_.end() || it->second != failures) return;
        if (self->platform_->isConnected(address)) self->platform_->readAgain(address);
    });
}

AnyResult<std::shared_ptr<Peripheral>> ClassicSource::peripheral(const DeviceCandidate& candidate) {
    COBALTINE_REQUIRE(!platform_->executor().isCurrent(),
                      "a classic device opened on its source's queue would wait for itself");
    // Held until the new peripheral is stored, so two callers opening the same candidate get one
    // channel and one peripheral.
    std::lock_guard guard(lock_);
    if (const auto it = opened_.find(candidate); it != opened_.end()) return it->second.peripheral;
    const auto it = entries_.find(candidate);
    if (it == entries_.end()) return HIDError::notFound().unexpected();
    const Entry& entry = it->second;
    // This peripheral reports no battery status and is not stored in opened_, so each call builds
    // another one.
    if (!entry.claim)
        return std::make_shared<SystemDevice>(
            entry.seen.identity(), [] { return std::optional<BatteryStatus>(); },
            entry.seen.anonymousReport());
    const ClassicService& service = entry.claim->service;
    // A profile can claim a service that has no RFCOMM channel; the candidate is then offered, but
    // opening it fails as not found.
    if (!service.channel) return HIDError::notFound().unexpected();
    auto channel = RFCOMMChannel::make(platform_, entry.device.address,
                                       static_cast<std::uint8_t>(*service.channel));
    const ClassicLink link{entry.seen.identity(), entry.seen, service, channel};
    auto peripheral = profiles_[entry.claim->profile].make(link);
    opened_.insert_or_assign(candidate, Opened{std::move(channel), peripheral});
    return peripheral;
}

std::vector<HIDInterface> ClassicSource::interfaces(const DeviceCandidate&) {
    return {};
}

// An unknown candidate gives the single line "classic -"; a known one without a claim gives
// "profile -" followed by its anonymous report.
std::vector<std::string> ClassicSource::detection(const DeviceCandidate& candidate) {
    std::lock_guard guard(lock_);
    const auto it = entries_.find(candidate);
    if (it == entries_.end()) return {"classic -"};
    const Entry& entry = it->second;
    std::vector<std::string> lines{"profile " +
                                   (entry.claim ? profiles_[entry.claim->profile].id : "-")};
    const auto report = entry.claim ? entry.seen.report() : entry.seen.anonymousReport();
    lines.insert(lines.end(), report.begin(), report.end());
    return lines;
}

ClassicDevice ClassicSource::seen(const ClassicPlatform::Paired& device,
                                  const std::vector<SdpRecord>& records) {
    ClassicDevice result{.name = HIDProperties::printable(device.name.value_or("")),
                         .classMajor = device.classMajor,
                         .classMinor = device.classMinor,
                         .deviceID = std::nullopt,
                         .services = {}};
    for (const SdpRecord& record : records) {
        std::vector<std::string> classes;
        for (const Bytes& uuid : record.classes())
            if (auto text = ClassicService::text(uuid)) classes.push_back(std::move(*text));
        std::string name;
        // A missing name, or one that is not of text type, leaves the service name empty.
        if (const SdpElement* e = record.attribute(SdpRecord::serviceName);
            e && e->type == SdpElement::Type::text)
            name = HIDProperties::printable(repairedUTF8(e->value));
        result.services.emplace_back(std::move(classes), std::move(name), record.rfcommChannel());
    }
    const auto pnp = std::find_if(records.begin(), records.end(), [](const SdpRecord& record) {
        return record.hasClass(SdpRecord::pnpInformation);
    });
    if (pnp != records.end()) {
        // A number that does not fit an int counts as absent instead of wrapping: 3000000000
        // exceeds 2147483647 and gives nothing.
        const auto number = [&](std::uint16_t id) -> std::optional<int> {
            const SdpElement* e = pnp->attribute(id);
            const auto value = e ? e->number() : std::nullopt;
            if (!value || *value < INT32_MIN || *value > INT32_MAX) return std::nullopt;
            return static_cast<int>(*value);
        };
        const auto vendor = number(SdpRecord::vendorID);
        const auto product = number(SdpRecord::productID);
        // An ID needs both vendor and product; a missing source or version only becomes 0.
        if (vendor && product)
            result.deviceID =
                ClassicDeviceID{.source = number(SdpRecord::vendorIDSource).value_or(0),
                                .vendor = *vendor,
                                .product = *product,
                                .version = number(SdpRecord::version).value_or(0)};
    }
    return result;
}

DeviceCandidate ClassicSource::candidate(const ClassicPlatform::Paired& device,
                                         const ClassicDevice& seen) {
    const int vendor = seen.deviceID ? seen.deviceID->vendor : 0;
    const int product = seen.deviceID ? seen.deviceID->product : 0;
    // The id is built from vendor and product too, which are 0 until the records supply them, so a
    // successful retry can change the id of a device already offered.
    const std::uint64_t id = BluetoothJoin::id(vendor, product, seen.name, device.address);
    // Its place is its address, as the node tree gives it for the unit's HID nodes.
    return DeviceCandidate{.id = id,
                           .source = std::string(sourceID),
                           .location = BluetoothAddress::number(device.address).value_or(0),
                           .slot = std::nullopt,
                           .vendorID = vendor,
                           .productID = product,
                           .name = seen.name,
                           .manufacturer = "",
                           .serialNumber = ""};
}

}  // namespace cobaltine
