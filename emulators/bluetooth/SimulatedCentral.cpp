/*
 * Plays the Bluetooth side of a conversation from a list of hosted peripherals. A command takes
 * lock_, finds its peripheral, settles the outcome from the peripheral's data and faults, releases
 * the lock and hands the resulting event to send(), which runs it on the executor. The delegate
 * has to be set with activate() before events can reach it, and a peripheral has to be connected
 * before discovery, reads, subscriptions or writes have an effect; without a connection they
 * return with no event. Discovery results are stored before their event is sent, so the delegate
 * can fetch them when it hears of them.
 */
#include "emulators/bluetooth/SimulatedCentral.h"

#include <algorithm>

#include "peripherals/contract/BluetoothUUID.h"

namespace cobaltine {

namespace {

// Shared by the faults that fail discovery, subscriptions and writes.
const BluetoothCentral::Failure simulatedFailure{"CBErrorDomain", 3};

// GATT property bits.
constexpr std::uint8_t gattPropertyRead = 0x02;
constexpr std::uint8_t gattPropertyWrite = 0x08;
constexpr std::uint8_t gattPropertyNotify = 0x10;

}  // namespace

SimulatedCentral::SimulatedCentral(std::shared_ptr<Executor> executor, State state,
                                   Authorization authorization)
    : executor_(std::move(executor)), state_(state), authorization_(authorization) {}

void SimulatedCentral::send(std::move_only_function<void(Delegate&)> event, Seconds delay) {
    std::weak_ptr<Delegate> delegate;
    {
        // The receiver is settled now, not when the event runs: a delegate set later doesn't get
        // events sent before it. Callers must have released lock_, since a std::mutex can't be
        // locked twice by one thread.
        std::lock_guard guard(lock_);
        delegate = delegate_;
    }
    // The job holds the delegate, not the central, which may be gone when it runs.
    auto job = [weak = std::move(delegate), event = std::move(event)]() mutable {
        // The strong reference keeps the delegate alive during the call; if it is already gone,
        // the event is dropped.
        if (const auto delegate = weak.lock()) event(*delegate);
    };
    if (delay.count() > 0)
        (void)executor_->setTimer(MonotonicClock::deadline(executor_->clock().now(), delay),
                                  std::move(job));
    else
        executor_->post(std::move(job));
}

// The pointer leads into hosted_, which add() may reallocate, so it is valid only while the caller
// holds lock_. Identifiers are compared exactly, and among duplicates the first one added is
// found.
SimulatedCentral::Hosted* SimulatedCentral::find(const std::string& peripheral) {
    for (Hosted& hosted : hosted_)
        if (hosted.peripheral.identifier == peripheral) return &hosted;
    return nullptr;
}

const SimulatedCentral::Hosted* SimulatedCentral::find(const std::string& peripheral) const {
    for (const Hosted& hosted : hosted_)
        if (hosted.peripheral.identifier == peripheral) return &hosted;
    return nullptr;
}

void SimulatedCentral::add(SimulatedPeripheral peripheral) {
    std::lock_guard guard(lock_);
    hosted_.push_back(Hosted{.peripheral = std::move(peripheral)});
}

void SimulatedCentral::setState(State state) {
    bool isActive = false;
    {
        std::lock_guard guard(lock_);
        state_ = state;
        isActive = isActive_;
    }
    // The event carries no state; the delegate asks state() when it runs. After two quick changes,
    // both events may therefore see the second state.
    if (isActive) send([](Delegate& delegate) { delegate.centralStateChanged(); });
}

void SimulatedCentral::setAuthorization(Authorization authorization) {
    std::lock_guard guard(lock_);
    authorization_ = authorization;
}

void SimulatedCentral::setFaults(const std::string& peripheral,
                                 SimulatedPeripheral::Faults faults) {
    std::lock_guard guard(lock_);
    // Replaces the whole set, including what was left of a count such as discoveryErrors. An
    // unknown peripheral is ignored.
    if (Hosted* hosted = find(peripheral)) hosted->peripheral.faults = std::move(faults);
}

void SimulatedCentral::setBattery(const std::string& peripheral, int level) {
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(peripheral);
        if (!hosted) return;
        // The level is stored even when nobody is subscribed, so that a later read() returns it.
        // The event below needs both a connection and a subscription to 2A19, the battery level.
        hosted->peripheral.battery = level;
        if (!hosted->isConnected || !hosted->notifying.contains("2A19")) return;
    }
    send([peripheral, level](Delegate& delegate) {
        delegate.updatedValue(peripheral, "2A19", Bytes{static_cast<std::uint8_t>(level)},
                              std::nullopt);
    });
}

