#pragma once
// RazerBluetoothMouse: a Razer mouse or keyboard reached over Bluetooth LE, configured through the
// vendor service's request/reply exchange that the link carries. It reads and writes DPI, DPI
// stages, the idle time and per-zone lighting, reports the battery the link reads (with charging
// asked of the device), and rewrites a setting's current value for probing. Writes are read back
// and compared; lighting effects are not. Button assignments are not reachable over this link.
//
// Commands the device may not know are probed: a rejection as not supported or failed means the
// setting is absent. Replies that cannot be decoded are noted as "unparsed" and taken as absent.
//
// Runs on its own worker (".razer.bluetooth"); every operation may block it for about 2.5 s per
// request while it waits for the device. Nothing is sent at creation.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "peripherals/contract/BluetoothLink.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/input/InputMapDevice.h"
#include "razer_device/BluetoothExchange.h"
#include "razer_protocol/BluetoothPayload.h"
#include "razer_protocol/KnownModel.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/LightingZone.h"

namespace cobaltine::razer {

class RazerBluetoothMouse final : public Peripheral,
                                  public LightingDevice,
                                  public PowerDevice,
                                  public PointerDevice,
                                  public NotedReadings,
                                  public InputMapDevice,
                                  public ProbingDevice {
  public:
    // The kinds the catalogue tries this object for.
    [[nodiscard]] static const std::set<PeripheralKind>& kinds();

    // None when the link has no exchange over the vendor service.
    [[nodiscard]] static std::shared_ptr<RazerBluetoothMouse> make(
        BluetoothLink link, std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    [[nodiscard]] std::string workerSuffix() const override { return ".razer.bluetooth"; }

    // The last request id used (0x30 before the first request).
    [[nodiscard]] std::uint8_t id() const { return exchange_.id(); }
    // The zones that answered the last lighting reading; none before it.
    [[nodiscard]] const std::optional<std::vector<LightingZone>>& discovered() const {
        return discovered_;
    }
    // The pointer settings found writable by the last pointer reading; none before it.
    [[nodiscard]] const std::optional<std::set<PointerSetting>>& editable() const {
        return editable_;
    }
    // The last pointer settings read.
    [[nodiscard]] const std::optional<PointerSettings>& pointer() const { return pointer_; }
    [[nodiscard]] const std::optional<KnownModel>& model() const { return model_; }
    [[nodiscard]] const BluetoothLink& link() const { return link_; }

    // Peripheral
    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;

    // PointerDevice: a mouse only.
    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int) override { return fail(PeripheralError::invalidValue); }

    // PowerDevice: the idle time.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int value) override;
    using PowerDevice::setPower;

    // InputMapDevice: a mouse shows an inaccessible layout, other kinds none.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int) override {
        return fail(PeripheralError::notSupported);
    }
    [[nodiscard]] Status setInput(const InputEntry&, int) override {
        return fail(PeripheralError::notSupported);
    }

    // LightingDevice: the profile argument is ignored (lighting is not kept per profile here).
    [[nodiscard]] Result<LightingState> lightingState() override;
    [[nodiscard]] Status setBrightness(int value, const std::vector<LightZone>& zones,
                                       std::optional<int> profile) override;
    [[nodiscard]] Status setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                   std::optional<int> profile) override;

    // ProbingDevice: any failure before a request that may change the device went out is
    // refusedUnsent. The stages are not written while the DPI cannot be read, as a stages write
    // makes the mouse run the active stage's DPI. A stage or DPI that reads otherwise than the
    // probe's first reading (before the write) or than its own writes left (after it) was moved
    // on the mouse by the user: noted (UserMoves), refused as `stale` before the write, and never
    // written over by the put-back.
    [[nodiscard]] Status rewrite(const Stored& setting) override;

    // NotedReadings
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

  private:
    RazerBluetoothMouse(BluetoothLink link, std::shared_ptr<const MonotonicClock> clock);

    [[nodiscard]] bool isMouse() const { return link_.identity.kind == PeripheralKind::mouse; }
    [[nodiscard]] LightingEffect::Options options() const;
    [[nodiscard]] Result<std::optional<int>> idleSeconds();
    [[nodiscard]] Result<std::vector<LightingZone>> discoveredZones(
        const std::vector<LightZone>& zones) const;
    // The current pointer settings: the cached ones, else a reading.
    [[nodiscard]] Result<PointerSettings> currentPointer();
    // The decoded effect of a zone, noting a reply that does not decode; none without a reply.
    [[nodiscard]] Result<std::optional<LightingEffect>> probeEffect(LightingZone zone);
    // Writes `write` unless `reply` is not its payload followed only by zeros, then reads
    // `read` again and requires exactly `reply` back. With `isPointer` (the DPI or the stages),
    // a read-back that differs from what the write left is the user's move, noted so.
    [[nodiscard]] Status rewriteChecked(const BluetoothCommand& read, const Bytes& reply,
                                        const std::optional<BluetoothCommand>& write,
                                        bool isPointer = false);
    [[nodiscard]] Status rewriteZones(bool isEffect);
    // The rewrite of one setting, whatever went out before a failure.
    [[nodiscard]] Status rewriteSetting(const Stored& setting);
    // What the mouse runs of what its DPI button moves: the stages with their active one, and
    // the DPI; a part not read is none, and compares with anything.
    struct Running {
        std::optional<DPIStages> stages;
        std::optional<BluetoothPayload::DPI> dpi;
    };
    // Whether `read` differs from `known` in a part both hold: the user moved it on the mouse
    // since `known` was read or written. Notes the move, here too.
    [[nodiscard]] bool isMoved(const Running& read, const Running& known) const;
    // Against the last pointer reading, the one a probe begins from: a rewrite refuses to write
    // back over the user's pick.
    [[nodiscard]] bool isMovedSinceReading(const Running& read) const;
    // Against what the driver's own pointer writes left since a probe's rewrite wrote
    // (`written_`); false before that write.
    [[nodiscard]] bool isMovedSinceWrite(const Running& read) const;
    // Notes that the driver's reads saw the user move the stage or the DPI on the mouse.
    void noteUserMove() const;
    // Records a pointer write sent within a probe, as what the mouse runs now.
    void noteWritten(Running running);
    // Notes a reply that does not decode under the command's key.
    void noteUnparsed(const BluetoothCommand& command, ByteView reply) const;
    // The report line of a read sent without noting.
    [[nodiscard]] std::string line(const std::string& name, const BluetoothCommand& command);

    mutable ReadingNotes readings_;
    const BluetoothLink link_;
    BluetoothExchange exchange_;
    const std::optional<KnownModel> model_;
    std::optional<std::vector<LightingZone>> discovered_;
    std::optional<std::set<PointerSetting>> editable_;
    std::optional<PointerSettings> pointer_;
    // What the pointer writes left since the current probe's rewrite wrote the DPI or the
    // stages; none before that write (each rewrite starts with none).
    std::optional<Running> written_;
    // Whether the current probe's reads saw the user move the stage or the DPI. A put-back then
    // writes no DPI back: a stage picked away and back runs its own DPI, as the user's presses
    // leave it, which reads just as the probe's stages write left it.
    mutable bool isUserMoveSeen_ = false;
};

}  // namespace cobaltine::razer
