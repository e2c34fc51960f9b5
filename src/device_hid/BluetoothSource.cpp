/*
 * Turns the Bluetooth LE HID nodes the backend reports into candidates, joins each to a connected
 * peripheral of the central where address or name allows, and opens a device for an announced one.
 * State such as devices_, connections_ and published_ is worked on the central's executor, called
 * the queue here; backend events are posted to it and calls from other threads enter it through
 * sync. A node or radio event leads to refresh(), which drops and makes connections, then
 * publish(), which reports differences through onChange_, then retryLater(). A new connection goes
 * through services, characteristics, values and notifications, and publish() runs again as its
 * survey fills or a step's deadline passes.
 */
#include "device_hid/BluetoothSource.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "device_hid/BluetoothConnection.h"
#include "device_hid/HIDError.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/ProfileSelection.h"
#include "peripherals/contract/BluetoothBatteryDevice.h"
#include "peripherals/contract/BluetoothJoin.h"
#include "peripherals/contract/BluetoothLink.h"
#include "peripherals/contract/BluetoothRetry.h"
#include "peripherals/contract/BluetoothSighting.h"
#include "peripherals/contract/BluetoothSurvey.h"
#include "peripherals/contract/BluetoothUUID.h"
#include "peripherals/contract/DeclaredKind.h"
#include "runtime/Sync.h"