void SimulatedCentral::disconnect(const std::string& peripheral) {
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(peripheral);
        // A second call finds the connection gone and sends nothing, so one loss is reported once.
        if (!hosted || !hosted->isConnected) return;
        hosted->isConnected = false;
        // Subscriptions end with the connection and must be made again after connect(). Discovered
        // services and characteristics and the record of writes stay.
        hosted->notifying.clear();
    }
    send([peripheral](Delegate& delegate) {
        delegate.disconnected(peripheral, Failure{"CBErrorDomain", 7});
    });
}

void SimulatedCentral::notify(const std::string& peripheral, std::vector<Bytes> notifications) {
    std::string characteristic;
    {
        std::lock_guard guard(lock_);
        const Hosted* hosted = find(peripheral);
        // A vendor service is all this needs: connection and subscription are not checked, so a
        // test can deliver notifications at a moment of its choosing.
        if (!hosted || !hosted->peripheral.vendor) return;
        characteristic = hosted->peripheral.vendor->notify;
    }
    send([peripheral, characteristic, notifications = std::move(notifications)](Delegate& delegate) {
        // All of them are delivered in one job, so no other job of the same thread comes between
        // two of them.
        for (const Bytes& notification : notifications)
            delegate.updatedValue(peripheral, characteristic, notification, std::nullopt);
    });
}

std::vector<Bytes> SimulatedCentral::written(const std::string& peripheral) const {
    std::lock_guard guard(lock_);
    const Hosted* hosted = find(peripheral);
    // A copy, so the caller can look through it while further writes arrive. An unknown peripheral
    // gives an empty list.
    return hosted ? hosted->written : std::vector<Bytes>{};
}

bool SimulatedCentral::isActive() const {
    std::lock_guard guard(lock_);
    return isActive_;
}

BluetoothCentral::Authorization SimulatedCentral::authorization() const {
    std::lock_guard guard(lock_);
    return authorization_;
}

void SimulatedCentral::activate(std::weak_ptr<Delegate> delegate) {
    {
        std::lock_guard guard(lock_);
        delegate_ = std::move(delegate);
        isActive_ = true;
    }
    // The first event comes without a change of state, so a delegate learns that it can now ask
    // state(). It is sent after the block above because send() takes lock_ itself.
    send([](Delegate& d) { d.centralStateChanged(); });
}

BluetoothCentral::State SimulatedCentral::state() const {
    std::lock_guard guard(lock_);
    return state_;
}

std::vector<BluetoothCentral::Connected> SimulatedCentral::connectedPeripherals(
    const std::vector<std::string>& services) {
    std::lock_guard guard(lock_);
    std::vector<Connected> result;
    // With the radio in another state the system has no connected peripherals to show, though they
    // stay hosted.
    if (state_ != State::poweredOn) return result;
    for (const Hosted& hosted : hosted_) {
        const auto& offered = hosted.peripheral.services;
        // One shared service is enough. An empty request matches nothing. Whether this program has
        // connected to the peripheral plays no part, since the list stands for the system's
        // connections.
        const bool offers = std::any_of(services.begin(), services.end(), [&](const auto& uuid) {
            return std::any_of(offered.begin(), offered.end(),
                               [&](const auto& mine) { return BluetoothUUID::same(uuid, mine); });
        });
        if (offers)
            result.push_back(Connected{hosted.peripheral.identifier, hosted.peripheral.name,
                                       hosted.peripheral.address});
    }
    return result;
}

void SimulatedCentral::connect(const std::string& peripheral) {
    // Starts as a failure so that an unknown peripheral and one with the failsToConnect fault end
    // the same way, with failedToConnect().
    bool fails = true;
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(peripheral);
        if (hosted && !hosted->peripheral.faults.failsToConnect) {
            fails = false;
            // Set before the event is sent, so the delegate can start discovery from within
            // connected().
            hosted->isConnected = true;
        }
    }
    if (fails)
        send([peripheral](Delegate& delegate) {
            delegate.failedToConnect(peripheral, Failure{"CBErrorDomain", 14});
        });
    else
        send([peripheral](Delegate& delegate) { delegate.connected(peripheral); });
}

void SimulatedCentral::cancel(const std::string& peripheral) {
    // Only this program's use ends: the peripheral stays among the system's connected ones.
    std::lock_guard guard(lock_);
    // No event follows, unlike disconnect(), where the peripheral ends the connection.
    if (Hosted* hosted = find(peripheral)) {
        hosted->isConnected = false;
        hosted->notifying.clear();
    }
}

bool SimulatedCentral::isConnected(const std::string& peripheral) const {
    std::lock_guard guard(lock_);
    const Hosted* hosted = find(peripheral);
    return hosted && hosted->isConnected;
}

