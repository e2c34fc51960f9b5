#pragma once
// LinuxClassicPlatform: classic Bluetooth on Linux. The paired devices come from BlueZ
// (org.bluez Device1 with Paired and Connected, its Name, Address and Class) through the shared
// BluezConnection: each bus call runs on its ".bluetooth" thread and the replies and signals come
// back as jobs on this platform's own ".classic" executor, where the classic source runs too.
// A device's class gives classMajor = (Class >> 8) & 0x1F and classMinor = (Class >> 2) & 0x3F.
// Changes are InterfacesAdded and InterfacesRemoved and PropertiesChanged of Device1.
//
// BlueZ shows a device's UUIDs but neither its records nor their channels, so the records are
// read with one SDP query (SdpQuery) over L2CAP to PSM 1, bounded by 5 s, once per connection and
// kept until the device disconnects; a read that fails (a socket that cannot be made included)
// is counted, and read again only when asked (readAgain). Streams are RFCOMM stream sockets. SDP and RFCOMM sockets are non-blocking and waited on
// through the executor's descriptor watch, so a slow device holds up no other.
//
// The permission: BlueZ refusing this user (AccessDenied) is no permission; anything else is
// granted, as for the Bluetooth LE central.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device_hid/ClassicPlatform.h"
#include "device_hid/linux/BluezConnection.h"
#include "runtime/Log.h"
#include "runtime/ThreadExecutor.h"

namespace cobaltine {

class LinuxClassicPlatform final : public ClassicPlatform,
                                   public std::enable_shared_from_this<LinuxClassicPlatform> {
  public:
    // The bound of one SDP read, and of a stream's connect.
    static constexpr Seconds sdpWait{5.0};
    static constexpr Seconds connectWait{30.0};

    [[nodiscard]] static std::shared_ptr<LinuxClassicPlatform> make(
        std::shared_ptr<BluezConnection> connection);
    ~LinuxClassicPlatform() override;

    // Its thread starts on first use: a program without classic profiles never starts it.
    [[nodiscard]] Executor& executor() override { return thread(); }
    [[nodiscard]] bool isGranted() const override { return !isDenied_; }
    void activate(std::function<void()> onChange) override;
    [[nodiscard]] std::vector<Paired> pairedDevices() override;
    [[nodiscard]] bool isConnected(const std::string& address) override;
    [[nodiscard]] Records records(const std::string& address) override;
    void readAgain(const std::string& address) override;
    void connect(const std::string& address, std::uint8_t channel, Opened opened) override;
    [[nodiscard]] WatchId watch(int fd, std::function<void()> onReadable) override;
    void unwatch(WatchId watch) override;

  private:
    struct Device {
        std::string address;
        std::optional<std::string> name{};
        std::uint32_t deviceClass = 0;
        bool isPaired = false;
        bool isConnected = false;
    };
    // A device's records in this connection, and the read in progress.
    struct Reading {
        Records known{};
        std::uint64_t reading = 0;  // the read in progress, 0 for none
    };
    class SdpRead;
    class StreamConnect;

    explicit LinuxClassicPlatform(std::shared_ptr<BluezConnection> connection);
    [[nodiscard]] ThreadExecutor& thread();
    void opened(bool isOpen);
    void readObjects();
    void interfacesAdded(const BluezConnection::Signal& signal);
    void interfacesRemoved(const BluezConnection::Signal& signal);
    void propertiesChanged(const BluezConnection::Signal& signal);
    void addInterfaces(const std::string& path, const DBusValue& interfaces);
    void applyDevice(const std::string& path,
                     const std::vector<std::pair<std::string, const DBusValue*>>& properties);
    // Forgets the records of devices that are no longer connected, then tells the source.
    void changed();
    void startRead(const std::string& address);
    // Counts a failed read or keeps the records, then tells the source.
    void readEnded(const std::string& address, std::uint64_t read,
                   std::optional<std::vector<SdpRecord>> records);

    static const Log log;

    const std::shared_ptr<BluezConnection> connection_;
    std::once_flag started_;
    std::unique_ptr<ThreadExecutor> executor_;
    std::atomic<bool> isDenied_ = false;

    // On the executor only.
    std::function<void()> onChange_;
    bool isActive_ = false;
    std::optional<std::string> owner_;
    std::vector<BluezConnection::SubscriptionId> subscriptions_;
    std::map<std::string, Device> devices_;   // by object path
    std::map<std::string, Reading> records_;  // by address
    std::map<std::uint64_t, std::shared_ptr<SdpRead>> reads_;
    std::map<std::uint64_t, std::shared_ptr<StreamConnect>> connects_;
    std::uint64_t lastJob_ = 0;
};

}  // namespace cobaltine
