#pragma once
// ViaKeyboard: the device object of Keychron's VIA keyboards (vendor 0x3434), reached over the
// keyboard's raw-HID interface (page 0xFF60, usage 0x61), on its cable or through Keychron's
// wireless receiver. It asks the receiver which keyboard is linked to it, identifies the keyboard
// and describes it in the diagnostic report.
//
// Its changeable memory is three regions: "keymap" (every layer's 288 bytes), "sleep" (the 6-byte
// sleep record) and "debounce" (press and release times). Before the first write to a region its
// original is kept in the unit's originals, every write is journaled, and the originals can be
// written back. Each layer is one input set; the idle time is the idle power setting and the
// debounce times are switch settings.
//
// Every exchange waits at most 1.0 s for its reply, on the exchange's clock. Commands the firmware
// does not handle and settings it refuses are no errors: they give no data and are noted in the
// reading notes. Operations run on the keyboard's own worker, one at a time.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/contract/BluetoothProfile.h"
#include "peripherals/contract/DeviceCandidate.h"
#include "peripherals/contract/HIDProfile.h"
#include "peripherals/contract/MonotonicClock.h"
#include "peripherals/contract/NotedReadings.h"
#include "peripherals/contract/ReportExchange.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/Peripheral.h"
#include "peripherals/device/PersistentDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProbingDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/files/OriginalStore.h"
#include "peripherals/files/PersistentStore.h"
#include "peripherals/files/Secured.h"
#include "peripherals/files/Step.h"
#include "peripherals/files/UnitOriginals.h"
#include "peripherals/input/InputArchiveDevice.h"
#include "peripherals/input/ProvenActions.h"
#include "via_device/Via.h"
#include "via_device/ViaModels.h"