void SimulatedCentral::discoverServices(const std::string& peripheral) {
    std::optional<Failure> failure;
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(peripheral);
        if (!hosted || !hosted->isConnected) return;
        if (hosted->peripheral.faults.discoveryErrors > 0) {
            // Each failing call uses up one error: with discoveryErrors at 2, the first two calls
            // report a failure and the third stores the services. A failure leaves an earlier
            // result in place.
            --hosted->peripheral.faults.discoveryErrors;
            failure = simulatedFailure;
        } else {
            hosted->services = hosted->peripheral.services;
        }
    }
    send([peripheral, failure](Delegate& delegate) {
        delegate.discoveredServices(peripheral, failure);
    });
}

std::optional<std::vector<std::string>> SimulatedCentral::services(
    const std::string& peripheral) const {
    std::lock_guard guard(lock_);
    const Hosted* hosted = find(peripheral);
    // No value means that the services have not been discovered or the peripheral is unknown; an
    // empty list means that discovery found none.
    return hosted ? hosted->services : std::nullopt;
}

std::vector<BluetoothCentral::Characteristic> SimulatedCentral::offered(
    const SimulatedPeripheral& peripheral, const std::string& service) {
    const auto& faults = peripheral.faults;
    std::vector<Characteristic> result;
    // The standard services are compared in the form BluetoothUUID::text() gives, here their
    // four-digit one: 180F is the battery service, 180A device information and 1812 HID.
    const std::string text = BluetoothUUID::text(service);
    if (text == "180F" && !faults.lacksBatteryLevel)
        result.push_back({"2A19", gattPropertyRead | gattPropertyNotify});
    if (text == "180A" && !faults.lacksPnp) result.push_back({"2A50", gattPropertyRead});
    if (text == "1812") {
        result.push_back({"2A4A", gattPropertyRead});
        result.push_back({"2A4D", gattPropertyRead | gattPropertyNotify});
    }
    // Without the notify characteristic the write one is still offered, so a client can find a
    // service that takes requests but has no way to answer.
    if (peripheral.vendor && BluetoothUUID::same(service, peripheral.vendor->service)) {
        result.push_back({peripheral.vendor->write, gattPropertyWrite});
        if (!faults.lacksNotify) result.push_back({peripheral.vendor->notify, gattPropertyNotify});
    }
    return result;
}

void SimulatedCentral::discoverCharacteristics(
    const std::string& peripheral, const std::string& service,
    const std::optional<std::vector<std::string>>& only) {
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(peripheral);
        if (!hosted || !hosted->isConnected) return;
        const auto& silent = hosted->peripheral.faults.silentServices;
        // A silent service gives no event, not even a failure, so the client has to notice by its
        // own timeout.
        if (std::any_of(silent.begin(), silent.end(),
                        [&](const auto& uuid) { return BluetoothUUID::same(uuid, service); }))
            return;
        for (const Characteristic& characteristic : offered(hosted->peripheral, service)) {
            // No list means every characteristic, while an empty list means none. The event below
            // is sent in both cases, even if nothing was found.
            const bool wanted = !only || std::any_of(only->begin(), only->end(), [&](const auto& u) {
                return BluetoothUUID::same(u, characteristic.uuid);
            });
            // Results add up over several calls. They are filed under the service string as
            // passed, so characteristics() must be asked with the same spelling.
            if (wanted) hosted->discovered[service].insert(characteristic.uuid);
        }
    }
    send([peripheral, service](Delegate& delegate) {
        delegate.discoveredCharacteristics(peripheral, service, std::nullopt);
    });
}

std::vector<BluetoothCentral::Characteristic> SimulatedCentral::characteristics(
    const std::string& peripheral, const std::string& service) const {
    std::lock_guard guard(lock_);
    const Hosted* hosted = find(peripheral);
    std::vector<Characteristic> result;
    if (!hosted) return result;
    const auto discovered = hosted->discovered.find(service);
    if (discovered == hosted->discovered.end()) return result;
    // The list is made anew from the present faults and then narrowed to what was discovered. A
    // characteristic that a fault has removed since its discovery is thus no longer listed.
    for (const Characteristic& characteristic : offered(hosted->peripheral, service))
        if (discovered->second.contains(characteristic.uuid)) result.push_back(characteristic);
    return result;
}

