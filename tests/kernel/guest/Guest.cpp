// The program the kernel bench runs inside a virtual machine booted with Debian's kernel and no
// udev: the Linux HID backend against real hidraw nodes of devices emulated behind /dev/uhid
// (on the USB and the Bluetooth bus) and of a USB gadget on the dummy controller. Prints one
// line per check and "kernel bench: pass" when all held.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/ExchangeFigures.h"
#include "device_hid/EventChannel.h"
#include "device_hid/HIDFeatureTransport.h"
#include "device_hid/HIDMonitor.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/InputMonitoring.h"
#include "device_hid/LowEnergyReportChannel.h"
#include "device_hid/ProfileMonitor.h"
#include "device_hid/SystemMonitor.h"
#include "device_hid/USBTransport.h"
#include "device_hid/linux/LinuxHidBackend.h"
#include "emulators/hid/EchoHidDevice.h"
#include "tests/device_hid/HidDevices.h"
#include "tests/kernel/guest/Gadget.h"
#include "tests/kernel/guest/CorsairChecks.h"
#include "tests/kernel/guest/InputChecks.h"
#include "tests/kernel/guest/LogitechChecks.h"
#include "tests/kernel/guest/RazerChecks.h"
#include "tests/kernel/guest/RemapperChecks.h"
#include "tests/kernel/guest/TurtleBeachChecks.h"
#include "tests/kernel/guest/UhidHost.h"
#include "tests/kernel/guest/ViaChecks.h"

using namespace cobaltine;
using namespace cobaltine::kernelbench;

namespace {

// The upper bound of one wait for an event or a list; a wait ends as soon as its condition holds.
constexpr auto eventWait = std::chrono::seconds(20);
constexpr HIDUsage mouse{0x01, 0x02};
constexpr HIDUsage keyboard{0x01, 0x06};
constexpr HIDUsage vendor{0xFF00, 0x01};

int failures = 0;

// Flushes after each line, so that results already printed are not lost if the program or the
// virtual machine stops early. Failures are only counted, and the run goes on.
void check(bool holds, const std::string& what) {
    std::printf("%s: %s\n", holds ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!holds) ++failures;
}

// Counts the feature requests that reach the kernel.
class CountingSyscalls final : public HidrawSyscalls {
  public:
    long setFeature(int fd, std::span<std::uint8_t> report) override {
        // Counted before the call is passed on, so requests that fail are in the figure too.
        ++calls;
        return HidrawSyscalls::setFeature(fd, report);
    }
    long getFeature(int fd, std::span<std::uint8_t> report) override {
        ++calls;
        return HidrawSyscalls::getFeature(fd, report);
    }
    std::atomic<std::uint64_t> calls = 0;
};

// A queue between the backend's watch, which adds, and the checks, which take events out by kind.
// Events not asked for stay in it, which lets main find duplicates at the end.
class Events {
  public:
    void add(const HidNodeEvent& event) {
        std::lock_guard guard(lock_);
        events_.push_back(event);
        changed_.notify_all();
    }
    // The next event of that kind, waiting for it.
    std::optional<HidNode> next(HidNodeEvent::Kind kind) {
        std::unique_lock guard(lock_);
        std::optional<HidNode> found;
        // The predicate does the taking: under the lock it finds the oldest event of the kind,
        // copies its node and erases it. It is tested before the first wait, so an event already
        // queued returns at once. On a timeout the result stays empty.
        changed_.wait_for(guard, eventWait, [&] {
            const auto it = std::find_if(events_.begin(), events_.end(),
                                         [&](const auto& e) { return e.kind == kind; });
            if (it == events_.end()) return false;
            found = it->node;
            // Erases just this event. With arrived A, removed A, arrived B queued, asking for a
            // removal leaves both arrivals in their order.
            events_.erase(it);
            return true;
        });
        return found;
    }

