#pragma once
// BluezConnection: the one D-Bus connection through which this program speaks to BlueZ, and the
// one owner of its sd-bus object. An sd-bus connection may be used from one thread only, so it
// lives on a ThreadExecutor of its own (the bundle identifier followed by ".bluetooth"), whose
// descriptor watch drives the bus's socket: every sd-bus call happens on that thread, which
// bus() asserts. Other threads post work to it; replies and signals come back as jobs posted to
// an executor the caller names, their arguments already read into DBusValues.
//
// The bus is named by its address (the system bus in the application, a private bus in tests)
// and opened on the first open(), not when made. A bus that cannot be reached, or that drops
// the connection later, leaves it closed: calls then answer at once with the error
// "org.freedesktop.DBus.Error.Disconnected".
//
// Made with make(): the thread's jobs hold it weakly. The Bluetooth LE central and the classic
// Bluetooth source share one.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device_hid/linux/DBusValue.h"
#include "runtime/Executor.h"
#include "runtime/ThreadExecutor.h"

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace cobaltine {

class BluezConnection : public std::enable_shared_from_this<BluezConnection> {
  public:
    // The system bus: $DBUS_SYSTEM_BUS_ADDRESS, else its standard socket.
    [[nodiscard]] static std::string systemBusAddress();
    [[nodiscard]] static std::shared_ptr<BluezConnection> make(std::string address);
    ~BluezConnection();
    BluezConnection(const BluezConnection&) = delete;
    BluezConnection& operator=(const BluezConnection&) = delete;

    // The thread every sd-bus call runs on.
    [[nodiscard]] ThreadExecutor& executor() { return *executor_; }
    [[nodiscard]] const std::string& address() const { return address_; }

    // An error reply: its D-Bus name ("org.bluez.Error.Failed"), message and errno equivalent.
    struct Error {
        std::string name;
        std::string message;
        int code = 0;
    };
    struct Reply {
        std::optional<Error> error{};
        std::vector<DBusValue> values{};
    };
    struct Signal {
        std::string sender;
        std::string path;
        std::string interface;
        std::string member;
        std::vector<DBusValue> values;
    };
    struct Method {
        std::string destination;
        std::string path;
        std::string interface;
        std::string member;
    };
    // Appends a call's arguments, on the bus thread; returns a negative errno on failure.
    using Arguments = std::move_only_function<int(sd_bus_message*)>;
    using SubscriptionId = std::uint64_t;

    // Opens the bus unless it is open; `onState` hears, on `to`, whether it is open, and again
    // (false) if the bus drops the connection later. Any thread.
    void open(Executor::Weak to, std::function<void(bool isOpen)> onState);
    // Calls the method asynchronously; `onReply` runs on `to` with its reply or error. Any thread.
    void call(Method method, Arguments arguments, Executor::Weak to,
              std::move_only_function<void(Reply)> onReply);
    // Hears the signals a match rule selects, on `to`, in the order the bus delivered them, until
    // unsubscribed. Works once the bus is open. Any thread.
    [[nodiscard]] SubscriptionId subscribe(std::string rule, Executor::Weak to,
                                           std::function<void(const Signal&)> onSignal);
    void unsubscribe(SubscriptionId subscription);

    // The sd-bus connection, null while closed. The bus thread only: called elsewhere it stops
    // the program.
    [[nodiscard]] sd_bus* bus();

  private:
    struct Pending;
    struct Subscription;

    explicit BluezConnection(std::string address);
    void openHere();
    void closeHere();
    void serve();
    void install(SubscriptionId id);

    const std::string address_;
    std::unique_ptr<ThreadExecutor> executor_;
    // Confined to the bus thread.
    sd_bus* bus_ = nullptr;
    bool hasTried_ = false;
    std::optional<ThreadExecutor::WatchId> watch_;
    std::vector<std::pair<Executor::Weak, std::function<void(bool)>>> listeners_;
    std::map<SubscriptionId, std::shared_ptr<Subscription>> subscriptions_;
    std::atomic<SubscriptionId> lastSubscription_ = 0;
};

}  // namespace cobaltine
