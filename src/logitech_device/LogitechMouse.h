#pragma once
// LogitechMouse: a Logitech mouse (or keyboard) that speaks HID++ 2.0, reached through a
// receiver, a cable or Bluetooth LE on its vendor collection. Every request goes through
// `exchange`: one request on the wire per device, each attempt waiting at most 1.0 s for its
// reply, with software id 0x0E (or, on a transport that repeats its last input, the next id in
// 1...15 on every attempt). The device index is searched once (`resolveDevice`) and feature
// indexes are looked up once each, an absent feature included; `identify` clears both.
//
// Runs on its own worker (".logitech.device"), which the store makes; only `notices()` reads on
// a thread of its own, ended when the consumer drops the notice stream. Nothing is sent at
// creation.
#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "logitech_device/protocol/Feature.h"
#include "logitech_device/protocol/HIDPP.h"
#include "logitech_device/protocol/Noticed.h"
#include "logitech_device/protocol/OnboardProfile.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/contract/ReportExchange.h"
#include "peripherals/contract/ReportTransport.h"
#include "peripherals/device/Connection.h"
#include "peripherals/device/DPIRange.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/NotifyingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PeripheralKind.h"
#include "peripherals/device/PersistentDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/input/SlotName.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SnapshotDevice.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/Step.h"
#include "peripherals/files/UnitOriginals.h"