    [[nodiscard]] std::size_t left() {
        std::lock_guard guard(lock_);
        return events_.size();
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<HidNodeEvent> events_;
};

// Usage Page, Usage, Collection (Application), one 8-bit field of `count`, End Collection.
Bytes collection(HIDUsage usage, std::uint8_t main, std::uint8_t count) {
    // The page goes in low byte first and the usage as one byte, so a usage above 0xFF would be
    // cut. `main` is the item that ends the field: 0x81 input, 0x91 output, 0xB1 feature. For the
    // vendor usage, 0xB1 and 90 this gives 06 00 FF 09 01 A1 01 75 08 95 5A 09 01 B1 02 C0.
    return {0x06,
            static_cast<std::uint8_t>(usage.page),
            static_cast<std::uint8_t>(usage.page >> 8),
            0x09,
            static_cast<std::uint8_t>(usage.usage),
            0xA1,
            0x01,
            0x75,
            0x08,
            0x95,
            count,
            0x09,
            0x01,
            main,
            0x02,
            0xC0};
}

Bytes joined(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Starts 5A 5D 54. Since 7 is odd, the values repeat only after 256 bytes, so a report that comes
// back shifted, or with bytes swapped, does not compare equal.
Bytes pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(0x5A ^ (i * 7));
    return bytes;
}

// A device that talks in input and output reports behind uhid: `reply` answers each output
// report, and GET_REPORT of an input report gives the current `input`.
class ReportingDevice final : public EmulatedHidDevice {
  public:
    using Reply = std::function<void(ByteView report)>;

    explicit ReportingDevice(Bytes descriptor) : descriptor_(std::move(descriptor)) {}

    HidNodeProperties properties() const override { return {.reportDescriptor = descriptor_}; }
    AnyStatus output(std::uint8_t, ByteView report) override {
        // The reply is copied under the lock and called after it is released. A reply may call
        // setInput, as the one in lowEnergyReports does, and that takes the same non-recursive
        // mutex; calling it under the lock would deadlock.
        Reply reply;
        {
            std::lock_guard guard(lock_);
            reply = reply_;
        }
        if (reply) reply(report);
        return {};
    }
    AnyResult<Bytes> getInput(std::uint8_t, std::size_t length) override {
        std::lock_guard guard(lock_);
        Bytes value = input_;
        // Cuts a value longer than the request; a shorter one goes back at its own length, without
        // padding.
        if (value.size() > length) value.resize(length);
        return value;
    }

    // An empty function switches replies off. A call that has already copied the old reply may
    // still run it.
    void setReply(Reply reply) {
        std::lock_guard guard(lock_);
        reply_ = std::move(reply);
    }
    void setInput(Bytes value) {
        std::lock_guard guard(lock_);
        input_ = std::move(value);
    }

