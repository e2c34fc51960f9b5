// Runs the VIA keyboards' identification and diagnostic reports, and the keycode decoder, over a
// keyboard that answers with the fuzzer's bytes. Each receive takes what it does from the input:
// raw reports of any length, or replies that repeat the request's first bytes (so that the echo
// rule passes and the decoders see the rest), or silence, which moves the run's clock past the
// wait. Nothing may read out of bounds, abort or hang: every outcome is a note or an error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "peripherals/contract/ReportTransport.h"
#include "tests/fuzz/StepClock.h"
#include "via_device/Via.h"
#include "via_device/ViaGenericKeyboard.h"
#include "via_device/ViaKeyboard.h"
#include "via_device/ViaModels.h"

using namespace cobaltine;
using namespace cobaltine::via;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

class FuzzedKeyboard final : public ReportTransport {
  public:
    FuzzedKeyboard(ByteView input, std::shared_ptr<StepClock> clock)
        : input_(input), clock_(std::move(clock)) {}

    Status write(ByteView report) override {
        check(report.size() == 32);  // the drivers only send whole requests
        last_.assign(report.begin(), report.end());
        if (take() == 0xFF) return fail(PeripheralError::transport);
        return {};
    }

    Result<Bytes> receive(Seconds timeout) override {
        const std::uint8_t mode = take();
        if (offset_ >= input_.size() || mode >= 0xF0) {
            clock_->advance(timeout);
            return fail(PeripheralError::timeout);
        }
        if (mode < 0x10) {  // raw bytes of any length
            const std::size_t length = std::min<std::size_t>(take(), input_.size() - offset_);
            Bytes raw(input_.begin() + static_cast<std::ptrdiff_t>(offset_),
                      input_.begin() + static_cast<std::ptrdiff_t>(offset_ + length));
            offset_ += length;
            return raw;
        }
        // The request's first (mode & 7) bytes, then the input's.
        Bytes reply = last_;
        for (std::size_t i = mode & 0x07; i < reply.size(); ++i)
            reply[i] = take();
        return reply;
    }

    void discardPending() override {}

  private:
    std::uint8_t take() { return offset_ < input_.size() ? input_[offset_++] : 0x00; }

    ByteView input_;
    std::shared_ptr<StepClock> clock_;
    std::size_t offset_ = 0;
    Bytes last_ = Bytes(32, 0);
};

DeviceCandidate fuzzedCandidate() {
    return DeviceCandidate{.id = 1,
                           .source = "keychron",
                           .location = 1,
                           .slot = std::nullopt,
                           .vendorID = 0x3434,
                           .productID = 0x071B,
                           .name = "Keychron B1 Pro",
                           .manufacturer = "Keychron",
                           .serialNumber = "fuzz"};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView input(data, size);

    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto code = static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]);
        const InputAction action = Via::Code::action(code, ViaModels::keychronNamed());
        // Decoding never fails, and what encodes comes back as the same action.
        if (const auto encoded = Via::Code::code(action, ViaModels::keychronNamed()))
            check(Via::Code::action(*encoded, ViaModels::keychronNamed()) == action);
    }

    auto clock = std::make_shared<StepClock>();
    ViaKeyboard keyboard(std::make_shared<FuzzedKeyboard>(input, clock), fuzzedCandidate(), nullptr,
                         clock);
    if (auto identity = keyboard.identify()) check(identity->product.has_value());
    (void)keyboard.report();
    (void)keyboard.readings().lines();

    ViaGenericKeyboard generic(std::make_shared<FuzzedKeyboard>(input, clock), fuzzedCandidate(),
                               clock);
    const auto genericLines = generic.report();
    check(!genericLines.empty());  // the confirmation rule always comes first
    (void)generic.readings().lines();
    ReportExchange exchange(std::make_shared<FuzzedKeyboard>(input, clock),
                            ViaGenericKeyboard::format(), clock);
    (void)ViaGenericKeyboard::confirms(exchange);
    return 0;
}