void SimulatedCentral::read(const std::string& peripheral, const std::string&,
                            const std::string& characteristic) {
    std::optional<Bytes> value;
    {
        std::lock_guard guard(lock_);
        const Hosted* hosted = find(peripheral);
        if (!hosted || !hosted->isConnected) return;
        const SimulatedPeripheral& p = hosted->peripheral;
        const std::string text = BluetoothUUID::text(characteristic);
        if (text == "2A19") {
            if (p.faults.silentBattery) return;
            // Without a battery level the event still goes out, with neither a value nor a
            // failure.
            if (p.battery) value = Bytes{static_cast<std::uint8_t>(*p.battery)};
        } else if (text == "2A50") {
            if (p.faults.silentPnp) return;
            // The PnP ID is a source byte followed by vendor, product and version, each low byte
            // first: vendor 0x1234 and product 0x5678 give 02 34 12 78 56 00 01. The pnpVendor
            // fault changes just the vendor, while the pnp fault replaces all the bytes, whatever
            // their length.
            const int vendor = p.faults.pnpVendor.value_or(p.vendorID);
            value = p.faults.pnp.value_or(Bytes{
                0x02, static_cast<std::uint8_t>(vendor & 0xFF),
                static_cast<std::uint8_t>(vendor >> 8), static_cast<std::uint8_t>(p.productID & 0xFF),
                static_cast<std::uint8_t>(p.productID >> 8), 0x00, 0x01});
        } else {
            // Other characteristics get no answer, including the HID ones that offered() lists as
            // readable.
            return;
        }
    }
    send([peripheral, characteristic, value](Delegate& delegate) {
        delegate.updatedValue(peripheral, characteristic, value, std::nullopt);
    });
}

void SimulatedCentral::setNotify(const std::string& peripheral, const std::string&,
                                 const std::string& characteristic, bool isOn) {
    std::optional<Failure> failure;
    Seconds delay{0};
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(peripheral);
        if (!hosted || !hosted->isConnected) return;
        const SimulatedPeripheral& p = hosted->peripheral;
        const bool isVendorNotify = p.vendor && BluetoothUUID::same(characteristic, p.vendor->notify);
        // The delay holds back the event alone. The subscription below counts at once, so a
        // write() made before the event can already bring replies.
        if (isVendorNotify) delay = p.faults.notifyLate.value_or(Seconds{0});
        if (isVendorNotify && p.faults.notifyStateError) {
            // A failed request leaves the subscription as it was, on or off.
            failure = simulatedFailure;
        } else {
            // Stored in the form of BluetoothUUID::text(), the one setBattery() and write() look
            // up.
            const std::string text = BluetoothUUID::text(characteristic);
            if (isOn)
                hosted->notifying.insert(text);
            else
                hosted->notifying.erase(text);
        }
    }
    send(
        [peripheral, characteristic, failure](Delegate& delegate) {
            delegate.updatedNotificationState(peripheral, characteristic, failure);
        },
        delay);
}

void SimulatedCentral::write(const std::string& peripheral, const std::string&,
                             const std::string& characteristic, std::uint64_t write,
                             Bytes value) {
    std::shared_ptr<ReportTransport> backing;
    SimulatedPeripheral::Faults faults;
    std::string notifyCharacteristic;
    bool isNotifying = false;
    {
        std::lock_guard guard(lock_);
        Hosted* hosted = find(peripheral);
        if (!hosted || !hosted->isConnected) return;
        const SimulatedPeripheral& p = hosted->peripheral;
        if (!p.vendor || !BluetoothUUID::same(characteristic, p.vendor->write)) return;
        // Recorded before the faults are applied, so written() also lists writes whose answer is
        // lost or fails.
        hosted->written.push_back(value);
        // What the rest needs is copied out, because the emulator is called without lock_. Whether
        // replies will be delivered is settled here too: a subscription made after this point
        // doesn't bring them.
        backing = p.backing;
        faults = p.faults;
        notifyCharacteristic = p.vendor->notify;
        isNotifying = hosted->notifying.contains(BluetoothUUID::text(notifyCharacteristic));
    }
    // The device takes the write and queues its replies, which follow the write's answer.
    std::vector<Bytes> replies;
    // Waiting zero seconds takes just the replies that are ready. They are taken even if nobody is
    // subscribed; otherwise they would turn up as replies to the next write.
    if (backing && backing->write(value)) {
        while (auto reply = backing->receive(Seconds{0}))
            replies.push_back(std::move(*reply));
    }
    // The device has acted on the write, but neither the answer nor its replies reach the client.
    if (faults.writeLost) return;
    // A failed write has reached the device all the same, so its replies still follow the failure.
    const std::optional<Failure> failure =
        faults.writeFails ? std::optional(simulatedFailure) : std::nullopt;
    const Seconds delay = faults.writeLate.value_or(Seconds{0});
    send(
        [peripheral, write, failure](Delegate& delegate) {
            delegate.wroteValue(peripheral, write, failure);
        },
        delay);
    if (!isNotifying || replies.empty()) return;
    // The replies get the same delay as the answer and are sent after it, so a late answer holds
    // them back too.
    send(
        [peripheral, notifyCharacteristic, replies = std::move(replies)](Delegate& delegate) {
            for (const Bytes& reply : replies)
                delegate.updatedValue(peripheral, notifyCharacteristic, reply, std::nullopt);
        },
        delay);
}

}  // namespace cobaltine
