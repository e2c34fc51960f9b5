#pragma once
// Channel: the device object of every wired or receiver-connected Razer mouse, keyboard or
// receiver. It owns the USB control transport that carries the 90-byte reports, finds the
// transaction id the device answers, and runs every command through one exchange: send the
// request, poll for the matching reply, read its status byte and retry.
//
// The channel starts no thread. Like every device object it is confined to one worker, which its
// owner runs it on; every wait goes through the injected pause, which blocks that worker.
//
// Every command travels through one of four operations built on the exchange:
//   send    a command whose support is known; failed readings leave a note in `readings`
//   probe   a command the device may not know: a refusal (0x03) or an unknown command (0x05)
//           gives no value, and a command that answered once is sent plainly afterwards
//   write   write commands, a pause, and a read-back that must give the written value
//   resend  the current value written again, only when the raw reply equals what the write sends
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/contract/ControlTransport.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReadingNotes.h"
#include "peripherals/device/AnalogKeyDevice.h"
#include "peripherals/device/ClosedRange.h"
#include "peripherals/device/DPIStages.h"
#include "peripherals/device/IndicatorDevice.h"
#include "peripherals/device/IndicatorState.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PersistentDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PointerSetting.h"
#include "peripherals/device/PointerSettings.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/PowerState.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/RateState.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SnapshotDevice.h"
#include "peripherals/device/UserMoves.h"
#include "peripherals/device/WheelDevice.h"
#include "peripherals/device/WheelState.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/Secured.h"
#include "peripherals/files/Step.h"
#include "peripherals/files/UnitOriginals.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "razer_device/ApplyResult.h"
#include "razer_device/ButtonTable.h"
#include "razer_device/KeyboardSettings.h"
#include "razer_device/LightLevel.h"
#include "razer_protocol/Command.h"
#include "razer_protocol/KeyTravel.h"
#include "razer_protocol/KnownModel.h"
#include "razer_protocol/LightingEffect.h"
#include "razer_protocol/LightingZone.h"
#include "razer_protocol/PollingKind.h"
#include "razer_protocol/PollingSlot.h"
#include "razer_protocol/Report.h"
#include "razer_protocol/TravelBatch.h"

namespace cobaltine::razer {

class Channel : public Peripheral,
                public NotedReadings,
                public PointerDevice,
                public RateDevice,
                public PowerDevice,
                public WheelDevice,
                public IndicatorDevice,
                public PersistentDevice,
                public LightingDevice,
                public AnalogKeyDevice,
                public ProfileDevice,
                public InputArchiveDevice,
                public RestorableDevice,
                public JournaledDevice,
                public ProbingDevice,
                public SnapshotDevice {
  public:
    // Blocks the calling thread for the given time; callable from any thread.
    using Pause = std::function<void(Seconds)>;

    // Transaction ids tried, in this order, until the device answers one.
    static constexpr std::array<std::uint8_t, 3> transactionCandidates{0x1F, 0xFF, 0x3F};
    static constexpr int vendorID = 0x1532;
    // Removed from the front of a device name.
    static constexpr std::string_view brand = "Razer";
    // Before every poll, before every repeated send, and between a write and its read-back.
    static constexpr Seconds interval{0.035};
    static constexpr int sendAttempts = 3;
    static constexpr int pollsPerAttempt = 6;
    // Keyboard layout codes of an ANSI keyboard; every other code means ISO.
    static const std::set<std::uint8_t> ansiLayouts;

    // Sends nothing. Without a product id the channel has no model, is not a keyboard and
    // counts as relayed (it may be reached through a receiver).
    Channel(std::shared_ptr<ControlTransport> transport, std::optional<int> productID,
            std::optional<std::string> name, std::shared_ptr<OriginalStore> originals,
            Pause pause = blockingPause());
    ~Channel() override;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // The default pause: sleeps the calling thread.
    [[nodiscard]] static Pause blockingPause();

    // Peripheral.
    [[nodiscard]] Result<PeripheralIdentity> identify() override;

    // SnapshotDevice: every whole reading reads the list of stored profiles afresh, as another
    // program or the unit's other link may have created or deleted one since; within a reading
    // it is read once.
    void beginPass() override;
    void endPass() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    // A survey of the device: the summary (transaction id, keyboard, profile), 32 fixed reads
    // with their raw replies, the polling slot, one travel batch per kind, the lighting of every
    // zone and the assignment of every button id. Never fails: a failed read gives a line ending
    // in its failure code.
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".channel"; }
    // NotedReadings.
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

