#pragma once
// A Bose headset emulator at the far end of a simulated RFCOMM stream, on the manual executor and
// its fake clock; the driver reads the near end through an RFCOMMChannel, so framing across
// deliveries is real. Calls run on a second thread while the test runs the queue.
#include <memory>
#include <optional>
#include <vector>

#include "bose_device/BoseHeadphones.h"
#include "device_hid/RFCOMMChannel.h"
#include "emulators/bluetooth/SdpElements.h"
#include "emulators/bluetooth/SimulatedClassicPlatform.h"
#include "emulators/bose/BoseHeadsetEmulator.h"
#include "tests/support/ManualExecutor.h"
#include "tests/support/OffQueue.h"

namespace cobaltine::testing {

inline constexpr const char* boseAddress = "04:52:C7:00:11:22";
inline constexpr std::uint8_t boseChannel = 8;

struct BoseBench {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<SimulatedClassicPlatform> platform =
        std::make_shared<SimulatedClassicPlatform>(executor);
    std::shared_ptr<BoseHeadsetEmulator> headset;
    std::shared_ptr<RFCOMMChannel> channel;

    explicit BoseBench(BoseHeadsetEmulator::State state = {}) {
        headset = std::make_shared<BoseHeadsetEmulator>(std::move(state), executor->sharedClock());
        using namespace SdpElements;
        SimulatedClassicPlatform::Device device;
        device.paired = {.address = boseAddress,
                         .name = "Bose QC35 II",
                         .classMajor = 4,
                         .classMinor = 6,
                         .isConnected = true};
        device.records = attributeLists({serviceRecord({uuid16(0x1101)}, "SPP", boseChannel),
                                         pnpRecord(1, 0x009E, 0x4020, 0x100)});
        device.peers[boseChannel] = headset;
        platform->add(std::move(device));
        channel = RFCOMMChannel::make(platform, boseAddress, boseChannel);
    }

    FakeClock& clock() { return executor->fakeClock(); }

    // The setGet requests the headset read, whole, in order: what the driver wrote.
    std::vector<Bytes> writes() const {
        std::vector<Bytes> out;
        for (Bytes& request : headset->requests())
            if (request.size() >= 3 && request[2] == 0x02) out.push_back(std::move(request));
        return out;
    }

    // The classic link the source would hand the driver: a Bose headset of the audio class whose
    // PnP record names product 0x4020, with the serial port on the bench channel.
    ClassicLink classicLink() const {
        ClassicDevice device;
        device.name = "Bose QC35 II";
        device.classMajor = ClassicDevice::audioVideo;
        device.classMinor = 6;
        device.deviceID =
            ClassicDeviceID{.source = 1, .vendor = 0x009E, .product = 0x4020, .version = 0x100};
        device.services = {ClassicService({"1101"}, "SPP", boseChannel)};
        return ClassicLink{device.identity(), device, device.services[0], channel};
    }
    // A device object over this bench whose pauses move the fake clock.
    std::shared_ptr<bose::BoseHeadphones> headphones() {
        return std::make_shared<bose::BoseHeadphones>(
            classicLink(), executor->sharedClock(),
            [clock = executor->sharedClock()](Seconds span) { clock->advance(span); });
    }

    // Runs `call` off the queue; with `advance`, a wait on the clock moves it by that much.
    template <class F>
    auto run(F call, std::optional<Seconds> advance = std::nullopt) {
        return testing::offQueue(*executor, std::move(call), advance);
    }
};

}  // namespace cobaltine::testing