namespace cobaltine {

namespace {

using CentralFailure = std::optional<BluetoothCentral::Failure>;

// Compared for equality with what BluetoothUUID::text returns, so these have to be in that same
// form; a UUID written another way would match no service and its step would be skipped.
const std::string gattBatteryService(BluetoothSurvey::battery);
const std::string gattInformationService(BluetoothSurvey::information);
const std::string gattPnpCharacteristic(BluetoothSurvey::pnp);
const std::string gattBatteryLevel = "2A19";

// Quoted texts in brackets, as a list of texts is written in the log: ["180A", "180F"].
std::string quotedUUIDList(std::vector<std::string> texts) {
    // Sorts its own copy: discoveredServices hands the same list to the survey afterwards, in the
    // order it was found.
    std::sort(texts.begin(), texts.end());
    std::string result = "[";
    // The separator goes before every text but the first, so an empty list gives [] and one text
    // gives no comma.
    for (std::size_t i = 0; i < texts.size(); ++i)
        result += (i ? ", \"" : "\"") + texts[i] + "\"";
    return result + "]";
}

// Lists built from published_, an unordered map, have no stable order; sorting by id gives
// onChange_ the same order for the same set of candidates.
std::vector<DeviceCandidate> sortedByCandidateID(std::vector<DeviceCandidate> candidates) {
    std::sort(candidates.begin(), candidates.end(),
              [](const DeviceCandidate& a, const DeviceCandidate& b) { return a.id < b.id; });
    return candidates;
}

}  // namespace

const Log BluetoothSource::log("bluetooth");

BluetoothSource::BluetoothSource(std::vector<BluetoothProfile> profiles,
                                 std::optional<Claims> claims,
                                 std::shared_ptr<BluetoothCentral> central,
                                 std::shared_ptr<HidBackend> backend)
    : profiles_(std::move(profiles)),
      claims_(std::move(claims)),
      central_(std::move(central)),
      backend_(std::move(backend)) {}

BluetoothSource::~BluetoothSource() {
    // Unset when start() never ran. An event already posted to the queue does no harm after this,
    // since its weak pointer no longer locks.
    if (subscription_) subscription_->cancel();
}

void BluetoothSource::start(OnChange onChange) {
    // Posted rather than waited for: it runs before any node event the watch posts after it.
    central_->executor().post([weak = weak_from_this(), onChange = std::move(onChange)] {
        if (auto source = weak.lock()) source->onChange_ = onChange;
    });
    // The callback holds the source and the queue weakly, so the watch keeps neither alive. It
    // touches no member itself, whatever thread the backend calls it on: the event is copied and
    // handled on the queue.
    subscription_ = backend_->watch([weak = weak_from_this(), queue = central_->executor().weak()](
                                        const HidNodeEvent& event) {
        // Nodes of other transports are turned away before anything is posted, so they cost the
        // queue nothing.
        if (!HIDInterface{.transport = event.node.properties.transport}.isLowEnergy()) return;
        queue.post([weak, event] {
            if (auto source = weak.lock()) source->nodeChanged(event);
        });
    });
}

void BluetoothSource::nodeChanged(const HidNodeEvent& event) {
    // Keyed by node name: a second arrival under the same name replaces the stored properties, and
    // any other kind of event removes the node. Removing a name that is not there changes nothing.
    if (event.kind == HidNodeEvent::Kind::arrived)
        devices_[event.node.name] = event.node;
    else
        devices_.erase(event.node.name);
    refresh();
}

// Only allowedAlways counts as granted; whatever is neither that nor notDetermined reads as
// denied.
BluetoothSource::Access BluetoothSource::access() const {
    switch (central_->authorization()) {
        case BluetoothCentral::Authorization::allowedAlways: return Access::granted;
        case BluetoothCentral::Authorization::notDetermined: return Access::undetermined;
        default: return Access::denied;
    }
}

// Returns before the central is activated. The flag is tested on the queue, where refresh() tests
// it too, so two requests, or a request and an admitted device, activate the central once.
void BluetoothSource::requestAccess() {
    central_->executor().post([weak = weak_from_this()] {
        if (auto source = weak.lock(); source && !source->isCentralActive_)
            source->activateCentral();
    });
}

void BluetoothSource::activateCentral() {
    // Set before the call, so a state event raised from inside activate() would already read the
    // central's real state through centralState().
    isCentralActive_ = true;
    central_->activate(weak_from_this());
}

// Before activation the central is not asked and the state is unknown, which refresh() takes
// neither as a radio that is on nor as one that is off.
BluetoothCentral::State BluetoothSource::centralState() const {
    return isCentralActive_ ? central_->state() : BluetoothCentral::State::unknown;
}

// Built from node properties alone, so the same node gives the same candidate each time. groups()
// merges nodes by comparing these, so a field that differs between two nodes of one device would
// split it into two candidates.
DeviceCandidate BluetoothSource::candidate(const HidNode& node) {
    const HidNodeProperties& p = node.properties;
    const std::string name = HIDProperties::printable(p.product);
    // The system's unique id of the device: on Linux the node's serial number, the address.
    const std::string unit = HIDProperties::printable(p.serialNumber);
    const std::uint64_t id = BluetoothJoin::id(p.vendorID, p.productID, name, unit);
    // The unit's place is the one its nodes give, the device's address: whatever looks for the
    // unit's input nodes by its candidate finds them, and of two units of a model only its own.
    return DeviceCandidate{.id = id,
                           .source = std::string(sourceID),
                           .location = p.location,
                           .slot = std::nullopt,
                           .vendorID = p.vendorID,
                           .productID = p.productID,
                           .name = name,
                           .manufacturer = HIDProperties::printable(p.manufacturer),
                           .serialNumber = unit};
}

// Gathers the nodes of each device under one candidate. A group is created with its first node, so
// members is never empty and callers may use front(); later nodes are appended in the order of
// devices_.
std::vector<BluetoothSource::Group> BluetoothSource::groups() const {
    std::vector<Group> result;
    for (const auto& [name, node] : devices_) {
        DeviceCandidate made = candidate(node);
        auto found = std::find_if(result.begin(), result.end(),
                                  [&](const Group& group) { return group.candidate == made; });
        if (found == result.end())
            result.push_back(Group{std::move(made), {node}});
        else
            found->members.push_back(node);
    }
    // Puts the groups in id order, independent of node names, so the passes over them in refresh()
    // and retryLater() are repeatable.
    std::sort(result.begin(), result.end(),
              [](const Group& a, const Group& b) { return a.candidate.id < b.candidate.id; });
    return result;
}

// Decides whether a group is offered. Existing claims are checked first and settle it as foreign;
// then the declared kind, the first matching profile and the presence of usages go to classify().
// The profile and kind in the result are filled in only for an admitted group.
BluetoothSource::Sighting BluetoothSource::sighting(const Group& group) const {
    std::vector<SeenInterface> seen;
    std::vector<HIDInterface> interfaces;
    for (std::size_t i = 0; i < group.members.size(); ++i) {
        const HidNode& node = group.members[i];
        interfaces.push_back(HIDProperties::interface(node, false));
        seen.push_back(SeenInterface{.key = static_cast<int>(i),
                                     .location = node.properties.location,
                                     .productID = node.properties.productID,
                                     .interface = interfaces.back()});
    }
    // An owner found here ends the matter before any profile is looked at, so a device claimed
    // elsewhere is not offered a second time by this source.
    if (claims_ && !claims_->owners(seen, group.candidate.vendorID, [](std::int64_t) {
                               return true;
                           }).empty())
        return Sighting{.kind = SightingKind::foreign};
    const std::optional<PeripheralKind> declaredKind = declared(interfaces);
    // Linux gives a Bluetooth LE node no manufacturer name: there profiles match by vendor id.
    const std::string& manufacturer = group.members.front().properties.manufacturer;
    // The first match wins, so the order of profiles_ decides between two profiles that both fit.
    // The pointer goes into profiles_ and stays valid only while that vector is left unchanged.
    const BluetoothProfile* profile = nullptr;
    for (const BluetoothProfile& each : profiles_)
        if (each.matches(manufacturer, group.candidate.vendorID)) {
            profile = &each;
            break;
        }
    const bool hasUsages = std::any_of(interfaces.begin(), interfaces.end(),
                                       [](const HIDInterface& i) { return !i.usages.empty(); });
    switch (classify(group.candidate.name, group.candidate.vendorID, hasUsages,
                     declaredKind.has_value(), profile != nullptr)) {
        case BluetoothSighting::incomplete: return Sighting{.kind = SightingKind::incomplete};
        case BluetoothSighting::admitted:
            // Reading *declaredKind depends on classify() admitting nothing without a declared
            // kind, and open() depends in the same way on the profile not being null. Keep both
            // conditions if classify() changes.
            return Sighting{
                .kind = SightingKind::admitted, .profile = profile, .declared = *declaredKind};
        case BluetoothSighting::foreign: break;
    }
    return Sighting{.kind = SightingKind::foreign};
}

// Worked out from devices_ on each call, so there is no cached list to keep in step with node
// events. The first node stands for the whole group: refresh() reads its location as the address
// to join by.
std::vector<std::pair<DeviceCandidate, BluetoothSource::Known>> BluetoothSource::known() const {
    std::vector<std::pair<DeviceCandidate, Known>> result;
    for (const Group& group : groups()) {
        const Sighting seen = sighting(group);
        if (seen.kind != SightingKind::admitted) continue;
        result.emplace_back(group.candidate, Known{group.members.front(), seen.profile, seen.declared});
    }
    return result;
}

// The order matters: connections of departed candidates go first, which leaves their peripherals
// open for joining; then waits are cleared and started, and only then are free peripherals matched
// with free candidates. Runs on the queue.
void BluetoothSource::refresh() {
    const auto offered = known();
    const auto isKnown = [&](const DeviceCandidate& c) {
        return std::any_of(offered.begin(), offered.end(),
                           [&](const auto& entry) { return entry.first == c; });
    };
    // erase() returns the next entry, so the iterator is advanced by hand only when a connection
    // is kept.
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (isKnown(it->second->candidate)) {
            ++it;
            continue;
        }
        log.debug("{}: ya no está entre los HID Bluetooth, se suelta",
                  Log::privately(it->second->candidate.name));
        if (isCentralActive_) central_->cancel(it->first);
        // Only the source's share ends here. An open device may still hold the connection through
        // its link, so the object can outlive this entry.
        it = connections_.erase(it);
    }
    // Forgetting both marks means a device that leaves and comes back is waited for again instead
    // of being announced alone at once.
    std::erase_if(waiting_, [&](const DeviceCandidate& c) { return !isKnown(c); });
    std::erase_if(waited_, [&](const DeviceCandidate& c) { return !isKnown(c); });
    log.debug("HID Bluetooth vistos {}, de fabricante admitido {}", devices_.size(),
              offered.size());

