#include "emulators/hid/SimulatedHidBackend.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "device_hid/HIDError.h"

namespace cobaltine {

namespace {

// Input reports kept for a reader that does not read; older ones are dropped, as the kernel's
// queue drops them.
constexpr std::size_t inboxLimit = 64;

struct Inbox {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Bytes> reports;
    bool isClosed = false;
    bool isGone = false;
};

// What a device's failure looks like from the host: the kernel reports an errno only.
AnyError hostError(const AnyError& error) {
    if (HIDError::from(error)) return error;
    const auto* system = std::get_if<SystemError>(&error);
    const bool isTimeout = system != nullptr && system->name == "timeout";
    return HIDError::io(isTimeout ? ETIMEDOUT : EPIPE).any();
}

}  // namespace

struct SimulatedHidBackend::State : std::enable_shared_from_this<State> {
    struct Entry {
        HidNode node;
        std::shared_ptr<EmulatedHidDevice> device;
        Faults faults{};
        std::vector<std::weak_ptr<Inbox>> readers{};
    };
    struct Watcher {
        Listener listener;
        bool isActive = true;
    };

    // Held while listeners are called, so that a cancelled watch hears nothing more; recursive
    // so that a listener may plug, unplug or cancel.
    std::recursive_mutex delivery;
    std::vector<std::shared_ptr<Watcher>> watchers;

    mutable std::mutex lock;  // everything below
    std::uint64_t nextID = 1;
    std::vector<std::string> order;  // names in plug order
    std::map<std::string, Entry> entries;
    std::uint64_t requests = 0;

    void deliver(const HidNodeEvent& event) {
        const auto listening = watchers;
        for (const auto& watcher : listening)
            if (watcher->isActive) watcher->listener(event);
    }

    void unplug(const std::string& name) {
        std::lock_guard deliveryGuard(delivery);
        HidNode node;
        {
            std::lock_guard guard(lock);
            const auto it = entries.find(name);
            if (it == entries.end()) return;
            node = it->second.node;
            it->second.device->connect(nullptr);
            for (const auto& weak : it->second.readers) {
                if (const auto inbox = weak.lock()) {
                    std::lock_guard inboxGuard(inbox->lock);
                    inbox->isGone = true;
                    inbox->changed.notify_all();
                }
            }
            entries.erase(it);
            order.erase(std::remove(order.begin(), order.end(), name), order.end());
        }
        deliver({HidNodeEvent::Kind::removed, std::move(node)});
    }

    void input(const std::string& name, std::uint64_t registryID, Bytes report) {
        std::lock_guard guard(lock);
        const auto it = entries.find(name);
        if (it == entries.end() || it->second.node.properties.registryID != registryID) return;
        for (const auto& weak : it->second.readers) {
            if (const auto inbox = weak.lock()) {
                std::lock_guard inboxGuard(inbox->lock);
                if (inbox->reports.size() == inboxLimit) inbox->reports.pop_front();
                inbox->reports.push_back(report);
                inbox->changed.notify_all();
            }
        }
    }
};

namespace {

class SimulatedConnection final : public HidConnection {
  public:
    using State = SimulatedHidBackend::State;

    SimulatedConnection(std::shared_ptr<State> state, HidNode node, std::shared_ptr<Inbox> inbox)
        : state_(std::move(state)), node_(std::move(node)), inbox_(std::move(inbox)) {}

    ~SimulatedConnection() override { close(); }

    AnyStatus setFeature(ByteView report) override {
        if (report.empty()) return HIDError::invalidLength().unexpected();
        return request<void>([&](EmulatedHidDevice& device) {
            return device.setFeature(report[0], payload(report));
        });
    }

    AnyResult<Bytes> getFeature(std::uint8_t reportID, std::size_t length) override {
        return get(reportID, length, [&](EmulatedHidDevice& device, std::size_t asked) {
            return device.getFeature(reportID, asked);
        });
    }

