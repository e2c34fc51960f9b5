/*
 * Builds small sysfs trees on disk and reads them back as HID nodes, from the hidraw name through
 * its properties to the interface, candidate, battery and descriptor line made from them. Tests
 * that damage a tree do so before they read the node, since a node is a snapshot of the files. A
 * broken attribute falls back to a default, while a node whose identity cannot be read is left out
 * altogether.
 */
#include <gtest/gtest.h>

#include "device_hid/Descriptors.h"
#include "device_hid/HIDProperties.h"
#include "device_hid/USBTransport.h"
#include "device_hid/linux/FakeSysfs.h"
#include "device_hid/linux/LinuxHidBackend.h"
#include "device_hid/linux/SysfsTree.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

constexpr HIDUsage nodeMouse{0x01, 0x02};
constexpr HIDUsage nodeVendor{0xFF00, 0x01};
constexpr HIDUsage nodeConsumer{0x0C, 0x01};

// Neither report here has an ID, so the sizes expected below are the plain data sizes, 8 and 90.
const Bytes mouseAndControl =
    joined({collection(nodeMouse, {input(0, 8)}), collection(nodeVendor, {feature(0, 90)})});
const Bytes remote = collection(nodeConsumer, {input(3, 2), output(4, 7)});

// HID_NAME lacks the "V3" of the USB product string and HID_UNIQ is empty, so a test can tell from
// the result which source a name or serial number came from.
const std::string razerUevent =
    "DRIVER=hid-generic\nHID_ID=0003:00001532:00000084\nHID_NAME=Razer Basilisk\n"
    "HID_PHYS=usb-0000:00:14.0-2.3/input0\nHID_UNIQ=\nMODALIAS=hid:b0003g0001v00001532p00000084\n";

// A composite receiver on bus 1, ports 2.3: interfaces 0 and 1 are HID, 2 is audio.
struct Receiver {
    // Members are initialised in the order of declaration: the tree must come first, then the USB
    // device, then the interfaces and HID devices placed below it.
    FakeSysfs sysfs;
    FakeSysfs::Path device = sysfs.usbDevice(1, "2.3", "Razer Basilisk V3");
    FakeSysfs::Path hid0 =
        sysfs.hidDevice(sysfs.usbInterface(device, 0, "03/01/02"), "0003:1532:0084.000A",
                        razerUevent, mouseAndControl, "hidraw3");
    // The number 10 is chosen against hidraw3: the two sort differently as text and as numbers.
    FakeSysfs::Path hid1 = sysfs.hidDevice(sysfs.usbInterface(device, 1, "03/00/00"),
                                           "0003:1532:0084.000B", razerUevent, remote, "hidraw10");
    FakeSysfs::Path audio = sysfs.usbInterface(device, 2, "01/02/00");
};

// Reads the node through a new SysfsTree on each call, so changes made to the files beforehand
// show. A missing node is recorded as a failure and an empty one is returned, because a fatal
// assertion cannot be used in a function that returns a value.
HidNode nodeOf(const FakeSysfs& sysfs, const std::string& name) {
    auto node = SysfsTree(sysfs.root()).node(name);
    EXPECT_TRUE(node.has_value()) << name;
    return node.value_or(HidNode{});
}

}  // namespace