    // Peripherals refused for their PnP ID get another chance only once no candidate is left;
    // while one remains, trying them again would repeat the same join and the same refusal.
    if (offered.empty()) {
        rejected_.clear();
    } else {
        // Apart from requestAccess(), this is what activates the central, so it stays untouched
        // until an admitted device is present.
        if (!isCentralActive_) activateCentral();
        for (const auto& [c, entry] : offered) {
            // The insertion fails for a candidate already waiting, so repeated refreshes start one
            // timer per stay, not one per refresh.
            if (!waiting_.insert(c).second) continue;
            log.debug("admitido {} {:x}:{:x}", Log::privately(c.name), c.vendorID, c.productID);
            // The timer cannot be withdrawn, so the job checks again when it fires: a candidate
            // that has left is no longer in waiting_, and one whose wait the radio state already
            // ended is in waited_ and needs no second publish.
            schedule(waitingTime, [c](BluetoothSource& source) {
                if (source.waiting_.contains(c) && source.waited_.insert(c).second)
                    source.publish();
            });
        }
        const BluetoothCentral::State state = centralState();
        log.debug("radio: estado {}, permiso {}", static_cast<int>(state),
                  static_cast<int>(central_->authorization()));
        using State = BluetoothCentral::State;
        // In these states no peripheral can be joined, so the wait ends now and the publish() at
        // the end of this method already takes it into account, instead of the candidates sitting
        // out waitingTime.
        if (state == State::unauthorized || state == State::unsupported ||
            state == State::poweredOff)
            for (const auto& entry : offered)
                waited_.insert(entry.first);
        if (state == State::poweredOn) {
            const auto system = central_->connectedPeripherals(
                {gattBatteryService, std::string(BluetoothSurvey::humanInterface), gattInformationService});
            log.debug("periféricos conectados que da el sistema: {}", system.size());

            // The manufacturer names of all profiles together, since at this point it is not known
            // which profile a peripheral belongs to.
            std::set<std::string> brands;
            for (const BluetoothProfile& profile : profiles_)
                brands.insert(profile.manufacturers.begin(), profile.manufacturers.end());
            std::vector<BluetoothCentral::Connected> fresh;
            // Leaves out peripherals that already have a connection and those refused by PnP ID;
            // without the second check a refused one would be joined again by the refresh that
            // reject() itself starts.
            for (const auto& peripheral : system)
                if (!connections_.contains(peripheral.identifier) &&
                    !rejected_.contains(peripheral.identifier))
                    fresh.push_back(peripheral);
            // Candidates with no connection yet, so none gets a second one. The pointers go into
            // offered, which is not changed while they are in use.
            std::vector<const std::pair<DeviceCandidate, Known>*> free;
            for (const auto& entry : offered)
                if (std::none_of(connections_.begin(), connections_.end(), [&](const auto& held) {
                        return held.second->candidate == entry.first;
                    }))
                    free.push_back(&entry);

            const auto connect = [&](const BluetoothCentral::Connected& peripheral,
                                     const std::pair<DeviceCandidate, Known>& entry) {
                log.debug("un periférico del sistema casa con {}: se conecta",
                          Log::privately(entry.first.name));
                // Recorded before connect() is called, because each central event looks its
                // connection up by identifier and is ignored when it finds none.
                connections_[peripheral.identifier] = std::make_shared<Connection>(
                    peripheral.identifier, *entry.second.profile, entry.first, entry.second.kind,
                    central_);
                central_->connect(peripheral.identifier);
            };

            // The address the system gives both sides joins first.
            std::vector<BluetoothCentral::Connected> unjoined;
            // Joins by address only when exactly one free candidate has it. With free locations 5
            // and 7, a peripheral at address 5 finds one match and is joined; if both were 5 it
            // would count two and go on to the names.
            for (const auto& peripheral : fresh) {
                auto match = free.end();
                int matches = 0;
                // An address of 0 means it is unknown and matches nothing, not even a node whose
                // location is 0.
                for (auto it = free.begin(); it != free.end(); ++it)
                    if (peripheral.address != 0 &&
                        static_cast<std::uint64_t>((*it)->second.device.properties.location) ==
                            peripheral.address) {
                        match = it;
                        ++matches;
                    }
                if (matches != 1) {
                    unjoined.push_back(peripheral);
                    continue;
                }
                // Connect first: match points into free, and erasing it makes the iterator
                // invalid. Once erased, the candidate cannot be taken by a later peripheral or by
                // the name pass.
                connect(peripheral, **match);
                free.erase(match);
            }

            // Kept parallel to unjoined, with an empty optional for a nameless peripheral, since
            // the joins that come back are looked up by index. Names go through printable() as the
            // candidates' names did, so both sides are compared in the same form.
            std::vector<std::optional<std::string>> peripheralNames;
            for (const auto& peripheral : unjoined)
                peripheralNames.push_back(
                    peripheral.name
                        ? std::optional<std::string>(HIDProperties::printable(*peripheral.name))
                        : std::nullopt);
            std::vector<std::string> hidNames;
            for (const auto* entry : free)
                hidNames.push_back(entry->first.name);
            std::sort(hidNames.begin(), hidNames.end());
            const auto joins = BluetoothJoin::pairs(peripheralNames, hidNames, brands);
            for (std::size_t i = 0; i < unjoined.size(); ++i) {
                // A join gives only a name, and two units of one model may share it. If two free
                // candidates have the joined name, matches holds both and the peripheral is left
                // unjoined rather than tied to the wrong unit.
                std::vector<const std::pair<DeviceCandidate, Known>*> matches;
                if (const auto joined = joins.find(static_cast<int>(i)); joined != joins.end())
                    for (const auto* entry : free)
                        if (entry->first.name == joined->second) matches.push_back(entry);
                if (matches.size() == 1) {
                    connect(unjoined[i], *matches.front());
                } else if (!free.empty()) {
                    log.debug("descartado «{}»: su nombre no casa con un solo HID admitido libre",
                              Log::privately(peripheralNames[i].value_or("")));
                }
            }
        }
    }
    // Runs with nothing offered too, so candidates whose nodes have gone are reported as gone.
    publish();
    retryLater();
}