namespace cobaltine::via {

class ViaKeyboard final : public Peripheral,
                          public NotedReadings,
                          public PowerDevice,
                          public SwitchDevice,
                          public InputArchiveDevice,
                          public RestorableDevice,
                          public ProbingDevice,
                          public PersistentDevice,
                          public JournaledDevice {
  public:
    // The sleep record: the idle seconds between two byte pairs written back unchanged.
    struct Sleep {
        Bytes head;  // reply bytes 3-4
        int seconds;
        Bytes tail;  // reply bytes 7-8

        // head, seconds (little-endian), tail.
        [[nodiscard]] Bytes bytes(int withSeconds) const;
        friend bool operator==(const Sleep&, const Sleep&) = default;
    };

    // The three regions of the keyboard's memory.
    static constexpr const char* keymapRegion = "keymap";
    static constexpr const char* sleepRegion = "sleep";
    static constexpr const char* debounceRegion = "debounce";
    // Longest debounce time the keyboard takes, in milliseconds.
    static constexpr int debounceLimit = 50;

    static constexpr int vendorID = 0x3434;
    static constexpr const char* brand = "Keychron ";
    // The longest wait for one reply.
    static constexpr Seconds replyWait{1.0};

    ViaKeyboard(std::shared_ptr<ReportTransport> transport, const DeviceCandidate& candidate,
                std::shared_ptr<OriginalStore> originals,
                std::shared_ptr<const MonotonicClock> clock = MonotonicClock::system());

    // How the catalogue claims the vendor's raw-HID interfaces, and its Bluetooth LE devices
    // (battery only: VIA is offered over the cable and the receiver).
    [[nodiscard]] static const HIDProfile& profile();
    [[nodiscard]] static const BluetoothProfile& bluetooth();

    [[nodiscard]] Result<PeripheralIdentity> identify() override;
    [[nodiscard]] Result<std::optional<BatteryStatus>> battery() override;
    [[nodiscard]] std::vector<std::string> report() override;
    [[nodiscard]] std::string workerSuffix() const override { return ".via.device"; }
    [[nodiscard]] ReadingNotes& readings() const override { return readings_; }

    // One exchange under the reply rule: the whole reply, or none when it carries no data.
    [[nodiscard]] Result<std::optional<Bytes>> ask(const Via::Request& request);
    // One settings exchange: none also when the reply's status is not 0.
    [[nodiscard]] Result<std::optional<Bytes>> setting(Via::Setting which, ByteView payload);
    // The text reply of a command without arguments (the firmware version).
    [[nodiscard]] Result<std::optional<std::string>> text(Via::Order order);
    // The keyboard's layer count when it lies in 1...16.
    [[nodiscard]] Result<std::optional<int>> layerCount();
    // The product id of the keyboard in use: the one linked to the receiver, else the listed one.
    [[nodiscard]] Result<int> linkedProduct();
    [[nodiscard]] Result<std::optional<ViaModels::Model>> model();

    // "0a ff": two lowercase digits per byte, joined by spaces.
    [[nodiscard]] static std::string hex(ByteView bytes);

    // The kinds a VIA key can hold, and what the driver offers of them.
    [[nodiscard]] static const std::set<InputAction::Kind>& editable();
    [[nodiscard]] static const ProvenActions& proven();

    // PowerDevice: the idle time.
    [[nodiscard]] Result<PowerState> powerState() override;
    [[nodiscard]] Status setPower(PowerSetting setting, int value) override;
    // SwitchDevice: the press and release debounce times.
    [[nodiscard]] Result<SwitchState> switchState() override;
    [[nodiscard]] Status setSwitch(SwitchSetting setting, int value) override;
    // InputMapDevice and InputArchiveDevice: one set per layer; the archive is "CBV" 1, then
    // slot and keycode (both big-endian) per entry.
    [[nodiscard]] Result<std::optional<InputLayout>> inputLayout() override;
    [[nodiscard]] Result<InputTable> inputTable(int set) override;
    [[nodiscard]] Status setInput(const InputEntry& entry, int set) override;
    [[nodiscard]] Result<std::optional<std::vector<InputEntry>>> inputSnapshot(InputSnapshot which,
                                                                               int set) override;
    [[nodiscard]] Result<Bytes> inputArchive(const std::vector<InputEntry>& entries,
                                             int set) override;
    [[nodiscard]] Result<std::vector<InputEntry>> inputEntries(const Bytes& archive,
                                                               int set) override;
    // RestorableDevice, JournaledDevice, PersistentDevice, ProbingDevice.
    [[nodiscard]] Result<bool> canRestore() override;
    [[nodiscard]] Status restoreOriginal() override;
    [[nodiscard]] Result<Journal::State> journalState() override;
    [[nodiscard]] Result<Recovery> recoverJournal() override;
    [[nodiscard]] Status setJournalAside() override;
    [[nodiscard]] Result<std::set<Stored>> persistent() override;
    [[nodiscard]] Status rewrite(const Stored& key) override;

    // The unit's store of originals: family "via", the linked product, the serial; none without
    // an originals store.
    [[nodiscard]] Result<std::optional<UnitOriginals>> copies();
    // Regions: reading, writing and checking their bytes, and their journal steps.
    [[nodiscard]] Result<Bytes> codes(int offset, int count);
    [[nodiscard]] Result<std::optional<Sleep>> sleep();
    // Press and release times.
    [[nodiscard]] Result<std::optional<std::pair<int, int>>> debounce();
    [[nodiscard]] Result<Bytes> contents(std::string_view region);
    [[nodiscard]] Status store(const Bytes& bytes, std::string_view region);
    [[nodiscard]] static bool isSound(const Bytes& bytes, std::string_view region, int size);
    [[nodiscard]] Result<std::optional<Step>> step(std::string_view region, Bytes wanted);
    // Secures the keymap region before a key write.
    [[nodiscard]] Result<Secured> keymap();
    // A journaled write of a whole region; stale when it no longer holds `previous`.
    [[nodiscard]] Status put(const Bytes& bytes, std::string_view region, const Bytes& previous);
    // The steps that would restore the regions differing from their sound kept originals; none
    // when no region has one.
    [[nodiscard]] Result<std::optional<std::vector<Step>>> changed();
    // One keycode, read alone.
    [[nodiscard]] Result<std::uint16_t> code(int slot, int layer);
    // The probe of the key map: one key's own code written back.
    [[nodiscard]] Status rewriteKey();

  private:
    [[nodiscard]] Result<PersistentStore> memory();
    // The byte offsets of the keymap words that differ from `current`; invalidValue when one is
    // neither the kept original's word nor a keycode the keyboard holds as it is.
    [[nodiscard]] Result<std::vector<std::size_t>> keymapChanges(const Bytes& bytes,
                                                                 const Bytes& current);
    // Whether a keycode decodes to an editable action that encodes back to itself.
    [[nodiscard]] static bool roundTrips(std::uint16_t word, const ViaModels::Model& model);
    // The step that puts a journaled key's previous word back; none when the entry does not
    // name a key of this keyboard or its previous word is one the keyboard would refuse.
    [[nodiscard]] Result<std::optional<Step>> journaledKey(const Journal::Entry& entry);
    [[nodiscard]] Result<std::pair<InputLayout, ViaModels::Model>> layout(int set);
    // The keycode of an action: a two-byte vendor action as it stands, else the VIA encoding.
    [[nodiscard]] static std::optional<std::uint16_t> keycode(const InputAction& action,
                                                              const ViaModels::Model& model);
    // Writes one key inside the secured keymap, its journal naming that key's word alone.
    [[nodiscard]] Status writeKey(int slot, int layer, std::uint16_t code);
    // The journal region of one key, "keymap.<layer>.<slot>", and the key such a name gives
    // (only in exactly this form, with the layer below `layers` and the slot in the matrix).
    [[nodiscard]] static std::string keyRegion(int layer, int slot);
    [[nodiscard]] static std::optional<std::pair<int, int>> keyOf(std::string_view region,
                                                                  int layers);
    // The step of one key's word: read alone, written with one setKey.
    [[nodiscard]] Step keyStep(int layer, int slot, Bytes wanted);
    // Appends the report lines; a failure ends them.
    [[nodiscard]] Status describe(std::vector<std::string>& lines);
    // Byte 1 of the reply to a command without arguments.
    [[nodiscard]] Result<std::optional<std::uint8_t>> byteOf(Via::Order order);

    mutable ReadingNotes readings_;
    ReportExchange reports_;
    // Where the originals of the keyboard's memory are kept once it is written to.
    const std::shared_ptr<OriginalStore> originals_;
    const std::string listedName_;
    const int listedProduct_;
    const std::string unit_;
    std::optional<bool> isLinked_;  // reached through a receiver with a keyboard linked
};

}  // namespace cobaltine::via
