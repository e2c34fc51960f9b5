// Opening: choosing the candidates to open, one task per location, and the opening itself off
// the main executor (the source on the shared pool, the device on its own worker).
#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/policies/DeviceReading.h"
#include "peripherals/policies/UnopenedDevice.h"
#include "runtime/JobAwaiter.h"
#include "store/DeviceStore.h"

namespace cobaltine {
namespace {

// The error's text for the log: a device error by its case name, a system error by its layer,
// its name and its code.
std::string describe(const AnyError& error) {
    if (const auto* e = std::get_if<PeripheralError>(&error)) return std::string(toText(*e));
    const auto& e = std::get<SystemError>(error);
    if (e.code) return fmt::format("{} {} ({})", e.domain, e.name, *e.code);
    return fmt::format("{} {}", e.domain, e.name);
}

// What the source gives for one candidate: the device object or why there is none, and what the
// candidate's interfaces tell of it.
struct Asked {
    AnyResult<std::shared_ptr<Peripheral>> device;
    std::optional<PeripheralKind> proposed;
    std::optional<std::string> revision;
};

}  // namespace

std::shared_ptr<DeviceWorker> DeviceStore::Workers::of(const std::shared_ptr<Peripheral>& device) {
    // Workers of objects that are gone end here, before an address could be handed out again.
    std::erase_if(kept_, [](const auto& entry) { return entry.second.device.expired(); });
    const auto found = kept_.find(device.get());
    if (found != kept_.end()) return found->second.worker;
    auto worker = std::make_shared<DeviceWorker>(device->workerSuffix());
    kept_.emplace(device.get(), Kept{device, worker});
    return worker;
}

void DeviceStore::connect() {
    std::map<std::int64_t, std::vector<DeviceCandidate>> groups;
    for (const DeviceCandidate& candidate : candidates) {
        // A live full link is not opened again; a partial one is.
        if (isLinked(candidate) && !isPartial(candidate)) continue;
        if (opening.get().isGivenUp(candidate) || isResting(candidate)) continue;
        if (inFlight.contains(candidate.location)) continue;
        groups[candidate.location].push_back(candidate);
    }
    for (auto& [location, group] : groups) {
        inFlight.insert(location);
        spawn(services_.executor, openLocation(location, std::move(group), tasks_.get_token()),
              tasks_.get_token());
    }
}

Task<void> DeviceStore::openLocation(std::int64_t location, std::vector<DeviceCandidate> group,
                                     std::stop_token token) {
    // Started after the store was gone: touch nothing of it.
    if (token.stop_requested()) co_return;
    std::stable_sort(
        group.begin(), group.end(),
        [](const DeviceCandidate& a, const DeviceCandidate& b) { return a.id < b.id; });
    Task<Probed> opening = probe(std::move(group), sources, verdicts, workers_);
    Probed probed = co_await std::move(opening);
    if (token.stop_requested()) co_return;  // the store is gone
    settle(std::move(probed));
    inFlight.erase(location);
    if (inFlight.empty()) retryLater();
}

Task<DeviceStore::Probed> DeviceStore::probe(
    std::vector<DeviceCandidate> group,
    std::map<std::string, std::shared_ptr<DeviceSource>> sources,
    std::shared_ptr<FindingStore> verdicts, std::shared_ptr<Workers> workers) {
    Probed probed;
    for (const DeviceCandidate& candidate : group) {
        // The lowest id of an interface wins, also when its link is partial.
        const bool isTaken = std::any_of(
            probed.links.begin(), probed.links.end(),
            [&](const Link& link) { return isSameInterface(link.candidate, candidate); });
        if (isTaken) continue;
        const auto found = sources.find(candidate.source);
        if (found == sources.end()) continue;
        const std::shared_ptr<DeviceSource> source = found->second;

        auto ask = [source, candidate] {
            return Asked{source->peripheral(candidate), declaredKind(*source, candidate),
                         revision(*source, candidate)};
        };
        Asked asked = co_await offMain(std::move(ask));

        std::optional<bool> thrownLasting;
        std::shared_ptr<Peripheral> device;
        if (asked.device) {
            device = *asked.device;
        } else {
            trace().notice("{} {}: no se abre: {}", candidate.source,
                           Log::privately(candidate.name), describe(asked.device.error()));
            thrownLasting = Opening::isLasting(asked.device.error());
            // A stand-in that talks to no device, so the device is still shown.
            device = std::make_shared<UnopenedDevice>();
        }
        const std::shared_ptr<DeviceWorker> worker = workers->of(device);
        auto open = [device, candidate, proposed = asked.proposed] {
            return opened(*device, candidate, proposed);
        };
        Opened opening = co_await onDevice(*worker, std::move(open));
        if (opening.failure) {
            trace().notice("{} {}: entra sin leer: {}", candidate.source,
                           Log::privately(candidate.name), toText(*opening.failure));
            probed.failed.emplace_back(candidate,
                                       thrownLasting.value_or(isLasting(*opening.failure)));
        }

        const PeripheralIdentity& identity = opening.identity;
        const ModelKey model(
            identity.product.value_or(ProductID{candidate.vendorID, candidate.productID}),
            identity.firmware ? identity.firmware : asked.revision, identity.connection);

        // An asleep device is not asked for its battery.
        auto read = [device, name = candidate.name,
                     isAsleep = opening.failure == PeripheralError::asleep] {
            auto* probing = capability<ProbingDevice>(*device);
            const auto revisions = probing ? probing->probeRevisions() : std::map<Stored, int>{};
            return std::pair{isAsleep ? std::nullopt : battery(*device, name), revisions};
        };
        auto [level, revisions] = co_await onDevice(*worker, std::move(read));

        auto load = [verdicts, model, revisions, isProbing = adopts<ProbingDevice>(*device)] {
            if (!isProbing) return std::optional<FindingsReading>();
            FindingsReading reading = adopted(*verdicts, model);
            reading.findings = reading.findings.revised(revisions);
            return std::optional(std::move(reading));
        };
        std::optional<FindingsReading> reading = co_await offMain(std::move(load));
        std::optional<Findings> findings;
        if (reading) {
            findings = std::move(reading->findings);
            if (reading->fault)
                probed.unreadable.emplace_back(
                    model.text(),
                    FileNotice{*reading->fault, identity.name.value_or(candidate.name)});
        }

        Link link;
        link.candidate = candidate;
        link.peripheral = device;
        link.worker = worker;
        link.isPartial = opening.failure.has_value();
        Device& record = link.device;
        record.id = candidate.source + "." + candidate.address();
        record.name = identity.name.value_or(candidate.name);
        record.manufacturer = candidate.manufacturer;
        record.productID = candidate.productID;
        record.vendorID = candidate.vendorID;
        record.location = candidate.location;
        record.connection = identity.connection;
        record.firmware = identity.firmware;
        record.connectionKey = identity.connectionKey(candidate.name);
        record.unit = identity.unit;
        record.keepsOriginals =
            adopts<RestorableDevice>(*device) || adopts<InputArchiveDevice>(*device);
        record.battery = level;
        record.state = std::move(opening.state);
        record.kind = identity.kind;
        record.isKnown = identity.isRecognized;
        record.model = model;
        record.findings = std::move(findings);
        probed.links.push_back(std::move(link));
    }
    co_return probed;
}

std::optional<BatteryStatus> DeviceStore::battery(Peripheral& device, const std::string& name) {
    auto reading = device.battery();
    if (reading) return *reading;
    trace().notice("{}: batería no legible: {}", Log::privately(name), toText(reading.error()));
    return std::nullopt;
}

}  // namespace cobaltine