// Computes the full announcement of every known candidate and compares it with the last one, so it
// can be called after any event: when nothing changed it returns without calling onChange_.
void BluetoothSource::publish() {
    std::unordered_map<DeviceCandidate, BluetoothAnnouncement> result;
    for (const auto& [c, entry] : known()) {
        bool isJoinedReady = false;
        for (const auto& [peripheral, connection] : connections_)
            if (connection->candidate == c && connection->isReady()) isJoinedReady = true;
        const BluetoothAnnouncement announcement = decide(isJoinedReady, waited_.contains(c));
        // Candidates still waiting are left out altogether, so to the receiver they do not exist
        // yet, and detection() reads their absence as waiting.
        if (announcement != BluetoothAnnouncement::waiting) result[c] = announcement;
    }
    if (result == published_) return;

    // A candidate whose announcement changed needs a new device, but the receiver sees only lists
    // of candidates. So it is first reported without the changed ones. From A alone and B joined
    // to both joined, onChange_ gets B, then A and B, and A appears to leave and return.
    std::vector<DeviceCandidate> changed;
    for (const auto& [c, announcement] : published_)
        if (const auto found = result.find(c); found != result.end() && found->second != announcement)
            changed.push_back(c);
    if (!changed.empty()) {
        std::vector<DeviceCandidate> staying;
        for (const auto& [c, announcement] : published_)
            if (result.contains(c) && std::find(changed.begin(), changed.end(), c) == changed.end())
                staying.push_back(c);
        onChange_(sortedByCandidateID(std::move(staying)));
    }
    // The cached device of a candidate that is no longer alone is let go, so a later open() builds
    // one that fits the new state.
    std::erase_if(alone_, [&](const auto& entry) {
        const auto found = result.find(entry.first);
        return found == result.end() || found->second != BluetoothAnnouncement::alone;
    });
    // Updated before the last onChange_, since open() checks published_: a receiver that opens a
    // device in response must find the new announcement there.
    published_ = result;
    std::vector<DeviceCandidate> all;
    for (const auto& [c, announcement] : published_)
        all.push_back(c);
    all = sortedByCandidateID(std::move(all));
    for (const DeviceCandidate& c : all)
        log.debug("anunciado {}: {}", Log::privately(c.name),
                  published_[c] == BluetoothAnnouncement::joined ? "enlazado" : "solo");
    if (all.empty()) log.debug("anunciado: ninguno");
    onChange_(std::move(all));
}

// Plans another refresh for groups that may become ready without any event telling so: those with
// incomplete properties, and admitted ones without a connection while the radio is on. At most one
// such timer runs at a time.
void BluetoothSource::retryLater() {
    std::vector<std::string> pending;
    const bool canJoin = isCentralActive_ && central_->state() == BluetoothCentral::State::poweredOn;
    for (const Group& group : groups()) {
        const SightingKind kind = sighting(group).kind;
        const bool isConnected =
            std::any_of(connections_.begin(), connections_.end(),
                        [&](const auto& held) { return held.second->candidate == group.candidate; });
        if (kind == SightingKind::incomplete || (kind == SightingKind::admitted && !isConnected && canJoin))
            for (const HidNode& node : group.members)
                pending.push_back(node.name);
    }
    // A node that is no longer pending loses its count, so if it becomes pending again its delays
    // start from the first one.
    std::erase_if(attempts_, [&](const auto& entry) {
        return std::find(pending.begin(), pending.end(), entry.first) == pending.end();
    });
    std::optional<Seconds> soonest;
    // One refresh serves all pending nodes, so the shortest delay among them is taken. A node for
    // which BluetoothRetry gives no delay asks for nothing; when that holds for all, no timer is
    // set and the retries end.
    for (const std::string& name : pending) {
        const auto found = attempts_.find(name);
        if (const auto delay = BluetoothRetry::delay(found == attempts_.end() ? 0 : found->second))
            soonest = soonest ? std::min(*soonest, *delay) : *delay;
    }
    if (isRetrying_ || !soonest) return;
    isRetrying_ = true;
    // Every pending node is charged an attempt, including those with a longer delay, because the
    // coming refresh looks at all of them.
    for (const std::string& name : pending)
        ++attempts_[name];
    schedule(*soonest, [](BluetoothSource& source) {
        // Cleared before refresh(), which ends in retryLater(); with the flag still set that call
        // would return early and the chain of retries would stop.
        source.isRetrying_ = false;
        source.refresh();
    });
}

