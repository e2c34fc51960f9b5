#pragma once
// A store with one selected mouse whose device object is a FakeDevice with the pointer, power,
// sensor, rate and host capabilities, linked with the state read from it, and helpers to drive
// the write drain.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/policies/DeviceReading.h"
#include "tests/store/StoreFixture.h"

namespace cobaltine::testing {

using Mouse = FakeDevice<PointerDevice, PowerDevice, SensorDevice, RateDevice, HostDevice>;

// 800 DPI, stages 1 (800) and 2 (1600) with stage 1 active, a lift-off and a hold stage; every
// part editable.
inline PointerSettings mousePointer(int dpi = 800) {
    PointerSettings pointer(dpi, DPIStages(1, {{1, 800}, {2, 1600}}),
                            DPIRange::make(100, {{.maximum = 26000, .step = 50}}));
    pointer.liftOff = LiftOffState{1, {LiftOffState::Height::low, LiftOffState::Height::high}};
    pointer.hold = HoldStage(400, true, RGB{1, 2, 3});
    pointer.editable = {PointerSetting::dpi,         PointerSetting::stageValues,
                        PointerSetting::activeStage, PointerSetting::liftOff,
                        PointerSetting::stageColors, PointerSetting::hold};
    return pointer;
}

// Findings that call every given setting editable.
inline Findings editable(const std::vector<Stored>& settings) {
    Findings findings;
    for (const Stored& setting : settings)
        findings.verdicts[setting.name()] = Finding::editable;
    return findings;
}

inline const std::vector<Stored>& mouseSettings() {
    static const std::vector<Stored> settings{Stored::pointer(PointerSetting::dpi),
                                              Stored::pointer(PointerSetting::stageValues),
                                              Stored::pointer(PointerSetting::activeStage),
                                              Stored::pointer(PointerSetting::liftOff),
                                              Stored::pointer(PointerSetting::stageColors),
                                              Stored::pointer(PointerSetting::hold),
                                              Stored::sensor(SensorSetting::angle),
                                              Stored::sensor(SensorSetting::surface),
                                              Stored::power(PowerSetting::idle),
                                              Stored::powerActive(PowerSetting::idle),
                                              Stored::rate};
    return settings;
}

inline const Stored dpiKey = Stored::pointer(PointerSetting::dpi);
inline const Stored liftOffKey = Stored::pointer(PointerSetting::liftOff);

inline Task<WriteOutcome> finished(WriteOutcome outcome, std::shared_ptr<int> runs) {
    if (runs) ++*runs;
    co_return outcome;
}

// A write that ends as given without touching the device, counting its runs when asked.
inline DeviceStore::Write ending(WriteOutcome outcome, std::shared_ptr<int> runs = nullptr) {
    return [=](std::shared_ptr<Peripheral>, std::shared_ptr<DeviceWorker>) {
        return finished(outcome, runs);
    };
}

// A mouse with two stored profiles (1 active, 3 creatable) and two assignable buttons, for the
// writes that call the device directly (assignments, profile operations).
inline std::shared_ptr<FakeScript> profiledMouseScript() {
    auto script = std::make_shared<FakeScript>();
    script->pointer = mousePointer();
    ProfileState profiles;
    profiles.active = 1;
    profiles.stored = {1, 2};
    profiles.creatable = {3};
    script->profiles = profiles;
    script->inputLayout = std::optional(InputLayout(
        InputLayout::Fields{.slots = {1, 2},
                            .editable = {InputAction::Kind::mouse, InputAction::Kind::disabled},
                            .isSoftware = false}));
    return script;
}

struct WriteFixture : StoreFixture {
    std::shared_ptr<FakeScript> script = std::make_shared<FakeScript>();
    std::shared_ptr<Peripheral> device;
    std::string id;
    ModelKey model{ProductID{0x1532, 0x0001}, std::nullopt, Connection::wired};

    // The device object is a Mouse on the fixture's script unless given; a given script is
    // taken as it is, else the mouse's pointer and sensor settings are scripted.
    explicit WriteFixture(std::optional<Findings> findings = editable(mouseSettings()),
                          std::shared_ptr<Peripheral> object = nullptr,
                          std::shared_ptr<FakeScript> given = nullptr) {
        if (given) {
            script = std::move(given);
        } else {
            script->pointer = mousePointer();
            script->sensor = SensorState(
                {{SensorSetting::angle, Adjustable(0, {0, 1}, Adjustable::Unit::toggle)},
                 {SensorSetting::surface, Adjustable(0, {0, 1, 2}, Adjustable::Unit::level)}});
        }
        device = object ? object : std::make_shared<Mouse>(script);
        DeviceStore::Link link = linkOf({});
        link.peripheral = device;
        link.device.state = *state(*device);
        link.device.findings = std::move(findings);
        link.device.model = model;
        id = link.device.id;
        script->calls.clear();
        store->links.set({link});
    }

    [[nodiscard]] const DeviceStore::Link& link() const { return store->links.get().front(); }
    [[nodiscard]] const DeviceState& shown() const { return link().device.state; }
    [[nodiscard]] std::optional<int> shownDPI() const {
        return shown().pointer ? shown().pointer->dpi : std::nullopt;
    }
    // The writes the device received, in order (reads left out).
    [[nodiscard]] std::vector<std::string> writes() const {
        std::vector<std::string> sent;
        for (const std::string& call : script->callsSoFar())
            if (call.starts_with("set") || call.starts_with("perform") ||
                call.starts_with("rewrite") || call.starts_with("recover") ||
                call.starts_with("restore"))
                sent.push_back(call);
        return sent;
    }
    [[nodiscard]] int reads(const std::string& call) const {
        int count = 0;
        for (const std::string& c : script->callsSoFar())
            count += c == call;
        return count;
    }
    // Runs the main executor until a call of the operation blocks on the device's worker.
    bool runUntilHanging(const std::string& operation) {
        return executor.runUntil(
            [&] { return script->waitUntilHanging(operation, std::chrono::milliseconds(10)); },
            Seconds{5});
    }
    // The number of drains started so far (none may run).
    [[nodiscard]] int drains() const { return store->session.beginReading()->writes; }
};

}  // namespace cobaltine::testing
