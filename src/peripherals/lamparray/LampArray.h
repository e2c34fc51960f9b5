#pragma once
// LampArray: drives any device that implements the standard HID LampArray interface (usage page
// 0x59, LampArray collection 0x01) through three feature reports: the attributes (read once, at
// creation), a range update that sets every lamp to one colour, and the control report that
// switches the device's own (autonomous) lighting off and on. The host can show one fixed colour
// or turn the lamps off, and must hand the lamps back to the device afterwards.
//
// Wire format (all feature reports, little-endian, lengths count the report-id byte):
//   attributes, 23 bytes: id, LampCount (16), bounding box W/H/D (3 × 32), LampArrayKind (32),
//                         MinUpdateInterval (32)
//   range update, 10 bytes: id, flags (0x01 update complete), first lamp (16), last lamp (16),
//                           red, green, blue, intensity
//   control, 2 bytes: id, AutonomousMode (0x01 the device runs its lighting, 0x00 the host)
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/FeatureTransport.h"
#include "peripherals/contract/HIDInterface.h"
#include "peripherals/contract/HIDUsage.h"
#include "peripherals/contract/ProductID.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/LightEffect.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PeripheralKind.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/TemporaryModeDevice.h"

namespace cobaltine {

class LampArray final : public Peripheral,
                        public LightingDevice,
                        public ProbingDevice,
                        public TemporaryModeDevice {
  public:
    // The report ids of the three reports a host needs.
    struct Reports {
        std::uint8_t attributes = 0;
        std::uint8_t range = 0;
        std::uint8_t control = 0;

        static constexpr HIDUsage attributesUsage{0x59, 0x02};
        static constexpr HIDUsage rangeUsage{0x59, 0x60};
        static constexpr HIDUsage controlUsage{0x59, 0x70};
        static constexpr int attributesLength = 23;
        static constexpr int rangeLength = 10;
        static constexpr int controlLength = 2;
        // The ids known in advance, for interfaces whose descriptor yields none.
        static const Reports fixed;

        // The ids the interface's descriptor declares: exactly one feature report of the right
        // length inside each of the three collections, else none.
        [[nodiscard]] static std::optional<Reports> in(const HIDInterface& interface);
        // Report id -> length, in the form BoundedFeatures takes.
        [[nodiscard]] ReportLengths lengths() const;

        friend constexpr bool operator==(const Reports&, const Reports&) = default;
    };

    // Reads the attributes report (nothing is written). A PeripheralError of the transport is
    // passed on as it is, any other failure is `transport`; a malformed reply `invalidResponse`.
    [[nodiscard]] static Result<std::shared_ptr<LampArray>> make(
        std::shared_ptr<FeatureTransport> transport, Reports reports, std::string name,
        bool isRecognized, std::optional<ProductID> product, std::optional<Connection> connection,
        bool probesEffect);

    // The one zone every lamp belongs to.
    [[nodiscard]] static LightZone zone();

    [[nodiscard]] const Reports& reports() const { return reports_; }
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] PeripheralKind kind() const { return kind_; }
    // The host has taken the lamps over and must hand them back.
    [[nodiscard]] bool holdsLights() const;

    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    // "lamps <count> kind <kind>", then "lamparray attributes -> " and the attribute bytes in hex.
    [[nodiscard]] std::vector<std::string> report() override;

    [[nodiscard]] Result<LightingState> lightingState() override;
    [[nodiscard]] Status setBrightness(int value, const std::vector<LightZone>& zones,
                                       std::optional<int> profile) override;
    // `automatic` hands the lamps back; `fixed` and `off` take them over and set every lamp.
    [[nodiscard]] Status setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                   std::optional<int> profile) override;

    // Only the effect, and only where a catalogue turned the probe on: hands the lamps back to a
    // device that runs its own lighting and checks that it still does.
    [[nodiscard]] Status rewrite(const Stored& key) override;
    // Hands the lamps back when the host holds them.
    [[nodiscard]] Status leaveTemporaryMode() override;

  private:
    LampArray(std::shared_ptr<FeatureTransport> transport, Reports reports, std::string name,
              bool isRecognized, std::optional<ProductID> product,
              std::optional<Connection> connection, bool probesEffect, Bytes attributes);

    // The steps below run with lock_ held.
    [[nodiscard]] Result<bool> readAutonomous();
    [[nodiscard]] Status write(const Bytes& report);
    [[nodiscard]] Status handBack();
    [[nodiscard]] Status takeOver(const LightEffect& effect);

    mutable std::mutex lock_;  // held for each whole exchange with the device
    const Reports reports_;
    const std::shared_ptr<FeatureTransport> transport_;
    const std::string name_;
    const std::optional<ProductID> product_;
    const bool isRecognized_;
    const Bytes attributes_;
    const int count_;
    const PeripheralKind kind_;
    const std::optional<Connection> connection_;
    const bool probesEffect_;
    bool holdsLights_ = false;
    LightEffect effect_;  // what the host last knew to be in force
};

inline constexpr LampArray::Reports LampArray::Reports::fixed{0x31, 0x35, 0x36};

}  // namespace cobaltine
