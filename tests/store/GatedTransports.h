#pragma once
// Gated transports: a device's own transport behind a RequestGate, which sees each request before
// it goes out.
#include <cstdint>
#include <memory>
#include <optional>

#include "peripherals/contract/BluetoothLink.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/contract/StreamTransport.h"
#include "tests/store/RequestGate.h"

namespace cobaltine::testing {

class GatedControl final : public ControlTransport {
  public:
    GatedControl(std::shared_ptr<ControlTransport> inner, std::shared_ptr<RequestGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    AnyStatus send(ByteView report) override {
        gate_->pass(report);
        const AnyStatus sent = inner_->send(report);
        gate_->passed();
        return sent;
    }
    AnyResult<Bytes> receive() override {
        AnyResult<Bytes> answer = inner_->receive();
        if (answer) gate_->answered(*answer);
        return answer;
    }

  private:
    std::shared_ptr<ControlTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
};

class GatedReports final : public ReportTransport {
  public:
    GatedReports(std::shared_ptr<ReportTransport> inner, std::shared_ptr<RequestGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    Status write(ByteView report) override {
        gate_->pass(report);
        const Status written = inner_->write(report);
        gate_->passed();
        return written;
    }
    Result<Bytes> receive(Seconds timeout) override {
        Result<Bytes> answer = inner_->receive(timeout);
        if (answer) gate_->answered(*answer);
        return answer;
    }
    void discardPending() override { inner_->discardPending(); }
    std::shared_ptr<ReportObservers> unsolicited() const override { return inner_->unsolicited(); }
    bool repeatsLastInput() const override { return inner_->repeatsLastInput(); }
    std::optional<Connection> connection() const override { return inner_->connection(); }

  private:
    std::shared_ptr<ReportTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
};

// Feature reports: a read is a request as much as a write. Where `gatesReads` is off, only the
// reports set are held and counted, for a protocol whose every exchange begins with a set and
// whose reads only fetch the answer: the sweep then holds before each exchange.
class GatedFeatures final : public FeatureTransport {
  public:
    GatedFeatures(std::shared_ptr<FeatureTransport> inner, std::shared_ptr<RequestGate> gate,
                  bool gatesReads = true)
        : inner_(std::move(inner)), gate_(std::move(gate)), gatesReads_(gatesReads) {}
    AnyResult<Bytes> feature(std::uint8_t reportID, int length) override {
        if (gatesReads_) {
            const Bytes read{reportID, static_cast<std::uint8_t>(length),
                             static_cast<std::uint8_t>(length >> 8)};
            gate_->pass(read);
        }
        AnyResult<Bytes> answer = inner_->feature(reportID, length);
        if (gatesReads_) gate_->passed();
        if (answer) gate_->answered(*answer);
        return answer;
    }
    AnyStatus setFeature(ByteView report) override {
        gate_->pass(report);
        const AnyStatus set = inner_->setFeature(report);
        gate_->passed();
        return set;
    }

  private:
    std::shared_ptr<FeatureTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
    bool gatesReads_;
};

// A classic Bluetooth serial channel: each write carries one request.
class GatedStream final : public StreamTransport {
  public:
    GatedStream(std::shared_ptr<StreamTransport> inner, std::shared_ptr<RequestGate> gate)
        : inner_(std::move(inner)), gate_(std::move(gate)) {}
    Status write(const Bytes& bytes) override {
        gate_->pass(bytes);
        const Status written = inner_->write(bytes);
        gate_->passed();
        return written;
    }
    Result<Bytes> receive(double timeout) override {
        Result<Bytes> answer = inner_->receive(timeout);
        if (answer) gate_->answered(*answer);
        return answer;
    }
    void discardPending() override { inner_->discardPending(); }
    void close() override { inner_->close(); }

  private:
    std::shared_ptr<StreamTransport> inner_;
    std::shared_ptr<RequestGate> gate_;
};

// A Bluetooth LE link whose vendor exchange is gated: every GATT write of a request.
inline BluetoothLink gatedLink(BluetoothLink link, std::shared_ptr<RequestGate> gate) {
    if (link.exchange)
        link.exchange = std::make_shared<GatedReports>(std::move(link.exchange), std::move(gate));
    return link;
}

}  // namespace cobaltine::testing
