/*
 * Runs a private D-Bus daemon with a python-dbusmock BlueZ on it, so that Bluetooth code can be
 * tested without an adapter. The constructor starts the daemon and opens the test's own
 * connection; start() must then bring up the mock before adapters, devices, services or
 * characteristics are added. Those methods go through callMock(), which blocks for the answer and
 * records a test failure when there is none. Objects added by hand are announced in a second step
 * with InterfacesAdded, and the calls the mock received can be read back. The destructor takes
 * things down in reverse order.
 */
#include "tests/device_hid/linux/FakeBluez.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace cobaltine::testing {

namespace {

// The interface through which python-dbusmock lets a test change its objects and read their calls,
// as opposed to the BlueZ interfaces it imitates.
constexpr const char* mockInterface = "org.freedesktop.DBus.Mock";

// Starts a program with the environment plus `extra`, its standard output on `output` and,
// unless -1, its standard error on `errors`; returns its pid, or -1.
pid_t spawnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& extra,
                   int output, int errors = -1) {
    // Holds pointers into the strings of `arguments`, which stay alive until the spawn returns.
    // The cast only satisfies the parameter type of posix_spawnp.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The extra entries come first: if an inherited variable has the same name, a lookup that
    // takes the first match, as glibc's getenv does, finds the extra one.
    std::vector<std::string> environment(extra);
    for (char** each = environ; *each; ++each)
        environment.emplace_back(*each);
    // Filled only once `environment` is complete, because growing that vector could move its
    // strings and leave these pointers dangling.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 does not inherit close-on-exec, so a descriptor opened with O_CLOEXEC
    // still works as the child's output while the original closes at exec.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    if (errors >= 0) posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
    pid_t pid = -1;
    // Looks the program up in PATH when its name has no slash. The result is an error number, 0
    // for success; errno is not used.
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

void endProgram(pid_t pid) {
    // Covers a program that never started or is already reaped. It also matters for kill(), where
    // 0 means the caller's process group and -1 every process it may signal.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // Waiting reaps the child, so no zombie remains, and returns only after the program has really
    // ended.
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// Appends the value as a D-Bus variant whose signature follows from the C++ type held. Returns a
// negative number on failure, as sd-bus does.
int appendValue(sd_bus_message* m, const FakeBluez::Value& value) {
    return std::visit(
        [m](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                // sd-bus takes a "b" argument as an int, hence the cast.
                return sd_bus_message_append(m, "v", "b", static_cast<int>(v));
            } else if constexpr (std::is_same_v<T, std::uint8_t>) {
                return sd_bus_message_append(m, "v", "y", v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return sd_bus_message_append(m, "v", "s", v.c_str());
            } else if constexpr (std::is_same_v<T, FakeBluez::UInt32>) {
                return sd_bus_message_append(m, "v", "u", v.value);
            } else if constexpr (std::is_same_v<T, FakeBluez::ObjectPath>) {
                return sd_bus_message_append(m, "v", "o", v.path.c_str());
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                // An array needs its containers opened one by one: the variant "as", then the
                // array of "s". After an error each later step is skipped, so `r` keeps the first
                // failure.
                int r = sd_bus_message_open_container(m, 'v', "as");
                if (r >= 0) r = sd_bus_message_open_container(m, 'a', "s");
                for (const std::string& s : v)
                    if (r >= 0) r = sd_bus_message_append(m, "s", s.c_str());
                if (r >= 0) r = sd_bus_message_close_container(m);
                if (r >= 0) r = sd_bus_message_close_container(m);
                return r;
            } else {
                // What is left is the byte array, appended in one piece; an empty one is valid and
                // is used as a characteristic's first value.
                int r = sd_bus_message_open_container(m, 'v', "ay");
                if (r >= 0) r = sd_bus_message_append_array(m, 'y', v.data(), v.size());
                if (r >= 0) r = sd_bus_message_close_container(m);
                return r;
            }
        },
        value);
}

}  // namespace

// After a failure the address may stay empty, and then no connection is opened.
FakeBluez::FakeBluez(const std::string& policy) {
    const std::string config = (folder_.root() / "bus.conf").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it. `policy` goes behind the general allow rules because the last
    // matching rule wins in D-Bus: a deny rule passed by a test overrides them.
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>system</type><listen>unix:dir="
        << folder_.root().string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
           "<allow send_destination=\"*\"/><allow own=\"*\"/><allow receive_sender=\"*\"/>"
        << policy << "</policy></busconfig>\n";
    int pipe[2];
    if (::pipe(pipe) != 0) return;
    // Its notices (it cannot raise the descriptor limit when not root) are not the test's.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // With "unix:dir=" the daemon picks the socket's name itself, so its address has to be read
    // from its output through the pipe. "--nofork" keeps the returned pid the daemon's own, which
    // endProgram() relies on.
    daemon_ = spawnProgram(
        {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1"},
        {}, pipe[1], quiet);
    ::close(pipe[1]);
    // The parent's write end is closed by now, so if the daemon exits without printing anything
    // the read reports end of file instead of blocking.
    std::string line;
    char c = 0;
    // Reading byte by byte stops right at the newline. It also waits until the daemon has printed
    // its address, so the connection below does not come too early.
    while (::read(pipe[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(pipe[0]);
    ::close(quiet);
    EXPECT_GT(daemon_, 0) << "dbus-daemon does not start";
    EXPECT_FALSE(line.empty()) << "dbus-daemon gives no address";
    address_ = line;
    if (address_.empty()) return;
    // A connection of its own to this address, not the machine's system bus. Marking it as a bus
    // client makes sd-bus say Hello to the daemon when it starts, without which the daemon would
    // not route its calls.
    int r = sd_bus_new(&bus_);
    if (r >= 0) r = sd_bus_set_address(bus_, address_.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(bus_, 1);
    if (r >= 0) r = sd_bus_start(bus_);
    EXPECT_GE(r, 0) << "the test's own connection to the private bus fails";
}

FakeBluez::~FakeBluez() {
    // The connection is flushed and closed while the daemon still runs; the mock ends next, and
    // the daemon they both use goes last.
    if (bus_) sd_bus_flush_close_unref(bus_);
    endProgram(mock_);
    endProgram(daemon_);
}

// Returns true once org.bluez has an owner on the private bus. Gives up after 10 seconds, or
// sooner if the mock's process ends.
bool FakeBluez::start() {
    // Its log of every call goes to standard output: read back through GetCalls instead.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // "--system" makes dbusmock use the system bus, and the variable points that at the private
    // daemon.
    mock_ = spawnProgram({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "bluez5"},
                         {"DBUS_SYSTEM_BUS_ADDRESS=" + address_}, quiet);
    ::close(quiet);
    EXPECT_GT(mock_, 0) << "python3 does not start";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        // Reset in each round: a failed call may leave no reply, and unreferencing null does
        // nothing.
        sd_bus_message* reply = nullptr;
        int has = 0;
        // The bus daemon answers this question itself, so it can be asked before the mock is on
        // the bus.
        if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
                               "org.bluez") >= 0 &&
            sd_bus_message_read(reply, "b", &has) >= 0 && has) {
            sd_bus_message_unref(reply);
            return true;
        }
        sd_bus_message_unref(reply);
        int status = 0;
        // WNOHANG only looks, without waiting. A match means the process has been reaped, so the
        // pid is forgotten; otherwise the destructor could signal a process that was given the
        // same number.
        if (::waitpid(mock_, &status, WNOHANG) == mock_) {
            mock_ = -1;
            ADD_FAILURE() << "python3-dbusmock ended at once: is it installed?";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the fake BlueZ never took org.bluez";
    return false;
}

// Ends only the mock: the bus and the test's connection stay, so to other clients BlueZ disappears
// from a running bus. With the pid cleared, the destructor skips it and start() can be called
// again.
void FakeBluez::stop() {
    endProgram(mock_);
    mock_ = -1;
}

// Makes one blocking call to the mock. `append` adds the arguments and may be empty; `reply` may
// be null, and otherwise the caller owns the message it receives and must unreference it.
bool FakeBluez::callMock(const std::string& path, const std::string& interface,
                         const std::string& member,
                         const std::function<int(sd_bus_message*)>& append,
                         sd_bus_message** reply) {
    sd_bus_message* call = nullptr;
    int r = sd_bus_message_new_method_call(bus_, &call, "org.bluez", path.c_str(),
                                           interface.c_str(), member.c_str());
    if (r >= 0 && append) r = append(call);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The timeout is in microseconds, so this waits at most 5 seconds.
    if (r >= 0) r = sd_bus_call(bus_, call, 5'000'000, &error, reply);
    // When building the message failed, no call was made and the error has no message, which is
    // why a substitute text is needed.
    EXPECT_GE(r, 0) << member << " on " << path << ": "
                    << (error.message ? error.message : "cannot be built");
    sd_bus_error_free(&error);
    sd_bus_message_unref(call);
    return r >= 0;
}

// Writes the map as "a{sv}", one dictionary entry per property. It closes every container it
// opens, so callers only close their own.
int FakeBluez::appendProperties(sd_bus_message* m, const Properties& values) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (const auto& [name, value] : values) {
        if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", name.c_str());
        if (r >= 0) r = appendValue(m, value);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

std::string FakeBluez::addAdapter(const std::string& name, bool powered) {
    callMock("/", "org.bluez.Mock", "AddAdapter", [&](sd_bus_message* m) {
        return sd_bus_message_append(m, "ss", name.c_str(), "host");
    });
    // The path is derived, not read from the reply: "hci0" gives "/org/bluez/hci0".
    const std::string path = "/org/bluez/" + name;
    // Only the unpowered case needs a change afterwards; otherwise the adapter keeps the state the
    // mock gave it.
    if (!powered) update(path, "org.bluez.Adapter1", {{"Powered", false}});
    return path;
}

// Returns the path the mock chose for the device, or an empty string when the call fails.
std::string FakeBluez::addDevice(const std::string& adapter, const std::string& address,
                                 const std::string& name) {
    sd_bus_message* reply = nullptr;
    callMock(
        "/", "org.bluez.Mock", "AddDevice",
        [&](sd_bus_message* m) {
            return sd_bus_message_append(m, "sss", adapter.c_str(), address.c_str(), name.c_str());
        },
        &reply);
    const char* path = nullptr;
    std::string result;
    // `path` points into the reply, so it is copied before the message is released.
    if (reply && sd_bus_message_read(reply, "s", &path) >= 0 && path) result = path;
    sd_bus_message_unref(reply);
    return result;
}

// The mock stores the values and emits PropertiesChanged for them, so clients notice the change as
// they would with BlueZ.
void FakeBluez::update(const std::string& path, const std::string& interface,
                       const Properties& values) {
    callMock(path, mockInterface, "UpdateProperties", [&](sd_bus_message* m) {
        const int r = sd_bus_message_append(m, "s", interface.c_str());
        return r < 0 ? r : appendProperties(m, values);
    });
}

void FakeBluez::interfacesAdded(const std::string& path, const std::string& interface,
                                const Properties& values) {
    // InterfacesAdded(oa{sa{sv}}), sent by the object manager at "/" through the mock's
    // EmitSignal(sssav).
    callMock("/", mockInterface, "EmitSignal", [&](sd_bus_message* m) {
        // The three strings are the signal's interface, its name and the signature of its
        // arguments; the arguments follow as an array of variants.
        int r = sd_bus_message_append(m, "sss", "org.freedesktop.DBus.ObjectManager",
                                      "InterfacesAdded", "oa{sa{sv}}");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "v");
        if (r >= 0) r = sd_bus_message_append(m, "v", "o", path.c_str());
        // The second argument is a map from interface name to properties, here with a single
        // entry.
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a{sa{sv}}");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sa{sv}}");
        if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sa{sv}");
        if (r >= 0) r = sd_bus_message_append(m, "s", interface.c_str());
        if (r >= 0) r = appendProperties(m, values);
        // Closes the four containers opened above, from the inside out: the entry, the map, its
        // variant and the array of arguments.
        for (int i = 0; i < 4 && r >= 0; ++i)
            r = sd_bus_message_close_container(m);
        return r;
    });
}

void FakeBluez::addBattery(const std::string& device, std::uint8_t percentage) {
    const Properties values{{"Percentage", percentage}};
    // The device object already exists, so the battery interface is added to it instead of making
    // a new object.
    callMock(device, mockInterface, "AddProperties", [&](sd_bus_message* m) {
        const int r = sd_bus_message_append(m, "s", "org.bluez.Battery1");
        return r < 0 ? r : appendProperties(m, values);
    });
    // Sent after the properties are in place, so a client that reacts by reading them finds them.
    interfacesAdded(device, "org.bluez.Battery1", values);
}

std::string FakeBluez::addService(const std::string& device, const std::string& name,
                                  const std::string& uuid) {
    // Built as BlueZ nests its objects: device path, slash, name. addCharacteristic() extends the
    // service's path in the same way.
    const std::string path = device + "/" + name;
    const Properties values{{"UUID", uuid}, {"Device", ObjectPath{device}}, {"Primary", true}};
    callMock("/", mockInterface, "AddObject", [&](sd_bus_message* m) {
        int r = sd_bus_message_append(m, "ss", path.c_str(), "org.bluez.GattService1");
        if (r >= 0) r = appendProperties(m, values);
        // AddObject expects a list of methods last; the count 0 makes it an empty array, as a
        // service has none.
        if (r >= 0) r = sd_bus_message_append(m, "a(ssss)", 0);
        return r;
    });
    interfacesAdded(path, "org.bluez.GattService1", values);
    return path;
}

std::string FakeBluez::addCharacteristic(const std::string& service, const std::string& name,
                                         const std::string& uuid,
                                         const std::vector<std::string>& flags, bool failsWrites) {
    const std::string path = service + "/" + name;
    // Starts with an empty value and notifications off. ReadValue below returns this "Value", so a
    // test sets what is read by calling update() on the characteristic.
    const Properties values{{"UUID", uuid},
                            {"Service", ObjectPath{service}},
                            {"Flags", flags},
                            {"Value", Bytes{}},
                            {"Notifying", false}};
    // Python code the mock runs for WriteValue: either it raises a BlueZ error or it does nothing.
    // A successful write therefore leaves "Value" as it was; its data is found through
    // arguments().
    const std::string write = failsWrites ? "raise dbus.exceptions.DBusException('refused', "
                                            "name='org.bluez.Error.Failed')"
                                          : "";
    // Each row is a method's name, its input signature, its output signature and the Python body.
    // StartNotify and StopNotify only flip "Notifying", and the update signals that change;
    // notified values have to come from the test.
    const std::vector<std::array<std::string, 4>> methods{
        {"ReadValue", "a{sv}", "ay", "ret = self.props['org.bluez.GattCharacteristic1']['Value']"},
        {"WriteValue", "aya{sv}", "", write},
        {"StartNotify", "", "",
         "self.UpdateProperties('org.bluez.GattCharacteristic1', "
         "{'Notifying': dbus.Boolean(True, variant_level=1)})"},
        {"StopNotify", "", "",
         "self.UpdateProperties('org.bluez.GattCharacteristic1', "
         "{'Notifying': dbus.Boolean(False, variant_level=1)})"},
    };
    callMock("/", mockInterface, "AddObject", [&](sd_bus_message* m) {
        int r = sd_bus_message_append(m, "ss", path.c_str(), "org.bluez.GattCharacteristic1");
        if (r >= 0) r = appendProperties(m, values);
        // The methods go in as an array of four-string structs, matching the rows above.
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(ssss)");
        for (const auto& method : methods)
            if (r >= 0)
                r = sd_bus_message_append(m, "(ssss)", method[0].c_str(), method[1].c_str(),
                                          method[2].c_str(), method[3].c_str());
        if (r >= 0) r = sd_bus_message_close_container(m);
        return r;
    });
    interfacesAdded(path, "org.bluez.GattCharacteristic1", values);
    return path;
}

// Uses the adapter's BlueZ method instead of the mock's control interface, with the device passed
// as an object path.
void FakeBluez::removeDevice(const std::string& adapter, const std::string& device) {
    callMock(adapter, "org.bluez.Adapter1", "RemoveDevice",
             [&](sd_bus_message* m) { return sd_bus_message_append(m, "o", device.c_str()); });
}

// The names of the methods called on the object at `path`, in the order the mock returns them;
// empty when the log cannot be read.
std::vector<std::string> FakeBluez::calls(const std::string& path) {
    sd_bus_message* reply = nullptr;
    std::vector<std::string> result;
    if (!callMock(path, mockInterface, "GetCalls", nullptr, &reply)) return result;
    std::vector<DBusValue> values;
    // The reply is one array of calls, each with the time first and the method's name second,
    // hence items[1].
    if (DBusValue::readAll(reply, values) && !values.empty())
        for (const DBusValue& call : values[0].items)
            if (call.items.size() >= 2)
                if (const auto name = call.items[1].string()) result.push_back(*name);
    sd_bus_message_unref(reply);
    return result;
}

// One inner list per call of `method`, so result[0][1] is the second argument of the first call
// returned.
std::vector<std::vector<DBusValue>> FakeBluez::arguments(const std::string& path,
                                                         const std::string& method) {
    sd_bus_message* reply = nullptr;
    std::vector<std::vector<DBusValue>> result;
    if (!callMock(
            path, mockInterface, "GetMethodCalls",
            [&](sd_bus_message* m) { return sd_bus_message_append(m, "s", method.c_str()); },
            &reply))
        return result;
    std::vector<DBusValue> values;
    if (DBusValue::readAll(reply, values) && !values.empty())
        for (const DBusValue& call : values[0].items) {
            // An entry here is the time and the argument list, without the name, since only one
            // method was asked for.
            if (call.items.size() < 2) continue;
            std::vector<DBusValue> arguments;
            // Arguments arrive wrapped in variants; unboxing lets a test compare the plain values.
            for (const DBusValue& argument : call.items[1].items)
                arguments.push_back(argument.unboxed());
            result.push_back(std::move(arguments));
        }
    sd_bus_message_unref(reply);
    return result;
}

}  // namespace cobaltine::testing
