#pragma once
// HID devices with evdev nodes for the key mapping and listener tests: a fake sysfs tree holds
// the HID devices below USB interfaces, or on Bluetooth (LE through uhid, classic below the
// adapter), each with its input devices and their "eventN" nodes, and a fake of the evdev calls
// answers for those nodes below "/input".
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device_hid/ClassicSource.h"
#include "device_hid/Descriptors.h"
#include "device_hid/linux/FakeEvdev.h"
#include "device_hid/linux/FakeSysfs.h"
#include "device_hid/linux/SysfsTree.h"

namespace cobaltine::testing {

struct EvdevDevices {
    static constexpr int vendorID = 0x1532;
    static constexpr int productID = 0x0227;
    static constexpr const char* inputFolder = "/input";

    // A HID device of the product below interface `interface` of the USB device at `devpath`
    // on bus 1, declaring `usage`, with `nodes` evdev nodes sharing `keymap`. Returns the keymap.
    std::shared_ptr<FakeEvdev::Keymap> device(const std::string& devpath, int interface,
                                              HIDUsage usage, int nodes,
                                              FakeEvdev::Keymap keymap = standardKeys(),
                                              int product = productID) {
        const int sequence = ++devices;
        const auto usb = sysfs.usbDevice(1, devpath, "Keyboard");
        char name[32];
        std::snprintf(name, sizeof name, "0003:%04X:%04X.%04X", vendorID, product, sequence);
        char id[64];
        std::snprintf(id, sizeof id, "HID_ID=0003:%08X:%08X\n", vendorID, product);
        const auto hid =
            sysfs.hidDevice(sysfs.usbInterface(usb, interface, "03/01/01"), name, id,
                            collection(usage, {input(0, 8)}), "hidraw" + std::to_string(sequence));
        return inputs(hid, nodes, std::move(keymap));
    }

    enum class Link { lowEnergy, classic };
    // A HID device of the product on Bluetooth at `address` ("c0:ff:ee:00:00:01"), declaring
    // `usage`, with `nodes` evdev nodes sharing `keymap`. Returns the keymap.
    std::shared_ptr<FakeEvdev::Keymap> bluetooth(Link link, const std::string& address,
                                                 HIDUsage usage, int nodes,
                                                 FakeEvdev::Keymap keymap = standardKeys()) {
        const int sequence = ++devices;
        const std::filesystem::path adapter =
            "devices/pci0000:00/0000:00:14.0/usb1/1-9/1-9:1.0/bluetooth/hci0/hci0:256";
        if (link == Link::classic) sysfs.write(adapter / "uevent", "DEVTYPE=link\n");
        char name[32];
        std::snprintf(name, sizeof name, "0005:%04X:%04X.%04X", vendorID, productID, sequence);
        char id[64];
        std::snprintf(id, sizeof id, "HID_ID=0005:%08X:%08X\n", vendorID, productID);
        const auto hid =
            sysfs.hidDevice(link == Link::lowEnergy ? sysfs.uhid() : adapter, name,
                            std::string(id) + "HID_NAME=Keyboard\nHID_UNIQ=" + address + "\n",
                            collection(usage, {input(0, 8)}), "hidraw" + std::to_string(sequence));
        return inputs(hid, nodes, std::move(keymap));
    }

    // The candidate the classic source makes of the product's unit at `address`
    // ("00:1B:66:00:00:07"), its ids read from its PnP record.
    [[nodiscard]] static DeviceCandidate classicCandidate(const std::string& address) {
        const ClassicDevice seen{
            .name = "Keyboard",
            .classMajor = 5,
            .classMinor = 0,
            .deviceID = ClassicDeviceID{.source = ClassicDeviceID::bluetoothSIG,
                                        .vendor = vendorID,
                                        .product = productID,
                                        .version = 0},
            .services = {}};
        return ClassicSource::candidate({.address = address,
                                         .name = seen.name,
                                         .classMajor = seen.classMajor,
                                         .classMinor = seen.classMinor,
                                         .isConnected = true},
                                        seen);
    }