TEST(SysfsTree, UsbNodeProperties) {
    const Receiver receiver;
    // The order is numeric. Sorted as text, hidraw10 would come before hidraw3.
    EXPECT_EQ(SysfsTree(receiver.sysfs.root()).hidrawNames(),
              (std::vector<std::string>{"hidraw3", "hidraw10"}));
    const HidNode node = nodeOf(receiver.sysfs, "hidraw3");
    const HidNodeProperties& p = node.properties;
    EXPECT_EQ(node.name, "hidraw3");
    // The ID is the hex suffix of the HID device directory, 000A, and has nothing to do with the 3
    // in hidraw3.
    EXPECT_EQ(p.registryID, 0x0Au);
    EXPECT_EQ(p.vendorID, 0x1532);
    EXPECT_EQ(p.productID, 0x0084);
    EXPECT_EQ(p.transport, "USB");
    // Bus 1 and ports 2.3 pack to 0x0001020300000000.
    EXPECT_EQ(p.location, std::int64_t{1} << 48 | std::int64_t{2} << 40 | std::int64_t{3} << 32);
    // The USB product string wins over HID_NAME, which would give "Razer Basilisk".
    EXPECT_EQ(p.product, "Razer Basilisk V3");
    EXPECT_EQ(p.manufacturer, "Razer");
    EXPECT_EQ(p.serialNumber, "PM2104H12345");
    EXPECT_EQ(p.versionNumber, 0x0200);
    EXPECT_EQ(p.reportDescriptor, mouseAndControl);
    ASSERT_TRUE(p.usb.has_value());
    EXPECT_EQ(p.usb->interfaceNumber, 0);
    // The two interfaces of one device differ in number but share the location, which is what lets
    // them be grouped.
    EXPECT_EQ(nodeOf(receiver.sysfs, "hidraw10").properties.usb->interfaceNumber, 1);
    EXPECT_EQ(nodeOf(receiver.sysfs, "hidraw10").properties.location, p.location);

    const HIDInterface interface = HIDProperties::interface(node, true);
    EXPECT_EQ(interface.transport, "USB");
    EXPECT_EQ(interface.number, 0);
    // The main usage is that of the first collection in the descriptor, while the list keeps both
    // in descriptor order.
    EXPECT_EQ(HIDUsage(interface.usagePage, interface.usage), nodeMouse);
    EXPECT_EQ(interface.usages, (std::vector<HIDUsage>{nodeMouse, nodeVendor}));
    EXPECT_EQ(interface.featureSize, 90);
    EXPECT_EQ(interface.inputSize, 8);
    EXPECT_EQ(interface.outputSize, 0);
    EXPECT_EQ(interface.version, 0x0200);
    EXPECT_TRUE(interface.isControl);
    const HIDInterface numbered =
        HIDProperties::interface(nodeOf(receiver.sysfs, "hidraw10"), false);
    // Numbered reports count their ID byte: input 3 has 1 + 2 bytes and output 4 has 1 + 7.
    EXPECT_EQ(numbered.inputSize, 3);
    EXPECT_EQ(numbered.outputSize, 8);

    // The candidate takes its id from the registry ID and its name from the product string. The
    // "Mouse" passed here does not appear in the result.
    const DeviceCandidate candidate = HIDProperties::candidate(node, "razer", 0x1532, "Mouse");
    EXPECT_EQ(candidate, (DeviceCandidate{.id = 0x0A,
                                          .source = "razer",
                                          .location = p.location,
                                          .vendorID = 0x1532,
                                          .productID = 0x0084,
                                          .name = "Razer Basilisk V3",
                                          .manufacturer = "Razer",
                                          .serialNumber = "PM2104H12345"}));
}

TEST(SysfsTree, UsbInterfacesAndDescriptorLine) {
    Receiver receiver;
    const HidNode node = nodeOf(receiver.sysfs, "hidraw10");
    EXPECT_EQ(USBTransport::usbPath(node), 1);
    // Asked from one node, the answer covers its sibling too. Interface 2 is missing because it is
    // audio and has no HID device below it.
    EXPECT_EQ(USBTransport::hidInterfaces(node), (std::set<int>{0, 1}));
    // Unlike the set above, this line lists the audio interface as well.
    EXPECT_EQ(USBTransport::descriptor(node),
              "usb class 00/00/00 bcdDevice 0200 interfaces [0:03/01/02 1:03/00/00 2:01/02/00]");

    // Values the device does not give print as -1 does.
    receiver.sysfs.remove(receiver.device / "bDeviceProtocol");
    // "x1" is not a hex number, so the class becomes -1 and prints as ffffffff. The subclass and
    // protocol of the same interface are still read.
    receiver.sysfs.write(receiver.audio / "bInterfaceClass", "x1\n");
    EXPECT_EQ(USBTransport::descriptor(nodeOf(receiver.sysfs, "hidraw10")),
              "usb class 00/00/ffffffff bcdDevice 0200 interfaces "
              "[0:03/01/02 1:03/00/00 2:ffffffff/02/00]");
}