    AnyResult<Bytes> getInput(std::uint8_t reportID, std::size_t length) override {
        return get(reportID, length, [&](EmulatedHidDevice& device, std::size_t asked) {
            return device.getInput(reportID, asked);
        });
    }

    AnyStatus writeOutput(ByteView report) override {
        if (report.empty()) return HIDError::invalidLength().unexpected();
        return request<void>(
            [&](EmulatedHidDevice& device) { return device.output(report[0], payload(report)); });
    }

    AnyResult<std::optional<Bytes>> readInput(Seconds timeout) override {
        const auto deadline = MonotonicClock::deadline(MonotonicClock::system()->now(), timeout);
        std::unique_lock guard(inbox_->lock);
        inbox_->changed.wait_until(guard, deadline, [&] {
            return inbox_->isClosed || inbox_->isGone || !inbox_->reports.empty();
        });
        if (inbox_->isClosed) return HIDError::io(ECANCELED).unexpected();
        if (!inbox_->reports.empty()) {
            Bytes report = std::move(inbox_->reports.front());
            inbox_->reports.pop_front();
            return std::optional(std::move(report));
        }
        if (inbox_->isGone) return HIDError::io(ENODEV).unexpected();
        return std::optional<Bytes>();
    }

    void close() override {
        std::lock_guard guard(inbox_->lock);
        inbox_->isClosed = true;
        inbox_->changed.notify_all();
    }

  private:
    // What of a report reaches the device: report 0 goes without its id byte.
    static ByteView payload(ByteView report) { return report[0] == 0 ? report.subspan(1) : report; }

    template <class Call>
    AnyResult<Bytes> get(std::uint8_t reportID, std::size_t length, Call call) {
        if (length == 0) return HIDError::invalidLength().unexpected();
        std::optional<std::size_t> cut;
        auto answer = request<Bytes>(
            [&](EmulatedHidDevice& device) -> AnyResult<Bytes> {
                // Report 0 arrives after the id byte hidraw keeps at the start.
                const std::size_t asked = reportID == 0 ? length - 1 : length;
                auto reply = call(device, asked);
                if (!reply) return reply;
                if (reply->size() > asked) reply->resize(asked);
                if (reportID == 0) reply->insert(reply->begin(), 0);
                return reply;
            },
            &cut);
        if (answer && cut && answer->size() > *cut) answer->resize(*cut);
        return answer;
    }

    // Runs one request against the device, with the node's faults.
    template <class T, class Call>
    AnyResult<T> request(Call call, std::optional<std::size_t>* shortReply = nullptr) {
        {
            std::lock_guard guard(inbox_->lock);
            if (inbox_->isClosed) return HIDError::io(ECANCELED).unexpected();
            if (inbox_->isGone) return HIDError::io(ENODEV).unexpected();
        }
        std::shared_ptr<EmulatedHidDevice> device;
        SimulatedHidBackend::Faults faults;
        {
            std::lock_guard guard(state_->lock);
            const auto it = state_->entries.find(node_.name);
            if (it == state_->entries.end() ||
                it->second.node.properties.registryID != node_.properties.registryID)
                return HIDError::io(ENODEV).unexpected();
            device = it->second.device;
            faults = it->second.faults;
            ++state_->requests;
        }
        if (faults.unplugMidRequest) {
            state_->unplug(node_.name);
            return HIDError::io(ENODEV).unexpected();
        }
        if (faults.ioError != 0) return HIDError::io(faults.ioError).unexpected();
        if (faults.isSilent) return HIDError::io(ETIMEDOUT).unexpected();
        if (shortReply != nullptr) *shortReply = faults.shortReply;
        auto result = call(*device);
        if (!result) return std::unexpected(hostError(result.error()));
        return result;
    }

