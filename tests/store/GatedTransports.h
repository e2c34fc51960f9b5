#pragma once
// Gated transports: a device's own transport behind a RequestGate, which sees each request before
// it goes out.
#include <memory>
#include <optional>

#include "peripherals/contract/ControlTransport.h"
#include "peripherals/contract/ReportTransport.h"
#include "tests/store/RequestGate.h"

namespace cobaltine::testing {

class GatedControl final : public ControlTransport {
  public:
    GatedControl(std::shared_ptr<ControlTransport> inner, std::shared_ptr<RequestGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    AnyStatus send(ByteView report) override {
        gate_->pass();
        return inner_->send(report);
    }
    AnyResult<Bytes> receive() override { return inner_->receive(); }

  private:
    std::shared_ptr<ControlTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
};

class GatedReports final : public ReportTransport {
  public:
    GatedReports(std::shared_ptr<ReportTransport> inner, std::shared_ptr<RequestGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    Status write(ByteView report) override {
        gate_->pass();
        return inner_->write(report);
    }
    Result<Bytes> receive(Seconds timeout) override { return inner_->receive(timeout); }
    void discardPending() override { inner_->discardPending(); }
    std::shared_ptr<ReportObservers> unsolicited() const override { return inner_->unsolicited(); }
    bool repeatsLastInput() const override { return inner_->repeatsLastInput(); }
    std::optional<Connection> connection() const override { return inner_->connection(); }

  private:
    std::shared_ptr<ReportTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
};

}  // namespace cobaltine::testing
