#pragma once
// A fake sysfs tree in the kernel's layout: USB devices and interfaces, HID devices below them
// or below the uhid device, their hidraw nodes and the class/hidraw links, with relative links
// as the kernel makes them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "peripherals/Bytes.h"
#include "peripherals/TemporaryFolder.h"

namespace cobaltine::testing {

class FakeSysfs {
  public:
    using Path = std::filesystem::path;

    [[nodiscard]] const Path& root() const { return folder_.root(); }

    // Writes `text` to `file` (relative to the root), making its folders.
    void write(const Path& file, const std::string& text) const {
        std::filesystem::create_directories((root() / file).parent_path());
        std::ofstream(root() / file, std::ios::binary | std::ios::trunc) << text;
    }
    void write(const Path& file, const Bytes& bytes) const {
        write(file, std::string(bytes.begin(), bytes.end()));
    }
    void remove(const Path& file) const { std::filesystem::remove_all(root() / file); }

    // A USB device "devices/pci0000:00/0000:00:14.0/usb<bus>/<bus>-<devpath>" with a root hub
    // above it; returns its folder.
    Path usbDevice(int bus, const std::string& devpath, const std::string& product,
                   const std::string& bcdDevice = "0200") const {
        const Path hub = Path("devices/pci0000:00/0000:00:14.0") / ("usb" + std::to_string(bus));
        write(hub / "uevent", "DEVTYPE=usb_device\nBUSNUM=00" + std::to_string(bus) + "\n");
        const Path device = hub / (std::to_string(bus) + "-" + devpath);
        write(device / "uevent", "MAJOR=189\nDEVTYPE=usb_device\nPRODUCT=1532/84/200\n");
        write(device / "busnum", std::to_string(bus) + "\n");
        write(device / "devpath", devpath + "\n");
        write(device / "product", product + "\n");
        write(device / "manufacturer", "Razer\n");
        write(device / "serial", "PM2104H12345\n");
        write(device / "bcdDevice", bcdDevice + "\n");
        write(device / "bDeviceClass", "00\n");
        write(device / "bDeviceSubClass", "00\n");
        write(device / "bDeviceProtocol", "00\n");
        return device;
    }

    // Interface `number` of `device` with the class triple given as "03/01/02".
    Path usbInterface(const Path& device, int number, const std::string& triple) const {
        const Path interface =
            device / (device.filename().string() + ":1." + std::to_string(number));
        write(interface / "uevent", "DEVTYPE=usb_interface\nDRIVER=usbhid\n");
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x\n", number);
        write(interface / "bInterfaceNumber", std::string(hex));
        write(interface / "bInterfaceClass", triple.substr(0, 2) + "\n");
        write(interface / "bInterfaceSubClass", triple.substr(3, 2) + "\n");
        write(interface / "bInterfaceProtocol", triple.substr(6, 2) + "\n");
        return interface;
    }

    // The uhid device that BlueZ and the emulators create HID devices under.
    Path uhid() const {
        const Path uhid = "devices/virtual/misc/uhid";
        write(uhid / "uevent", "MAJOR=10\nMINOR=239\nDEVNAME=uhid\n");
        return uhid;
    }

    // A HID device "<bus>:<vendor>:<product>.<sequence>" below `parent`, with its hidraw node
    // `node` and the class link; returns the HID device's folder.
    Path hidDevice(const Path& parent, const std::string& name, const std::string& uevent,
                   const Bytes& descriptor, const std::string& node) const {
        const Path device = parent / name;
        write(device / "uevent", uevent);
        write(device / "report_descriptor", descriptor);
        const Path hidraw = device / "hidraw" / node;
        write(hidraw / "uevent", "MAJOR=242\nMINOR=0\nDEVNAME=" + node + "\n");
        std::filesystem::create_directory_symlink("../../../" + name, root() / hidraw / "device");
        std::filesystem::create_directories(root() / "class/hidraw");
        std::filesystem::create_directory_symlink("../.." / hidraw, root() / "class/hidraw" / node);
        return device;
    }

  private:
    TemporaryFolder folder_;
};

}  // namespace cobaltine::testing