// Runs the job on the queue after the delay, unless the source is gone by then. The timer's handle
// is dropped, so a job cannot be cancelled and has to check for itself that its work is still
// wanted.
void BluetoothSource::schedule(Seconds after, std::move_only_function<void(BluetoothSource&)> job) {
    Executor& queue = central_->executor();
    (void)queue.setTimer(MonotonicClock::deadline(queue.clock().now(), after),
                         [weak = weak_from_this(), job = std::move(job)]() mutable {
                             if (auto source = weak.lock()) job(*source);
                         });
}

// Moves the whole of open() onto the queue, where connections_, published_ and alone_ may be read.
// The captured reference holds because the caller waits for the result.
AnyResult<std::shared_ptr<Peripheral>> BluetoothSource::peripheral(
    const DeviceCandidate& candidate) {
    return sync(central_->executor(), [&] { return open(candidate); });
}

// A profile without its own factory gets a plain battery device.
std::shared_ptr<Peripheral> BluetoothSource::make(const BluetoothProfile& profile,
                                                  const BluetoothLink& link) {
    if (profile.make) return profile.make(link);
    return std::make_shared<BluetoothBatteryDevice>(link);
}

// Tries a ready connection first, then a candidate announced alone; one that is unknown or still
// waiting gets notFound.
AnyResult<std::shared_ptr<Peripheral>> BluetoothSource::open(const DeviceCandidate& candidate) {
    for (const auto& [peripheral, connection] : connections_) {
        if (connection->candidate != candidate || !connection->isReady()) continue;
        // As long as somebody holds the device it is shared. A second one on the same connection
        // would take replies from the same inbox as the first.
        if (auto device = connection->device.lock()) return device;
        const BluetoothSurvey survey = connection->survey();
        BluetoothLink link;
        link.identity = identity(candidate, connection->profile, connection->kind);
        // The transport is handed over only when requests can be written and replies heard. With
        // one half missing the device is still opened, but without an exchange.
        const bool isLinked = connection->isListening && connection->writer.has_value();
        if (isLinked) link.exchange = connection;
        if (survey.services) link.services.assign(survey.services->begin(), survey.services->end());
        // The level from the survey comes first and needs no queue; the system's reading is only
        // the fallback. The source is held weakly, so an open device does not keep it alive, and
        // gives an empty level once it is gone.
        link.batteryPercent = [connection, weak = weak_from_this(), candidate] {
            if (auto percent = connection->survey().percent) return percent;
            auto source = weak.lock();
            if (!source) return std::optional<int>();
            return sync(source->central_->executor(),
                        [&] { return source->systemBattery(candidate); });
        };
        link.gatt = [held = std::weak_ptr<Connection>(connection), weak = weak_from_this()] {
            auto connection = held.lock();
            auto source = weak.lock();
            if (!connection || !source) return std::vector<std::string>();
            return source->survey(connection);
        };
        auto device = make(connection->profile, link);
        // The connection keeps only a weak pointer. The device's link may hold the connection, so
        // a strong pointer back would form a cycle and neither would ever be freed.
        connection->device = device;
        log.debug("abrir {}: enlazado, canal propio {}, batería {}", Log::privately(candidate.name),
                  isLinked, survey.percent.value_or(-1));
        return device;
    }
    const auto published = published_.find(candidate);
    if (published != published_.end() && published->second == BluetoothAnnouncement::alone) {
        // published_ does not store the profile or kind, so they are looked up again. A candidate
        // no longer admitted is not found here and ends in notFound.
        for (const auto& [c, entry] : known()) {
            if (c != candidate) continue;
            // Unlike a joined device, this one is held strongly by alone_, so repeated opens
            // return the same object until publish() drops it.
            if (const auto cached = alone_.find(candidate); cached != alone_.end())
                return cached->second;
            BluetoothLink link;
            link.identity = identity(candidate, *entry.profile, entry.kind);
            link.batteryPercent = [weak = weak_from_this(), candidate] {
                auto source = weak.lock();
                if (!source) return std::optional<int>();
                return sync(source->central_->executor(),
                            [&] { return source->systemBattery(candidate); });
            };
            link.gatt = [] { return std::vector<std::string>(); };
            auto device = make(*entry.profile, link);
            alone_[candidate] = device;
            log.debug("abrir {}: solo, sin periférico del sistema enlazado",
                      Log::privately(candidate.name));
            return device;
        }
    }
    log.debug("abrir {}: no anunciado", Log::privately(candidate.name));
    return HIDError::notFound().unexpected();
}

// An entry for the product in the profile's model table decides the kind and marks the product as
// recognized; otherwise the kind declared by the node is used. The table's name is optional:
// without it the name is derived from the candidate's name and the profile's brands.
PeripheralIdentity BluetoothSource::identity(const DeviceCandidate& candidate,
                                             const BluetoothProfile& profile, PeripheralKind kind) {
    const auto model = profile.models.find(candidate.productID);
    const bool hasModel = model != profile.models.end();
    std::string name;
    if (hasModel && model->second.name) {
        name = *model->second.name;
    } else {
        const std::vector<std::string> brands(profile.manufacturers.begin(),
                                              profile.manufacturers.end());
        name = PeripheralIdentity::modelName(candidate.name, brands);
    }
    // The connection kind needs its namespace spelled out, since inside this class plain
    // Connection means the nested class. The serial number is left out of both the identity and
    // the unit key.
    return PeripheralIdentity{.name = name,
                              .connection = cobaltine::Connection::bluetooth,
                              .firmware = std::nullopt,
                              .serialNumber = std::nullopt,
                              .kind = hasModel ? model->second.kind : kind,
                              .isRecognized = hasModel,
                              .product = ProductID{candidate.vendorID, candidate.productID},
                              .unit = UnitKey(candidate.vendorID, candidate.productID, std::nullopt)};
}