TEST(SysfsTree, BluetoothNodes) {
    FakeSysfs sysfs;
    // Bluetooth LE through uhid, with two batteries: 255 is no level.
    const auto le = sysfs.hidDevice(
        sysfs.uhid(), "0005:1532:008A.0003",
        "HID_ID=0005:00001532:0000008A\nHID_NAME=BSK V3 X HS\nHID_UNIQ=c8:7f:54:a1:02:3B\n",
        collection(nodeMouse, {input(1, 7)}), "hidraw0");
    // Input 9 must be chosen over input 12 although "input12" sorts first as text, which is why
    // their versions differ.
    sysfs.write(le / "input/input12/id/version", "0111\n");
    sysfs.write(le / "input/input9/id/version", "0110\n");
    sysfs.write(le / "power_supply/hid-c8:7f:54:a1:02:3b-battery/capacity", "255\n");
    // A capacity one directory deeper belongs to something else and must not be reported. The
    // value 90 would give that away in the list of levels.
    sysfs.write(le / "power_supply/hid-c8:7f:54:a1:02:3b-battery/device/capacity", "90\n");
    sysfs.write(le / "power_supply/hid-c8:7f:54:a1:02:3b-battery/status", "Charging\n");
    // An unreadable capacity is skipped, and the 90 in the nested directory must not stand in for
    // it.
    sysfs.write(le / "power_supply/hid-c8:7f:54:a1:02:3b-pen/capacity", "x\n");
    sysfs.write(le / "power_supply/hid-c8:7f:54:a1:02:3b-pen/device/capacity", "90\n");
    sysfs.write(le / "power_supply/zz-battery/capacity", "80\n");
    // Links are not followed: this one leads to another device's battery.
    std::filesystem::create_directory_symlink(sysfs.root() / "elsewhere",
                                              sysfs.root() / le / "power_supply/linked");
    // The link was made before its target exists, which a symbolic link allows. If it were
    // followed, 30 would appear among the levels.
    sysfs.write("elsewhere/capacity", "30\n");
    // Classic Bluetooth through the kernel's own HID transport, below a USB adapter.
    sysfs.write("devices/pci0000:00/0000:00:14.0/usb1/1-9/uevent", "DEVTYPE=usb_device\n");
    sysfs.write("devices/pci0000:00/0000:00:14.0/usb1/1-9/1-9:1.0/uevent",
                "DEVTYPE=usb_interface\n");
    // This gives the adapter's interface a number that a search up the parent directories could
    // find. The Bluetooth node below must not take it as its own.
    sysfs.write("devices/pci0000:00/0000:00:14.0/usb1/1-9/1-9:1.0/bInterfaceNumber", "00\n");
    sysfs.hidDevice(
        "devices/pci0000:00/0000:00:14.0/usb1/1-9/1-9:1.0/bluetooth/hci0/hci0:256",
        "0005:046D:B023.0004",
        "HID_ID=0005:0000046D:0000B023\nHID_NAME=MX Master\nHID_UNIQ=00:11:22:33:44:55\n",
        collection(nodeMouse, {input(2, 6)}), "hidraw1");

    LinuxHidBackend backend(LinuxHidBackend::Paths{.sysfs = sysfs.root()});
    const std::vector<HidNode> nodes = backend.nodes();
    // Stops the test here if a node is missing, because the checks below index both.
    ASSERT_EQ(nodes.size(), 2u);
    const HidNodeProperties& lowEnergy = nodes[0].properties;
    // Both devices have bus 0005 in their HID_ID, so the bus alone cannot tell Low Energy from
    // classic. The trees differ in where the device hangs: below uhid here, below hci0 for the
    // other.
    EXPECT_EQ(lowEnergy.transport, "Bluetooth Low Energy");
    // The location of a Bluetooth device is its address from HID_UNIQ read as a 48-bit number,
    // with upper and lower case digits mixed.
    EXPECT_EQ(lowEnergy.location, 0xC87F54A1023B);
    EXPECT_EQ(lowEnergy.product, "BSK V3 X HS");
    EXPECT_EQ(lowEnergy.manufacturer, "");
    EXPECT_EQ(lowEnergy.serialNumber, "c8:7f:54:a1:02:3B");
    EXPECT_EQ(lowEnergy.versionNumber, 0x0110);  // the first input device, by number
    EXPECT_FALSE(lowEnergy.usb.has_value());
    // The candidate drops the colons from the serial number but keeps the case of its digits,
    // while the node keeps the text as it was.
    EXPECT_EQ(HIDProperties::candidate(nodes[0], "razer", 0x1532, "").serialNumber, "c87f54a1023B");
    // The backend hands on the raw numbers, 255 included. Judging them is left to batteryPercent.
    EXPECT_EQ(backend.batteryLevels(nodes[0]), (std::vector<int>{255, 80}));
    // 255 is no level: the next plausible one is the answer.
    EXPECT_EQ(HIDProperties::batteryPercent(backend, std::span(nodes).subspan(0, 1)), 80);
    // Adding a node without a battery does not change the answer.
    EXPECT_EQ(HIDProperties::batteryPercent(backend, nodes), 80);

    const HidNodeProperties& classic = nodes[1].properties;
    EXPECT_EQ(classic.transport, "Bluetooth");
    EXPECT_EQ(classic.location, 0x001122334455);
    EXPECT_FALSE(classic.usb.has_value());  // a USB adapter above is not the device's USB
    EXPECT_EQ(HIDProperties::interface(nodes[1], false).number, std::nullopt);
    // Having no USB is reported as an empty optional and not as an empty set, so callers can tell
    // the two apart.
    EXPECT_EQ(USBTransport::hidInterfaces(nodes[1]), std::nullopt);
    EXPECT_EQ(USBTransport::descriptor(nodes[1]), std::nullopt);
    EXPECT_EQ(HIDProperties::batteryPercent(backend, std::span(nodes).subspan(1)), std::nullopt);

    // A battery read after the node passed to another HID device is not this device's.
    HidNode stale = nodes[0];
    // The directory suffix is 0003, so an ID of 2 stands for a node whose hidraw name now belongs
    // to a different device.
    stale.properties.registryID = 2;
    EXPECT_TRUE(backend.batteryLevels(stale).empty());
}