    // One request and its accepted reply. `echoing` leading argument bytes of the reply must
    // repeat the request's; `probing` makes a refusal (0x03) fail at once instead of retrying.
    [[nodiscard]] Result<Report> exchange(const Report& request, int echoing, bool probing);
    // The transaction id to put into requests, found once with firmware requests and then kept.
    [[nodiscard]] Result<std::uint8_t> resolveTransactionID();

    template <class T>
    [[nodiscard]] Result<T> send(const Command<T>& command, bool probing = false);
    template <class T>
    [[nodiscard]] Result<std::optional<T>> probe(const Command<T>& command);
    template <class T>
    [[nodiscard]] Status write(const std::vector<WriteCommand>& commands,
                               const Command<T>& verifying, const T& expected);
    // `beforeWrite`, where given, runs after the reads with the value read, just before the
    // write; its failure ends the resend with nothing written.
    template <class T>
    [[nodiscard]] Status resend(const Command<T>& read,
                                const std::function<std::optional<WriteCommand>(const T&)>& make,
                                const std::function<Status(const T&)>& beforeWrite = {});
    // Whether the write sends back exactly the raw reply of a read of `readSize` data bytes: its
    // arguments (past the store byte of a stored write, which the reply gives in its place), then
    // zeros, as a write pads its arguments with zeros and the device takes it whole. A byte the
    // read's decoder leaves out (an effect's parameter it does not show) must not be lost.
    [[nodiscard]] static bool reproduces(const Bytes& raw, const WriteCommand& write,
                                         std::size_t readSize);

    // Readings.
    [[nodiscard]] Result<bool> detectKeyboard();
    [[nodiscard]] Result<bool> isISOKeyboard();
    [[nodiscard]] Result<std::optional<RateState>> rateState() override;
    [[nodiscard]] Result<PointerSettings> pointerSettings() override;
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Result<WheelState> wheelState() override;
    [[nodiscard]] Result<IndicatorState> indicatorState() override;
    // Fails with invalidValue unless the zones are not empty and all among the zones read.
    [[nodiscard]] Status requireDiscovered(const std::vector<LightingZone>& zones) const;

    // Onboard profiles, button tables, the originals of device memory with the journal steps of
    // its regions, and the polling slots of high-frequency keyboards.
    //
    // ProfileDevice. Creating and deleting a profile are journaled writes of its region "p.json".
    [[nodiscard]] Result<std::optional<ProfileState>> profileState() override;
    [[nodiscard]] Status activateProfile(int profile) override;
    // What an activation checks before its write: a stored profile, on a mouse with the primary
    // click on its button 1; then its write alone.
    [[nodiscard]] Status checkActivation(int profile);
    [[nodiscard]] Status writeActivation(std::uint8_t profile);
    [[nodiscard]] Status createProfile(int profile) override;
    [[nodiscard]] Status deleteProfile(int profile) override;
    // The active profile, pointing the store byte at it; none when the device has no profiles.
    [[nodiscard]] Result<std::optional<std::uint8_t>> activeProfile();
    // The stored profiles, from the cache once read; none when the device does not list them.
    [[nodiscard]] Result<std::optional<std::vector<std::uint8_t>>> storedProfiles();
    // Whether the profile is stored, always read from the device.
    [[nodiscard]] Result<bool> isStored(std::uint8_t profile);
    // Creates (true) or deletes (false) the profile through the secured region's write.
    [[nodiscard]] Status store(std::uint8_t profile, bool stored, const Secured& door);

