/*
 * Stands in for the report store without a device: the flags decide whether a source is offered,
 * and the source's read function later hands out deviceLines. Both steps are coroutines that take
 * the store by pointer, so the store must outlive any that is still waiting.
 */
#pragma once
// FakeReportStore: a report store whose selected device, live link and source the test sets;
// its device read can be held until the test releases it.
#include <string>
#include <vector>

#include "app/report/ReportStore.h"
#include "runtime/Signal.h"

namespace cobaltine::testing {

struct FakeReportStore;
// Declared ahead because reportSource() calls it, while its body needs the complete struct.
inline Task<std::optional<DeviceStore::ReportSource>> fakeReportSource(FakeReportStore* store);

struct FakeReportStore final : ReportStore {
    explicit FakeReportStore(Executor& executor) : release(executor) {}

    std::optional<DeviceStore::Device> device;
    bool hasLink = true;
    bool hasSource = true;
    bool isHeld = false;
    Signal release;
    std::vector<std::string> deviceLines{"device line", "log line"};

    [[nodiscard]] std::optional<DeviceStore::Device> selected() const override { return device; }
    [[nodiscard]] bool hasSelectedLink() const override { return device && hasLink; }
    [[nodiscard]] Task<std::optional<DeviceStore::ReportSource>> reportSource() override {
        return fakeReportSource(this);
    }
};

inline Task<std::vector<std::string>> fakeDeviceRead(FakeReportStore* store) {
    // The flag is tested again after each wake, so a test must clear isHeld before it notifies;
    // otherwise the read goes back to waiting.
    while (store->isHeld) {
        const bool woken = co_await store->release.wait({});
        (void)woken;
    }
    co_return store->deviceLines;
}

inline Task<std::optional<DeviceStore::ReportSource>> fakeReportSource(FakeReportStore* store) {
    if (!store->device || !store->hasLink || !store->hasSource) co_return std::nullopt;
    // The lambda only passes the pointer on, so the read's coroutine keeps its own copy and does
    // not depend on the lambda staying alive.
    co_return DeviceStore::ReportSource{.device = *store->device,
                                        .interfaces = {},
                                        .controller = "fake",
                                        .detection = {"seen by the fake"},
                                        .read = [store] { return fakeDeviceRead(store); }};
}

}  // namespace cobaltine::testing