    // The input devices of the HID device at `hid`, one evdev node each, sharing `keymap`. The
    // first node takes the number `reusedEvent` when it is set (the name of an unplugged node, as
    // the kernel gives it to the next node it makes), the others new ones.
    std::shared_ptr<FakeEvdev::Keymap> inputs(const std::filesystem::path& hid, int nodes,
                                              FakeEvdev::Keymap keymap) {
        auto shared = std::make_shared<FakeEvdev::Keymap>(std::move(keymap));
        for (int i = 0; i < nodes; ++i)
            inputDevice(hid, reusedEvent != 0 ? std::exchange(reusedEvent, 0) : ++events, shared);
        return shared;
    }

    // The input devices of the HID device of node "hidraw<hidraw>" are made again, as when its
    // driver binds again: the HID device stays, its nodes hang up, and each input device comes
    // back with a new number and its node at the same name, sharing a fresh `keymap`. Returns it.
    std::shared_ptr<FakeEvdev::Keymap> remake(int hidraw, FakeEvdev::Keymap keymap) {
        const std::filesystem::path hid = std::filesystem::relative(
            std::filesystem::canonical(sysfs.root() / "class/hidraw" /
                                       ("hidraw" + std::to_string(hidraw)) / "device"),
            std::filesystem::canonical(sysfs.root()));
        std::vector<int> numbers;
        for (const SysfsTree::EventNode& node : tree().eventNodes(
                 "hidraw" + std::to_string(hidraw), node(hidraw).properties.registryID)) {
            numbers.push_back(std::stoi(node.name.substr(5)));
            evdev->unplug(std::string(inputFolder) + "/" + node.name);
            sysfs.remove(hid / "input" / node.input);
        }
        auto shared = std::make_shared<FakeEvdev::Keymap>(std::move(keymap));
        for (const int number : numbers)
            inputDevice(hid, number, shared);
        return shared;
    }

    // One input device of the HID device at `hid` with its node "event<number>" on `keymap`.
    void inputDevice(const std::filesystem::path& hid, int number,
                     const std::shared_ptr<FakeEvdev::Keymap>& keymap) {
        const std::string event = "event" + std::to_string(number);
        const auto input = hid / "input" / ("input" + std::to_string(++inputDevices));
        sysfs.write(input / event / "uevent", "MAJOR=13\nDEVNAME=input/" + event + "\n");
        // Beside it the kernel's other handlers, whose nodes are not evdev's.
        sysfs.write(input / ("mouse" + std::to_string(inputDevices)) / "uevent", "MAJOR=13\n");
        sysfs.write(input / "capabilities" / "key", "0\n");
        evdev->add(path(number), keymap);
    }

    // The HID device of node "hidraw<hidraw>" leaves: the tree lists it no more, and its evdev
    // nodes hang up, their names free for the next nodes made (`reusedEvent`).
    void unplug(int hidraw) {
        const std::string name = "hidraw" + std::to_string(hidraw);
        for (const std::string& event : tree().eventNames(name, node(hidraw).properties.registryID))
            evdev->unplug(std::string(inputFolder) + "/" + event);
        sysfs.remove("class/hidraw/" + name);
    }

    // Scancodes of A, B, C and play/pause with their usual key codes.
    static FakeEvdev::Keymap standardKeys() {
        return {
            .codes = {
                {0x70004, KEY_A}, {0x70005, KEY_B}, {0x70006, KEY_C}, {0xC00CD, KEY_PLAYPAUSE}}};
    }

    [[nodiscard]] static std::string path(int event) {
        return std::string(inputFolder) + "/event" + std::to_string(event);
    }
    [[nodiscard]] SysfsTree tree() const { return SysfsTree(sysfs.root()); }
    // The location the HID backend gives the unit of node "hidraw<hidraw>".
    [[nodiscard]] std::int64_t location(int hidraw) const {
        return node(hidraw).properties.location;
    }
    [[nodiscard]] HidNode node(int hidraw) const {
        return *tree().node("hidraw" + std::to_string(hidraw));
    }

    FakeSysfs sysfs;
    std::shared_ptr<FakeEvdev> evdev = std::make_shared<FakeEvdev>();
    int devices = 0;
    int events = 0;  // the highest node number made
    int inputDevices = 0;
    int reusedEvent = 0;  // when not 0, the number the next node made takes
};

}  // namespace cobaltine::testing