namespace cobaltine::logitech {

class LogitechMouse final : public Peripheral,
                            public NotedReadings,
                            public NotifyingDevice,
                            public HostDevice,
                            public RestorableDevice,
                            public JournaledDevice,
                            public ProfileDevice,
                            public PersistentDevice,
                            public PointerDevice,
                            public PowerDevice,
                            public RateDevice,
                            public InputArchiveDevice,
                            public ProbingDevice,
                            public SnapshotDevice {
  public:
    static constexpr int vendorID = 0x046D;
    static constexpr Seconds attemptTimeout{1.0};
    // The device indexes searched, in order: the six receiver slots, then a direct device.
    static constexpr std::array<std::uint8_t, 7> searchedIndexes{1, 2, 3, 4, 5, 6, 0xFF};
    static constexpr std::uint8_t receiverType = 7;  // a device type that is never the device

    // The HID profile that claims the vendor collection (0xFF00, or 0xFF43:0x0202 over
    // Bluetooth LE). Built once.
    [[nodiscard]] static const HIDProfile& profile();
    // The Bluetooth LE profile: the battery-only device for a mouse seen only as a peripheral.
    [[nodiscard]] static const BluetoothProfile& bluetooth();

    LogitechMouse(std::shared_ptr<ReportTransport> transport,
                  std::shared_ptr<OriginalStore> originals,
                  std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());
    ~LogitechMouse() override;
    LogitechMouse(const LogitechMouse&) = delete;
    LogitechMouse& operator=(const LogitechMouse&) = delete;

    [[nodiscard]] std::string workerSuffix() const override { return ".logitech.device"; }

    // A reply's 16-byte payload and the length of the report that carried it.
    struct Answer {
        Bytes payload;
        std::size_t length = 0;
    };
    // The active user profile: its sector address and parsed contents.
    struct ActiveProfile {
        Bytes sector;
        OnboardProfile contents;
    };
    // A written sector whose bytes differ from its kept original.
    struct Change {
        Bytes place;
        Bytes original;
        Bytes found;
        friend bool operator==(const Change&, const Change&) = default;
    };

    // The 16-byte payload of the request's reply. `busy` and `timeout` are tried again while
    // attempts remain; error replies are mapped as HIDPP::failure maps them and noted in the
    // readings (except the HID++ 1.0 codes that say the device is away). No attempts: `timeout`.
    [[nodiscard]] Result<Bytes> exchange(const HIDPP::Request& request, int attempts);
    // As `exchange`, telling the length of the reply's report (7 for a short one, 20 for long).
    [[nodiscard]] Result<Answer> answer(const HIDPP::Request& request, int attempts);
    // The device index, searched once: `transport` as soon as a request fails with it, `asleep`
    // when all six receiver slots say the device is away, `timeout` when no index qualifies.
    [[nodiscard]] Result<std::uint8_t> resolveDevice();
    // The feature's index on the device, none when the device lacks it; asked once.
    [[nodiscard]] Result<std::optional<std::uint8_t>> index(Feature feature);

    // The model id naming this product in a device-information reply, or none.
    [[nodiscard]] std::optional<int> listedProduct(ByteView information) const;
    // The unit id of a device-information reply as 8 lowercase hex digits; none when all zero.
    [[nodiscard]] static std::optional<std::string> unit(ByteView information);
    // The originals store of this unit; `failure` when the unit cannot be named.
    [[nodiscard]] Result<UnitOriginals> copies();
    // The sensor's DPI range, cached until the next identify; none without a DPI feature.
    [[nodiscard]] Result<std::optional<DPIRange>> dpiRange();
    // The address of the active user profile, none unless the device runs one in onboard mode.
    // Reads the onboard-profile information on first use.
    [[nodiscard]] Result<std::optional<Bytes>> activeSector();

    // Onboard memory. A sector address is two bytes, high first: 0x00 0x00 the directory,
    // 0x00 n user profile n, 0x01 0x01 the first factory profile.
    static inline const Bytes directory{0x00, 0x00};
    static inline const Bytes factory{0x01, 0x01};
    // The sector address of user profile n.
    [[nodiscard]] static Bytes userSector(int profile);
    // The sector's 255 bytes, read 16 at a time; none without onboard profiles.
    [[nodiscard]] Result<std::optional<Bytes>> sector(const Bytes& address);
    // The active user profile, cached until a write or a change of address; none when the sensor
    // runs other DPI stages than the profile in memory holds.
    [[nodiscard]] Result<std::optional<ActiveProfile>> onboardProfile();
    // One reading of the running profile's sector against the sensor's stages, its sector kept
    // in `readSector_`.
    [[nodiscard]] Result<std::optional<ActiveProfile>> onboardReading();
    // Writes 255 sector bytes: start, sixteen 16-byte chunks, end; one attempt each.
    [[nodiscard]] Status send(const Bytes& bytes, const Bytes& address);
    // The journal step that reads, checks and writes the sector.
    [[nodiscard]] Step step(const Bytes& address, const Bytes& wanted);
    // Writes one sector, its original kept first (write-once), read back and compared; under a
    // journal of its own when the sector holds usable bytes, so a cut write can be recovered.
    [[nodiscard]] Status put(const Bytes& bytes, const Bytes& address, std::optional<Bytes> base,
                             bool isUnused);
    // Writes the directory, built on the current one.
    [[nodiscard]] Status replace(const OnboardProfile::Directory& current,
                                 const OnboardProfile::Directory& next);
    // Makes the device reload the profile; puts the active DPI stage back.
    [[nodiscard]] Status reload(const Bytes& address);
    [[nodiscard]] Result<std::optional<std::uint8_t>> activeStage();
    // Selects the stage and reads it back (`unverified` when another reads back). A probe's
    // resend (`resending`) of the stage the mouse runs that reads back another meets a stage
    // picked on the mouse meanwhile: `stale`, the move noted for the probe.
    [[nodiscard]] Status select(std::uint8_t stage, bool resending = false);
    // The sectors this driver may write: user profiles 1...userProfiles, then the directory.
    [[nodiscard]] std::vector<Bytes> places() const;
    // The places whose usable kept original differs from the device; none when no usable
    // original is kept at all.
    [[nodiscard]] Result<std::optional<std::vector<Change>>> changed();
    // The region name of a sector: its address as lowercase hex ("0000", "0001").
    [[nodiscard]] static std::string part(const Bytes& address);
    // Whether bytes are a well-formed content of the sector: a directory of this device, or a
    // profile whose first button is the left click.
    [[nodiscard]] bool isUsable(const Bytes& address, ByteView bytes) const;
    // The enabled profile numbers, in directory order.
    [[nodiscard]] Result<std::vector<int>> enabledProfiles();
    // The diagnostic lines: header, feature table, fixed probes, sector dumps.
    [[nodiscard]] Result<std::vector<std::string>> described();

    // RestorableDevice
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;

    // JournaledDevice. The journal shows whatever profile the device runs; a recovery that
    // rewrote sectors or found a completed write re-activates as the restore does, so the mouse
    // runs the profile it ran before (after a cut that made it fall back to a factory profile,
    // the one the journal names as left running, else the first recovered profile that is
    // enabled).
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;

    // ProfileDevice
    [[nodiscard]] Result<std::optional<ProfileState>> profileState() override;
    [[nodiscard]] Status activateProfile(int profile) override;
    [[nodiscard]] Status createProfile(int profile) override;
    [[nodiscard]] Status deleteProfile(int profile) override;

    // PersistentDevice
    [[nodiscard]] Result<std::set<Stored>> persistent() override;

    // PointerDevice: the sensor's DPI in host mode; the stages, the DPI of the running stage
    // (else of the stage the profile starts with) and the lift-off of the active profile sector
    // in onboard mode. A plain DPI write there changes the running stage.
    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int value) override;