    // The profile a table read addresses by default: the active one, or 1 on a device that lists
    // buttons but has no profiles; none otherwise.
    [[nodiscard]] Result<std::optional<std::uint8_t>> buttonProfile();
    // One profile's buttons (or keys): the listed ids, or a scan of ids 1 to 255 that sets
    // `scanned`. None for a profile outside 1...8 or a device that answers no button. Fails with
    // cancelled, before the next button, once the running job is cancelled (never within a
    // journal step, which runs to its end).
    [[nodiscard]] Result<std::optional<ButtonTable>> buttonTable(
        std::optional<std::uint8_t> profile = std::nullopt);

    // The journaled store of this unit's memory; without originals or a unit, one that refuses
    // every write.
    [[nodiscard]] Result<PersistentStore> memory();
    // The button region of the table's profile, its original kept.
    [[nodiscard]] Result<Secured> door(const ButtonTable& table);
    // The original table of the table's profile: the kept region, grown by the overflow regions
    // ".more" to ".more8" for buttons it lacks (kept now when `creating`).
    [[nodiscard]] Result<std::optional<ButtonTable>> original(const ButtonTable& table,
                                                              bool creating);
    // The journal steps of the three kinds of region.
    [[nodiscard]] Step tableStep(std::uint8_t profile, Bytes wanted);
    [[nodiscard]] Step step(PollingSlot slot, Bytes wanted);
    [[nodiscard]] Step step(const TravelBatch& batch, std::uint8_t profile, Bytes wanted);
    // The step of a region named in a journal; none for a name no region has.
    [[nodiscard]] std::optional<Step> step(std::string_view region, Bytes wanted);
    // The region names.
    [[nodiscard]] static std::string tableRegion(std::uint8_t profile);
    [[nodiscard]] static std::string overflowRegion(std::uint8_t profile, int number);

    // The polling slot of the active profile of a high-frequency keyboard.
    [[nodiscard]] Result<PollingSlot> activePolling();
    // Writes the high-frequency code into the memory slot and the active profile's slot, as
    // one transaction of the slots that differ.
    [[nodiscard]] Status setPolling(const Bytes& code);
    // Writes both slots' current codes again through their secured regions.
    [[nodiscard]] Status rewritePolling();

    // The analog keys of the model (the generic keyboard without a model), and their batches.
    [[nodiscard]] std::vector<KeyTravel::KeyID> travelKeys() const;
    [[nodiscard]] std::vector<TravelBatch> batches(TravelBatch::Kind kind) const;