// Reads devices_, so callers on other threads reach it through sync. All nodes of the candidate
// are passed on, since any of them may be the one that carries the level.
std::optional<int> BluetoothSource::systemBattery(const DeviceCandidate& c) {
    std::vector<HidNode> nodes;
    for (const auto& [name, node] : devices_)
        if (candidate(node) == c) nodes.push_back(node);
    return HIDProperties::batteryPercent(*backend_, nodes);
}

// A candidate whose nodes have gone gives an empty list, not an error.
std::vector<HIDInterface> BluetoothSource::interfaces(const DeviceCandidate& c) {
    return sync(central_->executor(), [&] {
        std::vector<HIDInterface> result;
        for (const auto& [name, node] : devices_)
            if (candidate(node) == c) result.push_back(HIDProperties::interface(node, false));
        return result;
    });
}

std::vector<std::string> BluetoothSource::detection(const DeviceCandidate& c) {
    return sync(central_->executor(), [&] {
        // Absence reads as waiting, which also covers a candidate this source has never seen.
        const auto found = published_.find(c);
        const BluetoothAnnouncement announcement =
            found == published_.end() ? BluetoothAnnouncement::waiting : found->second;
        return std::vector<std::string>{"bluetooth announcement " +
                                        std::string(toText(announcement))};
    });
}

std::string BluetoothSource::label(const std::string& peripheral) const {
    const auto found = connections_.find(peripheral);
    return found == connections_.end() ? "-" : found->second->candidate.name;
}

// Null once a connection was cancelled, refused or lost. Event handlers return on it, which is how
// late events for a dropped peripheral are ignored.
std::shared_ptr<BluetoothSource::Connection> BluetoothSource::connectionOf(
    const std::string& peripheral) const {
    const auto found = connections_.find(peripheral);
    return found == connections_.end() ? nullptr : found->second;
}

// Called on a driver's thread through link.gatt. Only the requests go out on the queue; the wait
// happens outside it, because the lists arrive as events on the queue and waiting there would hold
// back the very events awaited.
std::vector<std::string> BluetoothSource::survey(const std::shared_ptr<Connection>& connection) {
    sync(central_->executor(), [&] {
        const auto services = central_->services(connection->peripheral);
        std::set<std::string> texts;
        if (services)
            for (const std::string& service : *services)
                texts.insert(BluetoothUUID::text(service));
        // Marked before the discoveries go out, so no list can arrive before it is waited for.
        connection->beginSurvey(texts);
        // No filter is given, so all characteristics are listed, unlike the discovery at
        // connection time, which asks for the needed ones only.
        if (services)
            for (const std::string& service : *services)
                central_->discoverCharacteristics(connection->peripheral, service, std::nullopt);
    });
    connection->awaitSurvey(Connection::answerTime);
    // After a timeout this still returns the lists recorded so far.
    return connection->gattLines();
}

// Central events.

void BluetoothSource::centralStateChanged() {
    // A refresh covers both directions: a radio switched on lets free peripherals be joined, one
    // switched off ends the waits.
    refresh();
}

void BluetoothSource::connected(const std::string& peripheral) {
    log.debug("{}: conectado, se leen sus servicios", Log::privately(label(peripheral)));
    central_->discoverServices(peripheral);
}

void BluetoothSource::failedToConnect(const std::string& peripheral, const CentralFailure& failure) {
    log.debug("{}: la conexión falla ({})", Log::privately(label(peripheral)),
              BluetoothCentral::Failure::text(failure));
    connections_.erase(peripheral);
    // Without its connection a candidate that counted as joined is decided anew, now from whether
    // its wait is over.
    publish();
}

void BluetoothSource::disconnected(const std::string& peripheral, const CentralFailure& failure) {
    log.debug("{}: desconectado ({})", Log::privately(label(peripheral)),
              BluetoothCentral::Failure::text(failure));
    // Must come before the entry is erased, since the connection is found through it. A driver
    // waiting in a write or receive is woken to see that the link is gone.
    if (const auto connection = connectionOf(peripheral)) connection->wakeAll();
    connections_.erase(peripheral);
    publish();
}