    // PowerDevice: the idle and power-off timers of the active profile sector.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int value) override;
    using PowerDevice::setPower;

    // RateDevice: the report rate of the sensor (host mode) or of the active profile.
    [[nodiscard]] Result<std::optional<RateState>> rateState() override;
    [[nodiscard]] Status setPollingRate(PollingRate rate) override;
    // The current rate with the rates the device lists; none without a rate feature or when the
    // device gives no current rate.
    [[nodiscard]] Result<std::optional<PollingRate>> polling();
    // Writes a rate; `resending` repeats the value the profile already holds (a probe), sent
    // once per unchanged sector and not loaded.
    [[nodiscard]] Status setRate(int hertz, bool resending);

    // InputMapDevice and InputArchiveDevice: the button bindings of the onboard profiles; only
    // the running profile is written. The archive is the button file: "CBL", version 1, then
    // 5-byte records of a slot and its 4-byte binding.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;
    [[nodiscard]] Result<std::optional<std::vector<InputEntry>>> inputSnapshot(
        InputSnapshot which, int set) override;
    [[nodiscard]] Result<Bytes> inputArchive(const std::vector<InputEntry>& entries,
                                             int set) override;
    [[nodiscard]] Result<std::vector<InputEntry>> inputEntries(const Bytes& archive,
                                                               int set) override;
    // The button names, from the first factory profile's bindings when it can be read; cached.
    [[nodiscard]] Result<std::map<int, SlotName>> buttonNames();
    // The parsed sector of user profile n, which must be a set of the layout.
    [[nodiscard]] Result<OnboardProfile> stored(int profile);
    // The action of each button 0 ... buttonCount - 1 of a profile.
    [[nodiscard]] std::vector<InputEntry> buttons(const OnboardProfile& profile) const;

    // ProbingDevice: writes a setting's current value back through the setting's own path; a
    // profile sector is sent again at most once per content. The active profile is not probed:
    // its activation loads the whole sector over what the mouse runs, which no reading shows.
    // A refusal of a rewrite whose reads straddle a profile the user picked on the mouse (the
    // sector running as it began is not the one running at its end) tells nothing of the
    // setting: `stale`, and the probe runs again.
    [[nodiscard]] Status rewrite(const Stored& key) override;
    // Writes the active profile changed by `change` (none: it does not rebuild) and reloads it. A
    // probe (`resending`) must not change it, sends an unchanged sector only once and does not
    // reload it.
    [[nodiscard]] Status edit(
        bool resending,
        const std::function<std::optional<OnboardProfile>(const OnboardProfile&)>& change);
    // Writes the active DPI stage index back; another stage read back after it is the user's
    // (`select`, resending).
    [[nodiscard]] Status resendStage();
    // Whether a read since the last rewrite began found another running profile than the one
    // before it (a profile picked on the mouse): a probe then writes nothing. Notes the move and
    // forgets it.
    [[nodiscard]] bool isProfileMovedInProbe();
    // Whether a user profile runs that no reading shows whole: its DPI stage (the firmware
    // refuses the read), or what it runs (the sensor runs other stages than the profile's sector
    // holds, as after a write to it that was never loaded, or another rate, or the sector does
    // not read as a profile). What a reload, an activation or a sensor write would change there
    // cannot be read back.
    // `running`: the active sector as read for it.
    [[nodiscard]] Result<bool> runsUnseenProfile(std::optional<Bytes>& running);
    // Whether the mouse runs another rate than the profile's sector holds (LogitechRates.cpp);
    // false where the mouse keeps no rate in its sectors.
    [[nodiscard]] Result<bool> runsOtherRate(const OnboardProfile& profile);

