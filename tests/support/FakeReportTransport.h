#pragma once
// FakeReportTransport: a report transport with a scripted device behind it. A responder answers
// each write with input reports, each after its own delay on the FakeClock; a device without a
// responder stays silent. Input may also arrive on its own (stale or unsolicited reports).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "peripherals/contract/ReportTransport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeInbox.h"

namespace cobaltine {

class FakeReportTransport final : public ReportTransport {
  public:
    struct Arrival {
        Bytes report;
        Seconds after{0};  // delay after the write that caused it
    };
    using Responder = std::function<std::vector<Arrival>(ByteView written)>;

    explicit FakeReportTransport(std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>());

    [[nodiscard]] const std::shared_ptr<FakeClock>& clock() const { return clock_; }

    // Answers every later write; runs outside the fake's lock, so it may block or script more.
    void respond(Responder responder);
    // Input the device sends on its own, `after` from now.
    void arrive(Bytes report, Seconds after = Seconds{0});
    // Every later write (receive) fails with this error, until set to none.
    void failWrites(std::optional<PeripheralError> error);
    void failReceives(std::optional<PeripheralError> error);
    // Gives the transport observers of unsolicited reports; every arriving report goes to them.
    void enableUnsolicited();
    void setRepeatsLastInput(bool repeats);
    void setConnection(std::optional<Connection> connection);

    [[nodiscard]] std::vector<Bytes> written() const;
    [[nodiscard]] int discards() const;

    [[nodiscard]] Status write(ByteView report) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;
    [[nodiscard]] std::shared_ptr<ReportObservers> unsolicited() const override;
    [[nodiscard]] bool repeatsLastInput() const override;
    [[nodiscard]] std::optional<Connection> connection() const override;

  private:
    std::shared_ptr<FakeClock> clock_;
    FakeInbox inbox_;
    mutable std::mutex lock_;
    Responder responder_;
    std::optional<PeripheralError> writeFailure_;
    std::optional<PeripheralError> receiveFailure_;
    std::shared_ptr<ReportObservers> observers_;
    bool repeatsLastInput_ = false;
    std::optional<Connection> connection_;
    std::vector<Bytes> written_;
    int discards_ = 0;
};

}  // namespace cobaltine
