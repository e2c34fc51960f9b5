/*
 * Fills a DeviceState by asking a device which capability interfaces it adopts and reading each
 * one found. The public functions share one path: wholeState or refreshed walks the capabilities,
 * load picks the interface for each, and loadField or loadInputs stores what was read. In between,
 * read decides whether a failure ends everything, passes silently or is recorded in `unreadable`.
 * The order of the walk matters, because the inputs reading looks at the pointer and profiles
 * already stored in the same state. A failure that ends the reading travels up as a failed Result,
 * so a half-filled state is dropped and not returned; opened alone turns it into a usable value.
 */
#include "peripherals/policies/DeviceReading.h"

#include <memory>
#include <variant>

#include "peripherals/contract/ListedDevice.h"
#include "peripherals/device/AnalogKeyDevice.h"
#include "peripherals/device/AudioDevice.h"
#include "peripherals/device/HostDevice.h"
#include "peripherals/device/IndicatorDevice.h"
#include "peripherals/device/JournaledDevice.h"
#include "peripherals/device/LightingDevice.h"
#include "peripherals/device/NamingDevice.h"
#include "peripherals/device/NotedDevice.h"
#include "peripherals/device/PermissionedDevice.h"
#include "peripherals/device/PersistentDevice.h"
#include "peripherals/device/PointerDevice.h"
#include "peripherals/device/PowerDevice.h"
#include "peripherals/device/ProfileDevice.h"
#include "peripherals/device/RateDevice.h"
#include "peripherals/device/RestartingDevice.h"
#include "peripherals/device/RestorableDevice.h"
#include "peripherals/device/SensorDevice.h"
#include "peripherals/device/SwitchDevice.h"
#include "peripherals/device/TransientDevice.h"
#include "peripherals/device/WheelDevice.h"
#include "peripherals/input/InputMapDevice.h"
#include "peripherals/input/SoftwareKeyMap.h"
#include "peripherals/input/SoftwareKeysDevice.h"
#include "peripherals/input/StandardSoftwareKeys.h"
#include "peripherals/policies/OnePass.h"
#include "peripherals/policies/RestoreOffer.h"

