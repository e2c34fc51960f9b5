// Runs the Kone II link and device object over reports made of arbitrary bytes: report and block
// reads, writes with their status polls, identity, and the pointer, rate, sensor, switch, power
// and lighting getters. Nothing may read out of bounds, abort or wait; every report a read returns
// has its listed length and id, and every block read is sound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "turtle_beach_device/Kone2Link.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/protocol/Kone2.h"
#include "turtle_beach_device/protocol/Kone2Button.h"
#include "turtle_beach_device/protocol/Kone2Light.h"

using namespace cobaltine;
using namespace cobaltine::turtlebeach;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Answers every get with the next bytes of the input. A leading byte below 0x80 aims the answer:
// the report id goes in front and the report is cut or padded to its length; with bit 0x40 also
// set its last two bytes become the sum trailer, so the deeper checks are reached. Anything else
// is passed on as it stands. Once the input is spent every get fails.
class FuzzedKone2 final : public FeatureTransport {
  public:
    explicit FuzzedKone2(ByteView input) : input_(input) {}

    AnyResult<Bytes> feature(std::uint8_t reportID, int length) override {
        if (input_.empty())
            return std::unexpected(AnyError(SystemError{.domain = "fuzz", .name = "spent"}));
        const std::uint8_t lead = input_[0];
        input_ = input_.subspan(1);
        const bool aimed = lead < 0x80;
        const auto size = static_cast<std::size_t>(length);
        const std::size_t taken = std::min(aimed ? size - 1 : size, input_.size());
        Bytes report;
        if (aimed) report.push_back(reportID);
        report.insert(report.end(), input_.begin(),
                      input_.begin() + static_cast<std::ptrdiff_t>(taken));
        input_ = input_.subspan(taken);
        if (aimed) {
            report.resize(size, 0x00);
            if ((lead & 0x40) != 0) report = Kone2::sealed(report);
        }
        return report;
    }
    AnyStatus setFeature(ByteView) override { return {}; }

  private:
    ByteView input_;
};

void runLink(ByteView input) {
    ReadingNotes notes;
    Kone2Link link(std::make_shared<FeatureExchange>(std::make_shared<FuzzedKone2>(input),
                                                     Kone2::format()),
                   notes, [](Seconds) {});
    for (const Kone2::Report report : Kone2::reports) {
        if (const auto bytes = link.read(report)) {
            check(bytes->size() == Kone2::length(report));
            check((*bytes)[0] == static_cast<std::uint8_t>(report));
        }
    }
    for (int profile = 0; profile < Kone2::profileCount; ++profile)
        for (const Kone2::Block block : Kone2::blocks)
            if (const auto bytes = link.read(block, profile))
                check(Kone2::isSound(*bytes, block, profile));
    (void)link.activate(2);
    (void)link.send(Kone2::select(Kone2::Block::buttons, 1));
}

void runMouse(ByteView input, int productID) {
    auto exchange =
        std::make_shared<FeatureExchange>(std::make_shared<FuzzedKone2>(input), Kone2::format());
    Kone2Mouse mouse(exchange, productID, "ROCCAT Kone II", "", nullptr, [](Seconds) {});
    (void)mouse.identify();
    mouse.beginPass();
    if (const auto pointer = mouse.pointerSettings(); pointer && pointer->stages)
        check(pointer->stages->stages.size() == 5);
    (void)mouse.rateState();
    (void)mouse.sensorState();
    (void)mouse.switchState();
    (void)mouse.powerState();
    if (const auto lighting = mouse.lightingState()) check(lighting->zones.size() == 3);
    mouse.endPass();
    // Without an originals store no write reaches the mouse, but every check before it runs.
    (void)mouse.setDPI(1600, std::nullopt);
    (void)mouse.setSwitch(SwitchSetting::debounce, 4);
    (void)mouse.report();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);
    if (const auto index = Kone2::active(input)) check(*index >= 0 && *index < 5);
    (void)Kone2::firmware(input);
    (void)Kone2::Light::effect(input);
    Bytes block(input.begin(), input.end());
    (void)Kone2::Light::set(LightEffect(LightEffect::Kind::breathing, {RGB{1, 2, 3}}, 3), block);
    for (const bool isLayer : {false, true})
        (void)Kone2::Buttons::entries(input, isLayer);
    runLink(input);
    runMouse(input, 0x5008);
    runMouse(input, 0x5099);
    return 0;
}
