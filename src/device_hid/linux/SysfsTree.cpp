/*
 * Reads a HID device's properties, battery levels and input nodes out of a sysfs tree. A hidraw
 * name is first resolved through its "device" link to the real folder of the HID device, and
 * lookups for that device start there, walking up for the USB device or down for batteries and
 * inputs. Missing or malformed attributes turn into empty, zero or -1 values, but a node without
 * its ids is none. Lookups that take a registry id compare it first, since a hidraw name can pass
 * to another device.
 */
#include "device_hid/linux/SysfsTree.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>

#include "device_hid/linux/SysfsParsing.h"
#include "peripherals/contract/HIDInterface.h"

namespace cobaltine {

namespace fs = std::filesystem;

namespace {

constexpr int busUSB = 3;
constexpr int busBluetooth = 5;
// Deep enough for any power_supply below a HID device, and a stop for a looping fake tree.
constexpr int batteryDepth = 6;

std::map<std::string, std::string> ueventOf(const fs::path& folder) {
    return sysfs::uevent(SysfsTree::read(folder / "uevent").value_or(""));
}

std::string textOf(const fs::path& file) {
    return std::string(sysfs::attribute(SysfsTree::read(file).value_or("")));
}

// -1 stands for a missing file, text that is not hexadecimal or a value above 32 bits. It keeps 0
// free as a real value, so callers test for >= 0.
std::int64_t hexOf(const fs::path& file) {
    const auto text = SysfsTree::read(file);
    const auto value = text ? sysfs::hex(*text) : std::nullopt;
    return value && *value <= 0xFFFFFFFF ? static_cast<std::int64_t>(*value) : -1;
}

std::string valueOr(const std::map<std::string, std::string>& values, const std::string& key) {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

// Directories (not links) directly in `folder`, by name.
std::vector<fs::path> subfolders(const fs::path& folder) {
    // Links are left out because sysfs links such as "subsystem" lead out of the device and could
    // loop. Directory order is unspecified, so the result is sorted.
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error)) found.push_back(it->path());
    std::sort(found.begin(), found.end());
    return found;
}

// Node and input names carry a number: order "hidraw2" before "hidraw10".
bool byNumber(const std::string& a, const std::string& b) {
    // The shorter name comes first and equal lengths compare as text, which is number order for
    // names with one prefix and no leading zeros.
    return std::pair(a.size(), a) < std::pair(b.size(), b);
}

UsbAncestry ancestry(int interfaceNumber, const fs::path& usbDevice) {
    UsbAncestry usb{.interfaceNumber = interfaceNumber,
                    .deviceClass = hexOf(usbDevice / "bDeviceClass"),
                    .deviceSubClass = hexOf(usbDevice / "bDeviceSubClass"),
                    .deviceProtocol = hexOf(usbDevice / "bDeviceProtocol"),
                    .bcdDevice = hexOf(usbDevice / "bcdDevice")};
    for (const fs::path& child : subfolders(usbDevice)) {
        // The folder also holds endpoints and, below a hub, other devices; DEVTYPE picks out the
        // interfaces. They are all listed, not just the one the node belongs to.
        if (valueOr(ueventOf(child), "DEVTYPE") != "usb_interface") continue;
        usb.interfaces.push_back({.number = hexOf(child / "bInterfaceNumber"),
                                  .interfaceClass = hexOf(child / "bInterfaceClass"),
                                  .subClass = hexOf(child / "bInterfaceSubClass"),
                                  .protocol = hexOf(child / "bInterfaceProtocol")});
    }
    return usb;
}

// The version of the first input device the HID device made ("input/input7/id/version").
int inputVersion(const fs::path& hidDevice) {
    std::vector<std::string> inputs;
    for (const fs::path& input : subfolders(hidDevice / "input"))
        inputs.push_back(input.filename());
    std::sort(inputs.begin(), inputs.end(), byNumber);
    for (const std::string& input : inputs) {
        const std::int64_t version = hexOf(hidDevice / "input" / input / "id" / "version");
        // An input without a readable version is passed over; with none left the result is 0.
        if (version >= 0) return static_cast<int>(version & 0xFFFF);
    }
    return 0;
}

// The node `name` with its registry id, vendor and product id, from its HID device's name and
// uevent; none when that is not a HID device the kernel finished making (its name or ids lack).
std::optional<HidNode> identified(std::string_view name, const fs::path& device,
                                  const std::map<std::string, std::string>& uevent) {
    // The folder's name ends in the kernel's sequence number, which becomes the registry id:
    // "0003:1532:0084.000A" gives 10.
    const auto sequence = sysfs::hidSequence(device.filename().string());
    const auto id = sysfs::hidID(valueOr(uevent, "HID_ID"));
    if (!sequence || !id) return std::nullopt;
    return HidNode{
        .name = std::string(name),
        .properties = {
            .registryID = *sequence, .vendorID = id->vendorID, .productID = id->productID}};
}

}  // namespace

