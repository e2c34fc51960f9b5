// Feeds the Bragi answer decoders and the Bragi link with reports cut from the input. The first
// byte chooses the report length (bit 0: 512, else 64) and whether the link starts knowing a
// wired device (bit 1) or a receiver (bit 2); the second gives the length of one report for both
// decoders; the rest is the device's side of a transport: each answer is a control byte (bit 7
// lets 0.5 s pass first; bit 6 copies the last request's address, session and order into the
// header so answers can match; bits 0-5 the count of input bytes that follow the header, 63 for
// the whole report) followed by its bytes, filled with zeros to the report length. Nothing may
// read out of bounds, abort or hang; every request must be one report of the length, and what
// the link returns must keep its bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "corsair_device/BragiLink.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::corsair;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class ScriptedBragi final : public ReportTransport {
  public:
    ScriptedBragi(ByteView script, std::size_t length, std::shared_ptr<StepClock> clock)
        : script_(script), length_(length), clock_(std::move(clock)) {}

    Status write(ByteView report) override {
        check(report.size() == length_);
        check(report[0] <= 1 || report[0] == 0x08 || report[0] == 0x09);
        last_.assign(report.begin(), report.begin() + 4);
        return ok();
    }

    Result<Bytes> receive(Seconds timeout) override {
        check(timeout.count() >= 0 && timeout.count() <= 1.0);
        const auto deadline = MonotonicClock::deadline(clock_->now(), timeout);
        if (offset_ >= script_.size()) {
            clock_->advanceTo(deadline);
            return fail(PeripheralError::timeout);
        }
        const std::uint8_t control = script_[offset_++];
        Bytes report;
        if ((control & 0x40) && !last_.empty()) {
            if (last_[0] & 0x08) {
                report = {static_cast<std::uint8_t>(last_[0] & 0x07), last_[1]};
            } else {
                report = {last_[0], 0x00, last_[2], last_[3]};
            }
        }
        const std::size_t room = length_ - report.size();
        const std::size_t wanted =
            (control & 0x3F) == 0x3F ? room : std::min<std::size_t>(control & 0x3F, room);
        const std::size_t count = std::min(wanted, script_.size() - offset_);
        report.insert(report.end(), script_.begin() + static_cast<std::ptrdiff_t>(offset_),
                      script_.begin() + static_cast<std::ptrdiff_t>(offset_ + count));
        offset_ += count;
        report.resize(length_, 0);
        if (control & 0x80) clock_->advance(Seconds{0.5});
        if (clock_->now() > deadline) {
            clock_->advanceTo(deadline);
            return fail(PeripheralError::timeout);
        }
        return report;
    }

    void discardPending() override {}

  private:
    ByteView script_;
    std::size_t length_;
    std::shared_ptr<StepClock> clock_;
    std::size_t offset_ = 0;
    Bytes last_;
};

void decodeOne(ByteView report) {
    for (const std::uint8_t order :
         {std::uint8_t{0x01}, std::uint8_t{0x02}, std::uint8_t{0x09}, std::uint8_t{0x1B}}) {
        const Bragi::Request request{.target = Bragi::Target::peripheral,
                                     .order = order,
                                     .payload = {},
                                     .repeatable = false};
        for (const std::uint8_t address : {std::uint8_t{0}, std::uint8_t{1}}) {
            if (const auto classic = request.classicOutcome(report, address); classic && *classic)
                check((*classic)->size() + 3 == report.size());
            if (const auto sessions = request.sessionsOutcome(report, address, 5);
                sessions && *sessions)
                check((*sessions)->size() + 5 == report.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    if (input.size() < 2) return 0;
    const std::size_t length = (input[0] & 1) ? 512 : 64;
    std::optional<bool> isDirect;
    if (input[0] & 2) isDirect = true;
    if (input[0] & 4) isDirect = false;
    const std::size_t first = std::min<std::size_t>(input[1], input.size() - 2);
    decodeOne(input.subspan(2, first));

    auto clock = std::make_shared<StepClock>();
    auto transport = std::make_shared<ScriptedBragi>(input.subspan(2 + first), length, clock);
    ReadingNotes readings;
    BragiLink link(
        transport, static_cast<int>(length), readings, isDirect, clock,
        [clock](Seconds span) { clock->advance(span); }, [] { return 0xFFFFFFFFU; });

    (void)link.number(Bragi::Property::dpi, Bragi::Target::peripheral, 2);
    (void)link.apply(
        {Bragi::Change::sleep(60000), Bragi::Change::brightness(*Bragi::Brightness::make(50))});
    (void)link.apply({Bragi::Change::stage(Bragi::Stage::first, {.dpi = 800}),
                      Bragi::Change::activeStage(Bragi::Stage::first)});
    (void)link.apply({Bragi::Change::pollingRate(Bragi::Rate::hz1000)});
    if (const auto contents = link.contents(0x000F))
        check(contents->size() <= BragiLink::largestFile);
    (void)link.files<int>([](BragiLink::Files& files) -> Result<int> {
        auto read = files.read(0x0010);
        if (!read) return fail(read.error());
        check(read->size() <= BragiLink::largestFile);
        const Bytes wanted(100, 0x5A);
        if (auto written = files.replace(0x6D60, wanted, true); !written)
            return fail(written.error());
        check(files.known(0x6D60) == wanted);
        auto free = files.unused(0x6D60, {0x6D61});
        if (!free) return fail(free.error());
        check(BragiLink::isOwn(*free) && *free != 0x6D61);
        if (auto empty = files.isFree(*free); !empty) return fail(empty.error());
        if (auto removed = files.remove(0x6D60); !removed) return fail(removed.error());
        return 1;
    });
    return 0;
}
