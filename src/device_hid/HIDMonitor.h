#pragma once
// HIDMonitor: the watch every HID device source keeps on the system's HID nodes. It holds the
// nodes that match its rules, lets its source select from them (the `select` closure), tells the
// source of every new selection (`changed`) and hands the sorted candidate list to the listener
// whenever the set of selected candidates changes. It also answers what the device store and the
// diagnostic report ask about one physical device: its interfaces and the detection lines.
//
// Everything runs on one serial queue, a DeviceWorker: the backend's callbacks only post to it,
// and the source's own operations run there through sync(), so they see one consistent state.
// `select`, `changed` and the listener run on the queue too; none of them may call sync().
//
// The closures refer to their source without keeping it alive; the source owns the monitor.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "device_hid/Claims.h"
#include "device_hid/HIDMatching.h"
#include "device_hid/HidBackend.h"
#include "device_hid/HidNode.h"
#include "device_hid/ProfileSelection.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/DeviceSource.h"
#include "peripherals/contract/HIDInterface.h"
#include "runtime/DeviceWorker.h"

namespace cobaltine {

class HIDMonitor {
  public:
    // One selected node under the candidate that describes it.
    struct Selected {
        DeviceCandidate candidate;
        HidNode node;

        friend bool operator==(const Selected&, const Selected&) = default;
    };
    // A selection: candidates are distinct, in the order the source selected them.
    using Selection = std::vector<Selected>;
    // Owned nodes with the id of their owning profile, by ascending registry id.
    using Owners = std::vector<std::pair<HidNode, std::string>>;

    using Select = std::function<Selection(const std::vector<HidNode>& nodes, const IsComplete&)>;
    using Changed = std::function<void(const Selection&)>;

    // A monitor whose rules come from the claims (HIDMatching::from). Its queue is labelled with
    // the bundle identifier followed by `suffix`.
    HIDMonitor(std::shared_ptr<HidBackend> backend, std::string_view suffix, const Claims& claims,
               Select select, Changed changed);
    // A monitor with the given rules.
    HIDMonitor(std::shared_ptr<HidBackend> backend, std::string_view suffix,
               std::vector<HIDMatching> matching, Select select, Changed changed);
    // Ends the watch, then lets the queued work finish (for at most the quit path's time).
    ~HIDMonitor();
    HIDMonitor(const HIDMonitor&) = delete;
    HIDMonitor& operator=(const HIDMonitor&) = delete;

    // The label of the queue: the bundle identifier and the suffix.
    [[nodiscard]] const std::string& label() const { return worker_.label(); }
    [[nodiscard]] const std::vector<HIDMatching>& matching() const { return core_->matching; }

    // Installs the listener (any thread may be given it; it is called on the queue) and starts
    // watching: every node present is reported as an arrival. Returns at once. Later calls only
    // replace the listener.
    void start(DeviceSource::OnChange onChange);

    // Runs `job` with the current selection on the queue and waits for its result. Called on the
    // queue itself it would wait for itself: that stops the program.
    template <class F>
    std::invoke_result_t<F&, const Selection&> sync(F job);

    // The operations below read the monitor's state and run on the queue only (inside sync() or
    // from `select`); elsewhere they stop the program.

    // The interfaces at a location, those of selected nodes marked as control interfaces.
    [[nodiscard]] std::vector<HIDInterface> interfaces(std::int64_t location) const;
    // "interfaces expected [0 1 2] present [0 1]", then the USB descriptor line when there is one.
    [[nodiscard]] std::vector<std::string> detection(std::int64_t location) const;
    // The other matched nodes at the node's location.
    [[nodiscard]] std::vector<HidNode> siblings(const HidNode& node) const;
    // Whether every HID interface the USB device at the location declares has arrived; a
    // location with no USB device is complete.
    [[nodiscard]] bool isComplete(std::int64_t location) const;

    // The node a candidate stands for in a selection; null when it is not selected.
    [[nodiscard]] static const HidNode* find(const Selection& selection,
                                             const DeviceCandidate& candidate);
    // Adds a candidate unless the selection holds it already (the first one keeps its node).
    static void add(Selection& selection, DeviceCandidate candidate, HidNode node);

    // Who owns each of the nodes of one vendor, by the claim rules; nodes no profile owns are
    // absent.
    [[nodiscard]] static Owners owners(const std::vector<HidNode>& nodes, int vendorID,
                                       const IsComplete& isComplete, const Claims& claims);
    // The nodes of one vendor that profile `id` owns, by ascending registry id.
    [[nodiscard]] static std::vector<HidNode> owned(const std::string& id,
                                                    const std::vector<HidNode>& nodes, int vendorID,
                                                    const IsComplete& isComplete,
                                                    const Claims& claims);
    // The same over nodes of any vendor, each vendor's nodes decided among themselves.
    [[nodiscard]] static std::vector<HidNode> owned(const std::string& id,
                                                    const std::vector<HidNode>& nodes,
                                                    const IsComplete& isComplete,
                                                    const Claims& claims);

  private:
    // What the queue's jobs work on; they keep it alive, so a job still queued when the monitor
    // goes never touches freed memory.
    struct Core {
        std::vector<HIDMatching> matching;
        Select select;
        Changed changed;
        DeviceSource::OnChange onChange = [](std::vector<DeviceCandidate>) {};
        std::vector<HidNode> nodes{};  // every matched node present, in arrival order
        Selection controls{};

        void arrived(const HidNode& node);
        void removed(const HidNode& node);
        void reselect();
        [[nodiscard]] std::vector<const HidNode*> at(std::int64_t location) const;
        [[nodiscard]] bool isComplete(std::int64_t location) const;
    };

    void requireQueue() const;

    std::shared_ptr<HidBackend> backend_;
    std::shared_ptr<Core> core_;
    DeviceWorker worker_;
    std::once_flag started_;
    std::unique_ptr<HidSubscription> subscription_;
};

template <class F>
std::invoke_result_t<F&, const HIDMonitor::Selection&> HIDMonitor::sync(F job) {
    return worker_.sync([&job, core = core_.get()] { return job(std::as_const(core->controls)); });
}

}  // namespace cobaltine