SysfsTree::SysfsTree(fs::path root) : root_(std::move(root)) {
    std::error_code error;
    // hidDevice compares canonical paths with this root, so a root reached through a link must be
    // resolved too or no device would count as inside it. A root that does not resolve is kept as
    // given.
    resolved_ = fs::canonical(root_, error);
    if (error) resolved_ = root_;
}

std::optional<std::string> SysfsTree::read(const fs::path& file) {
    // O_NOFOLLOW refuses a link as the last part of the path, and O_NONBLOCK keeps the open from
    // hanging on something like a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string text(readLimit, '\0');
    std::size_t filled = 0;
    bool failed = false;
    while (filled < readLimit) {
        // A read may return less than asked, so the loop goes on to the end of the file or to
        // readLimit, where longer text is cut.
        const ssize_t n = ::read(fd, text.data() + filled, readLimit - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failed = true;
        if (n <= 0) break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // An error discards the bytes already read, so a partial value is not taken for the attribute.
    if (failed) return std::nullopt;
    text.resize(filled);
    return text;
}

std::vector<std::string> SysfsTree::hidrawNames() const {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(root_ / "class" / "hidraw", error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename();
        if (sysfs::isHidrawName(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), byNumber);
    return names;
}

std::optional<fs::path> SysfsTree::hidDevice(std::string_view name) const {
    if (!sysfs::isHidrawName(name)) return std::nullopt;
    std::error_code error;
    fs::path device = fs::canonical(root_ / "class" / "hidraw" / name / "device", error);
    if (error) return std::nullopt;
    // The link must lead to a device inside the tree, never out of it.
    if (!isInside(device)) return std::nullopt;
    return device;
}

bool SysfsTree::isInside(const fs::path& path) const {
    // Paths are compared part by part, so "/sys" does not match "/system". The root itself is not
    // inside, which is also what ends the walk up in node.
    const auto [inRoot, inPath] =
        std::mismatch(resolved_.begin(), resolved_.end(), path.begin(), path.end());
    return inRoot == resolved_.end() && inPath != path.end();
}

std::optional<std::uint64_t> SysfsTree::registryID(std::string_view name) const {
    const auto device = hidDevice(name);
    if (!device) return std::nullopt;
    return sysfs::hidSequence(device->filename().string());
}

// Stops after the uevent: no report descriptor, USB walk or product texts.
std::optional<HidNode> SysfsTree::briefNode(std::string_view name) const {
    const auto device = hidDevice(name);
    if (!device) return std::nullopt;
    return identified(name, *device, ueventOf(*device));
}

std::optional<HidNode> SysfsTree::node(std::string_view name) const {
    const auto device = hidDevice(name);
    if (!device) return std::nullopt;
    const auto uevent = ueventOf(*device);
    std::optional<HidNode> node = identified(name, *device, uevent);
    if (!node) return std::nullopt;
    HidNodeProperties& p = node->properties;
    const int bus = sysfs::hidID(valueOr(uevent, "HID_ID"))->bus;  // there: the node has its ids
    p.reportDescriptor = [&] {
        // The descriptor is binary, so it is read raw: textOf would drop a last byte of 0x0A.
        const std::string raw = read(*device / "report_descriptor").value_or("");
        return Bytes(raw.begin(), raw.end());
    }();

    // The USB interface and device above, when the HID device sits on USB. Only a USB HID
    // device has them: a Bluetooth one may sit below a USB adapter, which is not the device.
    std::optional<fs::path> usbInterface;
    std::optional<fs::path> usbDevice;
    // The nearest usb_device ends the walk, so a hub further up is not taken for the device. The
    // interface is met first on the way, as it lies below its device.
    for (fs::path folder = device->parent_path(); bus == busUSB && isInside(folder);
         folder = folder.parent_path()) {
        const std::string type = valueOr(ueventOf(folder), "DEVTYPE");
        if (type == "usb_interface" && !usbInterface) usbInterface = folder;
        if (type == "usb_device") {
            usbDevice = folder;
            break;
        }
    }

    const std::string uniq = valueOr(uevent, "HID_UNIQ");
    if (bus == busUSB) {
        p.transport = "USB";
    } else if (bus == busBluetooth) {
        // BlueZ makes its LE HID devices (and, in newer versions, classic ones too) through uhid.
        const bool viaUhid = valueOr(ueventOf(device->parent_path()), "DEVNAME") == "uhid";
        p.transport = viaUhid ? std::string(HIDInterface::lowEnergy) : "Bluetooth";
        // HID_UNIQ is read as the device's address here; text that is not an address leaves
        // location 0.
        p.location = sysfs::bluetoothAddress(uniq).value_or(0);
    }

    if (usbDevice) {
        p.product = textOf(*usbDevice / "product");
        p.manufacturer = textOf(*usbDevice / "manufacturer");
        p.serialNumber = textOf(*usbDevice / "serial");
        // The hub tells the port's wiring: "fixed" for a device built into the machine.
        p.isBuiltIn = textOf(*usbDevice / "removable") == "fixed";
        // bcdDevice "0200" gives 0x0200, or 512; an unreadable one gives 0.
        const std::int64_t bcd = hexOf(*usbDevice / "bcdDevice");
        p.versionNumber = bcd >= 0 ? static_cast<int>(bcd & 0xFFFF) : 0;
        const auto bus = read(*usbDevice / "busnum");
        const auto busNumber = bus ? sysfs::decimal(*bus) : std::nullopt;
        const auto devpath = read(*usbDevice / "devpath");
        if (busNumber && devpath) p.location = sysfs::usbLocation(*busNumber, *devpath).value_or(0);
        // p.usb is filled in when the interface number was read and fits a byte.
        const std::int64_t number = usbInterface ? hexOf(*usbInterface / "bInterfaceNumber") : -1;
        if (number >= 0 && number <= 0xFF) p.usb = ancestry(static_cast<int>(number), *usbDevice);
    } else {
        p.product = valueOr(uevent, "HID_NAME");
        p.serialNumber = uniq;
        p.versionNumber = inputVersion(*device);
    }
    return node;
}

std::vector<int> SysfsTree::batteryLevels(std::string_view name, std::uint64_t registryID) const {
    std::vector<int> levels;
    const auto device = hidDevice(name);
    if (!device || sysfs::hidSequence(device->filename().string()) != registryID) return levels;
    // A std::function, so that the lambda can call itself. For "power_supply/x" below the device,
    // the first call enters power_supply and the second, whose folder has that name, reads
    // x/capacity. The search then goes on below x, with depth falling from batteryDepth to 0.
    const std::function<void(const fs::path&, int)> search = [&](const fs::path& folder,
                                                                 int depth) {
        for (const fs::path& child : subfolders(folder)) {
            if (folder.filename() == "power_supply") {
                const auto text = read(child / "capacity");
                const auto value = text ? sysfs::decimal(*text) : std::nullopt;
                // The bound keeps the cast in range; it is no check for a percentage.
                if (value && *value <= 0xFFFF) levels.push_back(static_cast<int>(*value));
            }
            if (depth > 0) search(child, depth - 1);
        }
    };
    search(*device, batteryDepth);
    return levels;
}

std::vector<std::string> SysfsTree::eventNames(std::string_view name,
                                               std::uint64_t registryID) const {
    std::vector<std::string> names;
    for (EventNode& node : eventNodes(name, registryID))
        names.push_back(std::move(node.name));
    return names;
}

std::vector<SysfsTree::EventNode> SysfsTree::eventNodes(std::string_view name,
                                                        std::uint64_t registryID) const {
    std::vector<EventNode> nodes;
    const auto device = hidDevice(name);
    if (!device || sysfs::hidSequence(device->filename().string()) != registryID) return nodes;
    // Each input device of the HID device ("input/input7") holds its evdev node ("event3").
    for (const fs::path& input : subfolders(*device / "input"))
        for (const fs::path& child : subfolders(input)) {
            std::string event = child.filename();
            if (sysfs::isEventName(event))
                nodes.push_back({std::move(event), input.filename().string()});
        }
    // The folders come in text order, "input10" before "input7", so the nodes are put in number
    // order at the end.
    std::sort(nodes.begin(), nodes.end(),
              [](const EventNode& a, const EventNode& b) { return byNumber(a.name, b.name); });
    return nodes;
}

}  // namespace cobaltine