// Hands the service list to the survey, which says whether the step is done. If so, the deadlines
// start and each useful service is asked for the characteristics needed; if not, discovery is
// repeated after answerTime.
void BluetoothSource::discoveredServices(const std::string& peripheral, const CentralFailure& failure) {
    const auto connection = connectionOf(peripheral);
    if (!connection) return;
    const auto services = central_->services(peripheral);
    std::vector<std::string> texts;
    if (services)
        for (const std::string& service : *services)
            texts.push_back(BluetoothUUID::text(service));
    log.debug("{}: servicios {} ({})", Log::privately(label(peripheral)), quotedUUIDList(texts),
              BluetoothCentral::Failure::text(failure));
    bool done = false;
    connection->update([&](BluetoothSurvey& survey) {
        done = survey.discovered(services ? std::optional(texts) : std::nullopt,
                                 failure.has_value());
    });
    if (!done) {
        schedule(Connection::answerTime,
                 [held = std::weak_ptr<Connection>(connection)](BluetoothSource& source) {
                     const auto connection = held.lock();
                     // Compares the object, not just the identifier: after a reconnection the same
                     // peripheral has a new Connection, and the old one's timer must not act on
                     // it.
                     if (connection && source.connectionOf(connection->peripheral) == connection)
                         source.central_->discoverServices(connection->peripheral);
                 });
        return;
    }
    // The deadlines are set before any discovery goes out, so a service that never answers is
    // covered from the start.
    scheduleDeadlines(connection);
    const BluetoothProfile& profile = connection->profile;
    // The central gets each service back in the form it gave; the text form serves only for
    // comparing.
    for (const std::string& service : services.value_or(std::vector<std::string>{})) {
        const std::string text = BluetoothUUID::text(service);
        if (text == gattBatteryService) {
            central_->discoverCharacteristics(peripheral, service,
                                              std::vector<std::string>{gattBatteryLevel});
        } else if (text == gattInformationService) {
            central_->discoverCharacteristics(peripheral, service,
                                              std::vector<std::string>{gattPnpCharacteristic});
        } else if (profile.service && BluetoothUUID::same(service, profile.service->service)) {
            central_->discoverCharacteristics(
                peripheral, service,
                std::vector<std::string>{profile.service->write, profile.service->notify});
        }
    }
    publish();
}

// Only steps whose service the peripheral offers get a deadline. Each ends by marking its step
// silent, so one missing answer cannot hold back the announcement for good.
void BluetoothSource::scheduleDeadlines(const std::shared_ptr<Connection>& connection) {
    const BluetoothSurvey survey = connection->survey();
    const BluetoothProfile& profile = connection->profile;
    if (profile.service && survey.offers(profile.service->service))
        scheduleStepDeadline(
            connection,
            [](Connection& c) { return c.isListening && c.writer.has_value(); },
            "{}: el servicio propio no enlaza en el plazo; se anuncia sin él",
            [](BluetoothSurvey& s) { s.isLinkSilent = true; });
    if (survey.offers(gattBatteryService))
        scheduleStepDeadline(
            connection, [](Connection& c) { return c.survey().percent.has_value(); },
            "{}: la batería no contesta en el plazo; se anuncia sin ella",
            [](BluetoothSurvey& s) { s.isBatterySilent = true; });
    if (survey.offers(gattInformationService))
        scheduleStepDeadline(
            connection, [](Connection& c) { return c.survey().isIdentified; },
            "{}: el identificador PnP no contesta en el plazo; la unión queda por nombre",
            [](BluetoothSurvey& s) { s.isIdentitySilent = true; });
}

// The message is kept as a view until the timer fires, so it must be a string literal or otherwise
// outlive the timer; a temporary string would dangle. It is a runtime format, with one placeholder
// for the candidate's name.
void BluetoothSource::scheduleStepDeadline(const std::shared_ptr<Connection>& connection,
                                           bool (*hasEnded)(Connection&),
                                           std::string_view message,
                                           void (*markSilent)(BluetoothSurvey&)) {
    schedule(Connection::answerTime, [held = std::weak_ptr<Connection>(connection), hasEnded,
                                      message, markSilent](BluetoothSource& source) {
        const auto connection = held.lock();
        // Judged when the timer fires, not when it is set: a step that finished in time is left
        // alone, as is a connection that no longer exists.
        if (!connection || hasEnded(*connection)) return;
        log.write(Log::Level::debug,
                  fmt::format(fmt::runtime(message), Log::privately(connection->candidate.name)));
        connection->update(markSilent);
        source.publish();
    });
}

void BluetoothSource::discoveredCharacteristics(const std::string& peripheral,
                                                const std::string& service,
                                                const CentralFailure& failure) {
    const auto connection = connectionOf(peripheral);
    if (!connection) return;
    const BluetoothProfile& profile = connection->profile;
    const std::string serviceText = BluetoothUUID::text(service);
    const bool isVendor =
        profile.service && BluetoothUUID::same(service, profile.service->service);
    const auto found = central_->characteristics(peripheral, service);
    std::vector<std::string> entries;
    std::vector<std::string> uuids;
    for (const auto& characteristic : found) {
        uuids.push_back(BluetoothUUID::text(characteristic.uuid));
        // For example, the battery level with properties 18 becomes "2A19 props 12": two
        // hexadecimal digits at least, with a leading zero for small values.
        entries.push_back(fmt::format("{} props {:02x}", uuids.back(), characteristic.properties));
    }
    // A diagnostic survey discovers the same services again. Its lists are recorded, but the
    // repeat stops here, so values are not read and notifications not switched on a second time.
    if (!connection->recordCharacteristics(serviceText, std::move(entries))) return;
    log.debug("{}: servicio {} con {} ({})", Log::privately(label(peripheral)), serviceText,
              quotedUUIDList(uuids), BluetoothCentral::Failure::text(failure));
    const auto has = [&](const std::string& uuid) {
        return std::find(uuids.begin(), uuids.end(), uuid) != uuids.end();
    };
    // With the discovery failed or the level missing, no value can come, so the step is closed now
    // instead of at its deadline.
    if (serviceText == gattBatteryService && (failure || !has(gattBatteryLevel))) {
        connection->update([](BluetoothSurvey& s) { s.isBatterySilent = true; });
        publish();
    }
    // Only a failure closes the vendor step early; a service that lacks one of the two
    // characteristics is left to the deadline.
    if (isVendor && failure) {
        connection->update([](BluetoothSurvey& s) { s.isLinkSilent = true; });
        publish();
    }
    if (serviceText == gattInformationService && (failure || !has(gattPnpCharacteristic))) {
        connection->update([](BluetoothSurvey& s) { s.isIdentitySilent = true; });
        publish();
    }
    for (const auto& characteristic : found) {
        const std::string uuid = BluetoothUUID::text(characteristic.uuid);
        if (serviceText == gattInformationService && uuid == gattPnpCharacteristic) {
            central_->read(peripheral, service, characteristic.uuid);
        } else if (serviceText == gattBatteryService && uuid == gattBatteryLevel) {
            // The read fetches the present level, which the survey waits for; the notifications
            // bring later changes.
            central_->read(peripheral, service, characteristic.uuid);
            central_->setNotify(peripheral, service, characteristic.uuid, true);
        } else if (isVendor && BluetoothUUID::same(uuid, profile.service->write)) {
            // Nothing is published yet: the link also needs the notifications, confirmed in
            // updatedNotificationState().
            connection->writer = characteristic.uuid;
        } else if (isVendor && BluetoothUUID::same(uuid, profile.service->notify)) {
            central_->setNotify(peripheral, service, characteristic.uuid, true);
        }
    }
}