  private:
    const Bytes descriptor_;
    std::mutex lock_;
    Reply reply_;
    Bytes input_;
};

// Usage Page, Usage, Collection (Application), an output and an input report of `count` 8-bit
// fields (numbered `id` unless 0), End Collection.
Bytes exchange(HIDUsage usage, std::uint8_t id, std::uint8_t count) {
    Bytes d{
        0x06, static_cast<std::uint8_t>(usage.page),  static_cast<std::uint8_t>(usage.page >> 8),
        0x09, static_cast<std::uint8_t>(usage.usage), 0xA1,
        0x01};
    // The id item comes before both fields and holds for both. It adds a byte to each report: id 5
    // with 19 fields makes reports of 20 bytes.
    if (id != 0) d.insert(d.end(), {0x85, id});
    // Size and count are global items, stated once and still in force for the second field. A
    // usage is a local item that ends with each main item, so 09 01 is repeated before the input.
    d.insert(d.end(),
             {0x75, 0x08, 0x95, count, 0x09, 0x01, 0x91, 0x02, 0x09, 0x01, 0x81, 0x02, 0xC0});
    return d;
}

void uhidOnUsb(LinuxHidBackend& backend, Events& events, CountingSyscalls& counting) {
    // Neither collection has a report id: the mouse sends 4-byte input reports and the vendor
    // collection holds a 90-byte feature report.
    const Bytes descriptor = joined(collection(mouse, 0x81, 4), collection(vendor, 0xB1, 90));
    const auto device =
        std::make_shared<EchoHidDevice>(HidNodeProperties{.reportDescriptor = descriptor});
    // Declared outside the block, since the removal is compared with this node's name after the
    // host has gone.
    std::optional<HidNode> node;
    {
        UhidHost host(device, {.bus = 0x03,
                               .vendorID = 0x1532,
                               .productID = 0x0084,
                               .name = "Cobaltine Emulated Mouse"});
        check(host.isCreated(), "uhid device created on the USB bus");
        node = events.next(HidNodeEvent::Kind::arrived);
        check(node.has_value(), "uhid device arrives");
        if (!node) return;
        const HidNodeProperties& p = node->properties;
        check(p.vendorID == 0x1532 && p.productID == 0x0084, "uhid device ids");
        // The bus number makes the transport USB, but a uhid device has no USB device above it, so
        // the USB details must be absent.
        check(p.transport == "USB" && !p.usb && p.registryID != 0, "uhid device transport");
        check(p.product == "Cobaltine Emulated Mouse", "uhid device name");
        check(p.reportDescriptor == descriptor, "uhid device report descriptor");
        const HIDInterface interface = HIDProperties::interface(*node, true);
        // Both top-level collections are listed in descriptor order, and the first one gives the
        // interface its main usage.
        check(interface.usages == std::vector<HIDUsage>{mouse, vendor} &&
                  HIDUsage(interface.usagePage, interface.usage) == mouse,
              "uhid device usages");
        // These sizes leave out the id byte: 90 here, while the buffers passed to hidraw below
        // hold 91.
        check(interface.featureSize == 90 && interface.inputSize == 4 && interface.outputSize == 0,
              "uhid device report sizes");

        auto opened = backend.open(*node);
        check(opened.has_value(), "uhid node opens");
        if (!opened) return;
        HidConnection& connection = **opened;
        // hidraw expects the report number in the first byte, 0 for a device without numbered
        // reports. The request is thus one zero byte and the 90 bytes of payload.
        Bytes request(1, 0);
        const Bytes payload = pattern(90);
        request.insert(request.end(), payload.begin(), payload.end());
        check(connection.setFeature(request).has_value(), "feature report 0 set");
        const auto received = device->received();
        check(!received.empty() && received.back() == payload,
              "the device gets the 90 bytes without an id byte");
        const auto answer = connection.getFeature(0, 91);
        check(answer && *answer == request,
              "the answer comes back byte for byte, after the id byte");
        // Ten bytes from the device become 11 with the id byte in front, so the length must follow
        // the reply and not the 91 bytes asked for. The limit is lifted afterwards, before the
        // measurement.
        device->setReplyLimit(10);
        const auto cut = connection.getFeature(0, 91);
        check(cut && cut->size() == 11, "a short reply is as long as the device answered");
        device->setReplyLimit(std::nullopt);

        // One round is a set followed by a get, and the get is skipped when the set fails. The
        // last function reads the running count of feature calls from the counting syscalls.
        bench::measure(
            "hidraw over uhid, 90-byte set and get", 300,
            [&] {
                return connection.setFeature(request).has_value() &&
                       connection.getFeature(0, 91).has_value();
            },
            [&] { return counting.calls.load(); })
            .print();

        // The mouse's 4-byte input reports, those beginning with 0x11, through an event channel.
        const EventFormat format(vendor, 4, {{0, {0x11}}});
        auto channel = EventChannel::open(backend, *node, format, EventDelivery::queued);
        check(channel.has_value(), "event channel opens on the uhid node");
        if (channel) {
            const Bytes fitting{0x11, 0x01, 0x02, 0x03};
            // The report that does not fit is sent first. A channel that let both through would
            // hand out the one beginning with 0x22 and fail the next check.
            check(host.input(Bytes{0x22, 0x00, 0x00, 0x00}) && host.input(fitting),
                  "uhid device sends input reports");
            check((*channel)->receive(Seconds{5}) == fitting,
                  "the event channel receives the fitting report, not the other");
            (*channel)->close();
            check((*channel)->receive(Seconds{5}).error() == PeripheralError::transport,
                  "a closed event channel fails at once");
        }
    }
    // Leaving the block has destroyed the host and with it the kernel device, which is what causes
    // this event.
    const auto gone = events.next(HidNodeEvent::Kind::removed);
    check(gone && gone->name == node->name, "uhid device removal");
}

void uhidOnBluetooth(std::shared_ptr<LinuxHidBackend> backend, Events& events) {
    // Beside the mouse, feature report 5 of 20 bytes (the id counted) in a vendor collection.
    const Bytes features{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x05,
                         0x75, 0x08, 0x95, 0x13, 0x09, 0x01, 0xB1, 0x02, 0xC0};
    // The mouse collection comes first, so the node counts as a mouse; that is what makes the
    // permission matter below. In the feature report 0x13 is 19 fields, and the id makes 20 bytes.
    const auto device = std::make_shared<EchoHidDevice>(
        HidNodeProperties{.reportDescriptor = joined(collection(mouse, 0x81, 7), features)});
    {
        UhidHost host(device, {.bus = 0x05,
                               .vendorID = 0x1532,
                               .productID = 0x008A,
                               .name = "BSK V3 X HS",
                               .uniq = "c8:7f:54:a1:02:3b"});
        const auto node = events.next(HidNodeEvent::Kind::arrived);
        check(node.has_value(), "Bluetooth LE device arrives");
        if (!node) return;
        check(node->properties.transport == "Bluetooth Low Energy", "Bluetooth LE transport");
        // The six bytes of `uniq` read as one number, the first byte highest: c8:7f:54:a1:02:3b
        // becomes 0xC87F54A1023B.
        check(node->properties.location == 0xC87F54A1023B, "Bluetooth LE location is the address");
        check(HIDProperties::candidate(*node, "razer", 0x1532, "").serialNumber == "c87f54a1023b",
              "Bluetooth LE serial number");
        check(!node->properties.usb && !HIDProperties::interface(*node, false).number,
              "Bluetooth LE node has no USB interface");

        const HIDInterface interface = HIDProperties::interface(*node, false);
        // Captured by reference, so that setting it later changes what the same transport is told,
        // without opening another.
        bool granted = false;
        HIDFeatureTransport transport(backend, *node, 20, interface,
                                      [&granted](SystemPermission) { return granted; });
        check(transport.feature(5, 20).error() == AnyError(PeripheralError::notSupported),
              "the feature transport waits for input monitoring on a mouse");
        granted = true;
        Bytes report = pattern(20);
        // Overwrites the first byte of the pattern, since a numbered report has to begin with its
        // id, 5.
        report[0] = 0x05;
        check(transport.setFeature(report).has_value(), "feature report 5 set over hidraw");
        // Asks for 64 bytes but expects the 20 that the transport was made with.
        check(transport.feature(5, 64) == report,
              "feature report 5 comes back byte for byte, at the transport's length");
    }
    check(events.next(HidNodeEvent::Kind::removed).has_value(), "Bluetooth LE device removal");
}

// The candidate lists a monitor's listener hears, waited for.
class Lists {
  public:
    void add(std::vector<DeviceCandidate> list) {
        std::lock_guard guard(lock_);
        // The whole history is kept, not just the latest list, so that a check can also tell how
        // many lists were sent on the way.
        lists_.push_back(std::move(list));
        changed_.notify_all();
    }
    // Waits until the last list heard has `size` candidates.
    bool last(std::size_t size) {
        std::unique_lock guard(lock_);
        // Looks at the newest list alone; an earlier one of the right size does not count once
        // another has followed. Before the first list nothing matches, so waiting for 0 needs an
        // empty list to be reported. Returns false on a timeout.
        return changed_.wait_for(guard, eventWait,
                                 [&] { return !lists_.empty() && lists_.back().size() == size; });
    }
    // Returns a copy made under the lock, so the caller can read it while the monitor adds more.
    std::vector<std::vector<DeviceCandidate>> all() {
        std::lock_guard guard(lock_);
        return lists_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<DeviceCandidate>> lists_;
};

// A profile for any vendor, VIA style: it confirms the device with one exchange and then talks to
// it through a report channel.
void reportProfile(Events& events) {
    constexpr HIDUsage raw{0xFF60, 0x61};
    const ReportFormat format(32, {32}, {}, {Bytes{0x01}});
    std::atomic<int> probes = 0;
    const HIDProfile profile(
        "via", std::nullopt, std::nullopt, raw.page, raw.usage, std::nullopt,
        [&probes](ReportTransport& transport, const ReportFormat&) -> AnyResult<bool> {
            // Counted on entry, so an attempt whose write or answer fails is counted as well.
            ++probes;
            Bytes hello(32, 0);
            hello[0] = 0x01;
            // A failed write, a missing answer or one of the wrong length all give false, which
            // means not confirmed, rather than an error.
            if (!transport.write(hello)) return false;
            const auto answer = transport.receive(Seconds{5});
            return answer.has_value() && answer->size() == 32;
        },
        [format](int available) { return format.fitting(available); },
        [](std::shared_ptr<ReportTransport> transport, ReportFormat, DeviceCandidate,
           std::shared_ptr<OriginalStore>) {
            // The made device keeps the transport, which lets the check below exchange reports
            // over the very channel that the monitor opened.
            auto device = std::make_shared<testing::MadeDevice>();
            device->reports = std::move(transport);
            return device;
        });
    DriverCatalog catalog;
    catalog.profiles = {profile};
    const auto granted = [](SystemPermission) { return true; };
    const auto confirmations = std::make_shared<testing::MemoryConfirmations>();
    // The monitor has its own backend and so a watch apart from the one that fills `events`;
    // neither takes events from the other.
    ProfileMonitor monitor(
        std::make_shared<LinuxHidBackend>(LinuxHidBackend::Paths{.events = "kernel"}), profile,
        nullptr, Claims({catalog}, granted), confirmations, granted);
    Lists lists;
    // Started before the device exists, so the list of one has to come from the arrival.
    monitor.start([&lists](std::vector<DeviceCandidate> list) { lists.add(std::move(list)); });

    const auto device = std::make_shared<ReportingDevice>(exchange(raw, 0, 32));
    {
        UhidHost host(device,
                      {.vendorID = 0xFEED, .productID = 0x6060, .name = "Cobaltine Macropad"});
        // The device answers every output report with the same bytes and a 0x02 in its second.
        device->setReply([&host](ByteView report) {
            // The reply goes out as an input report. The length is tested before the second byte
            // is set, since a report could be shorter than two bytes.
            Bytes answer(report.begin(), report.end());
            if (answer.size() > 1) answer[1] = 0x02;
            (void)host.input(answer);
        });
        check(events.next(HidNodeEvent::Kind::arrived).has_value(), "the macropad arrives");
        check(lists.last(1), "the generic profile lists the macropad");
        const auto listed = lists.all().back();
        if (listed.size() == 1) {
            // Opening the listed candidate is what runs the confirmation exchange; being listed
            // does not need it, as the next check shows with its single probe.
            const auto opened = monitor.peripheral(listed[0]);
            check(opened.has_value(), "the macropad opens after its confirmation");
            check(probes == 1 &&
                      confirmations->history() ==
                          std::vector{ProtocolConfirmation::asked, ProtocolConfirmation::confirmed},
                  "the confirmation stored asked, probed once, then stored confirmed");
            if (opened) {
                auto& transport = *std::dynamic_pointer_cast<testing::MadeDevice>(*opened)->reports;
                // The request 01 33 33 ... must come back as 01 02 33 ..., with the rest
                // unchanged.
                Bytes request(32, 0x33);
                request[0] = 0x01;
                Bytes expected = request;
                expected[1] = 0x02;
                check(transport.write(request).has_value() &&
                          transport.receive(Seconds{5}) == expected,
                      "a request and its reply through the report channel");
            }
        }
    }
    // Both sides are checked: the kernel's removal event, and the monitor's list going back to
    // empty.
    check(events.next(HidNodeEvent::Kind::removed).has_value() && lists.last(0),
          "the macropad leaves");
}

// A Bluetooth LE node whose reply is learned by polling its input report.
void lowEnergyReports(std::shared_ptr<LinuxHidBackend> backend, Events& events) {
    constexpr HIDUsage channel{0xFF61, 0x01};
    const auto device = std::make_shared<ReportingDevice>(exchange(channel, 5, 19));
    // An input report of the full 20 bytes is in place before the device appears, so that the
    // polling has a defined starting value: id 5 and then zeros.
    Bytes idle(20, 0);
    idle[0] = 5;
    device->setInput(idle);
    {
        UhidHost host(device, {.bus = 0x05,
                               .vendorID = 0x1532,
                               .productID = 0x00AA,
                               .name = "LE Reports",
                               .uniq = "c8:7f:54:a1:02:3c"});
        // The reply to a request is its bytes with 0x80 added to the second.
        device->setReply([&device](ByteView report) {
            Bytes answer(report.begin(), report.end());
            if (answer.size() > 1) answer[1] = static_cast<std::uint8_t>(answer[1] + 0x80);
            // Changes what a read of the input report returns and sends nothing. The channel
            // therefore has to notice the difference by reading again.
            device->setInput(answer);
        });
        const auto node = events.next(HidNodeEvent::Kind::arrived);
        check(node && node->properties.transport == "Bluetooth Low Energy",
              "the Bluetooth LE report node arrives");
        if (node) {
            LowEnergyReportChannel transport(
                backend, *node, ReportFormat(20, {20}, {5}), 5,
                HIDProperties::interface(*node, false).listeningPermission(),
                [](SystemPermission) { return true; });
            // The request 05 01 00 ... turns into 05 81 00 ..., which differs from the idle report
            // in its second byte; an equal report could not be told from silence.
            Bytes request(20, 0);
            request[0] = 5;
            request[1] = 0x01;
            Bytes expected = request;
            expected[1] = 0x81;
            check(transport.write(request).has_value() && transport.receive(Seconds{5}) == expected,
                  "the Bluetooth LE channel sees the changed input report");
            // The device still returns the same answer to each read, so this shows that an
            // unchanged report is not delivered twice.
            check(transport.receive(Seconds{0.05}).error() == PeripheralError::timeout,
                  "and nothing more while it stays the same");
        }
        // Drops the reply, which refers to the local device pointer, while the device is still
        // hosted.
        device->setReply({});
    }
    check(events.next(HidNodeEvent::Kind::removed).has_value(), "the Bluetooth LE node leaves");
}

// Input monitoring as root and as an unprivileged user, on a node only root may open.
void permission(LinuxHidBackend& backend, const HidNode& node) {
    // The premise of the checks below: with a wider mode or another owner, the unprivileged user
    // might be able to open the node, and the result would say nothing about the permission.
    struct stat file {};
    const bool onlyRoot = ::stat(("/dev/" + node.name).c_str(), &file) == 0 &&
                          (file.st_mode & 0777) == 0600 && file.st_uid == 0;
    check(onlyRoot, "the gadget's node is root's, mode 0600");
    // A shared pointer that owns nothing: its deleter is empty because the backend belongs to
    // main, which outlives this call.
    const auto shared = std::shared_ptr<LinuxHidBackend>(&backend, [](LinuxHidBackend*) {});
    check(InputMonitoring(shared, {0x1209}).isGranted(), "root is granted input monitoring");
    // The child gives up root for good while the parent stays root for the rest of the bench. It
    // changes its group first, as it could no longer do so after changing the user. Its exit
    // status is its answer: 0 not granted, 1 granted, 2 could not change user. _exit leaves
    // without running the exit handlers copied from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        // nobody
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        ::_exit(InputMonitoring(shared, {0x1209}).isGranted() ? 1 : 0);
    }
    int status = -1;
    // A failed fork gives -1, which skips the wait and fails the check.
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    check(waited && WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "an unprivileged user is not granted input monitoring");
    check(InputMonitoring(shared, {0x05AC}).isGranted(), "another vendor's nodes do not count");
}

void gadget(LinuxHidBackend& backend, Events& events) {
    // A monitor of its own selects the gadget's nodes once their location is complete.
    Lists lists;
    HIDMonitor monitor(
        std::make_shared<LinuxHidBackend>(LinuxHidBackend::Paths{.events = "kernel"}), ".bench",
        std::vector{HIDMatching::vendor(0x1209)},
        [](const std::vector<HidNode>& nodes, const IsComplete& isComplete) {
            // Built afresh from the nodes given. A node whose location is not complete yet is left
            // out, and can be selected when the function is called again.
            HIDMonitor::Selection selection;
            for (const HidNode& node : nodes)
                if (isComplete(node.properties.location))
                    HIDMonitor::add(selection, HIDProperties::candidate(node, "bench", 0x1209, "-"),
                                    node);
            return selection;
        },
        [](const HIDMonitor::Selection&) {});
    monitor.start([&lists](std::vector<DeviceCandidate> list) { lists.add(std::move(list)); });

    // The unclaimed monitor of the gadget's vendor: its brand has a profile that takes none of
    // the gadget's interfaces.
    DriverCatalog bench;
    bench.brand = "Bench";
    // The profile asks for usage 0x02 on page 0xFF00. The gadget offers the keyboard usage and
    // 0x01 on that page, so neither of its interfaces matches and the device stays unclaimed.
    bench.features = {FeatureProfile(
        "bench-features", 0x1209, std::nullopt, {0xFF00, 0x02}, FeatureFormat({{5, 64}, {6, 20}}),
        std::nullopt, false,
        [](std::shared_ptr<FeatureExchange>, DeviceCandidate, HIDInterface,
           std::shared_ptr<OriginalStore>) { return std::make_shared<testing::MadeDevice>(); })};
    // The lists before their monitor, so that the monitor, which may still hear the gadget leave,
    // ends first.
    Lists unclaimedLists;
    SystemMonitor unclaimed(
        std::make_shared<LinuxHidBackend>(LinuxHidBackend::Paths{.events = "kernel"}), 0x1209,
        Claims({bench}, [](SystemPermission) { return true; }));
    unclaimed.start([&unclaimedLists](std::vector<DeviceCandidate> list) {
        unclaimedLists.add(std::move(list));
    });

    // Eight 8-bit key fields, which agrees with the report length of 8 below; the joined byte
    // closes the collection.
    const Bytes keyboardDescriptor =
        joined({0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x75, 0x08, 0x95, 0x08, 0x81, 0x00},
               {0xC0});
    // The order counts: the keyboard becomes interface 0 and the vendor function interface 1, as
    // checked further down.
    Gadget gadget(
        0x0123,
        {{.subClass = 1, .protocol = 1, .reportLength = 8, .descriptor = keyboardDescriptor},
         {.subClass = 0,
          .protocol = 0,
          .reportLength = 64,
          .descriptor = collection(vendor, 0x81, 64)}});
    check(gadget.error().empty(), "gadget made " + gadget.error());
    check(gadget.bind(), "gadget bound to the dummy controller " + gadget.error());
    std::vector<HidNode> nodes;
    // The two nodes may arrive in either order, so they are collected first and then sorted by
    // interface number. Both are needed, as the checks index them.
    for (int i = 0; i < 2; ++i)
        if (auto node = events.next(HidNodeEvent::Kind::arrived)) nodes.push_back(*node);
    check(nodes.size() == 2, "the gadget's two HID nodes arrive");
    if (nodes.size() != 2) return;
    std::sort(nodes.begin(), nodes.end(), [](const HidNode& a, const HidNode& b) {
        return USBTransport::usbPath(a) < USBTransport::usbPath(b);
    });
    const HidNodeProperties& first = nodes[0].properties;
    check(first.transport == "USB" && nodes[1].properties.transport == "USB", "gadget transport");
    // Zero is ruled out first, since two nodes without a location would also compare equal.
    check(first.location != 0 && first.location == nodes[1].properties.location,
          "one location for both nodes");
    check(USBTransport::usbPath(nodes[0]) == 0 && USBTransport::usbPath(nodes[1]) == 1,
          "interface numbers");
    // Read through one node, yet it must name both interfaces, as it describes the whole device.
    check(USBTransport::hidInterfaces(nodes[0]) == std::set<int>{0, 1}, "declared HID interfaces");
    const auto line = USBTransport::descriptor(nodes[1]);
    // The values come from the gadget's making: 0123 is its bcdDevice, 03 is the HID class, and
    // 01/01 and 00/00 are the subclass and protocol of the two functions.
    check(line == "usb class 00/00/00 bcdDevice 0123 interfaces [0:03/01/01 1:03/00/00]",
          "descriptor line " + line.value_or("none"));
    check(first.vendorID == 0x1209 && first.productID == 0x0001 && first.versionNumber == 0x0123,
          "gadget ids and version");
    check(first.product == "Bench Gadget" && first.manufacturer == "Cobaltine" &&
              first.serialNumber == "GADGET-42",
          "gadget texts");
    check(HIDUsage(HIDProperties::interface(nodes[0], false).usagePage,
                   HIDProperties::interface(nodes[0], false).usage) == keyboard,
          "gadget keyboard usage");
    auto transport = USBTransport::make(backend, nodes[1], 64);
    check(transport.has_value(), "USB transport opens on the gadget");
    if (transport) {
        // Printed and not checked, so a failed read does not count against the run; what is
        // checked is that the transport opens.
        const auto answer = (*transport)->receive();
        std::printf("gadget feature read: %s, %zu bytes\n", answer ? "answered" : "failed",
                    answer ? answer->size() : 0);
    }
    // One list in total means that no list with a single node came before the one with both.
    check(lists.last(2) && lists.all().size() == 1,
          "the monitor selects both gadget nodes at once, when the location is complete");
    // The three answers are taken in one sync call and returned by value, so they can be checked
    // after it has ended.
    const auto [complete, lines, interfaces] = monitor.sync([&](const HIDMonitor::Selection&) {
        const std::int64_t at = first.location;
        return std::tuple(monitor.isComplete(at), monitor.detection(at), monitor.interfaces(at));
    });
    check(complete && interfaces.size() == 2, "the monitor finds the location complete");
    check(lines == std::vector<std::string>{"interfaces expected [0 1] present [0 1]", *line},
          "the monitor's detection lines");
    // One entry for two nodes: this monitor lists by device, unlike the one above, which lists
    // both interfaces.
    check(unclaimedLists.last(1), "the unclaimed monitor lists the gadget as one device");
    if (unclaimedLists.all().back().size() == 1) {
        const auto device = unclaimed.peripheral(unclaimedLists.all().back()[0]);
        const auto report = device ? (*device)->report() : std::vector<std::string>{};
        // The ids are printed in hexadecimal without leading zeros, so product 0x0001 shows as 1.
        check(!report.empty() && report[0] == "system USB 1209:1 interfaces 2",
              "its report line " + (report.empty() ? std::string("none") : report[0]));
    }
    // Has to run while the gadget is bound, as it looks at the node's file in /dev.
    permission(backend, nodes[0]);
    check(gadget.unbind(), "gadget unbound");
    // Counts the two removals, so that none is left over for the groups that follow, which wait by
    // kind.
    int removed = 0;
    for (int i = 0; i < 2; ++i)
        removed += events.next(HidNodeEvent::Kind::removed).has_value() ? 1 : 0;
    check(removed == 2, "both gadget nodes leave when unbound");
    check(lists.last(0), "the monitor's list empties when the gadget leaves");
}

}  // namespace

int main() {
    // Shared by the backend, which calls through it, and by uhidOnUsb, which reads its count.
    auto counting = std::make_shared<CountingSyscalls>();
    LinuxHidBackend backend({.events = "kernel"}, counting);
    Events events;
    // Declared after the events that its callback writes to, so it is destroyed before them.
    std::unique_ptr<HidSubscription> watch;
    {
        const auto device = std::make_shared<EchoHidDevice>(
            HidNodeProperties{.reportDescriptor = collection(vendor, 0xB1, 8)});
        // Held by pointer so that it can be taken away at a chosen point, while the watch is
        // running.
        auto early = std::make_unique<UhidHost>(
            device, UhidHost::Identity{.vendorID = 0x1209, .productID = 0x0002, .name = "Early"});
        const auto deadline = std::chrono::steady_clock::now() + eventWait;
        // Waits until the backend sees the node before the watch starts. Otherwise the node could
        // arrive during the watch, and the check would not cover nodes that were there before. The
        // deadline keeps a missing node from hanging the run.
        while (backend.nodes().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watch = backend.watch([&](const HidNodeEvent& event) { events.add(event); });
        const auto node = events.next(HidNodeEvent::Kind::arrived);
        check(node && node->properties.productID == 0x0002,
              "a node present before watching is listed");
        early.reset();
        const auto gone = events.next(HidNodeEvent::Kind::removed);
        // The queue must be empty here: a node reported both from the first listing and as an
        // arrival would leave a second arrival behind.
        check(gone && node && gone->name == node->name && events.left() == 0,
              "and reported once, then its removal");
    }
    uhidOnUsb(backend, events, *counting);
    // The functions want shared ownership, but the backend is a local of main; the empty deleter
    // keeps the pointer from destroying it.
    uhidOnBluetooth(std::shared_ptr<LinuxHidBackend>(&backend, [](LinuxHidBackend*) {}), events);
    reportProfile(events);
    lowEnergyReports(std::shared_ptr<LinuxHidBackend>(&backend, [](LinuxHidBackend*) {}), events);
    gadget(backend, events);
    // Hands the groups below the same counter of failures and the same event queue as the checks
    // above. They run one after another, since an event is taken by kind and not by device.
    const Bench bench{check, [&](HidNodeEvent::Kind kind) { return events.next(kind); }};
    razerEmulator(bench, backend);
    logitechEmulator(bench, std::shared_ptr<LinuxHidBackend>(&backend, [](LinuxHidBackend*) {}));
    turtleBeachEmulator(bench, std::shared_ptr<LinuxHidBackend>(&backend, [](LinuxHidBackend*) {}));
    koneProAir(bench, backend);
    corsairReceiver(bench, std::shared_ptr<LinuxHidBackend>(&backend, [](LinuxHidBackend*) {}));
    swarm2Emulator(bench, std::shared_ptr<LinuxHidBackend>(&backend, [](LinuxHidBackend*) {}));
    viaKeyboard(bench, backend);
    appleBattery(bench, backend);
    keyMapping(bench);
    heldKeyMapping(bench);
    buttonListener(bench);
    remapper(bench);
    // Whatever is still queued was not awaited by a group, such as a second arrival of one node.
    // Checked before the watch is cancelled.
    check(events.left() == 0, "no event reported twice");
    watch->cancel();
    std::printf("kernel bench: %s\n", failures == 0 ? "pass" : "FAIL");
    // The exit status repeats the printed verdict, 0 for a pass and 1 otherwise.
    return failures == 0 ? 0 : 1;
}