namespace cobaltine {
namespace {

// Runs one capability read and classifies its failure: an unreachable device ends the whole
// operation; a capability the device refuses as not supported is silently absent; any other
// failure leaves it absent and marks it unreadable.
template <class T, class Body>
Result<std::optional<T>> read(Capability capability, DeviceState& into, Body body) {
    // The body runs exactly once, and a success passes through unchanged, including a success that
    // holds none.
    Result<std::optional<T>> value = body();
    if (value) return value;
    const PeripheralError error = value.error();
    // Only this branch returns a failure. The paths below return a successful none, so the
    // callers' loops go on to the next capability and lose just this one.
    if (isUnreachable(error)) return fail(error);
    if (error != PeripheralError::notSupported) into.unreadable.insert(capability);
    return std::optional<T>{};
}

// A read value, or none when it holds nothing (its `isEmpty`).
template <class T>
Result<std::optional<T>> unlessEmpty(Result<T> value) {
    if (!value) return fail(value.error());
    // An empty value becomes a successful none and not an error, so a device that adopts an
    // interface but reports nothing through it shows the capability as absent without marking it
    // unreadable.
    if (value->isEmpty()) return std::optional<T>{};
    return std::optional<T>{std::move(*value)};
}

// Reads one capability through interface D into `field`, which the result replaces (none after a
// failure that does not end the operation). A device without D leaves the state as it was.
template <class D, class T, class Body>
Status loadField(Peripheral& device, Capability capability, DeviceState& into,
                 std::optional<T>& field, Body body) {
    // The qualified name is needed because the parameter `capability` hides the function template
    // of the same name.
    D* reader = cobaltine::capability<D>(device);
    if (!reader) return ok();
    auto value = read<T>(capability, into, [&] { return body(*reader); });
    if (!value) return fail(value.error());
    // Assigned even when the result is none. In refreshed the state starts as a copy of the known
    // one, so a capability that now fails or reads empty must lose its old value instead of
    // showing it as current.
    field = std::move(*value);
    return ok();
}

// Works in up to two steps: the device's own layout first, then one built from software keys when
// the first step left neither a layout nor an unreadable mark. Pointer, wheel and profiles are
// taken from `into` as they stand, so they have to be loaded before the inputs.
Status loadInputs(Peripheral& device, DeviceState& into) {
    if (InputMapDevice* map = capability<InputMapDevice>(device)) {
        auto layout = read<InputLayout>(
            Capability::inputs, into, [&]() -> Result<std::optional<InputLayout>> {
                auto own = map->inputLayout();
                if (!own) return fail(own.error());
                // Two layers are tested: the device may give no layout at all, or one with nothing
                // in it. Both count as none, which lets the software keys below be considered.
                if (!*own || (*own)->isEmpty()) return std::optional<InputLayout>{};
                // Pointer and profiles precede inputs in the reading order, so both are
                // already in the state being filled.
                return (*own)->guarded(into.pointer.has_value(), into.profiles);
            });
        if (!layout) return fail(layout.error());
        into.inputs = std::move(*layout);
    }

    // A device without a layout of its own gets the software-remapped one: a pointing device
    // only when it declares software keys itself; a failed reading is not retried this way.
    const bool pointing = into.pointer.has_value() || into.wheel.has_value();
    // This test separates the two harmless-looking outcomes of the first step. After notSupported
    // there is neither a layout nor a mark, so the software keys are tried; after another failure
    // that is not unreachable, read has set the mark and the function ends here.
    if (into.inputs || into.unreadable.contains(Capability::inputs)) return ok();
    if (pointing && !adopts<SoftwareKeysDevice>(device)) return ok();

    // The view lives only for this read, inside the caller's borrow of the device: it shares no
    // ownership (an empty owner) and must not outlive this call.
    const auto keys =
        softwareKeysDevice(std::shared_ptr<Peripheral>(std::shared_ptr<Peripheral>(), &device));
    // The second step goes through read as well, so its failures are sorted by the same rules:
    // unreachable ends the whole reading, notSupported is silent, and others mark inputs as
    // unreadable.
    auto layout =
        read<InputLayout>(Capability::inputs, into, [&]() -> Result<std::optional<InputLayout>> {
            auto arrangement = keys->softwareKeys();
            if (!arrangement) return fail(arrangement.error());
            if (!*arrangement) return std::optional<InputLayout>{};
            return SoftwareKeyMap::layout(**arrangement);
        });
    if (!layout) return fail(layout.error());
    into.inputs = std::move(*layout);
    return ok();
}

// Reads one capability into the state.
Status load(Peripheral& device, Capability capability, DeviceState& into) {
    // The interfaces answer in two shapes. Those wrapped in unlessEmpty return a plain value that
    // may be empty; the others already return an optional, which is passed on directly or given
    // its own isEmpty test. A new case has to follow the shape its interface returns.
    switch (capability) {
        case Capability::pointer:
            return loadField<PointerDevice>(
                device, capability, into, into.pointer,
                [](PointerDevice& d) { return unlessEmpty(d.pointerSettings()); });
        case Capability::rate:
            return loadField<RateDevice>(device, capability, into, into.rate,
                                         [](RateDevice& d) { return d.rateState(); });
        case Capability::power:
            return loadField<PowerDevice>(device, capability, into, into.power,
                                          [](PowerDevice& d) -> Result<std::optional<PowerState>> {
                                              auto power = unlessEmpty(d.powerState());
                                              // A failure and a none go back as they are, because
                                              // offered() may only be called on a value that is
                                              // present.
                                              if (!power || !*power) return power;
                                              // Only the option lists that keep idle below
                                              // power-off are offered.
                                              return std::optional<PowerState>{(*power)->offered()};
                                          });
        case Capability::wheel:
            return loadField<WheelDevice>(device, capability, into, into.wheel, [](WheelDevice& d) {
                return unlessEmpty(d.wheelState());
            });
        case Capability::indicators:
            return loadField<IndicatorDevice>(
                device, capability, into, into.indicators,
                [](IndicatorDevice& d) { return unlessEmpty(d.indicatorState()); });
        case Capability::profiles:
            return loadField<ProfileDevice>(device, capability, into, into.profiles,
                                            [](ProfileDevice& d) { return d.profileState(); });
        case Capability::lighting:
            return loadField<LightingDevice>(
                device, capability, into, into.lighting,
                [](LightingDevice& d) { return unlessEmpty(d.lightingState()); });
        case Capability::keys:
            return loadField<AnalogKeyDevice>(
                device, capability, into, into.keys,
                [](AnalogKeyDevice& d) -> Result<std::optional<AnalogKeysState>> {
                    auto keys = d.analogKeysState();
                    if (!keys) return fail(keys.error());
                    // unlessEmpty expects a bare value, but here the Result already holds an
                    // optional, so emptiness is tested by hand: first that a state exists, then
                    // whether it holds anything.
                    if (*keys && (*keys)->isEmpty()) return std::optional<AnalogKeysState>{};
                    return keys;
                });
        case Capability::inputs:
            return loadInputs(device, into);
        case Capability::switches:
            return loadField<SwitchDevice>(
                device, capability, into, into.switches,
                [](SwitchDevice& d) { return unlessEmpty(d.switchState()); });
        case Capability::sensor:
            return loadField<SensorDevice>(
                device, capability, into, into.sensor,
                [](SensorDevice& d) { return unlessEmpty(d.sensorState()); });
        case Capability::audio:
            return loadField<AudioDevice>(device, capability, into, into.audio, [](AudioDevice& d) {
                return unlessEmpty(d.audioState());
            });
        case Capability::naming:
            return loadField<NamingDevice>(device, capability, into, into.name,
                                           [](NamingDevice& d) { return d.deviceName(); });
        case Capability::hosts:
            return loadField<HostDevice>(device, capability, into, into.hosts,
                                         [](HostDevice& d) -> Result<std::optional<HostState>> {
                                             auto hosts = d.hostState();
                                             if (!hosts) return fail(hosts.error());
                                             if (*hosts && (*hosts)->isEmpty())
                                                 return std::optional<HostState>{};
                                             return hosts;
                                         });
    }
    // Each case above returns, so this line is reached only by a value without a case, which
    // leaves the state untouched.
    return ok();
}

// Every capability, then the notes and the setting sets. Only state() asks whether originals
// can be restored (`restoring`).
Result<DeviceState> wholeState(Peripheral& device, bool restoring) {
    DeviceState whole;
    // load reports an absent or unreadable capability as ok, so the loop stops only at a failure
    // that ends the reading, and `whole` is then discarded.
    for (Capability capability : allCases<Capability>())
        if (Status loaded = load(device, capability, whole); !loaded) return fail(loaded.error());

    // Notes keep the order in which they are added: limited connection, the device's own,
    // unconfirmed activation, then at most one about the journal. The tests on inputs and profiles
    // need the loop above to have finished.
    if (whole.inputs && !whole.inputs->isAccessible())
        whole.notes.push_back(DeviceNote::limitedByConnection);
    if (NotedDevice* noted = capability<NotedDevice>(device)) {
        const std::vector<DeviceNote> own = noted->notes();
        whole.notes.insert(whole.notes.end(), own.begin(), own.end());
    }
    if (whole.profiles && !whole.profiles->confirmsActivation)
        whole.notes.push_back(DeviceNote::activationUnconfirmed);

    if (PersistentDevice* persistent = capability<PersistentDevice>(device)) {
        auto kept = persistent->persistent();
        if (kept)
            whole.persistent = std::move(*kept);
        else if (isUnreachable(kept.error()))
            return fail(kept.error());
        // Any other failure leaves the persistent set empty.
    }
    // Stricter than the persistent set above: a failure of any kind ends the reading here, even
    // notSupported. The same holds for the canRestore and journal queries below.
    if (RestartingDevice* restarting = capability<RestartingDevice>(device)) {
        auto restarts = restarting->restarting();
        if (!restarts) return fail(restarts.error());
        whole.restarting = std::move(*restarts);
    }
    if (restoring) {
        if (RestorableDevice* restorable = capability<RestorableDevice>(device)) {
            const auto can = restorable->canRestore();
            if (!can) return fail(can.error());
            whole.canRestore = *can;
        }
    }
    if (PermissionedDevice* permissioned = capability<PermissionedDevice>(device))
        whole.means = permissioned->means();
    if (TransientDevice* transient = capability<TransientDevice>(device))
        whole.transient = transient->transient();
    if (JournaledDevice* journaled = capability<JournaledDevice>(device)) {
        const auto journal = journaled->journalState();
        if (!journal) return fail(journal.error());
        // Has to follow the canRestore query, whose answer would otherwise overwrite it. The
        // journal can withdraw the offer but not grant it: a device that answered true ends with
        // false when its journal does not allow a restore.
        if (!allowsRestore(*journal)) whole.canRestore = false;
        // An unreadable journal is a successful answer holding Unreadable, unlike the failed
        // Result handled above. The state is therefore still returned, with a note.
        if (std::holds_alternative<Journal::Unreadable>(*journal))
            whole.notes.push_back(DeviceNote::journalUnreadable);
        else if (std::holds_alternative<Journal::Pending>(*journal))
            whole.notes.push_back(DeviceNote::journalPending);  // even with an empty list
        else {
            // The device's own journal comes first; the other connection's is shown once it
            // is settled.
            const auto elsewhere = journaled->journalElsewhere();
            if (!elsewhere) return fail(elsewhere.error());
            if (*elsewhere) whole.notes.push_back(device_note::journalElsewhere(**elsewhere));
        }
    }
    return whole;
}

// Who the device is without asking it: its listing (over the vendor's receiver a listing keeps
// its own kind), else the candidate's product.
PeripheralIdentity fallbackIdentity(const Peripheral& device, const DeviceCandidate& candidate,
                                    std::optional<PeripheralKind> proposed) {
    if (const ListedDevice* listed = capability<ListedDevice>(device)) {
        PeripheralIdentity listing = listed->listing();
        // The proposal is used only when all three conditions hold: a kind the listing knows is
        // kept, a wireless listing keeps even an unknown one, and without a proposal there is
        // nothing to dereference.
        if (listing.connection != Connection::wireless && listing.kind == PeripheralKind::unknown &&
            proposed)
            listing.kind = *proposed;
        return listing;
    }
    // Without a listing, the candidate's vendor and product IDs are the only identifying data, and
    // the kind stays unknown when none was proposed.
    return PeripheralIdentity{std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              proposed.value_or(PeripheralKind::unknown),
                              false,
                              ProductID{candidate.vendorID, candidate.productID},
                              std::nullopt};
}

}  // namespace

Result<DeviceState> state(Peripheral& device) {
    return inOnePass(device, [&] { return wholeState(device, true); });
}

// Takes the same path as state, so the two results differ at most in canRestore if the device
// itself is unchanged, and hasSameContent does not look at that field.
Result<DeviceState> stateToCompare(Peripheral& device) {
    return inOnePass(device, [&] { return wholeState(device, false); });
}

// Works on a copy, so `known` stays intact when a read fails midway. If pointer and inputs are
// both requested, the inputs are guarded with the new pointer; if only inputs are requested, the
// known pointer is used.
Result<DeviceState> refreshed(Peripheral& device, const DeviceState& known,
                              const std::set<Capability>& capabilities) {
    return inOnePass(device, [&]() -> Result<DeviceState> {
        DeviceState copy = known;
        for (Capability capability : allCases<Capability>()) {
            if (!capabilities.contains(capability)) continue;
            // Clearing the mark first lets a capability that reads well again lose it, while read
            // sets it anew if the failure persists. An old inputs mark left in place would also
            // make loadInputs return before trying the software keys.
            copy.unreadable.erase(capability);
            if (Status loaded = load(device, capability, copy); !loaded)
                return fail(loaded.error());
        }
        return copy;
    });
}

// Folds both outcomes into an Opened: a success carries what was read and no error, a failure
// carries the fallback identity, a state with one note, and the error itself.
Opened opened(Peripheral& device, const DeviceCandidate& candidate,
              std::optional<PeripheralKind> proposed) {
    // Built before the pass starts, so an identity is at hand whatever the device does afterwards.
    PeripheralIdentity fallback = fallbackIdentity(device, candidate, proposed);
    struct Reading {
        PeripheralIdentity identity;
        DeviceState state;
    };
    // Identity and state succeed or fail together. If wholeState fails after identify has
    // succeeded, the identity just read is dropped too and the fallback is returned in its place.
    Result<Reading> reading = inOnePass(device, [&]() -> Result<Reading> {
        auto identity = device.identify();
        if (!identity) return fail(identity.error());
        // Here the interfaces' kind replaces an unknown one whatever the connection.
        if (identity->kind == PeripheralKind::unknown && proposed) identity->kind = *proposed;
        auto whole = wholeState(device, false);
        if (!whole) return fail(whole.error());
        return Reading{std::move(*identity), std::move(*whole)};
    });
    if (reading)
        return Opened{std::move(reading->identity), std::move(reading->state), std::nullopt};

    const PeripheralError error = reading.error();
    DeviceState noted;
    // Only asleep gets a note of its own. Everything else becomes unresponsive, be it a timeout or
    // a failure of another kind from identify or from one of the strict queries in wholeState.
    noted.notes = {error == PeripheralError::asleep ? DeviceNote::asleep
                                                    : DeviceNote::unresponsive};
    return Opened{std::move(fallback), std::move(noted), error};
}

}  // namespace cobaltine
