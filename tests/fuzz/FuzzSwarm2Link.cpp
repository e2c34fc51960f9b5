// Runs the Swarm II link over a receiver and a mouse made of arbitrary bytes: every feature
// report read and every event report comes from the fuzzer, through its reads, records, sends
// (those the receiver must acknowledge included), release and deferred closes; then the Swarm II
// mouse's journal recovery, restore and a first change of a table over a journal, a kept original
// and the driver's records made of arbitrary bytes, also as a listed cable's original, set-aside
// journal and record, in front of an emulated mouse. Nothing may abort or read out of bounds; a
// recovery either clears the journal or leaves it pending, no button table without the left click
// on slot 0 ever reaches the mouse, and an original the first change keeps is a whole table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "MemoryOriginals.h"
#include "emulators/turtle_beach/Swarm2Emulator.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/contract/ReportObservers.h"
#include "turtle_beach_device/Swarm2Link.h"
#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/protocol/Swarm2.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The fuzzer's bytes, taken in order.
class Swarm2Script {
  public:
    Swarm2Script(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
    std::uint8_t next() {
        const std::lock_guard hold(lock_);
        return at_ < bytes_.size() ? bytes_[at_++] : 0;
    }
    Bytes take(std::size_t count) {
        const std::lock_guard hold(lock_);
        const std::size_t end = std::min(bytes_.size(), at_ + count);
        Bytes part(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(end));
        at_ = end;
        return part;
    }
    bool isEmpty() const {
        const std::lock_guard hold(lock_);
        return at_ >= bytes_.size();
    }

  private:
    mutable std::mutex lock_;
    Bytes bytes_;
    std::size_t at_ = 0;
};

// Time that moves a millisecond at every look, so every wait ends.
class Swarm2FuzzClock final : public MonotonicClock {
  public:
    TimePoint now() const override {
        const std::lock_guard hold(lock_);
        now_ += std::chrono::milliseconds(1);
        return now_;
    }
    bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint,
                   const std::function<bool()>& ready) const override {
        return ready();
    }

  private:
    mutable std::mutex lock_;
    mutable TimePoint now_{std::chrono::hours(1)};
};

// Feature reads and writes from the script: a write fails when its byte is odd, a read gives up
// to 64 bytes, a reply framed for the block asked when its byte says so.
class Swarm2FuzzTransport final : public FeatureTransport {
  public:
    explicit Swarm2FuzzTransport(std::shared_ptr<Swarm2Script> script)
        : script_(std::move(script)) {}
    AnyResult<Bytes> feature(std::uint8_t, int length) override {
        const std::uint8_t how = script_->next();
        if (how == 0xFF) return std::unexpected(AnyError(PeripheralError::transport));
        Bytes report = script_->take(std::min<std::size_t>(how % 65, static_cast<std::size_t>(length)));
        if (how & 0x80) {
            // Give the report the header and check byte of a reply to the last request.
            report.resize(64, 0);
            report[0] = 0x10;
            report[1] = lastSelector_;
            report[2] = 0;
            const std::size_t size = 4 + (script_->next() % 60);
            unsigned sum = 0;
            for (std::size_t i = 2; i + 1 < size; ++i)
                sum += report[i];
            report[size - 1] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
            std::fill(report.begin() + static_cast<std::ptrdiff_t>(size), report.end(), 0);
        }
        return report;
    }
    AnyStatus setFeature(ByteView report) override {
        check(report.size() == 64 && report[0] == 0x10);
        if (report[1] == 0x1C) lastSelector_ = report[3];
        if (script_->next() & 1) return std::unexpected(AnyError(PeripheralError::transport));
        return {};
    }

  private:
    std::shared_ptr<Swarm2Script> script_;
    std::uint8_t lastSelector_ = 0;
};

// Event reports from the script, 8 bytes each, or none (a timeout).
class Swarm2FuzzEvents final : public EventTransport {
  public:
    explicit Swarm2FuzzEvents(std::shared_ptr<Swarm2Script> script) : script_(std::move(script)) {}
    Result<Bytes> receive(Seconds) override {
        const std::uint8_t how = script_->next();
        if (script_->isEmpty() || how < 0x20) return fail(PeripheralError::timeout);
        if (how == 0xFF) return fail(PeripheralError::transport);
        Bytes report = script_->take(how % 2 ? 8 : how % 9);
        if (!report.empty() && how & 0x40) report[0] = 0x10;
        return report;
    }
    void close() override {}
    std::shared_ptr<ReportObservers> arrivals() const override { return observers_; }

  private:
    std::shared_ptr<Swarm2Script> script_;
    std::shared_ptr<ReportObservers> observers_ = ReportObservers::make();
};