void BluetoothSource::updatedNotificationState(const std::string& peripheral,
                                               const std::string& characteristic,
                                               const CentralFailure& failure) {
    log.debug("{}: avisos de {} ({})", Log::privately(label(peripheral)),
              BluetoothUUID::text(characteristic), BluetoothCentral::Failure::text(failure));
    const auto connection = connectionOf(peripheral);
    if (!connection) return;
    const BluetoothProfile& profile = connection->profile;
    // Battery notifications and failures end here. A vendor link that could not be switched on
    // stays unmarked and is closed by its deadline.
    if (!profile.service || !BluetoothUUID::same(characteristic, profile.service->notify) || failure)
        return;
    connection->isListening = true;
    if (connection->survey().isLinkSilent && connection->writer) {
        // The link came after its deadline: the store sees the device leave and come back, so
        // the driver is built again with the transport.
        connection->update([](BluetoothSurvey& s) { s.isLinkSilent = false; });
        // Without this, open() would find the earlier device still alive and return it without a
        // transport.
        connection->device.reset();
        // The announcement is joined before and after, so publish() alone would see no difference.
        // Taking the candidate out makes it new again: with A and B published and A linked late,
        // onChange_ gets B here, then A and B from publish().
        if (published_.erase(connection->candidate) > 0) {
            std::vector<DeviceCandidate> remaining;
            for (const auto& [c, announcement] : published_)
                remaining.push_back(c);
            onChange_(sortedByCandidateID(std::move(remaining)));
        }
    }
    publish();
}

void BluetoothSource::wroteValue(const std::string& peripheral, std::uint64_t write,
                                 const CentralFailure& failure) {
    const auto connection = connectionOf(peripheral);
    if (!connection) return;
    // Whatever the central's failure was, the writer sees the same transport error.
    connection->answer(write, failure ? Status(fail(PeripheralError::transport)) : ok());
}

// The refusal is recorded and the connection erased before refresh(), which then skips this
// peripheral and finds the candidate free for another. The caller must pass its own shared
// pointer, not a reference into connections_, because the erase would destroy it while it is in
// use.
void BluetoothSource::reject(const std::shared_ptr<Connection>& connection) {
    log.debug("{}: el identificador PnP es de otro vendedor; se deshace la unión",
              Log::privately(connection->candidate.name));
    rejected_.insert(connection->peripheral);
    central_->cancel(connection->peripheral);
    connections_.erase(connection->peripheral);
    refresh();
}

void BluetoothSource::updatedValue(const std::string& peripheral, const std::string& characteristic,
                                   const std::optional<Bytes>& value, const CentralFailure&) {
    const auto connection = connectionOf(peripheral);
    if (!connection) return;
    const std::string uuid = BluetoothUUID::text(characteristic);
    // No value means the read gave nothing, whatever the failure says. The step is marked silent
    // at once, so the announcement does not wait for its deadline.
    if (!value) {
        if (uuid == gattBatteryLevel) {
            connection->update([](BluetoothSurvey& s) { s.isBatterySilent = true; });
            publish();
        } else if (uuid == gattPnpCharacteristic) {
            connection->update([](BluetoothSurvey& s) { s.isIdentitySilent = true; });
            publish();
        }
        return;
    }
    if (uuid == gattPnpCharacteristic) {
        // The join by address or name was a guess until now; a PnP ID that does not fit the
        // candidate's vendor undoes it.
        if (!BluetoothJoin::confirms(*value, connection->candidate.vendorID)) {
            reject(connection);
            return;
        }
        // The first byte of a PnP ID tells which registry its vendor number is from. Reading it
        // depends on confirms() having turned down an empty value.
        connection->confirmIdentity(value->front());
        publish();
        return;
    }
    if (uuid == gattBatteryLevel) {
        // An empty value carries no level and front() would be undefined on it, so it is ignored
        // and the step stays open.
        if (value->empty()) return;
        const int level = value->front();
        if (!connection->survey().percent)
            log.debug("{}: batería {}", Log::privately(connection->candidate.name), level);
        connection->deliver(level, std::nullopt);
        // Runs on every level, but only the first can complete the survey; later ones leave the
        // announcements equal and publish() returns early.
        publish();
        return;
    }
    // Vendor replies only go to the inbox. They do not affect whether the connection is ready, so
    // nothing is published.
    const BluetoothProfile& profile = connection->profile;
    if (profile.service && BluetoothUUID::same(characteristic, profile.service->notify))
        connection->deliver(std::nullopt, *value);
}

}  // namespace cobaltine
