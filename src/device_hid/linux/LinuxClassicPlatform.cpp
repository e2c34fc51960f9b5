/*
 * Keeps a list of Bluetooth devices from BlueZ over D-Bus, and opens the kernel sockets that read
 * their SDP records and connect RFCOMM streams. Activation opens the bus connection, subscribes to
 * signals, learns BlueZ's bus name and then reads the objects it manages; later signals update
 * that list and report a change. Asking for a connected device's records starts a read in the
 * background, whose end is announced through the same change callback. Socket waits and bus
 * replies are directed to one executor thread, created by activation, so activation must come
 * before reads, connects and watches.
 */
#include "device_hid/linux/LinuxClassicPlatform.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/l2cap.h>
#include <bluetooth/rfcomm.h>
#include <poll.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>

#include <cerrno>

#include "device_hid/SdpQuery.h"
#include "device_hid/linux/SysfsParsing.h"

namespace cobaltine {

namespace linux_classic_platform {

constexpr const char* bluez = "org.bluez";
constexpr std::string_view device1 = "org.bluez.Device1";
constexpr std::string_view denied = "org.freedesktop.DBus.Error.AccessDenied";
constexpr unsigned short sdpPSM = 1;
// The largest SDP response an L2CAP channel carries.
constexpr std::size_t largestPDU = 65535;

// The device address in the byte order of the socket addresses (least significant first).
std::optional<bdaddr_t> socketAddress(const std::string& text) {
    // Byte 0 takes the lowest eight bits: the value 0xAABBCCDDEEFF gives b[0] = 0xFF and b[5] =
    // 0xAA.
    const auto value = sysfs::bluetoothAddress(text);
    if (!value) return std::nullopt;
    bdaddr_t address{};
    for (int i = 0; i < 6; ++i)
        address.b[i] = static_cast<std::uint8_t>((*value >> (8 * i)) & 0xFF);
    return address;
}

// A non-blocking socket connecting to `address` (EINPROGRESS counts as started); none when the
// socket cannot be made or the connect fails at once.
template <class SocketAddress>
std::optional<OwnedDescriptor> startConnect(int type, int protocol, const SocketAddress& address) {
    OwnedDescriptor fd(::socket(AF_BLUETOOTH, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (!fd.isValid()) return std::nullopt;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        errno != EINPROGRESS)
        return std::nullopt;
    return fd;
}

// A socket becomes writable when its connect fails as well as when it succeeds, so the outcome has
// to be read from SO_ERROR.
bool connectSucceeded(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

}  // namespace linux_classic_platform

using namespace linux_classic_platform;

// One SDP read: connect over L2CAP, then each request of the query and its response, all within
// one deadline. Its end is posted to the platform, which then drops it.
class LinuxClassicPlatform::SdpRead {
  public:
    using End = std::move_only_function<void(std::optional<std::vector<SdpRecord>>)>;

    SdpRead(OwnedDescriptor fd, MonotonicClock::TimePoint deadline, End end)
        : fd_(std::move(fd)), deadline_(deadline), end_(std::move(end)) {}
    // The watch's callbacks hold a bare `this`, so the watch must end before the object does.
    // After `detach` the pointer is null and the executor is left alone.
    ~SdpRead() {
        if (watch_ && executor_) executor_->unwatch(*watch_);
    }
    // The executor is going: its watches end with it.
    void detach() { executor_ = nullptr; }

    // The object has to be kept alive by its owner from here on; `startRead` does so by storing it
    // in `reads_` first.
    void start(ThreadExecutor& executor) {
        executor_ = &executor;
        watch_ = executor.watch(
            fd_.get(),
            [this]() -> ThreadExecutor::Interest {
                // Once `end_` is gone the read is over, and nothing more is asked for until the
                // posted job drops the object.
                if (!end_) return {};
                // Writable means the connect has completed, readable that a response has arrived.
                // The same deadline is given in both phases, so a slow connect leaves less time
                // for the answers.
                return {isConnecting_ ? short(POLLOUT) : short(POLLIN), deadline_};
            },
            [this](short revents) { ready(revents); });
    }

  private:
    // One step of the read: finish the connect and send the first request, or take one response
    // and let the query decide whether another request follows.
    void ready(short revents) {
        if (!end_) return;
        if (revents == 0) return finish(std::nullopt);  // the deadline passed
        if (isConnecting_) {
            if (!connectSucceeded(fd_.get())) return finish(std::nullopt);
            isConnecting_ = false;
            return send();
        }
        // Each message arrives whole in one receive on this packet socket, and whatever does not
        // fit the buffer would be lost, hence the largest size.
        Bytes pdu(largestPDU);
        const ssize_t n = ::recv(fd_.get(), pdu.data(), pdu.size(), MSG_DONTWAIT);
        // Nothing to take yet: the watch stays and the deadline goes on running.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // Zero means the other side closed the channel before the query was complete, which counts
        // as a failure.
        if (n <= 0) return finish(std::nullopt);
        pdu.resize(static_cast<std::size_t>(n));
        switch (query_.take(pdu)) {
            case SdpQuery::Step::more:
                return send();
            case SdpQuery::Step::done:
                return finish(query_.records());
            case SdpQuery::Step::failed:
                return finish(std::nullopt);
        }
    }
    void send() {
        // For a continued answer the query makes the next request, so it has to have taken the
        // previous response first.
        const Bytes request = query_.request();
        // The request must go out in one piece, so a short or refused send ends the read.
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that could
        // kill the process.
        if (::send(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size()))
            finish(std::nullopt);
    }
    void finish(std::optional<std::vector<SdpRecord>> records) {
        // Moved out and cleared before the call, so the end is reported once and `ready` ignores
        // later events. The explicit null is needed because a moved-from function is not
        // guaranteed to be empty.
        End end = std::move(end_);
        end_ = nullptr;
        end(std::move(records));
    }

    OwnedDescriptor fd_;
    MonotonicClock::TimePoint deadline_;
    End end_;
    SdpQuery query_;
    bool isConnecting_ = true;
    ThreadExecutor* executor_ = nullptr;
    std::optional<ThreadExecutor::WatchId> watch_;
};

// One stream's connect: the socket's connect completing (or failing, or running past its bound).
class LinuxClassicPlatform::StreamConnect {
  public:
    // `opened` receives the connected socket, or none on failure or timeout.
    StreamConnect(OwnedDescriptor fd, MonotonicClock::TimePoint deadline, Opened opened)
        : fd_(std::move(fd)), deadline_(deadline), opened_(std::move(opened)) {}
    ~StreamConnect() {
        if (watch_ && executor_) executor_->unwatch(*watch_);
    }
    // The executor is going: its watches end with it.
    void detach() { executor_ = nullptr; }

    // `done` runs once the answer is given, to drop this.
    void start(ThreadExecutor& executor, std::move_only_function<void()> done) {
        executor_ = &executor;
        done_ = std::move(done);
        watch_ = executor.watch(
            fd_.get(),
            [this]() -> ThreadExecutor::Interest {
                if (!opened_) return {};
                return {short(POLLOUT), deadline_};
            },
            [this](short revents) {
                if (!opened_) return;
                // Taken out first, as in `SdpRead::finish`, so a further event cannot answer a
                // second time.
                Opened opened = std::move(opened_);
                opened_ = nullptr;
                // Zero `revents` stands for the deadline passing. On success the descriptor's
                // ownership moves to the receiver; on failure it stays here and is closed with
                // this object.
                if (revents != 0 && connectSucceeded(fd_.get()))
                    opened(std::move(fd_));
                else
                    opened(std::nullopt);
                // `done_` destroys this object and its watch, which must not happen while the
                // watch's own callback is running, so it is posted as a later job.
                executor_->post(std::move(done_));
            });
    }

  private:
    OwnedDescriptor fd_;
    MonotonicClock::TimePoint deadline_;
    Opened opened_;
    std::move_only_function<void()> done_;
    ThreadExecutor* executor_ = nullptr;
    std::optional<ThreadExecutor::WatchId> watch_;
};

const Log LinuxClassicPlatform::log("bluetooth");

// The object has to be owned by a shared_ptr, because the asynchronous callbacks get hold of it
// through `weak_from_this`.
std::shared_ptr<LinuxClassicPlatform> LinuxClassicPlatform::make(
    std::shared_ptr<BluezConnection> connection) {
    return std::shared_ptr<LinuxClassicPlatform>(new LinuxClassicPlatform(std::move(connection)));
}

LinuxClassicPlatform::LinuxClassicPlatform(std::shared_ptr<BluezConnection> connection)
    : connection_(std::move(connection)) {}

// Creates the executor on first use, once even with several callers. Other methods use `executor_`
// directly, so `activate`, which comes through here, must have run before them.
ThreadExecutor& LinuxClassicPlatform::thread() {
    std::call_once(started_, [this] { executor_ = std::make_unique<ThreadExecutor>(".classic"); });
    return *executor_;
}

// The order matters: subscriptions end first, then the reads and connects forget the executor,
// then the executor goes. They are destroyed with the maps after this body, and without `detach`
// their destructors would call an executor that no longer exists.
LinuxClassicPlatform::~LinuxClassicPlatform() {
    for (const auto subscription : subscriptions_)
        connection_->unsubscribe(subscription);
    // The executor's watches end with it; the reads and connects close their descriptors after.
    for (auto& [id, read] : reads_)
        read->detach();
    for (auto& [id, pending] : connects_)
        pending->detach();
    executor_.reset();
}

// A later call replaces the callback but does not open the connection again. The callback is
// stored before opening, so the first change already finds it.
void LinuxClassicPlatform::activate(std::function<void()> onChange) {
    onChange_ = std::move(onChange);
    if (isActive_) return;
    isActive_ = true;
    connection_->open(thread().weak(), [weak = weak_from_this()](bool isOpen) {
        if (const auto self = weak.lock()) self->opened(isOpen);
    });
}

void LinuxClassicPlatform::opened(bool isOpen) {
    if (!isOpen) {
        // Without the bus the list can no longer be kept current, so it is emptied. Clearing
        // `owner_` along with it leaves no sender for signals to be matched against.
        devices_.clear();
        owner_.reset();
        changed();
        return;
    }
    if (!subscriptions_.empty()) return;
    const auto weak = weak_from_this();
    const auto to = thread().weak();
    // Subscribed before the objects are read, so a change that falls after the reading is not
    // missed.
    subscriptions_.push_back(
        connection_->subscribe("type='signal',interface='org.freedesktop.DBus.ObjectManager'", to,
                               [weak](const BluezConnection::Signal& signal) {
                                   const auto self = weak.lock();
                                   if (!self || signal.sender != self->owner_) return;
                                   // The subscription covers the whole ObjectManager interface, so
                                   // the two signals are told apart here.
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
    // Signals count only from BlueZ itself: another program on the bus may send the same shape.
    connection_->call(
        {"org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner"},
        [](sd_bus_message* message) { return sd_bus_message_append(message, "s", bluez); }, to,
        [weak](BluezConnection::Reply reply) {
            const auto self = weak.lock();
            if (!self) return;
            if (reply.error) {
                // A refusal by the bus policy is remembered apart from other errors, such as BlueZ
                // not running.
                if (reply.error->name == denied) self->isDenied_ = true;
                return;
            }
            // The reply carries the unique bus name behind "org.bluez", which is what signals bear
            // as their sender. It is stored before the objects are requested, so signals sent
            // after the snapshot already pass the sender test.
            self->owner_ = reply.values.empty() ? std::nullopt : reply.values[0].string();
            if (self->owner_) self->readObjects();
        });
}

// Replaces the whole device list with BlueZ's present objects. An error or a reply of another
// shape leaves the list as it was.
void LinuxClassicPlatform::readObjects() {
    connection_->call(
        {bluez, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"}, nullptr,
        thread().weak(), [weak = weak_from_this()](BluezConnection::Reply reply) {
            const auto self = weak.lock();
            if (!self) return;
            if (reply.error) {
                if (reply.error->name == denied) self->isDenied_ = true;
                log.notice("BlueZ: GetManagedObjects falla ({})", reply.error->name);
                return;
            }
            const auto objects = reply.values.empty() ? std::nullopt : reply.values[0].entries();
            if (!objects || reply.values[0].signature != "a{oa{sa{sv}}}") return;
            // Cleared only after the reply has passed its checks, so devices that no longer exist
            // disappear and a bad reply costs nothing.
            self->devices_.clear();
            for (const auto& [path, interfaces] : *objects)
                self->addInterfaces(path, *interfaces);
            self->changed();
        });
}

void LinuxClassicPlatform::interfacesAdded(const BluezConnection::Signal& signal) {
    if (signal.values.size() != 2 || !signal.values[0].path()) return;
    addInterfaces(*signal.values[0].path(), signal.values[1]);
    changed();
}

// Shared by the full reading and the InterfacesAdded signal. Adapters and other objects come
// through here too, and are passed over because they lack the Device1 interface.
void LinuxClassicPlatform::addInterfaces(const std::string& path, const DBusValue& interfaces) {
    const auto each = interfaces.entries();
    if (!each || interfaces.signature != "a{sa{sv}}") return;
    for (const auto& [interface, properties] : *each)
        if (interface == device1)
            if (const auto values = properties->entries()) applyDevice(path, *values);
}

// An object can lose other interfaces and still be a device, so its entry goes only when Device1
// is among those named. Erasing an unknown path does nothing.
void LinuxClassicPlatform::interfacesRemoved(const BluezConnection::Signal& signal) {
    const auto path = signal.values.size() == 2 ? signal.values[0].path() : std::nullopt;
    const auto interfaces = path ? signal.values[1].strings() : std::nullopt;
    if (!interfaces) return;
    for (const std::string& interface : *interfaces)
        if (interface == device1) devices_.erase(*path);
    changed();
}

// Carries just the properties that changed. A path not yet in the list is ignored, since
// `applyDevice` would otherwise create a device from a fragment.
void LinuxClassicPlatform::propertiesChanged(const BluezConnection::Signal& signal) {
    const auto interface = signal.values.size() >= 2 ? signal.values[0].string() : std::nullopt;
    const auto values = interface ? signal.values[1].entries() : std::nullopt;
    if (!values || *interface != device1 || !devices_.contains(signal.path)) return;
    applyDevice(signal.path, *values);
    changed();
}

// Merges into the entry for `path`, creating it if needed. Properties that are not named keep
// their values, and a value of an unexpected type is skipped, so a signal with only "Connected"
// leaves name and address untouched.
void LinuxClassicPlatform::applyDevice(
    const std::string& path,
    const std::vector<std::pair<std::string, const DBusValue*>>& properties) {
    Device& device = devices_[path];
    for (const auto& [name, boxed] : properties) {
        const DBusValue& value = boxed->unboxed();
        if (name == "Name") {
            if (const auto text = value.string()) device.name = *text;
        } else if (name == "Address") {
            // Only a well-formed address names a device: it is the unit of its candidate.
            if (const auto text = value.string(); text && sysfs::bluetoothAddress(*text))
                device.address = *text;
        } else if (name == "Class") {
            // The D-Bus type "u" is an unsigned 32-bit number, so the narrowing below loses
            // nothing.
            const auto* number = std::get_if<std::uint64_t>(&value.scalar);
            if (value.signature == "u" && number)
                device.deviceClass = static_cast<std::uint32_t>(*number);
        } else if (name == "Paired") {
            if (const auto on = value.boolean()) device.isPaired = *on;
        } else if (name == "Connected") {
            if (const auto on = value.boolean()) device.isConnected = *on;
        }
    }
}

// Runs after each update of the list. Dropping a disconnected device's entry makes `records` read
// afresh after a reconnect, and makes `readEnded` discard the result of a read still under way.
void LinuxClassicPlatform::changed() {
    // Records are kept for one connection.
    std::erase_if(records_, [&](const auto& item) { return !isConnected(item.first); });
    if (onChange_) onChange_();
}

// The class number holds the major class in bits 8 to 12 and the minor in bits 2 to 7. For 0x2508,
// 0x25 & 0x1F gives major 5, and 0x942 & 0x3F gives minor 2.
std::vector<ClassicPlatform::Paired> LinuxClassicPlatform::pairedDevices() {
    std::vector<Paired> paired;
    for (const auto& [path, device] : devices_)
        if (device.isPaired && !device.address.empty())
            paired.push_back(
                Paired{.address = device.address,
                       .name = device.name,
                       .classMajor = static_cast<int>((device.deviceClass >> 8) & 0x1F),
                       .classMinor = static_cast<int>((device.deviceClass >> 2) & 0x3F),
                       .isConnected = device.isConnected});
    return paired;
}

// Devices are keyed by object path, so an address has to be searched for. A device that is
// connected but not paired does not count.
bool LinuxClassicPlatform::isConnected(const std::string& address) {
    for (const auto& [path, device] : devices_)
        if (device.address == address && device.isPaired && device.isConnected) return true;
    return false;
}

// Returns at once with what is known so far. The first call for a connected device creates its
// entry and starts the read; later calls find the entry and start nothing, even after a failure,
// which is left to `readAgain`.
ClassicPlatform::Records LinuxClassicPlatform::records(const std::string& address) {
    if (!isConnected(address)) return {};
    const auto [it, isNew] = records_.try_emplace(address);
    if (isNew) startRead(address);
    return it->second.known;
}

// Repeats a read only if the last one failed and none is running. Success sets `failures` to 0, so
// records once read are kept until the device disconnects.
void LinuxClassicPlatform::readAgain(const std::string& address) {
    const auto it = records_.find(address);
    if (!isConnected(address) || it == records_.end() || it->second.reading != 0 ||
        it->second.known.failures == 0)
        return;
    startRead(address);
}

void LinuxClassicPlatform::startRead(const std::string& address) {
    // The job number marks this read as the current one for the address; 0 in `reading` means that
    // none is running.
    const std::uint64_t read = ++lastJob_;
    records_[address].reading = read;
    const auto ended = [weak = weak_from_this(), address,
                        read](std::optional<std::vector<SdpRecord>> records) {
        const auto self = weak.lock();
        if (!self) return;
        // Ended inside its own watch, or inside the source's refresh: handled as a later job.
        self->executor_->post([weak, address, read, records = std::move(records)]() mutable {
            // Locked a second time because the platform may be gone before the posted job runs.
            if (const auto platform = weak.lock())
                platform->readEnded(address, read, std::move(records));
        });
    };
    const auto target = socketAddress(address);
    std::optional<OwnedDescriptor> fd;
    if (target) {
        sockaddr_l2 l2{};
        l2.l2_family = AF_BLUETOOTH;
        // L2CAP socket addresses take the PSM in little-endian order, whatever the host's own.
        l2.l2_psm = htobs(sdpPSM);
        l2.l2_bdaddr = *target;
        fd = startConnect(SOCK_SEQPACKET, BTPROTO_L2CAP, l2);
    }
    if (!fd) {
        log.debug("clásico: SDP no se puede abrir ({})", errno);
        // Takes the same path as a read that fails later, so the failure is counted and announced
        // there too.
        ended(std::nullopt);
        return;
    }
    // The deadline is set here, once, for the connect and all exchanges that follow.
    auto sdp = std::make_shared<SdpRead>(
        std::move(*fd), MonotonicClock::deadline(executor_->clock().now(), sdpWait), ended);
    reads_[read] = sdp;
    sdp->start(*executor_);
}

// The read object is dropped in every case, but its result counts only if it is still the current
// read. If read 4 ends after a disconnect and a reconnect that began read 5, `reading` holds 5 and
// the result of 4 is discarded.
void LinuxClassicPlatform::readEnded(const std::string& address, std::uint64_t read,
                                     std::optional<std::vector<SdpRecord>> records) {
    reads_.erase(read);
    const auto it = records_.find(address);
    if (it == records_.end() || it->second.reading != read) return;  // disconnected meanwhile
    it->second.reading = 0;
    Records& known = it->second.known;
    known.isPending = false;
    if (records) {
        known.records = std::move(*records);
        known.failures = 0;
    } else {
        log.debug("clásico: SDP sin respuesta útil");
        ++known.failures;
    }
    // Tells the listener to ask `records` again, after a failure as well as a success.
    if (onChange_) onChange_();
}

// Starts an RFCOMM connect to `channel` and answers through `opened`, with none for a malformed
// address, a failed connect or a timeout.
void LinuxClassicPlatform::connect(const std::string& address, std::uint8_t channel,
                                   Opened opened) {
    const auto target = socketAddress(address);
    std::optional<OwnedDescriptor> fd;
    if (target) {
        sockaddr_rc rc{};
        rc.rc_family = AF_BLUETOOTH;
        rc.rc_bdaddr = *target;
        rc.rc_channel = channel;
        fd = startConnect(SOCK_STREAM, BTPROTO_RFCOMM, rc);
    }
    if (!fd) {
        // Posted instead of called here, so the caller is not re-entered before `connect` has
        // returned.
        executor_->post([opened = std::move(opened)]() mutable { opened(std::nullopt); });
        return;
    }
    // Reads and connects draw on the same counter, so a number is not shared between them.
    const std::uint64_t job = ++lastJob_;
    auto pending = std::make_shared<StreamConnect>(
        std::move(*fd), MonotonicClock::deadline(executor_->clock().now(), connectWait),
        std::move(opened));
    // Stored before the start because the watch's callbacks point at the object; the job passed
    // below removes it once the answer is given.
    connects_[job] = pending;
    pending->start(*executor_, [weak = weak_from_this(), job] {
        if (const auto self = weak.lock()) self->connects_.erase(job);
    });
}

// Waits without a deadline until `unwatch`. The event bits are not passed on, so `onReadable` has
// to learn of a hang-up or an error from its own read.
ClassicPlatform::WatchId LinuxClassicPlatform::watch(int fd, std::function<void()> onReadable) {
    return executor_->watch(
        fd, [] { return ThreadExecutor::Interest{.events = POLLIN}; },
        [onReadable = std::move(onReadable)](short) { onReadable(); });
}

void LinuxClassicPlatform::unwatch(WatchId watch) {
    executor_->unwatch(watch);
}

}  // namespace cobaltine