void fuzzLink(const std::shared_ptr<Swarm2Script>& script, bool byReceiver) {
    const EventSource events{
        .missing = [] { return std::optional<SystemPermission>(); },
        .open = [script](EventDelivery) -> Result<std::shared_ptr<EventTransport>> {
            return std::make_shared<Swarm2FuzzEvents>(script);
        }};
    const auto clock = std::make_shared<Swarm2FuzzClock>();
    auto exchange = std::make_shared<FeatureExchange>(
        std::make_shared<Swarm2FuzzTransport>(script), Swarm2::format(), events,
        FeatureExchange::Requirement{}, clock);
    std::vector<Swarm2Link::Job> jobs;
    auto link = Swarm2Link::make(
        byReceiver ? Swarm2Link::Path::receiver() : Swarm2Link::Path::cable(), exchange,
        std::make_shared<ReadingNotes>(), [](Seconds) {}, clock,
        [&jobs](Seconds, Swarm2Link::Job job) { jobs.push_back(std::move(job)); });
    while (!script->isEmpty()) {
        const std::uint8_t op = script->next();
        const int profile = script->next() % 6;
        switch (op % 7) {
            case 0: {
                const auto selector = static_cast<Swarm2::Selector>(
                    std::array<std::uint8_t, 7>{0x05, 0x09, 0x10, 0x12, 0x15, 0x16, 0x1A}[op / 7 % 7]);
                if (const auto reply = link->read(selector, profile))
                    check(reply->size() >= 4 && (*reply)[0] == 0x10);
                break;
            }
            case 1:
                if (const auto count = link->records(Swarm2::Selector::buttons, profile))
                    check(*count >= 1 && *count <= 14);
                break;
            case 2:
                (void)link->send({*Swarm2::message(Swarm2::Order::rate,
                                                   Bytes{static_cast<std::uint8_t>(profile),
                                                         script->next()})});
                break;
            case 3:
                (void)link->send({*Swarm2::message(Swarm2::Order::idle, Bytes{script->next()}),
                                  *Swarm2::message(Swarm2::Order::debounce, Bytes{1, 1})});
                break;
            case 4:
                (void)link->release();
                break;
            case 5:
                for (auto& job : std::exchange(jobs, {}))
                    job();
                break;
            default:
                (void)link->send({*Swarm2::message(Swarm2::Order::profiles,
                                                   script->take(3))});
                break;
        }
    }
    auto left = std::move(jobs);
    link.reset();
    for (auto& job : left)
        job();  // the link is gone: nothing happens
}

bool swarm2TablesSound(const Swarm2Emulator& mouse) {
    for (int p = 0; p < mouse.profileCount(); ++p) {
        const Bytes table = mouse.table(p, false);
        if (!(table[0] == 0 && table[1] == 0 && table[2] == 1 && table[3] == 1)) return false;
    }
    return true;
}

void fuzzJournal(ByteView journal, ByteView original) {
    const std::string prefix = "swarm2-10f5-5027-shared-";
    const auto mouse = Swarm2Emulator::make(Swarm2Emulator::Connection::cable);
    mouse->setProfiles(0, 3, 0);
    auto memory = std::make_shared<MemoryOriginals>();
    (void)memory->setJournal(journal, prefix + "journal");
    (void)memory->keep(original, prefix + "b1");
    (void)memory->keep(original, prefix + "e2");
    // A listed cable whose original, set-aside journal and record the first change of b2 reads.
    const std::string cable = "swarm2-10f5-CABLE01-";
    Bytes listing{'C', 'A', 'B', 'L', 'E', '0', '1', '\n', 0x00};
    listing.insert(listing.end(), journal.begin(), journal.end());
    (void)memory->setJournal(listing, prefix + "made");
    (void)memory->setJournal(ByteView(listing).subspan(8), cable + "made");
    (void)memory->keep(original, cable + "b2");
    (void)memory->keep(journal, cable + "journal.1");
    std::vector<Swarm2Link::Job> jobs;
    Swarm2Mouse device(std::make_shared<FeatureExchange>(mouse, Swarm2::format()), false, 0x5027,
                       "Burst II Pro", "", memory, [](Seconds) {}, MonotonicClock::system(),
                       [&jobs](Seconds, Swarm2Link::Job job) { jobs.push_back(std::move(job)); });
    const auto recovered = device.recoverJournal();
    const auto state = device.journalState();
    check(state.has_value());
    if (recovered) check(std::holds_alternative<Journal::None>(*state));
    check(swarm2TablesSound(*mouse));
    if (std::holds_alternative<Journal::None>(*state)) {
        const Status restored = device.restoreOriginal();
        if (original.size() != 32) check(!restored);
        check(swarm2TablesSound(*mouse));
        (void)device.setInput(InputEntry{3, InputAction::device(DeviceAction::dpiUp)}, 2);
        check(swarm2TablesSound(*mouse));
        if (const auto kept = memory->original(prefix + "b2"))
            check(kept->size() == 32 && (*kept)[0] == 0 && (*kept)[1] == 0 && (*kept)[2] == 1 &&
                  (*kept)[3] == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    if (data[0] & 1) {
        fuzzLink(std::make_shared<Swarm2Script>(data + 2, size - 2), data[1] & 1);
        return 0;
    }
    // The second byte splits the rest into the journal file and the kept original.
    const std::size_t split = std::min<std::size_t>(data[1], size - 2);
    fuzzJournal(ByteView(data + 2, split), ByteView(data + 2 + split, size - 2 - split));
    return 0;
}