    // The state other operations rely on.
    [[nodiscard]] std::optional<std::uint8_t> transactionID() const { return transactionID_; }
    [[nodiscard]] const std::set<Bytes>& discovered() const { return discovered_; }
    [[nodiscard]] std::uint8_t store() const { return store_; }
    [[nodiscard]] const std::optional<std::set<PointerSetting>>& editable() const {
        return editable_;
    }
    [[nodiscard]] const std::optional<PointerSettings>& pointer() const { return pointer_; }
    [[nodiscard]] bool isKeyboard() const { return isKeyboard_; }
    [[nodiscard]] const std::optional<KnownModel>& model() const { return model_; }
    [[nodiscard]] bool isRelayed() const { return isRelayed_; }
    [[nodiscard]] bool isUnanswered() const { return isUnanswered_; }
    [[nodiscard]] const std::optional<Bytes>& refused() const { return refused_; }
    [[nodiscard]] const std::optional<std::string>& name() const { return name_; }
    [[nodiscard]] std::optional<int> productID() const { return productID_; }
    [[nodiscard]] const std::optional<PollingKind>& pollingKind() const { return pollingKind_; }
    [[nodiscard]] const std::optional<std::vector<LightingZone>>& lightingZones() const {
        return lightingZones_;
    }
    [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& scanned() const {
        return scanned_;
    }
    [[nodiscard]] const std::optional<std::vector<std::uint8_t>>& storedIDs() const {
        return storedIDs_;
    }
    [[nodiscard]] std::optional<std::uint8_t> profileMaximum() const { return profileMaximum_; }
    // Button tables cached per profile; profile changes and region writes drop entries.
    [[nodiscard]] std::map<std::uint8_t, ButtonTable>& tables() { return tables_; }

    // Button and key assignments: the input layout, reading and writing assignments of a
    // profile as input entries, and the batch write behind them. Assignments are written only
    // to the active profile, after its original was kept on disk; each one is read back and
    // put back when it does not stick (single writes, not a journaled transaction). A mouse
    // never loses its last reachable primary click.
    //
    // InputMapDevice. None when the device answers neither the active profile nor button ids.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    // Always read from the device; the read table is cached for the profile.
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    // One entry as a batch: an interruption is its error, then unverified, then a refusal
    // (failure), then a withheld entry (invalidValue).
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;
    // Plans the batch against the guarded layout, the proven actions and what the profile holds,
    // keeps the profile's original on disk, then writes it with apply().
    [[nodiscard]] Result<InputResult> setInputs(const std::vector<InputEntry>& entries,
                                                int set) override;
    // InputArchiveDevice. The archive is a button file.
    [[nodiscard]] Result<std::optional<std::vector<InputEntry>>> inputSnapshot(InputSnapshot which,
                                                                               int set) override;
    [[nodiscard]] Result<Bytes> inputArchive(const std::vector<InputEntry>& entries,
                                             int set) override;
    [[nodiscard]] Result<std::vector<InputEntry>> inputEntries(const Bytes& archive,
                                                               int set) override;

    // The cached table of a profile, read from the device when missing; invalidValue for a
    // profile outside 0...255 or one the device gives no table for.
    [[nodiscard]] Result<ButtonTable> table(int profile);
    // Writes a batch into `table`'s profile, which must be the one in effect (stale otherwise),
    // through the secured region of that profile. The primary click and Fn go first; the other
    // entries only when a primary click outside the batch still reads back from the device.
    // Every id must be in the table (invalidValue, nothing written). A refused or unconfirmed
    // entry is listed and the batch goes on; any other error stops it and is reported.
    [[nodiscard]] Result<ApplyResult> apply(const std::vector<ButtonEntry>& entries,
                                            const ButtonTable& table, const Secured& door);
    // After an entry was written into `profile`: on a mouse whose active profile that is, the
    // same entry goes into the settings in effect (store 0) and is read back.
    [[nodiscard]] Status settleButton(const ButtonEntry& entry, std::uint8_t profile);
    // Writes one assignment of the addressed profile again, as it is, to learn whether
    // assignments stick: the first entry other than a primary click or Fn whose raw reply
    // equals what its write sends (on a mouse's active profile, in the settings in effect too).
    // notSupported when there is none.
    [[nodiscard]] Status rewriteInput();

  private:
    // The range of a "DPI while held" assignment; none without a DPI range or pointer settings.
    [[nodiscard]] Result<std::optional<Adjustable>> heldDPI();
    // The model whose factory actions stand for the device's: the known model, or for a
    // keyboard without one the generic keyboard.
    [[nodiscard]] const std::optional<KnownModel>& factoryModel() const;
    // Each entry as an input entry, in order.
    [[nodiscard]] static std::vector<InputEntry> inputs(const std::vector<ButtonEntry>& entries);
    // The button entries to write for input entries, each checked to be storable and assignable
    // (or one the button holds now, held originally or held at the factory).
    [[nodiscard]] Result<std::vector<ButtonEntry>> entries(
        const std::vector<InputEntry>& inputs, const ButtonTable& table,
        const std::optional<ButtonTable>& original);

  private:
    // Class, id, data size and the data-size argument bytes of the request as sent.
    [[nodiscard]] static Bytes readingKey(const Report& request);
    // Class, id and the command's own arguments (with the placeholder store byte).
    [[nodiscard]] static Bytes discoveryKey(std::uint8_t commandClass, std::uint8_t commandID,
                                            const Bytes& arguments);
    [[nodiscard]] static bool isRead(std::uint8_t commandID) { return (commandID & 0x80) != 0; }
    // The serial number's reply never goes into the notes.
    [[nodiscard]] static bool isHidden(std::uint8_t commandClass, std::uint8_t commandID) {
        return commandClass == 0x00 && commandID == 0x82;
    }
    // The note of a read that failed after a matching reply (kept in `refused`).
    void noteRefusal(const Bytes& key, const Report& request);
    // The note of a read whose accepted reply the decoder rejected.
    void noteUnparsed(const Bytes& key, const Report& request, const Report& reply);
    // Reads the active profile and points the store byte at it.
    [[nodiscard]] Result<std::optional<std::uint8_t>> probeActiveProfile();
    // The button region's content: the profile's current table as a button file.
    [[nodiscard]] Result<Bytes> readTable(std::uint8_t profile);
    // Sends the entries of the file whose actions differ on the device, primary clicks and Fn
    // first.
    [[nodiscard]] Status writeTable(std::uint8_t profile, const Bytes& bytes);
    // Mirrors the changed entries of the active profile of a mouse into the settings in effect.
    [[nodiscard]] Status settleTable(std::uint8_t profile, const Bytes& now, const Bytes& before);
    // Sends one action to a button (mice) or key (keyboards), then pauses.
    [[nodiscard]] Status sendAction(std::uint8_t id, std::uint8_t profile,
                                    const ButtonAction& action);

    std::shared_ptr<ControlTransport> transport_;
    Pause pause_;
    std::optional<std::uint8_t> transactionID_;
    std::set<Bytes> discovered_;
    std::optional<std::vector<LightingZone>> lightingZones_;
    std::set<LightingZone> rereadsEffects_;
    bool declaresZones_ = false;
    std::uint8_t store_ = 1;
    std::optional<std::vector<std::uint8_t>> storedIDs_;
    std::optional<std::uint8_t> profileMaximum_;
    std::optional<std::set<PointerSetting>> editable_;
    std::optional<PointerSettings> pointer_;
    bool isKeyboard_ = false;
    std::optional<KnownModel> model_;
    bool isRelayed_ = true;
    bool isUnanswered_ = false;
    std::optional<Bytes> refused_;
    mutable ReadingNotes readings_;
    std::optional<std::string> name_;
    std::shared_ptr<OriginalStore> originals_;
    std::optional<int> productID_;
    std::optional<UnitOriginals> copies_;
    std::map<std::uint8_t, ButtonTable> tables_;
    std::optional<PollingKind> pollingKind_;
    std::optional<std::vector<std::uint8_t>> scanned_;
    // The requests sent so far that may change the device (every one but a read).
    std::size_t writesSent_ = 0;
    // What the last stages rewrite moved: the profile it wrote, its DPI before and after.
    struct RewrittenDPI {
        std::uint8_t profile;
        std::vector<int> before;
        std::vector<int> left;
    };
    std::optional<RewrittenDPI> rewrittenDPI_;
    // The pointer reading last shown as a rewrite began: the probe's own reading before it.
    std::optional<PointerSettings> rewriteShown_;

    // Restore and the journal, re-applying a setting for probing. Only the active profile is
    // restored; whether its regions differ from their originals is judged at every ask.
  public:
    // The steps that bring the regions of profile `store` back to their kept originals: the
    // polling slots, then the travel batches, then the button table.
    [[nodiscard]] Result<std::vector<Step>> changed();
    // RestorableDevice.
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;
    // JournaledDevice.
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;
    // ProbingDevice: writes back exactly what the device holds for the setting, after reading
    // the active profile into `store`; notSupported, with nothing written, where that cannot be
    // done without changing other bytes or a value no reading shows. Any failure before a request
    // that may change the device went out is refusedUnsent.
    [[nodiscard]] Status rewrite(const Stored& key) override;
    // The DPI a stages rewrite moved in the profile it wrote (to its active stage's), written
    // back there where the user picked another profile since and that profile still holds it.
    [[nodiscard]] Status putBackInRewritten() override;
    // The DPI a reading shows is the running profile's own (store `store`), which an activation
    // loads from and never changes; a stages write moves it.
    [[nodiscard]] std::optional<bool> movesShownDPI(const Stored& key) const override {
        if (key == Stored::activeProfile) return false;
        return std::nullopt;
    }
    // Inside a rewrite, before its write: the running profile (`store`), active stage and DPI
    // the rewrite's own reads give must be those the reading before the rewrite (the probe's
    // own) showed. One the user moved on the mouse's buttons since is noted (UserMoves), and the
    // rewrite refuses with nothing sent (`stale`): the probe learns nothing and runs again.
    [[nodiscard]] Status requireUnmoved(const std::optional<DPIStages>& stages,
                                        const std::optional<std::vector<int>>& dpi);
    // After a pointer rewrite's write, or a probe's put-back of the DPI or stages, that did not
    // read back as written (`unverified`): reads the stages and the DPI once more, and notes the
    // user's move (UserMoves) where they tell of one, a stage picked (the stages then differ in
    // their active one alone from `sent`), a stage's DPI the mouse runs for the DPI written off
    // its stages, or the value now read exactly as written: nothing was written since the
    // read-back that showed another, so a button moved it away and back between the two. A value
    // the firmware keeps otherwise stays the write's failure.
    void noteMoveAfterUnverified(const std::optional<DPIStages>& sent,
                                 const std::optional<std::vector<int>>& dpi);
    // What the user picks with the mouse's own buttons: the running profile (into `store`), then
    // the stages with their active one and the DPI of the profile, or with `isProfileLast` the
    // profile after them. A rewrite that must send other requests before its write reads them
    // again after those and refuses where they moved.
    struct Picked {
        std::optional<std::uint8_t> profile;
        std::optional<DPIStages> stages;
        std::optional<std::vector<int>> dpi;
        friend bool operator==(const Picked&, const Picked&) = default;
    };
    [[nodiscard]] Result<Picked> picked(bool isProfileLast = false);
    // Whether the settings in effect (store 0) hold other values than the stored profile in
    // anything its activation copies over them (ChannelActivation.cpp).
    [[nodiscard]] Result<bool> runsOtherThanProfile(std::uint8_t profile);
    // The DPI a mouse's active profile (`store`) holds; none on a keyboard or where it is not
    // answered. A DPI write compares the settings in effect with it (ChannelSettings.cpp).
    [[nodiscard]] Result<std::optional<std::vector<int>>> profileDPI();
    // Inside a probe's put-back (PutBackExpectation), after the requests a pointer write sends
    // before its own: the running profile and stage, which the user moves, must read as the
    // put-back expects, else `stale`, with nothing sent. Outside one, nothing is read.
    [[nodiscard]] Status requireExpectedPointer();
    // The first part of that, with nothing read: the profile the put-back expects is the one the
    // last read of the running profile (`store`) found, else the user picked another (noted as a
    // profile move) and the put-back is `stale`.
    [[nodiscard]] Status requireExpectedProfile();
    // Inside a probe's put-back: whether `dpi` is the DPI of another stage than the one the
    // put-back's reading shows running, which the mouse's DPI buttons load where they pick it.
    [[nodiscard]] static bool isOtherStagesDPI(int dpi);

  private:
    // Whether the DPI (horizontal, vertical) is the active stage's.
    [[nodiscard]] static bool isActiveStageDPI(const DPIStages& stages,
                                               const std::vector<int>& dpi);
    // Whether another stored profile than the running one holds the DPI that `value`, a DPI
    // store's reply, carries.
    [[nodiscard]] Result<bool> isOtherProfilesDPI(const Bytes& value);
    // The raw reply of a read of one store (its first argument), none where it is refused.
    [[nodiscard]] Result<std::optional<Bytes>> storeValue(const Command<Bytes>& read,
                                                          std::uint8_t store);
    // The rewrite of one setting, whatever went out before a failure.
    [[nodiscard]] Status rewriteSetting(const Stored& key);
    // Writes back the brightness (or, with `effects`, the effect) of every shown zone in turn.
    [[nodiscard]] Status rewriteLights(bool effects);

    // Setting writes, lighting and analog keys. Every write first reads the active profile and
    // points `store` at it; a profile named by the caller must be the active one.
  public:
    // PointerDevice. DPI, stages and lift-off are checked against the pointer settings last read
    // (read first when none were) before anything is sent.
    [[nodiscard]] Status setDPI(int dpi, std::optional<int> vertical) override;
    // The stages' profile is never sent nor compared; a profile other than the active one is
    // stale.
    [[nodiscard]] Status setDPIStages(const DPIStages& stages) override;
    [[nodiscard]] Status setLiftOff(int level) override;
    // RateDevice. The rate must be of the kind the device reads now.
    [[nodiscard]] Status setPollingRate(PollingRate rate) override;
    // PowerDevice: idle seconds and the low-battery threshold, among the offered values.
    using PowerDevice::setPower;
    [[nodiscard]] Status setPower(PowerSetting setting, int value) override;
    // WheelDevice.
    [[nodiscard]] Status setWheel(WheelSetting setting, bool isOn) override;
    // IndicatorDevice: exactly one mode per receiver indicator.
    [[nodiscard]] Status setIndicators(const std::vector<IndicatorMode>& modes) override;
    // PersistentDevice: what the device keeps in its onboard memory. A keyboard whose polling
    // kind is not known yet reads its rate first; an error of that reading is ignored.
    [[nodiscard]] Result<std::set<Stored>> persistent() override;

    // Lighting. The levels of the zones that answer a brightness read, in reading order; an
    // effect only where every zone's effect can be read back (or the device lists its zones).
    [[nodiscard]] Result<std::vector<LightLevel>> lightLevels();
    // The levels as shown: a keyboard with a backlight shows only that zone.
    [[nodiscard]] Result<std::vector<LightLevel>> shownLevels();
    // LightingDevice.
    [[nodiscard]] Result<LightingState> lightingState() override;
    [[nodiscard]] Status setBrightness(int value, const std::vector<LightZone>& zones,
                                       std::optional<int> profile) override;
    [[nodiscard]] Status setEffect(const LightEffect& effect, const std::vector<LightZone>& zones,
                                   std::optional<int> profile) override;
    // The same writes to Razer zones, which must all have been read before. Zones before a
    // failing one keep what was written.
    [[nodiscard]] Status setBrightness(std::uint8_t value, const std::vector<LightingZone>& zones);
    [[nodiscard]] Status setEffect(const LightingEffect& effect,
                                   const std::vector<LightingZone>& zones);
    [[nodiscard]] const std::set<LightingZone>& rereadsEffects() const { return rereadsEffects_; }
    [[nodiscard]] bool declaresZones() const { return declaresZones_; }

    // Analog keys. The keys of a list, as 8-bit ids in the given order: distinct travel keys,
    // as many as `count` allows (1 up to every travel key when none); none means every key.
    [[nodiscard]] Result<std::vector<KeyTravel::KeyID>> chosenKeys(
        const std::optional<std::vector<int>>& keys, std::optional<ClosedRange> count) const;
    // AnalogKeyDevice. The travel of one key in the profile `store` addresses.
    [[nodiscard]] Result<Travel> keyTravel(int key) override;
    // The reference key's travel and the profile-wide switches, in the profile `store` addresses.
    [[nodiscard]] Result<KeyboardSettings> keyboardSettings();
    // None for a device that is not a keyboard, without sending anything.
    [[nodiscard]] Result<std::optional<AnalogKeysState>> analogKeysState() override;
    [[nodiscard]] Status setActuation(int tenths, const std::optional<std::vector<int>>& keys,
                                      std::optional<int> profile) override;
    // The release distance is neither checked nor sent.
    [[nodiscard]] Status setRapidTrigger(const RapidTrigger& trigger,
                                         const std::optional<std::vector<int>>& keys,
                                         std::optional<int> profile) override;
    [[nodiscard]] Status setContinuousRapidTrigger(bool isOn, std::optional<int> profile) override;
    [[nodiscard]] Status setSnapTap(const SnapTap& snapTap, std::optional<int> profile) override;
    // Puts the setting bytes into the records of the keys, reading only the batches that hold one
    // of them and writing, in one journaled transaction, only those that change.
    [[nodiscard]] Status setTravel(TravelBatch::Kind kind,
                                   const std::vector<KeyTravel::KeyID>& keys, ByteView payload);
    // Writes the reference key's batch again as it is, through its secured region (its original
    // kept first): whether a travel write sticks.
    [[nodiscard]] Status rewriteTravel(TravelBatch::Kind kind);
    // The actuation points the device accepts: its keyboard model's, else 1 to 40 tenths.
    [[nodiscard]] ClosedRange actuationRange() const;

  private:
    // Reads the active profile into `store`; a profile asked for must be the active one (stale
    // when it differs or the device does not say). Without a profile nothing is read.
    [[nodiscard]] Status requireProfile(std::optional<int> profile);
    // Reads the active profile into `store`, then fails with stale when a profile asked for is
    // not the one the device gave.
    [[nodiscard]] Status activeProfileStep(std::optional<int> profile);
    // Sends the effect to the zone and reads it back when the zone's effects can be read.
    [[nodiscard]] Status sendEffect(LightingZone zone, const LightingEffect& effect);
    [[nodiscard]] LightingEffect::Options effectOptions() const;
};

template <class T>
Result<T> Channel::send(const Command<T>& command, bool probing) {
    const auto id = resolveTransactionID();
    if (!id) return fail(id.error());
    const Report request = command.request(*id, store_);
    const Bytes key = readingKey(request);
    const auto reply = exchange(request, command.echoedArguments, probing);
    if (!reply) {
        if (isRead(command.commandID) && refused_) noteRefusal(key, request);
        return fail(reply.error());
    }
    if (auto value = command.response(*reply)) {
        readings_.clear(key);
        return std::move(*value);
    }
    if (isRead(command.commandID)) noteUnparsed(key, request, *reply);
    return fail(PeripheralError::invalidResponse);
}

template <class T>
Result<std::optional<T>> Channel::probe(const Command<T>& command) {
    const Bytes key = discoveryKey(command.commandClass, command.commandID, command.arguments);
    if (discovered_.contains(key)) {
        auto value = send(command, false);
        if (!value) return fail(value.error());
        return std::optional<T>(std::move(*value));
    }
    const auto id = resolveTransactionID();
    if (!id) return fail(id.error());
    const auto reply = exchange(command.request(*id, store_), command.echoedArguments, true);
    if (!reply) {
        if (isRefusal(reply.error())) return std::nullopt;
        return fail(reply.error());
    }
    auto value = command.response(*reply);
    if (value) discovered_.insert(key);
    return value;
}

template <class T>
Status Channel::write(const std::vector<WriteCommand>& commands, const Command<T>& verifying,
                      const T& expected) {
    for (const WriteCommand& command : commands)
        if (auto sent = send(command, false); !sent) return fail(sent.error());
    pause_(interval);
    const auto value = send(verifying, false);
    if (!value) return fail(value.error());
    if (!(*value == expected)) return fail(PeripheralError::unverified);
    return ok();
}

template <class T>
Status Channel::resend(const Command<T>& read,
                       const std::function<std::optional<WriteCommand>(const T&)>& make,
                       const std::function<Status(const T&)>& beforeWrite) {
    const auto value = probe(read);
    if (!value) return fail(value.error());
    if (!*value) return fail(PeripheralError::notSupported);
    const std::optional<WriteCommand> rewrite = make(**value);
    if (!rewrite) return fail(PeripheralError::notSupported);
    const auto raw = send(read.raw(), false);
    if (!raw) return fail(raw.error());
    if (!reproduces(*raw, *rewrite, read.dataSize)) {
        // Read once more, both ways: a value that reads otherwise than just before, with nothing
        // written between, was moved on the device (its own buttons, the user's), which tells
        // nothing of what the write can reproduce. So too a raw reply that the next one does not
        // repeat: the value was moved away and back around the first.
        const auto again = probe(read);
        if (!again) return fail(again.error());
        const bool isMoved = *again && !(**again == **value);
        if (!isMoved) {
            const auto rawAgain = send(read.raw(), false);
            if (!rawAgain) return fail(rawAgain.error());
            if (*rawAgain == *raw) return fail(PeripheralError::notSupported);
        }
        UserMoves::note();
        return fail(PeripheralError::stale);
    }
    if (beforeWrite)
        if (const Status checked = beforeWrite(**value); !checked) return checked;
    return write({*rewrite}, read, **value);
}

}  // namespace cobaltine::razer
