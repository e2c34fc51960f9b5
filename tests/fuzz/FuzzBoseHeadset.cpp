// Feeds the BMAP splitter and the Bose device's reads (identify, battery, report, the audio
// settings, power, the name, the button, the paired hosts) and the writes built on them a headset
// stream cut from the input. Each delivery is a control byte and that many bytes
// (low 5 bits, plus one); with the top bit set it starts with the block and function of the last
// request, so that answers are reached. When the input ends every receive times out. Nothing may
// read out of bounds or abort.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bose_device/Bmap.h"
#include "bose_device/BoseHeadphones.h"
#include "tests/fuzz/StepClock.h"

using namespace cobaltine;
using namespace cobaltine::bose;

namespace {

class FuzzBoseStream final : public StreamTransport {
  public:
    FuzzBoseStream(const std::uint8_t* data, std::size_t size, std::shared_ptr<StepClock> clock)
        : data_(data), size_(size), clock_(std::move(clock)) {}

    Status write(const Bytes& bytes) override {
        if (bytes.size() >= 2) last_ = {bytes[0], bytes[1]};
        return ok();
    }
    Result<Bytes> receive(double timeout) override {
        if (at_ >= size_) {
            clock_->advance(Seconds{timeout});
            return fail(PeripheralError::timeout);
        }
        const std::uint8_t control = data_[at_++];
        Bytes out;
        if (control & 0x80) out = last_;
        const std::size_t count = std::min<std::size_t>((control & 0x1F) + 1U, size_ - at_);
        out.insert(out.end(), data_ + at_, data_ + at_ + count);
        at_ += count;
        if (control & 0x40) return fail(PeripheralError::transport);
        return out;
    }
    void discardPending() override {}
    void close() override {}

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::shared_ptr<StepClock> clock_;
    Bytes last_{0, 0};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes buffer(data, data + size);
    const auto packets = Bmap::packets(buffer);
    for (const auto& packet : packets)
        if (packet.payload.size() > 255 || packet.operation > 0x0F) std::abort();
    (void)Bmap::bits(ByteView(data, size));

    auto clock = std::make_shared<StepClock>();
    ClassicLink link{PeripheralIdentity{.kind = PeripheralKind::headset, .isRecognized = false},
                     ClassicDevice{}, ClassicService({"1101"}, "SPP", 1),
                     std::make_shared<FuzzBoseStream>(data, size, clock)};
    BoseHeadphones device(link, clock, [&](Seconds span) { clock->advance(span); });
    (void)device.identify();
    (void)device.battery();
    (void)device.report();
    (void)device.audioState();
    (void)device.setAudio(AudioSetting::promptLanguage, 2);
    (void)device.setAudio(AudioSetting::sidetone, 1);
    (void)device.powerState();
    (void)device.setPowerActive(PowerSetting::powerOff, true);
    (void)device.deviceName();
    (void)device.setDeviceName("Bose");
    (void)device.inputLayout();
    (void)device.inputTable(0);
    (void)device.setInput({0, InputAction::device(DeviceAction::noiseCycle)}, 0);
    (void)device.rewrite(Stored::deviceName);
    (void)device.rewrite(Stored::audio(AudioSetting::sidetone));
    (void)device.hostState();
    (void)device.performHost({HostAction::disconnect, HostID("AABBCCDDEEFF")});
    (void)device.readings().lines();
    return 0;
}
