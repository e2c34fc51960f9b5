// Runs the Burst II Air link and device object over answers made of arbitrary bytes: block reads
// and writes on the cable, through the receiver and over Bluetooth LE, identity and battery,
// the profile and sensor readers, and the notice each event report yields. Nothing may read out
// of bounds, abort or wait; whatever a read returns has its block's size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "StepClock.h"
#include "turtle_beach_device/BurstAirLink.h"
#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/protocol/BurstAir.h"
#include "turtle_beach_device/protocol/BurstAirButtons.h"
#include "turtle_beach_device/protocol/BurstAirSensor.h"
#include "turtle_beach_device/protocol/BurstAirStatus.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;
using BurstAir::Block;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Answers every read of the report with the next bytes of the input. A leading byte below 0x80
// aims the answer: the report id, the command last sent and a zero status go in front, so the
// link's deeper steps are reached; anything else is passed on as it stands. Once the input is
// spent every read fails.
class FuzzedBurstAir final : public FeatureTransport {
  public:
    explicit FuzzedBurstAir(ByteView input) : input_(input) {}

    AnyResult<Bytes> feature(std::uint8_t reportID, int length) override {
        if (input_.empty())
            return std::unexpected(AnyError(SystemError{.domain = "fuzz", .name = "spent"}));
        const bool aimed = input_[0] < 0x80;
        input_ = input_.subspan(1);
        const std::size_t size =
            std::min<std::size_t>(static_cast<std::size_t>(length), aimed ? length - 3 : length);
        const std::size_t taken = std::min(size, input_.size());
        Bytes report;
        if (aimed) {
            report = {reportID};
            if (reportID == BurstAir::reportID) report.insert(report.end(), {command_, 0x00});
        }
        report.insert(report.end(), input_.begin(),
                      input_.begin() + static_cast<std::ptrdiff_t>(taken));
        input_ = input_.subspan(taken);
        return report;
    }
    AnyStatus setFeature(ByteView report) override {
        if (report.size() > 2) command_ = report[2];
        return {};
    }

  private:
    ByteView input_;
    std::uint8_t command_ = 0x82;
};

void checkRead(const Result<Bytes>& read, Block block) {
    if (read) check(read->size() == BurstAir::readSize(block));
}

void runLink(const BurstAirLink::Path& path, ByteView input) {
    const auto clock = std::make_shared<StepClock>();
    auto transport = std::make_shared<FuzzedBurstAir>(input);
    auto exchange = std::make_shared<FeatureExchange>(
        transport, path.isLowEnergy ? BurstAir::LowEnergy::format() : BurstAir::format());
    ReadingNotes readings;
    BurstAirLink link(
        path, exchange, readings, [clock](Seconds span) { clock->advance(span); }, clock);
    link.beginPass();
    for (const Block block : {Block::status, Block::buttons, Block::liftOff})
        checkRead(link.read(block, 0, 0), block);
    checkRead(link.read(Block::sensor, 1, 1), Block::sensor);
    (void)link.write(Block::link, 0, 0, Bytes{0x00, 0x05});
    (void)link.write(Block::buttons, 2, 0, Bytes(64, 0x01));
    (void)link.setPresence(true);
    (void)link.setPresence(false);
    link.endPass();
}

void runMouse(int productID, ByteView input) {
    const auto clock = std::make_shared<StepClock>();
    const bool isLowEnergy = productID == 0x5003;
    auto exchange = std::make_shared<FeatureExchange>(
        std::make_shared<FuzzedBurstAir>(input),
        isLowEnergy ? BurstAir::LowEnergy::format() : BurstAir::format());
    BurstAirMouse mouse(
        exchange, productID, "Turtle Beach Burst II Air", nullptr,
        [clock](Seconds span) { clock->advance(span); }, clock);
    if (const auto battery = mouse.battery(); battery && *battery)
        check((*battery)->percent >= 0 && (*battery)->percent <= 100);
    (void)mouse.identify();
    if (const auto profiles = mouse.profiles())
        check(profiles->count >= 1 && profiles->count <= 5 && profiles->active < profiles->count);
    if (const auto sensor = mouse.sensor(0)) check(BurstAir::Sensor::make(*sensor).has_value());
    (void)mouse.report();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);

    // Every event report the input holds, as the notice thread takes it.
    for (std::size_t start = 0; start + 8 <= std::min<std::size_t>(size, 64); start += 8) {
        const ByteView event = input.subspan(start, 8);
        if (const auto notice = BurstAirMouse::notice(event)) {
            check(BurstAir::events().accepts(event));
            check(!notice->isEmpty());
        }
    }
    (void)BurstAir::Status(input);
    if (auto sensor = BurstAir::Sensor::make(input)) {
        sensor->setRate(sensor->rate());
        check(sensor->bytes() == Bytes(input.begin(), input.end()));
    }
    if (const auto buttons = Swarm2::Buttons::fromBytes(
            input.first(std::min<std::size_t>(size, 64) / 4 * 4), 0, false))
        for (const InputEntry& entry : BurstAir::Buttons::entries(*buttons))
            (void)BurstAir::Buttons::record(entry.action, 0);

    runLink(BurstAirLink::Path::cable(), input);
    runLink(BurstAirLink::Path::receiver(), input);
    runLink(BurstAirLink::Path::lowEnergy(), input);
    runMouse(0x5004, input);
    runMouse(0x5003, input);
    return 0;
}
