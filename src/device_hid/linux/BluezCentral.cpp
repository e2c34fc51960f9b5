/*
 * Presents the Bluetooth devices BlueZ holds on the system bus as a central with peripherals,
 * services and characteristics. After activate opens the bus, it finds the owner of org.bluez,
 * reads all its objects into local maps and keeps them current from signals; object paths serve as
 * peripheral ids. Queries are answered from those maps, and only GATT reads, writes and
 * notification changes go out as calls. uses_ holds the peripherals the caller asked for, and
 * deviceChanged moves each between waiting, connected and gone. Results reach the delegate through
 * emit, posted on the executor.
 */
#include "device_hid/linux/BluezCentral.h"

#include <systemd/sd-bus.h>

#include <algorithm>

#include "device_hid/linux/BluezText.h"
#include "device_hid/linux/SysfsParsing.h"
#include "peripherals/contract/BluetoothUUID.h"

namespace cobaltine {

namespace {

constexpr const char* bluezName = "org.bluez";
constexpr const char* busName = "org.freedesktop.DBus";
constexpr std::string_view adapterInterface = "org.bluez.Adapter1";
constexpr std::string_view deviceInterface = "org.bluez.Device1";
constexpr std::string_view batteryInterface = "org.bluez.Battery1";
constexpr std::string_view serviceInterface = "org.bluez.GattService1";
constexpr std::string_view characteristicInterface = "org.bluez.GattCharacteristic1";
constexpr std::string_view accessDenied = "org.freedesktop.DBus.Error.AccessDenied";

// The services BlueZ's plugins keep for themselves, and what stands for them.
const std::string bluezBatteryService = "180F";
const std::string bluezBatteryLevel = "2A19";
const std::string bluezInformationService = "180A";
const std::string bluezPnpCharacteristic = "2A50";
constexpr std::uint8_t bluezBatteryProperties = 0x12;  // read, notify
constexpr std::uint8_t bluezPnpProperties = 0x02;      // read

BluetoothCentral::Failure bluezFailure(const BluezConnection::Error& error) {
    return BluetoothCentral::Failure{error.name, error.code};
}

}  // namespace

const Log BluezCentral::log("bluetooth");

// The object must be owned by a shared_ptr from the start, because the bus handlers are built on
// weak_from_this.
std::shared_ptr<BluezCentral> BluezCentral::make(std::shared_ptr<BluezConnection> connection) {
    return std::shared_ptr<BluezCentral>(new BluezCentral(std::move(connection)));
}

BluezCentral::BluezCentral(std::shared_ptr<BluezConnection> connection)
    : connection_(std::move(connection)) {}

// Handlers hold only weak pointers, so one that still runs after this finds no central and does
// nothing.
BluezCentral::~BluezCentral() {
    for (const auto subscription : subscriptions_)
        connection_->unsubscribe(subscription);
}

// Logs once per key for the life of the central, so a property that keeps arriving with a bad type
// does not fill the log.
void BluezCentral::ignored(const std::string& key, std::string_view what) {
    if (loggedOnce_.insert(key).second) log.debug("BlueZ: se ignora {} ({})", what, key);
}

// Events are posted instead of called in place, so the delegate does not run in the middle of a
// method that still holds iterators into the maps. Captured values must be copies for the same
// reason. A delegate that has gone by then is skipped.
void BluezCentral::emit(std::move_only_function<void(Delegate&)> event) {
    executor().post([weak = delegate_, event = std::move(event)]() mutable {
        if (const auto delegate = weak.lock()) event(*delegate);
    });
}

// Opening and the owner of org.bluez.

BluetoothCentral::Authorization BluezCentral::authorization() const {
    return isDenied_ ? Authorization::denied : Authorization::allowedAlways;
}

// A second call only replaces the delegate; the bus is opened once. isActive_ is set before the
// open because stateMayHaveChanged reports nothing until then.
void BluezCentral::activate(std::weak_ptr<Delegate> delegate) {
    delegate_ = std::move(delegate);
    if (isActive_) return;
    isActive_ = true;
    connection_->open(executor().weak(), [weak = weak_from_this()](bool isOpen) {
        if (const auto self = weak.lock()) self->opened(isOpen);
    });
}

// Hears both the result of the first open and a later loss of the bus; wasOpen tells them apart.
void BluezCentral::opened(bool isOpen) {
    const bool wasOpen = isOpen_;
    isOpen_ = isOpen;
    if (!isOpen) {
        if (!wasOpen) log.notice("BlueZ: sin bus del sistema, la radio no se puede usar");
        // A missing bus counts as an answer, so state gives unsupported instead of staying
        // unknown. The objects are forgotten as well, which ends the peripherals in use.
        hasAnswer_ = true;
        owner_.reset();
        forgetObjects();
        stateMayHaveChanged();
        return;
    }
    if (wasOpen) return;
    const auto weak = weak_from_this();
    const auto to = executor().weak();
    // Each handler hears only signals of the present owner: another program on the bus may send
    // signals of the same shape.
    subscriptions_.push_back(connection_->subscribe(
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
        "member='NameOwnerChanged',arg0='org.bluez'",
        to, [weak](const BluezConnection::Signal& signal) {
            if (const auto self = weak.lock()) self->ownerChanged(signal);
        }));
    subscriptions_.push_back(
        connection_->subscribe("type='signal',interface='org.freedesktop.DBus.ObjectManager'", to,
                               [weak](const BluezConnection::Signal& signal) {
                                   const auto self = weak.lock();
                                   // Signals carry the sender's unique bus name, not org.bluez,
                                   // which is why the owner's name is looked up and compared.
                                   if (!self || signal.sender != self->owner_) return;
                                   if (signal.member == "InterfacesAdded")
                                       self->interfacesAdded(signal);
                                   if (signal.member == "InterfacesRemoved")
                                       self->interfacesRemoved(signal);
                               }));
    subscriptions_.push_back(connection_->subscribe(
        "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
        "path_namespace='/org/bluez'",
        to, [weak](const BluezConnection::Signal& signal) {
            const auto self = weak.lock();
            if (self && signal.sender == self->owner_) self->propertiesChanged(signal);
        }));
    // Asked only after the subscriptions are made, so that a change of owner around the question
    // arrives as a signal.
    askOwner();
}

void BluezCentral::askOwner() {
    // The generation at the time of the question. ownerChanged raises it, so a reply that was
    // overtaken by a new owner no longer matches and is dropped; otherwise it would put back the
    // old name.
    const std::uint64_t generation = generation_;
    connection_->call(
        {busName, "/org/freedesktop/DBus", busName, "GetNameOwner"},
        [](sd_bus_message* message) { return sd_bus_message_append(message, "s", bluezName); },
        executor().weak(),
        [weak = weak_from_this(), generation](BluezConnection::Reply reply) {
            const auto self = weak.lock();
            if (!self || generation != self->generation_) return;
            if (reply.error) {
                if (reply.error->name == accessDenied) return self->refused(*reply.error);
                // No owner: BlueZ does not run.
                self->hasAnswer_ = true;
                self->owner_.reset();
                self->stateMayHaveChanged();
                return;
            }
            const auto owner = reply.values.empty() ? std::nullopt : reply.values[0].string();
            // The owner stays unset and no objects are read, so nothing changes until a
            // NameOwnerChanged signal arrives.
            if (!owner) return self->ignored("GetNameOwner", "una respuesta sin nombre");
            self->owner_ = *owner;
            self->readObjects();
        });
}

// Takes a full snapshot from the present owner. Like askOwner it remembers the generation, so
// objects of a BlueZ that has since gone cannot fill the maps.
void BluezCentral::readObjects() {
    const std::uint64_t generation = generation_;
    connection_->call(
        {bluezName, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"}, nullptr,
        executor().weak(), [weak = weak_from_this(), generation](BluezConnection::Reply reply) {
            const auto self = weak.lock();
            if (!self || generation != self->generation_) return;
            // Set before the error is looked at: a failed call is an answer too, and the state
            // must leave unknown in that case as well.
            self->hasAnswer_ = true;
            if (reply.error) {
                if (reply.error->name == accessDenied) return self->refused(*reply.error);
                log.notice("BlueZ: GetManagedObjects falla ({})", reply.error->name);
                return self->stateMayHaveChanged();
            }
            const auto objects = reply.values.empty() ? std::nullopt : reply.values[0].entries();
            // The type reads as object path, then interface name, then property name, then a
            // variant. The signature is tested second because values[0] exists only when objects
            // was obtained.
            if (!objects || reply.values[0].signature != "a{oa{sa{sv}}}") {
                self->ignored("GetManagedObjects", "una respuesta de tipo inesperado");
                return self->stateMayHaveChanged();
            }
            // The answer replaces the copy at once; only then do the peripherals in use hear
            // what changed for them, so one that stays connected hears nothing.
            self->adapters_.clear();
            self->devices_.clear();
            self->batteries_.clear();
            self->gattServices_.clear();
            self->gattCharacteristics_.clear();
            for (const auto& [path, interfaces] : *objects)
                self->addInterfaces(path, *interfaces);
            // The paths are copied first because deviceChanged may erase entries of uses_, which
            // would break a loop running over it.
            std::vector<std::string> used;
            for (const auto& [path, use] : self->uses_)
                used.push_back(path);
            for (const std::string& path : used)
                self->deviceChanged(path);
            self->stateMayHaveChanged();
        });
}

// The reply to either opening call can bring this. exchange returns the earlier value, so the
// advice is logged the first time only, while the state is checked on every refusal.
void BluezCentral::refused(const BluezConnection::Error& error) {
    hasAnswer_ = true;
    if (!isDenied_.exchange(true))
        log.notice(
            "BlueZ niega el acceso a este usuario ({}): la política del bus del sistema "
            "para org.bluez (/etc/dbus-1/system.d/bluetooth.conf) debe permitirlo, por "
            "ejemplo con el usuario en el grupo «bluetooth»",
            error.name);
    stateMayHaveChanged();
}

// The signal carries the name, its old owner and its new owner, so values[2] is the new one; an
// empty text there means that BlueZ has left the bus.
void BluezCentral::ownerChanged(const BluezConnection::Signal& signal) {
    if (signal.values.size() != 3) return ignored("NameOwnerChanged", "una señal incompleta");
    const auto name = signal.values[0].string();
    const auto owner = signal.values[2].string();
    if (!name || !owner) return ignored("NameOwnerChanged", "una señal de tipo inesperado");
    if (*name != bluezName) return;
    // Raised before anything else, so that replies still on their way from the old owner are void.
    ++generation_;
    forgetObjects();
    if (owner->empty()) {
        owner_.reset();
        hasAnswer_ = true;
        stateMayHaveChanged();
        return;
    }
    owner_ = *owner;
    // The state is not reported at this point. readObjects does so once the new objects are in, so
    // a direct change of owner does not announce the empty maps in between.
    readObjects();
}

// The copy of BlueZ's objects.

void BluezCentral::interfacesAdded(const BluezConnection::Signal& signal) {
    // Both the number of values and the type of the first are checked, since the lines below read
    // them without asking again.
    if (signal.values.size() != 2 || !signal.values[0].path())
        return ignored("InterfacesAdded", "una señal de tipo inesperado");
    const std::string path = *signal.values[0].path();
    addInterfaces(path, signal.values[1]);
    // A battery shares the path of its device. deviceChanged returns at once for a path nobody
    // uses.
    if (devices_.contains(path) || batteries_.contains(path)) deviceChanged(path);
    stateMayHaveChanged();
}

// Serves the full snapshot and the InterfacesAdded signal alike. One object can carry several
// interfaces, so each is tested on its own, and names other than these five are passed over.
void BluezCentral::addInterfaces(const std::string& path, const DBusValue& interfaces) {
    const auto each = interfaces.entries();
    if (!each || interfaces.signature != "a{sa{sv}}")
        return ignored("InterfacesAdded", "interfaces de tipo inesperado");
    for (const auto& [interface, properties] : *each) {
        const auto values = properties->entries();
        if (!values) continue;
        if (interface == adapterInterface) applyAdapter(path, *values);
        if (interface == deviceInterface) applyDevice(path, *values);
        if (interface == batteryInterface) applyBattery(path, *values);
        if (interface == serviceInterface) applyService(path, *values);
        if (interface == characteristicInterface) applyCharacteristic(path, *values);
    }
}

// The signal names the path and the interfaces that went, not their properties. Losing Device1
// goes through removeDevice, because a peripheral in use must hear of it; the others only leave
// the maps.
void BluezCentral::interfacesRemoved(const BluezConnection::Signal& signal) {
    const auto path = signal.values.size() == 2 ? signal.values[0].path() : std::nullopt;
    const auto interfaces = path ? signal.values[1].strings() : std::nullopt;
    if (!interfaces) return ignored("InterfacesRemoved", "una señal de tipo inesperado");
    for (const std::string& interface : *interfaces) {
        if (interface == adapterInterface) adapters_.erase(*path);
        if (interface == deviceInterface) removeDevice(*path);
        if (interface == batteryInterface) batteries_.erase(*path);
        if (interface == serviceInterface) gattServices_.erase(*path);
        if (interface == characteristicInterface) gattCharacteristics_.erase(*path);
    }
    stateMayHaveChanged();
}

void BluezCentral::propertiesChanged(const BluezConnection::Signal& signal) {
    // The signal holds the interface, the changed properties and a list of invalidated names; the
    // last is not read. A value of the wrong shape stops the chain of optionals before values[1]
    // is touched.
    const auto interface = signal.values.size() >= 2 ? signal.values[0].string() : std::nullopt;
    const auto changed = interface ? signal.values[1].entries() : std::nullopt;
    if (!changed || signal.values[1].signature != "a{sv}")
        return ignored("PropertiesChanged", "una señal de tipo inesperado");
    const std::string& path = signal.path;
    // Changes count only for objects already in the copy. The apply methods create a missing
    // entry, so without these tests a signal that runs ahead of the snapshot would leave an object
    // with just the changed properties.
    if (*interface == adapterInterface && adapters_.contains(path)) {
        applyAdapter(path, *changed);
        stateMayHaveChanged();
    } else if (*interface == deviceInterface && devices_.contains(path)) {
        applyDevice(path, *changed);
        deviceChanged(path);
    } else if (*interface == batteryInterface && batteries_.contains(path)) {
        // Copied before the update so the two levels can be compared. With notifications on, 80
        // followed by 79 sends one byte, 79, while a repeated 80 sends nothing.
        const auto before = batteries_[path];
        applyBattery(path, *changed);
        const auto after = batteries_[path];
        const auto use = uses_.find(path);
        if (after && after != before && use != uses_.end() && use->second.batteryNotifies)
            emit([path, level = *after](Delegate& d) {
                d.updatedValue(path, bluezBatteryLevel, Bytes{level}, std::nullopt);
            });
    } else if (*interface == characteristicInterface && gattCharacteristics_.contains(path)) {
        applyCharacteristic(path, *changed);
        // The signal knows only the characteristic's path, so the peripheral is found by way of
        // its service. Without the service there is nobody to address.
        const GattCharacteristic& characteristic = gattCharacteristics_.at(path);
        const auto service = gattServices_.find(characteristic.service);
        if (service == gattServices_.end()) return;
        const std::string& peripheral = service->second.device;
        const auto use = uses_.find(peripheral);
        // Another program may have started notifications on the same characteristic. Its values
        // pass here as well and are dropped unless this central asked for them.
        if (use == uses_.end() || !use->second.notifying.contains(path)) return;
        const std::string uuid = characteristic.uuid;
        // The confirmation can come from this signal or from the StartNotify reply, in either
        // order. The insert succeeds for the first of them only, so the delegate hears it once.
        if (characteristic.isNotifying && use->second.notifyReported.insert(path).second)
            emit([peripheral, uuid](Delegate& d) {
                d.updatedNotificationState(peripheral, uuid, std::nullopt);
            });
        // Comes after the confirmation, so when one signal carries both Notifying and Value the
        // delegate hears the state first and the value second.
        for (const auto& [name, value] : *changed) {
            if (name != "Value") continue;
            if (const auto bytes = value->unboxed().bytes())
                emit([peripheral, uuid, bytes = *bytes](Delegate& d) {
                    d.updatedValue(peripheral, uuid, bytes, std::nullopt);
                });
        }
    }
}

void BluezCentral::applyAdapter(const std::string& path, const Properties& properties) {
    // A new entry starts as false, so an adapter whose Powered has not been read counts as
    // switched off. A wrong type leaves the earlier value in place.
    bool& powered = adapters_[path];
    for (const auto& [name, value] : properties) {
        if (name != "Powered") continue;
        if (const auto on = value->unboxed().boolean())
            powered = *on;
        else
            ignored("Adapter1.Powered", "un valor de tipo inesperado");
    }
}

// Merges into the stored device: a property that is not named keeps its value, which lets the same
// method serve the snapshot and the partial lists of PropertiesChanged.
void BluezCentral::applyDevice(const std::string& path, const Properties& properties) {
    Device& device = devices_[path];
    for (const auto& [name, boxed] : properties) {
        const DBusValue& value = boxed->unboxed();
        const auto wrongType = [&] { ignored("Device1." + name, "un valor de tipo inesperado"); };
        if (name == "Name") {
            if (const auto text = value.string())
                device.name = *text;
            else
                wrongType();
        } else if (name == "Address") {
            const auto text = value.string();
            if (!text) {
                wrongType();
                continue;
            }
            // The text is parsed into a number. A malformed address keeps the earlier one.
            if (const auto address = sysfs::bluetoothAddress(*text))
                device.address = static_cast<std::uint64_t>(*address);
            else
                ignored("Device1.Address", "una dirección mal formada");
        } else if (name == "Connected") {
            if (const auto on = value.boolean())
                device.isConnected = *on;
            else
                wrongType();
        } else if (name == "ServicesResolved") {
            if (const auto on = value.boolean())
                device.servicesResolved = *on;
            else
                wrongType();
        } else if (name == "UUIDs") {
            const auto texts = value.strings();
            if (!texts) {
                wrongType();
                continue;
            }
            // The list is replaced as a whole, and only after its type has been checked, so a bad
            // value does not empty it. Within a good list a malformed UUID is skipped alone.
            device.uuids.clear();
            for (const std::string& text : *texts) {
                if (const auto uuid = BluezText::uuid(text))
                    device.uuids.push_back(*uuid);
                else
                    ignored("Device1.UUIDs", "un UUID mal formado");
            }
        } else if (name == "Modalias") {
            if (const auto text = value.string())
                device.modalias = *text;
            else
                wrongType();
        }
    }
}

void BluezCentral::applyBattery(const std::string& path, const Properties& properties) {
    // Creates the entry even when Percentage is missing or wrong. The battery then exists without
    // a level: offered lists its characteristic and read answers without a value.
    std::optional<std::uint8_t>& percentage = batteries_[path];
    for (const auto& [name, value] : properties) {
        if (name != "Percentage") continue;
        if (const auto level = value->unboxed().byte())
            percentage = *level;
        else
            ignored("Battery1.Percentage", "un valor de tipo inesperado");
    }
}

void BluezCentral::applyService(const std::string& path, const Properties& properties) {
    GattService& service = gattServices_[path];
    for (const auto& [name, boxed] : properties) {
        const DBusValue& value = boxed->unboxed();
        if (name == "UUID") {
            if (const auto uuid = value.string() ? BluezText::uuid(*value.string()) : std::nullopt)
                service.uuid = *uuid;
            else
                ignored("GattService1.UUID", "un UUID mal formado");
        } else if (name == "Device") {
            // This path ties the service to its peripheral. The lookups compare it with the
            // peripheral id, so a service without it belongs to no device.
            if (const auto device = value.path())
                service.device = *device;
            else
                ignored("GattService1.Device", "un valor de tipo inesperado");
        }
    }
}

void BluezCentral::applyCharacteristic(const std::string& path, const Properties& properties) {
    GattCharacteristic& characteristic = gattCharacteristics_[path];
    for (const auto& [name, boxed] : properties) {
        const DBusValue& value = boxed->unboxed();
        if (name == "UUID") {
            if (const auto uuid = value.string() ? BluezText::uuid(*value.string()) : std::nullopt)
                characteristic.uuid = *uuid;
            else
                ignored("GattCharacteristic1.UUID", "un UUID mal formado");
        } else if (name == "Service") {
            // First link of the chain from characteristic to service to device, which offered,
            // characteristicPath and propertiesChanged all follow.
            if (const auto service = value.path())
                characteristic.service = *service;
            else
                ignored("GattCharacteristic1.Service", "un valor de tipo inesperado");
        } else if (name == "Flags") {
            // The flag words become the property bits that offered hands on.
            if (const auto flags = value.strings())
                characteristic.properties = BluezText::properties(*flags);
            else
                ignored("GattCharacteristic1.Flags", "un valor de tipo inesperado");
        } else if (name == "Notifying") {
            if (const auto on = value.boolean())
                characteristic.isNotifying = *on;
            else
                ignored("GattCharacteristic1.Notifying", "un valor de tipo inesperado");
        }
    }
}

// The entries go first, so deviceChanged finds no device and treats the peripheral as down. GATT
// objects under the device leave with their own InterfacesRemoved entries.
void BluezCentral::removeDevice(const std::string& path) {
    devices_.erase(path);
    batteries_.erase(path);
    deviceChanged(path);
}

void BluezCentral::forgetObjects() {
    adapters_.clear();
    batteries_.clear();
    gattServices_.clear();
    gattCharacteristics_.clear();
    // Collects the paths before devices_ is cleared, since the reports need them, and reports only
    // afterwards, because deviceChanged decides by what devices_ holds then.
    std::vector<std::string> paths;
    for (const auto& [path, device] : devices_)
        paths.push_back(path);
    devices_.clear();
    for (const std::string& path : paths)
        deviceChanged(path);
}

// Moves a used peripheral on by comparing its use with the stored device. Waiting becomes
// connected when the link is up and the services are resolved, and fails when the link is down;
// connected ends when the link drops. Up but unresolved is no event, just more waiting. The path
// must not refer to the key inside uses_, because the entry is erased before the path is copied
// into the event.
void BluezCentral::deviceChanged(const std::string& path) {
    const auto use = uses_.find(path);
    if (use == uses_.end()) return;
    const Device* found = device(path);
    const bool isUp = found && found->isConnected;
    if (use->second.isConnected) {
        if (isUp) return;
        // The use ends with the link. To be told about a later reconnection the caller has to call
        // connect again.
        uses_.erase(use);
        emit([path](Delegate& d) { d.disconnected(path, std::nullopt); });
    } else if (!isUp) {
        uses_.erase(use);
        emit([path](Delegate& d) {
            d.failedToConnect(path, Failure{std::string(deviceInterface), 0});
        });
    } else if (found->servicesResolved) {
        // Set before the event, so isConnected already agrees when the delegate hears it, and a
        // further change of the device does not announce it twice.
        use->second.isConnected = true;
        emit([path](Delegate& d) { d.connected(path); });
    }
}

// Can be called after any change, since it compares with the last state reported and stays silent
// when they are equal.
void BluezCentral::stateMayHaveChanged() {
    if (!isActive_) return;
    const State now = state();
    if (reported_ == now) return;
    reported_ = now;
    emit([](Delegate& d) { d.centralStateChanged(); });
}

// The order of the tests matters. No answer yet comes first, and a refusal comes before the check
// for owner and adapters, since it can leave both empty and would otherwise read as unsupported.
// With two adapters, one powered is enough for poweredOn.
BluetoothCentral::State BluezCentral::state() const {
    if (!hasAnswer_) return State::unknown;
    if (isDenied_) return State::unauthorized;
    if (!isOpen_ || !owner_ || adapters_.empty()) return State::unsupported;
    const bool powered = std::any_of(adapters_.begin(), adapters_.end(),
                                     [](const auto& adapter) { return adapter.second; });
    return powered ? State::poweredOn : State::poweredOff;
}

const BluezCentral::Device* BluezCentral::device(const std::string& path) const {
    const auto found = devices_.find(path);
    return found == devices_.end() ? nullptr : &found->second;
}

// The central's calls.

std::vector<BluetoothCentral::Connected> BluezCentral::connectedPeripherals(
    const std::vector<std::string>& services) {
    // Looks at all devices the system has connected, whether or not this central uses them. One
    // matching service is enough, and an empty list of services matches no device.
    std::vector<Connected> result;
    for (const auto& [path, device] : devices_) {
        if (!device.isConnected) continue;
        const bool offers = std::any_of(services.begin(), services.end(), [&](const auto& asked) {
            return std::any_of(device.uuids.begin(), device.uuids.end(),
                               [&](const auto& uuid) { return BluetoothUUID::same(asked, uuid); });
        });
        if (offers) result.push_back(Connected{path, device.name, device.address});
    }
    return result;
}

void BluezCentral::connect(const std::string& peripheral) {
    // Nothing is sent: the system holds the link; the peripheral counts once it is resolved.
    uses_.try_emplace(peripheral);
    // Checked at once, because a device that is already up and resolved may send no further
    // signal. One that is unknown or not connected fails straight away. For a peripheral connected
    // earlier, try_emplace keeps its use and nothing is emitted.
    deviceChanged(peripheral);
}

void BluezCentral::cancel(const std::string& peripheral) {
    const auto use = uses_.find(peripheral);
    if (use == uses_.end()) return;
    // Copied because the erase below destroys the set. The use goes before the calls, so signals
    // and replies that arrive later find no use and are ignored. No disconnected event is sent.
    const std::set<std::string> started = use->second.notifying;
    uses_.erase(use);
    // Only this program's notifications stop; the device stays connected.
    for (const std::string& path : started)
        connection_->call({bluezName, path, std::string(characteristicInterface), "StopNotify"},
                          nullptr, executor().weak(), [](BluezConnection::Reply) {});
}

bool BluezCentral::isConnected(const std::string& peripheral) const {
    const auto use = uses_.find(peripheral);
    const Device* found = device(peripheral);
    // Both views must agree: the use has been announced as connected, and the stored device still
    // has its link.
    return use != uses_.end() && use->second.isConnected && found && found->isConnected;
}

// Sends nothing, as the UUIDs are already in the copy. It marks the use and posts the event, which
// keeps the order of ask, hear and then read that services insists on.
void BluezCentral::discoverServices(const std::string& peripheral) {
    const auto use = uses_.find(peripheral);
    if (use == uses_.end() || !device(peripheral)) return;
    use->second.servicesDiscovered = true;
    emit([peripheral](Delegate& d) { d.discoveredServices(peripheral, std::nullopt); });
}

std::optional<std::vector<std::string>> BluezCentral::services(
    const std::string& peripheral) const {
    const auto use = uses_.find(peripheral);
    const Device* found = device(peripheral);
    // No value means not discovered or no longer there, which differs from an empty list, a device
    // that offers no services.
    if (use == uses_.end() || !use->second.servicesDiscovered || !found) return std::nullopt;
    return found->uuids;
}

// Builds the characteristics of one service from the copy. The battery and information services
// are answered from Battery1 and Modalias instead of GATT objects, so they return before the
// search.
std::vector<BluetoothCentral::Characteristic> BluezCentral::offered(
    const std::string& peripheral, const std::string& service) const {
    std::vector<Characteristic> result;
    const std::string text = BluetoothUUID::text(service);
    if (text == bluezBatteryService) {
        // Without a Battery1 object the service appears empty.
        if (batteries_.contains(peripheral))
            result.push_back({bluezBatteryLevel, bluezBatteryProperties});
        return result;
    }
    if (text == bluezInformationService) {
        // Listed even when the device has no Modalias; read then answers without a value.
        result.push_back({bluezPnpCharacteristic, bluezPnpProperties});
        return result;
    }
    for (const auto& [path, characteristic] : gattCharacteristics_) {
        // Leaves out a characteristic whose service is not in the copy, belongs to another device
        // or has another UUID, and one whose own UUID has not been read.
        const auto owner = gattServices_.find(characteristic.service);
        if (owner == gattServices_.end() || owner->second.device != peripheral ||
            !BluetoothUUID::same(owner->second.uuid, text) || characteristic.uuid.empty())
            continue;
        result.push_back({characteristic.uuid, characteristic.properties});
    }
    return result;
}

void BluezCentral::discoverCharacteristics(const std::string& peripheral,
                                           const std::string& service,
                                           const std::optional<std::vector<std::string>>& only) {
    const auto use = uses_.find(peripheral);
    if (use == uses_.end() || !device(peripheral)) return;
    std::vector<Characteristic> found;
    for (const Characteristic& characteristic : offered(peripheral, service)) {
        // No list means every characteristic, while an empty list means none.
        const bool wanted = !only || std::any_of(only->begin(), only->end(), [&](const auto& u) {
            return BluetoothUUID::same(u, characteristic.uuid);
        });
        if (wanted) found.push_back(characteristic);
    }
    // Kept under the normalised text, so characteristics finds it whichever form of the UUID is
    // asked for. A repeated discovery replaces the earlier result, and the event follows even when
    // nothing was found.
    use->second.discovered[BluetoothUUID::text(service)] = std::move(found);
    emit([peripheral, service](Delegate& d) {
        d.discoveredCharacteristics(peripheral, service, std::nullopt);
    });
}

std::vector<BluetoothCentral::Characteristic> BluezCentral::characteristics(
    const std::string& peripheral, const std::string& service) const {
    const auto use = uses_.find(peripheral);
    if (use == uses_.end()) return {};
    const auto found = use->second.discovered.find(BluetoothUUID::text(service));
    return found == use->second.discovered.end() ? std::vector<Characteristic>{} : found->second;
}

// Turns the UUID pair into the object path that BlueZ's calls need. If a device repeats a
// characteristic within services of the same UUID, the first match in the map's order is taken.
std::optional<std::string> BluezCentral::characteristicPath(const std::string& peripheral,
                                                            const std::string& service,
                                                            const std::string& uuid) const {
    for (const auto& [path, characteristic] : gattCharacteristics_) {
        const auto owner = gattServices_.find(characteristic.service);
        if (owner != gattServices_.end() && owner->second.device == peripheral &&
            BluetoothUUID::same(owner->second.uuid, service) &&
            BluetoothUUID::same(characteristic.uuid, uuid))
            return path;
    }
    return std::nullopt;
}

void BluezCentral::callCharacteristic(
    const std::string& path, const std::string& member, BluezConnection::Arguments arguments,
    std::move_only_function<void(BluezCentral&, BluezConnection::Reply)> onReply) {
    // The reply handler gets the central as an argument and holds it only weakly, so a call still
    // pending does not keep it alive; once it has gone the reply is dropped.
    connection_->call({bluezName, path, std::string(characteristicInterface), member},
                      std::move(arguments), executor().weak(),
                      [weak = weak_from_this(),
                       onReply = std::move(onReply)](BluezConnection::Reply reply) mutable {
                          if (const auto self = weak.lock()) onReply(*self, std::move(reply));
                      });
}

// Has three sources: the stored battery level, the stored Modalias, and a ReadValue call for
// anything else. All of them answer with updatedValue, the first two without bus traffic.
void BluezCentral::read(const std::string& peripheral, const std::string& service,
                        const std::string& characteristic) {
    if (!uses_.contains(peripheral)) return;
    const std::string uuid = BluetoothUUID::text(characteristic);
    const std::string serviceText = BluetoothUUID::text(service);
    if (serviceText == bluezBatteryService && uuid == bluezBatteryLevel) {
        const auto found = batteries_.find(peripheral);
        std::optional<Bytes> value;
        // A level of 80 becomes the single byte 80. An unknown level is sent as no value and no
        // failure.
        if (found != batteries_.end() && found->second) value = Bytes{*found->second};
        emit([peripheral, uuid, value](Delegate& d) {
            d.updatedValue(peripheral, uuid, value, std::nullopt);
        });
        return;
    }
    if (serviceText == bluezInformationService && uuid == bluezPnpCharacteristic) {
        const Device* found = device(peripheral);
        std::optional<Bytes> value;
        if (found && found->modalias && !found->modalias->empty()) {
            // Rebuilds the characteristic's bytes from the Modalias text. An absent or empty text
            // is simply no value, and only a malformed one is logged.
            value = BluezText::pnp(*found->modalias);
            if (!value) ignored("Device1.Modalias", "un Modalias mal formado");
        }
        emit([peripheral, uuid, value](Delegate& d) {
            d.updatedValue(peripheral, uuid, value, std::nullopt);
        });
        return;
    }
    const auto path = characteristicPath(peripheral, service, characteristic);
    if (!path) return;
    // ReadValue takes a dictionary of options; the 0 appends an empty one, which the call's
    // signature still requires.
    callCharacteristic(
        *path, "ReadValue",
        [](sd_bus_message* message) { return sd_bus_message_append(message, "a{sv}", 0); },
        [peripheral, uuid](BluezCentral& self, BluezConnection::Reply reply) {
            // On success the value is set and the failure is not; on an error it is the reverse. A
            // reply whose first value is not a byte array gives neither.
            std::optional<Bytes> value;
            if (!reply.error && !reply.values.empty()) value = reply.values[0].bytes();
            const std::optional<Failure> failure =
                reply.error ? std::optional(bluezFailure(*reply.error)) : std::nullopt;
            self.emit([peripheral, uuid, value, failure](Delegate& d) {
                d.updatedValue(peripheral, uuid, value, failure);
            });
        });
}

void BluezCentral::setNotify(const std::string& peripheral, const std::string& service,
                             const std::string& characteristic, bool isOn) {
    const auto use = uses_.find(peripheral);
    if (use == uses_.end()) return;
    const std::string uuid = BluetoothUUID::text(characteristic);
    if (BluetoothUUID::text(service) == bluezBatteryService && uuid == bluezBatteryLevel) {
        // Battery1 announces every change of Percentage; nothing is sent.
        use->second.batteryNotifies = isOn;
        emit([peripheral, uuid](Delegate& d) {
            d.updatedNotificationState(peripheral, uuid, std::nullopt);
        });
        return;
    }
    const auto path = characteristicPath(peripheral, service, characteristic);
    if (!path) return;
    if (!isOn) {
        // Nothing was started for this path, so nothing is stopped; a StopNotify is sent only for
        // what this central began.
        if (use->second.notifying.erase(*path) == 0) return;
        // Forgotten as well, so that switching on again brings a new confirmation.
        use->second.notifyReported.erase(*path);
        callCharacteristic(*path, "StopNotify", nullptr,
                           [](BluezCentral&, BluezConnection::Reply) {});
        return;
    }
    // Entered before the call, because the Notifying signal may arrive ahead of the reply and
    // propertiesChanged accepts it only for paths in this set. A second request while it is on
    // ends here.
    if (!use->second.notifying.insert(*path).second) return;
    callCharacteristic(
        *path, "StartNotify", nullptr,
        [peripheral, uuid, path = *path](BluezCentral& self, BluezConnection::Reply reply) {
            // Looked up anew: the iterator from the outer call may be stale by now. If the
            // peripheral was cancelled or the notification switched off meanwhile, the reply no
            // longer matters.
            const auto use = self.uses_.find(peripheral);
            if (use == self.uses_.end() || !use->second.notifying.contains(path)) return;
            if (reply.error) {
                // Taken out again, so that a later setNotify sends the call anew instead of being
                // treated as already on.
                use->second.notifying.erase(path);
                self.emit([peripheral, uuid, failure = bluezFailure(*reply.error)](Delegate& d) {
                    d.updatedNotificationState(peripheral, uuid, failure);
                });
                return;
            }
            // Notifying may have been true already (another program listens): then no change
            // of it follows, and the reply is the confirmation.
            const auto found = self.gattCharacteristics_.find(path);
            if (found != self.gattCharacteristics_.end() && found->second.isNotifying &&
                use->second.notifyReported.insert(path).second)
                self.emit([peripheral, uuid](Delegate& d) {
                    d.updatedNotificationState(peripheral, uuid, std::nullopt);
                });
        });
}

void BluezCentral::write(const std::string& peripheral, const std::string& service,
                         const std::string& characteristic, std::uint64_t write, Bytes value) {
    const auto path = uses_.contains(peripheral)
                          ? characteristicPath(peripheral, service, characteristic)
                          : std::nullopt;
    // An unused peripheral and an unknown characteristic are reported alike, with the caller's
    // write number, so the write still gets its answer.
    if (!path) {
        emit([peripheral, write](Delegate& d) {
            d.wroteValue(peripheral, write, Failure{std::string(characteristicInterface), ENOENT});
        });
        return;
    }
    callCharacteristic(
        *path, "WriteValue",
        [value = std::move(value)](sd_bus_message* message) {
            // The arguments are the bytes and then the options, here a single entry, type =
            // request, which asks for a write with response. The lambda owns the bytes, so they
            // last until the message is built. A negative result from the first append skips the
            // second and is returned.
            int result = sd_bus_message_append_array(message, 'y', value.data(), value.size());
            if (result >= 0)
                result = sd_bus_message_append(message, "a{sv}", 1, "type", "s", "request");
            return result;
        },
        [peripheral, write](BluezCentral& self, BluezConnection::Reply reply) {
            // The write number goes back with the outcome, so the caller can match the answer when
            // several writes are under way.
            const std::optional<Failure> failure =
                reply.error ? std::optional(bluezFailure(*reply.error)) : std::nullopt;
            self.emit([peripheral, write, failure](Delegate& d) {
                d.wroteValue(peripheral, write, failure);
            });
        });
}

}  // namespace cobaltine
