/*
 * Runs one D-Bus client connection on its own thread and turns what arrives into jobs for the
 * callers' executors. Requests are posted to that thread with a weak reference and do nothing once
 * the object is gone. The first open() starts the bus and registers a watch on its descriptor; the
 * watch runs serve(), which processes incoming messages and so fires the reply and signal
 * callbacks. Subscriptions are kept in a map apart from the bus, and installed when it opens or at
 * once if it is open.
 */
#include "device_hid/linux/BluezConnection.h"

#include <poll.h>
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>

#include "peripherals/Require.h"
#include "runtime/Log.h"
#include "runtime/Sync.h"

namespace cobaltine {

namespace {

const Log bluezConnectionLog("bluetooth");

constexpr std::string_view standardSystemBus = "unix:path=/run/dbus/system_bus_socket";
constexpr const char* disconnectedError = "org.freedesktop.DBus.Error.Disconnected";

// The arguments of a message, read on the bus thread.
std::vector<DBusValue> argumentsOf(sd_bus_message* message) {
    std::vector<DBusValue> values;
    if (!DBusValue::readAll(message, values)) {
        bluezConnectionLog.debug(
            "D-Bus: un mensaje ilegible de {} se ignora",
            sd_bus_message_get_sender(message) ? sd_bus_message_get_sender(message) : "-");
        // Drops whatever was read before the failure, so the receiver gets the whole argument list
        // or an empty one; the reply or signal itself is still delivered.
        values.clear();
    }
    return values;
}

std::string textOr(const char* text) {
    return text ? std::string(text) : std::string();
}

}  // namespace

// A call waiting for its reply; owned by its floating sd-bus slot.
struct BluezConnection::Pending {
    Executor::Weak to;
    std::move_only_function<void(Reply)> onReply;
};

// A signal subscription; its slot exists while the bus is open.
struct BluezConnection::Subscription {
    std::string rule;
    Executor::Weak to;
    std::shared_ptr<std::function<void(const Signal&)>> onSignal;
    sd_bus_slot* slot = nullptr;
};

std::string BluezConnection::systemBusAddress() {
    const char* given = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    return given && *given ? std::string(given) : std::string(standardSystemBus);
}

std::shared_ptr<BluezConnection> BluezConnection::make(std::string address) {
    // The constructor is private, out of reach for std::make_shared. Shared ownership is needed
    // because the posted jobs take weak_from_this(), which would not lock without it.
    return std::shared_ptr<BluezConnection>(new BluezConnection(std::move(address)));
}

BluezConnection::BluezConnection(std::string address)
    : address_(std::move(address)), executor_(std::make_unique<ThreadExecutor>(".bluetooth")) {}

// A job that locked its weak pointer may hold the last reference, so destruction can happen on the
// bus thread itself, where sync() would wait for its own thread.
BluezConnection::~BluezConnection() {
    // The bus is closed on its own thread; destroyed there, it closes at once.
    if (executor_->isCurrent())
        closeHere();
    else
        sync(*executor_, [this] { closeHere(); });
}

sd_bus* BluezConnection::bus() {
    COBALTINE_REQUIRE(executor_->isCurrent(),
                      "the D-Bus connection is used only on its own thread");
    return bus_;
}

void BluezConnection::open(Executor::Weak to, std::function<void(bool)> onState) {
    executor_->post([weak = weak_from_this(), to = std::move(to), onState = std::move(onState)] {
        const auto self = weak.lock();
        if (!self) return;
        // Tried once per object: after a failed attempt or a later drop, another open() only
        // reports the closed state.
        if (!self->hasTried_) self->openHere();
        const bool isOpen = self->bus() != nullptr;
        to.post([onState, isOpen] { onState(isOpen); });
        self->listeners_.emplace_back(to, onState);
    });
}

void BluezConnection::openHere() {
    hasTried_ = true;
    sd_bus* made = nullptr;
    int result = sd_bus_new(&made);
    // Each step runs only if the one before succeeded, so result keeps the first negative errno.
    // The address and the client role have to be set before the start.
    if (result >= 0) result = sd_bus_set_address(made, address_.c_str());
    if (result >= 0) result = sd_bus_set_bus_client(made, 1);
    if (result >= 0) result = sd_bus_start(made);
    if (result < 0) {
        bluezConnectionLog.notice("D-Bus: no se abre el bus de BlueZ ({})", -result);
        sd_bus_unref(made);
        return;
    }
    bus_ = made;
    // The callbacks capture a plain this: closeHere() removes the watch before the bus goes, and
    // the destructor runs it.
    watch_ = executor_->watch(
        sd_bus_get_fd(bus_),
        [this]() -> ThreadExecutor::Interest {
            ThreadExecutor::Interest interest;
            if (!bus_) return interest;
            const int events = sd_bus_get_events(bus_);
            interest.events = static_cast<short>(events < 0 ? 0 : events);
            std::uint64_t usec = 0;
            // The timeout is an absolute time, with UINT64_MAX for none: 5000000 gives a deadline
            // 5 s after the clock's epoch, not 5 s from now.
            if (sd_bus_get_timeout(bus_, &usec) >= 0 && usec != UINT64_MAX)
                // sd-bus measures on CLOCK_MONOTONIC, as steady_clock does on Linux.
                interest.deadline = MonotonicClock::TimePoint(std::chrono::microseconds(usec));
            return interest;
        },
        [this](short) { serve(); });
    for (auto& [id, subscription] : subscriptions_)
        install(id);
}

void BluezConnection::serve() {
    if (!bus_) return;
    int result = 0;
    while ((result = sd_bus_process(bus(), nullptr)) > 0) {
        if (!bus_) return;
    }
    if (result < 0) {
        bluezConnectionLog.notice("D-Bus: el bus de BlueZ se cierra ({})", -result);
        closeHere();
        // Posted after closeHere(), so bus_ is already null when a listener hears of it, and a
        // call made in response fails with ENOTCONN.
        for (auto& [to, onState] : listeners_)
            to.post([onState] { onState(false); });
    }
}

void BluezConnection::closeHere() {
    // Returns early when the bus never opened or serve() has already closed it, so the destructor
    // can call this in any state.
    if (!bus()) return;
    if (watch_) executor_->unwatch(*watch_);
    watch_.reset();
    // Match slots hold a reference to the bus, so they are released before it. The unref returns
    // null, which leaves the subscription in the map without a dangling slot.
    for (auto& [id, subscription] : subscriptions_)
        subscription->slot = sd_bus_slot_unref(subscription->slot);
    // Not flushed: a stalled bus must not hold the program up; BlueZ ends the notifications of a
    // client that leaves on its own.
    bus_ = sd_bus_close_unref(bus_);
}

void BluezConnection::call(Method method, Arguments arguments, Executor::Weak to,
                           std::move_only_function<void(Reply)> onReply) {
    executor_->post([weak = weak_from_this(), method = std::move(method),
                     arguments = std::move(arguments), to = std::move(to),
                     onReply = std::move(onReply)]() mutable {
        const auto self = weak.lock();
        if (!self) return;
        // Moves onReply out of the enclosing job, so it can run once, and only while onReply still
        // holds the callback.
        const auto fail = [&](int code) {
            to.post([onReply = std::move(onReply), code]() mutable {
                onReply(Reply{.error = Error{disconnectedError, "", code}});
            });
        };
        sd_bus* bus = self->bus();
        if (!bus) return fail(ENOTCONN);
        sd_bus_message* message = nullptr;
        int result = sd_bus_message_new_method_call(bus, &message, method.destination.c_str(),
                                                    method.path.c_str(), method.interface.c_str(),
                                                    method.member.c_str());
        if (result >= 0 && arguments) result = arguments(message);
        // The executor handle is copied, not moved, because fail() may still post through it.
        auto* pending = new Pending{to, std::move(onReply)};
        sd_bus_slot* slot = nullptr;
        if (result >= 0)
            result = sd_bus_call_async(
                bus, &slot, message,
                [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
                    auto* waiting = static_cast<Pending*>(userdata);
                    Reply answer;
                    if (const sd_bus_error* error = sd_bus_message_get_error(reply))
                        answer.error = Error{textOr(error->name), textOr(error->message),
                                             sd_bus_error_get_errno(error)};
                    else
                        answer.values = argumentsOf(reply);
                    waiting->to.post(
                        [onReply = std::move(waiting->onReply),
                         answer = std::move(answer)]() mutable { onReply(std::move(answer)); });
                    return 1;
                },
                pending, 0);
        sd_bus_message_unref(message);
        // No slot exists after a failure, so pending is freed by hand, once its callback is moved
        // back for fail() to post. The destroy callback is set only on success, so pending has one
        // owner; no reply can slip in between, as replies are dispatched on this same thread.
        if (result < 0) {
            onReply = std::move(pending->onReply);
            delete pending;
            return fail(-result);
        }
        // The bus keeps the slot until the reply or the bus's end, and frees `pending` with it.
        sd_bus_slot_set_destroy_callback(
            slot, [](void* userdata) { delete static_cast<Pending*>(userdata); });
        // Floating hands the slot's lifetime to the bus, so the local reference can be dropped
        // without cancelling the call.
        sd_bus_slot_set_floating(slot, 1);
        sd_bus_slot_unref(slot);
    });
}

BluezConnection::SubscriptionId BluezConnection::subscribe(
    std::string rule, Executor::Weak to, std::function<void(const Signal&)> onSignal) {
    const SubscriptionId id = ++lastSubscription_;
    executor_->post([weak = weak_from_this(), id, rule = std::move(rule), to = std::move(to),
                     onSignal = std::move(onSignal)]() mutable {
        const auto self = weak.lock();
        if (!self) return;
        self->subscriptions_[id] = std::make_shared<Subscription>(Subscription{
            std::move(rule), std::move(to),
            std::make_shared<std::function<void(const Signal&)>>(std::move(onSignal))});
        if (self->bus()) self->install(id);
    });
    return id;
}

void BluezConnection::install(SubscriptionId id) {
    // The slot's userdata is a raw pointer to this entry, whose address the map's shared_ptr keeps
    // fixed; the slot must be released before the entry is erased.
    Subscription& subscription = *subscriptions_.at(id);
    const int result = sd_bus_add_match_async(
        bus(), &subscription.slot, subscription.rule.c_str(),
        [](sd_bus_message* message, void* userdata, sd_bus_error*) -> int {
            auto* heard = static_cast<Subscription*>(userdata);
            Signal signal{textOr(sd_bus_message_get_sender(message)),
                          textOr(sd_bus_message_get_path(message)),
                          textOr(sd_bus_message_get_interface(message)),
                          textOr(sd_bus_message_get_member(message)), argumentsOf(message)};
            // The job shares ownership of the callback, so one already posted still runs it after
            // unsubscribe() has erased the subscription.
            heard->to.post(
                [onSignal = heard->onSignal, signal = std::move(signal)] { (*onSignal)(signal); });
            return 0;
        },
        nullptr, &subscription);
    // The request is sent without waiting, so this result shows a local failure, not the broker's
    // answer.
    if (result < 0)
        bluezConnectionLog.notice("D-Bus: la regla «{}» no se instala ({})", subscription.rule,
                                  -result);
}

void BluezConnection::unsubscribe(SubscriptionId id) {
    executor_->post([weak = weak_from_this(), id] {
        const auto self = weak.lock();
        if (!self) return;
        const auto found = self->subscriptions_.find(id);
        if (found == self->subscriptions_.end()) return;
        sd_bus_slot_unref(found->second->slot);
        self->subscriptions_.erase(found);
    });
}

}  // namespace cobaltine
