/*
 * Forwards the report's questions to a device store it only borrows, so the report can work
 * against the ReportStore interface; nothing is cached here, and the device store must outlive
 * this object.
 */
#pragma once
// DeviceReportStore: the device store as the diagnostic report reads it.
#include "app/report/ReportStore.h"

namespace cobaltine {

class DeviceReportStore final : public ReportStore {
  public:
    explicit DeviceReportStore(DeviceStore& store) : store_(store) {}

    [[nodiscard]] std::optional<DeviceStore::Device> selected() const override {
        return store_.selected();
    }
    [[nodiscard]] bool hasSelectedLink() const override {
        return store_.selectedLink().has_value();
    }
    [[nodiscard]] Task<std::optional<DeviceStore::ReportSource>> reportSource() override {
        return store_.reportSource();
    }

  private:
    DeviceStore& store_;
};

}  // namespace cobaltine