    std::shared_ptr<State> state_;
    HidNode node_;
    std::shared_ptr<Inbox> inbox_;
};

}  // namespace

SimulatedHidBackend::SimulatedHidBackend() : state_(std::make_shared<State>()) {}

SimulatedHidBackend::~SimulatedHidBackend() {
    // The devices may outlive the backend: their input goes nowhere from now on.
    std::lock_guard guard(state_->lock);
    for (auto& [name, entry] : state_->entries)
        entry.device->connect(nullptr);
}

HidNode SimulatedHidBackend::plug(std::shared_ptr<EmulatedHidDevice> device) {
    std::lock_guard deliveryGuard(state_->delivery);
    HidNode node;
    {
        std::lock_guard guard(state_->lock);
        const std::uint64_t id = state_->nextID++;
        node.name = "sim" + std::to_string(id);
        node.properties = device->properties();
        node.properties.registryID = id;
        state_->order.push_back(node.name);
        state_->entries[node.name] = State::Entry{.node = node, .device = device};
    }
    device->connect([weak = std::weak_ptr<State>(state_), name = node.name,
                     id = node.properties.registryID](Bytes report) {
        if (const auto state = weak.lock()) state->input(name, id, std::move(report));
    });
    state_->deliver({HidNodeEvent::Kind::arrived, node});
    return node;
}

void SimulatedHidBackend::unplug(const std::string& name) {
    state_->unplug(name);
}

void SimulatedHidBackend::setFaults(const std::string& name, Faults faults) {
    std::lock_guard guard(state_->lock);
    if (const auto it = state_->entries.find(name); it != state_->entries.end())
        it->second.faults = faults;
}

std::uint64_t SimulatedHidBackend::requests() const {
    std::lock_guard guard(state_->lock);
    return state_->requests;
}

std::vector<HidNode> SimulatedHidBackend::nodes() {
    std::lock_guard guard(state_->lock);
    std::vector<HidNode> nodes;
    for (const std::string& name : state_->order)
        nodes.push_back(state_->entries.at(name).node);
    return nodes;
}

std::unique_ptr<HidSubscription> SimulatedHidBackend::watch(Listener listener) {
    std::lock_guard deliveryGuard(state_->delivery);
    auto watcher = std::make_shared<State::Watcher>(State::Watcher{std::move(listener)});
    for (const HidNode& node : nodes())
        if (watcher->isActive) watcher->listener({HidNodeEvent::Kind::arrived, node});
    state_->watchers.push_back(watcher);
    return std::make_unique<HidSubscription>([state = state_, watcher] {
        std::lock_guard guard(state->delivery);
        watcher->isActive = false;
        std::erase(state->watchers, watcher);
    });
}

std::vector<int> SimulatedHidBackend::batteryLevels(const HidNode& node) {
    std::shared_ptr<EmulatedHidDevice> device;
    {
        std::lock_guard guard(state_->lock);
        const auto it = state_->entries.find(node.name);
        if (it == state_->entries.end() ||
            it->second.node.properties.registryID != node.properties.registryID)
            return {};
        device = it->second.device;
    }
    return device->batteryLevels();
}

bool SimulatedHidBackend::canOpen(const HidNode& node) {
    std::lock_guard guard(state_->lock);
    const auto it = state_->entries.find(node.name);
    return it != state_->entries.end() &&
           it->second.node.properties.registryID == node.properties.registryID &&
           it->second.faults.openRefused == 0;
}

AnyResult<std::unique_ptr<HidConnection>> SimulatedHidBackend::open(const HidNode& node) {
    std::lock_guard guard(state_->lock);
    const auto it = state_->entries.find(node.name);
    if (it == state_->entries.end() ||
        it->second.node.properties.registryID != node.properties.registryID)
        return HIDError::openFailed(ENODEV).unexpected();
    if (it->second.faults.openRefused != 0)
        return HIDError::openFailed(it->second.faults.openRefused).unexpected();
    auto inbox = std::make_shared<Inbox>();
    std::erase_if(it->second.readers, [](const auto& weak) { return weak.expired(); });
    it->second.readers.push_back(inbox);
    return std::unique_ptr<HidConnection>(
        std::make_unique<SimulatedConnection>(state_, it->second.node, std::move(inbox)));
}

}  // namespace cobaltine