    // Whether settings may be written: always outside onboard mode; in onboard mode only while
    // the device runs a usable user profile (not a factory one).
    [[nodiscard]] Result<bool> isFreeToEdit();
    // One pass of the pointer reading; `isTorn` tells that its two reads of the running profile
    // (its sector's, and the one that tells whether it is free to edit) disagree: a profile was
    // picked on the mouse between them, and the parts read are of two profiles.
    [[nodiscard]] Result<PointerSettings> pointerReading(bool& isTorn);
    // Writes the DPI to the sensor through a DPI feature and reads it back (`unverified` when
    // the sensor holds another value). A probe's resend reads the sensor just before the write
    // and writes nothing where it runs another DPI than the one to write back (`stale`).
    [[nodiscard]] Status sendDPI(int dpi, std::optional<int> vertical, bool resending = false);
    // The profile with every stage's lift-off byte set to level + 1; none when it does not
    // rebuild.
    [[nodiscard]] static std::optional<OnboardProfile> lifted(const OnboardProfile& profile,
                                                              int level);

    // Peripheral
    [[nodiscard]] Result<PeripheralIdentity> identify() override;

    // SnapshotDevice: every whole reading reads the running profile's sector and the profile
    // directory afresh, as another program or the unit's other link may have rewritten them
    // and the mouse keeps no count of its writes; within a reading each sector is read once.
    void beginPass() override;
    void endPass() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    // The diagnostic lines; one line "hid++ -> <error>" when the device cannot be reached.
    [[nodiscard]] std::vector<std::string> report() override;

    // NotedReadings
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

    // NotifyingDevice
    [[nodiscard]] AsyncStream<ChangeNotice> notices() override;
    [[nodiscard]] Means noticeMeans() override;
    [[nodiscard]] ChangeNotice announces() override;

    // HostDevice
    [[nodiscard]] Result<std::optional<HostState>> hostState() override;
    [[nodiscard]] Status performHost(const HostOrder& order) override;

    // What the last device search and reads found.
    [[nodiscard]] std::optional<std::uint8_t> device() const { return device_; }
    [[nodiscard]] PeripheralKind kind() const { return kind_; }
    [[nodiscard]] bool isAway() const { return isAway_; }
    [[nodiscard]] std::uint8_t software() const { return software_; }
    // Whether each attempt takes a new software id (the transport repeats its last input).
    [[nodiscard]] bool rotates() const { return rotates_; }
    [[nodiscard]] std::optional<int> userProfiles() const { return userProfiles_; }
    [[nodiscard]] int buttonCount() const { return buttonCount_; }
    [[nodiscard]] int factoryProfiles() const { return factoryProfiles_; }
    // Notice streams whose reading thread still runs.
    [[nodiscard]] int noticeReaders() const { return noticeReaders_->load(); }

