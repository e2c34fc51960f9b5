#pragma once
// BluetoothSource::Connection: one peripheral the Bluetooth LE source joined to an offered
// candidate and connected. It carries the peripheral's GATT survey, keeps the characteristic
// lists of its services for the diagnostic report, and is the report transport a driver gets
// over the profile's vendor service: requests written with response (1 to 20 bytes), replies
// taken from the notify characteristic's notifications (the newest 64 kept).
//
// The source's queue sets it up and feeds it; a driver's thread writes and receives. The lock
// guards what both sides read (the survey, the lists, the inbox, the write answer) and every
// change a waiter may wait for wakes all waiters. Waits run on the queue's clock.
//
// Each write is numbered, and only the answer to that number completes it: the answer to an
// earlier write that timed out arrives late and is dropped rather than deciding the next one.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device_hid/BluetoothSource.h"
#include "peripherals/contract/BluetoothSurvey.h"
#include "peripherals/contract/ReportTransport.h"

namespace cobaltine {

class BluetoothSource::Connection final : public ReportTransport {
  public:
    // The longest request the vendor service takes.
    static constexpr std::size_t longestWrite = 20;
    static constexpr std::size_t inboxCapacity = 64;
    // How long a write waits for its answer, a survey step for its result.
    static constexpr Seconds answerTime{3.0};

    Connection(std::string peripheral, BluetoothProfile profile, DeviceCandidate candidate,
               PeripheralKind kind, std::shared_ptr<BluetoothCentral> central);

    // Written on the queue only.
    const std::string peripheral;
    const BluetoothProfile profile;
    const DeviceCandidate candidate;
    const PeripheralKind kind;
    std::optional<std::string> writer;  // the vendor write characteristic, once discovered
    bool isListening = false;           // the vendor notifications are on
    std::weak_ptr<Peripheral> device;   // the object built for the joined link, while it lives

    // ReportTransport, from a driver's thread (never the queue).
    [[nodiscard]] Status write(ByteView request) override;
    [[nodiscard]] Result<Bytes> receive(Seconds timeout) override;
    void discardPending() override;

    // The survey's linked flag refreshed, then whether it is complete. On the queue.
    [[nodiscard]] bool isReady();
    // The survey, changed under the lock with every waiter woken.
    void update(const std::function<void(BluetoothSurvey&)>& change);
    [[nodiscard]] BluetoothSurvey survey() const;
    // A battery level (capped at 100) or a notification, queued for receive.
    void deliver(std::optional<int> percent, std::optional<Bytes> report);
    // The answer to the write of that number; any other number's is dropped.
    void answer(std::uint64_t write, Status result);
    // Records a service's characteristic entries and ends a survey's wait for them; true the
    // first time the service is recorded.
    bool recordCharacteristics(const std::string& service, std::vector<std::string> entries);
    void confirmIdentity(std::uint8_t source);
    // Wakes every waiter (the peripheral disconnected).
    void wakeAll();
    // Marks the services a diagnostic survey waits for; then awaitSurvey waits for their lists
    // until the timeout.
    void beginSurvey(std::set<std::string> services);
    void awaitSurvey(Seconds timeout);
    // "gatt <service> <entry>" per list entry, services and entries ascending, then
    // "pnp source <n>" once the PnP ID was confirmed.
    [[nodiscard]] std::vector<std::string> gattLines() const;

  private:
    [[nodiscard]] const MonotonicClock& clock() const;

    const std::shared_ptr<BluetoothCentral> central_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    BluetoothSurvey survey_;
    std::map<std::string, std::vector<std::string>> characteristics_;
    std::optional<std::uint8_t> pnpSource_;
    std::set<std::string> handled_;
    std::set<std::string> surveying_;
    std::uint64_t sent_ = 0;          // the number of the write sent last
    std::optional<Status> written_;   // the answer to write `sent_`, once it came
    // When write `sent_` stops waiting; an answer after it is dropped, so a late answer never
    // turns a write that timed out into a success, however late its waiter wakes.
    MonotonicClock::TimePoint answerDeadline_{};
    std::deque<Bytes> inbox_;
};

}  // namespace cobaltine