TEST(SysfsTree, MalformedFilesGiveDefaults) {
    // A row damages a healthy tree in one place and then checks the property that depended on it.
    struct Row {
        const char* what;
        std::function<void(Receiver&)> damage;
        std::function<void(const HidNodeProperties&)> check;
    };
    // Numbers fall back to 0, texts to "" and the descriptor to no bytes, and the node itself
    // survives. A missing product stays "" even though the uevent still has a HID_NAME. Without an
    // interface number the whole usb part is absent, so that 0 cannot be mistaken for interface 0.
    const Row rows[] = {
        {"bcdDevice not hex", [](Receiver& r) { r.sysfs.write(r.device / "bcdDevice", "02g0\n"); },
         [](const HidNodeProperties& p) { EXPECT_EQ(p.versionNumber, 0); }},
        {"no busnum", [](Receiver& r) { r.sysfs.remove(r.device / "busnum"); },
         [](const HidNodeProperties& p) { EXPECT_EQ(p.location, 0); }},
        {"seven ports", [](Receiver& r) { r.sysfs.write(r.device / "devpath", "1.2.3.4.5.6.7\n"); },
         [](const HidNodeProperties& p) { EXPECT_EQ(p.location, 0); }},
        {"port above a byte", [](Receiver& r) { r.sysfs.write(r.device / "devpath", "256\n"); },
         [](const HidNodeProperties& p) { EXPECT_EQ(p.location, 0); }},
        {"no interface number",
         [](Receiver& r) { r.sysfs.remove(r.hid0.parent_path() / "bInterfaceNumber"); },
         [](const HidNodeProperties& p) { EXPECT_FALSE(p.usb.has_value()); }},
        {"no product", [](Receiver& r) { r.sysfs.remove(r.device / "product"); },
         [](const HidNodeProperties& p) { EXPECT_EQ(p.product, ""); }},
        {"no descriptor", [](Receiver& r) { r.sysfs.remove(r.hid0 / "report_descriptor"); },
         [](const HidNodeProperties& p) { EXPECT_TRUE(p.reportDescriptor.empty()); }},
        {"unknown bus",
         [](Receiver& r) {
             // The ids are well formed and the bus is merely not one with a name here, so the node
             // is kept with an empty transport.
             r.sysfs.write(r.hid0 / "uevent", "HID_ID=0018:000004F3:00003070\nHID_NAME=Touchpad\n");
         },
         [](const HidNodeProperties& p) { EXPECT_EQ(p.transport, ""); }},
        {"Bluetooth without an address",
         [](Receiver& r) {
             // Three bytes are not an address, so the location stays 0 and is not built from the
             // part that is there.
             r.sysfs.write(r.hid0 / "uevent", "HID_ID=0005:00001532:00000084\nHID_UNIQ=c8:7f:54\n");
         },
         [](const HidNodeProperties& p) {
             EXPECT_EQ(p.transport, "Bluetooth");
             EXPECT_EQ(p.location, 0);
             // The files still lie below a numbered USB interface, so it is the bus in HID_ID that
             // decides against USB.
             EXPECT_FALSE(p.usb.has_value());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new tree for each row keeps the damage of one from reaching the next.
        Receiver receiver;
        row.damage(receiver);
        row.check(nodeOf(receiver.sysfs, "hidraw3").properties);
    }
}

TEST(SysfsTree, NodesThatCannotBeToldAreLeftOut) {
    Receiver receiver;
    // With its third field missing the HID_ID cannot be parsed, and without ids there is no node,
    // in contrast to the defaults above.
    receiver.sysfs.write(receiver.hid1 / "uevent", "HID_ID=0003:1532\n");
    // A link that leads out of the tree.
    std::filesystem::create_directory_symlink("/sys/devices",
                                              receiver.sysfs.root() / "class/hidraw/hidraw7");
    receiver.sysfs.write("class/hidraw/notahidraw/uevent", "");
    const SysfsTree tree(receiver.sysfs.root());
    EXPECT_FALSE(tree.node("hidraw10").has_value());
    EXPECT_FALSE(tree.node("hidraw7").has_value());
    // The target would exist, but a name with a path in it is refused.
    EXPECT_FALSE(tree.node("../hidraw3").has_value());
    // The listing goes by the form of the name alone, so it still has hidraw7 and hidraw10, which
    // node() refuses. Their removal happens when the backend builds its nodes.
    EXPECT_EQ(tree.hidrawNames(), (std::vector<std::string>{"hidraw3", "hidraw7", "hidraw10"}));
    LinuxHidBackend backend(LinuxHidBackend::Paths{.sysfs = receiver.sysfs.root()});
    ASSERT_EQ(backend.nodes().size(), 1u);
    EXPECT_EQ(backend.nodes()[0].name, "hidraw3");
    // The brief listing leaves out the same nodes and holds only the ids.
    EXPECT_EQ(backend.briefNodes(),
              (std::vector<HidNode>{
                  {"hidraw3", {.registryID = 0x0A, .vendorID = 0x1532, .productID = 0x0084}}}));
}

TEST(SysfsTree, ReadsAreBounded) {
    FakeSysfs sysfs;
    sysfs.write("big", std::string(SysfsTree::readLimit + 100, 'x'));
    // A file over the limit is cut to it and not rejected, so the 100 extra bytes are simply lost.
    EXPECT_EQ(SysfsTree::read(sysfs.root() / "big")->size(), SysfsTree::readLimit);
    EXPECT_FALSE(SysfsTree::read(sysfs.root() / "absent").has_value());
}

TEST(SysfsTree, ADeviceOnAFixedPortIsBuiltIn) {
    // "fixed" is the one text that counts as built in. An unknown or absent value must not, or an
    // external mouse would pass for an internal one.
    const struct {
        const char* removable;  // none: no such attribute
        bool isBuiltIn;
    } rows[] = {{"fixed\n", true}, {"removable\n", false}, {"unknown\n", false}, {nullptr, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.removable ? row.removable : "absent");
        const Receiver receiver;
        // The attribute belongs to the USB device directory, not to the interface. The null row
        // leaves the file unwritten.
        if (row.removable) receiver.sysfs.write(receiver.device / "removable", row.removable);
        EXPECT_EQ(nodeOf(receiver.sysfs, "hidraw3").properties.isBuiltIn, row.isBuiltIn);
    }
}