  private:
    // The probe's rewrite itself; `running`: the profile sector it found running as it began.
    [[nodiscard]] Status rewriteFrom(const Stored& key, std::optional<Bytes>& running);
    // The request to the resolved device, with this driver's software id.
    [[nodiscard]] Result<Bytes> ask(Feature feature, std::uint8_t function, Bytes parameters,
                                    int attempts);
    // The payload, or none when the device lacks the feature.
    [[nodiscard]] Result<std::optional<Bytes>> askIf(Feature feature, std::uint8_t function,
                                                     Bytes parameters, int attempts);
    // As `ask`, refusing a reply shorter than a long report with invalidResponse.
    [[nodiscard]] Result<Bytes> askLong(Feature feature, std::uint8_t function, Bytes parameters,
                                        int attempts);
    // The directory as the device holds it; none without onboard profiles or when it does not
    // parse for this device's profile count.
    [[nodiscard]] Result<std::optional<OnboardProfile::Directory>> readDirectory();
    // Clears the cached profile, lists and comparison, then reads the active sector afresh.
    [[nodiscard]] Result<std::optional<Bytes>> reloadedOnboard();
    // Whether the device runs its onboard profiles (rather than host mode).
    [[nodiscard]] Result<bool> isOnboard();
    // Writes a usable original over sector bytes that are not usable, outside the journal.
    [[nodiscard]] Status rewrite(const Change& change);
    // Makes the device run the rewritten sectors, which it loads only when a profile is
    // activated: the active profile (`active`) when it is among them; on a device that runs no
    // user profile (a factory one, after a cut), the profile the whole write leaves running
    // (`leftRunning`, which a restore's journal names) while it is usable, else the first of
    // the rewritten sectors that is enabled.
    [[nodiscard]] Status reactivate(const std::optional<Bytes>& active,
                                    const std::vector<Bytes>& rewritten,
                                    const std::optional<Bytes>& leftRunning = std::nullopt);
    // One probe line of the diagnostic report; payload indexes in `hidden` are written XX.
    [[nodiscard]] std::string line(std::string_view label, Feature feature, std::uint8_t function,
                                   const Bytes& parameters, std::pair<int, int> hidden);
    // Whether an index qualifies as the device; none to go on to the next index, an error to end
    // the search.
    [[nodiscard]] Result<std::optional<std::uint8_t>> probeIndex(std::uint8_t index,
                                                                 bool& isAwayHere);
    void setDevice(std::optional<std::uint8_t> index);
    [[nodiscard]] Result<std::optional<std::string>> readName();
    [[nodiscard]] Result<std::optional<std::string>> readFirmware(int entities);
    [[nodiscard]] Result<std::optional<std::string>> hostName(std::uint8_t slot, int length);
    // The sensor's current DPI: x, y (0 when the sensor keeps none) and the reading's byte 9
    // (extendedDPI), or the DPI alone (adjustableDPI); none without a DPI feature.
    struct SensorReading {
        int x = 0;
        int y = 0;
        std::optional<std::uint8_t> extra;
    };
    [[nodiscard]] Result<std::optional<SensorReading>> sensorDPI();
    // The kept original of user profile n: none when none is kept; a kept one that does not
    // parse gives `isDamaged`.
    struct KeptProfile {
        std::optional<OnboardProfile> profile;
        bool isDamaged = false;
    };
    [[nodiscard]] Result<KeptProfile> keptProfile(int profile);
    // Reads the extended DPI pages until one holds the list's 0; true then (the range, or none,
    // is in `range_`), false after eight pages without it.
    [[nodiscard]] Result<bool> extendedRange();

    mutable ReadingNotes readings_;
    std::shared_ptr<ReportTransport> transport_;
    ReportExchange reports_;
    std::shared_ptr<ReportObservers> unsolicited_;
    std::shared_ptr<HIDPP::Noticed> noticed_;
    std::shared_ptr<OriginalStore> originals_;
    std::optional<std::uint8_t> device_;
    // `device_` as the notice threads read it: the index, or -1 while unknown.
    std::shared_ptr<std::atomic<int>> published_;
    PeripheralKind kind_ = PeripheralKind::mouse;
    std::map<std::uint16_t, std::uint8_t> features_;  // feature id to index; 0: absent
    std::uint8_t ping_ = 0;
    bool rotates_;
    std::optional<Connection> linked_;
    std::uint8_t software_ = 1;
    bool isAway_ = false;
    std::optional<DPIRange> range_;
    std::optional<int> userProfiles_;
    int buttonCount_ = 0;
    int factoryProfiles_ = 0;
    // Profile lists the onboard-profile operations fill.
    std::optional<std::vector<int>> enabled_;
    std::optional<std::vector<int>> spare_;
    std::optional<ActiveProfile> profile_;
    // The sectors read since the reading pass began, by address; none outside a pass.
    std::optional<std::map<Bytes, Bytes>> passSectors_;
    std::optional<std::map<int, SlotName>> names_;
    // The sector and bytes a probe last sent again unchanged; cleared by every real change.
    std::optional<std::pair<Bytes, Bytes>> resent_;
    // The running profile's sector as last read, or as the driver's own activation left it, and
    // whether a read found another one since the last rewrite began: a profile picked on the
    // mouse, which may have torn the reading a probe begins from (one capability read under the
    // picked profile, the rest under the other).
    std::optional<Bytes> lastSector_;
    // The running profile's sector the last onboard reading was made from.
    std::optional<Bytes> readSector_;
    bool isProfileMoved_ = false;
    std::shared_ptr<std::atomic<int>> noticeReaders_;
};

}  // namespace cobaltine::logitech
