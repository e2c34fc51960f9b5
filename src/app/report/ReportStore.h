#pragma once
// ReportStore: what the diagnostic report reads of the device store: the selected device,
// whether the store holds a live link for it, and the report source. The device store in the
// application, a fake in tests.
#include <optional>

#include "runtime/Task.h"
#include "store/DeviceStore.h"

namespace cobaltine {

class ReportStore {
  public:
    ReportStore() = default;
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;
    virtual ~ReportStore() = default;

    [[nodiscard]] virtual std::optional<DeviceStore::Device> selected() const = 0;
    [[nodiscard]] virtual bool hasSelectedLink() const = 0;
    // None without a selected device, its live link or its source.
    [[nodiscard]] virtual Task<std::optional<DeviceStore::ReportSource>> reportSource() = 0;
};

}  // namespace cobaltine
