// The stored profile of CorsairPeripheral: the active profile read from the file store and
// kept while a reading or a write holds it, the input slots the readers accept, the other profiles'
// inputs, a keyboard model's own keys, the profile state and what every profile edit starts from.
#include <algorithm>
#include <numeric>

#include "corsair_device/CorsairPeripheral.h"

namespace cobaltine::corsair {

namespace corsairstoredprofile {

// The highest slot handed to the profile readers, chosen by slotLimit() for the kind of device.
constexpr int keyboardSlots = 255;
constexpr int pointerSlots = 32;

// 1, 2, …, count.
std::vector<int> numbered(int count) {
    // A count below zero would become a huge size in the cast, so it is raised to 0 and gives an
    // empty list.
    std::vector<int> numbers(static_cast<std::size_t>(std::max(count, 0)));
    std::iota(numbers.begin(), numbers.end(), 1);
    return numbers;
}

}  // namespace corsairstoredprofile

using namespace corsairstoredprofile;

// Lives as long as a reading or write that needs one consistent view. Holds may nest, as when a
// setter with its own hold runs inside another; only the outermost starts afresh.
CorsairPeripheral::Hold::Hold(CorsairPeripheral& device) : device_(device) {
    device_.beginPass();
}

CorsairPeripheral::Hold::~Hold() {
    device_.endPass();
}

// An inner hold must not drop anything, or the outer one would go on with a profile read at a
// different moment.
void CorsairPeripheral::beginPass() {
    if (holds_++ == 0) dropKept();
}

// Only the raw file bytes go with the last hold; the parsed profiles and inputs stay until
// dropKept() runs.
void CorsairPeripheral::endPass() {
    if (--holds_ == 0) heldFiles_.clear();
}

// Leaves `lastLoaded_` alone, because storedProfile() falls back on it when another host has the
// files.
void CorsairPeripheral::dropKept() {
    profile_.reset();
    loaded_.clear();
    inputs_.clear();
    heldFiles_.clear();
}

// Asks the device for the active position on each call, so a switch made on the device is noticed,
// and then tries the kept profile, the profiles loaded earlier and last the files. `profile_` has
// two levels: the outer one empty means not read yet, the inner one empty means the device has no
// stored profile.
Result<std::optional<BragiProfile>> CorsairPeripheral::storedProfile() {
    auto active = link_->number(Bragi::Property::activeProfile, Bragi::Target::peripheral, 1);
    if (!active) return fail(active.error());
    if (!*active) {
        profile_ = std::optional<BragiProfile>{};
        return std::optional<BragiProfile>{};
    }
    const int position = static_cast<int>(**active);
    if (profile_ && *profile_ && (*profile_)->index == position) return *profile_;
    // That there is no stored profile is remembered too, so the files are not tried again until
    // the kept state is dropped.
    if (profile_ && !*profile_) return std::optional<BragiProfile>{};
    // Going from profile 0 to 1 and back to 0 loads each once. The unit name and the difference
    // belong to the profile and have to be switched with it.
    if (const auto kept = loaded_.find(position); kept != loaded_.end()) {
        copyUnit_ = kept->second.copyUnit;
        differs_ = kept->second.differs;
        profile_ = std::optional(kept->second.profile);
        return *profile_;
    }

    auto known = model();
    if (!known) return fail(known.error());
    const std::optional<int> product = *product_;
    auto wired = link_->isWired();
    if (!wired) return fail(wired.error());
    // Set only for a wired device with a known unit name, and worked out again with each load from
    // the files.
    legacyUnit_ = *wired && !unit_.empty() ? std::optional(unit_) : std::nullopt;
    auto slots = slotLimit();
    if (!slots) return fail(slots.error());

    // The unit names and the difference are taken over only with a profile load that completed.
    struct Loaded {
        std::optional<BragiProfile> profile;
        std::optional<std::string> copyUnit;
        bool differs = false;
    };
    auto loaded = link_->files<Loaded>([&](BragiLink::Files& files) -> Result<Loaded> {
        const BragiProfile::Read read = [&files](std::uint16_t id) { return files.read(id); };
        // A profile picked on the device's button while a hold runs is loaded afresh, but the
        // list, the other profiles' files and the serial the hold's earlier loads read are taken
        // as read: one reading reads each file once, however often the user picks. Outside a
        // hold every load reads afresh.
        const BragiProfile::Read readOnce = [this, &read](std::uint16_t id) -> Result<Bytes> {
            if (holds_ == 0) return read(id);
            if (const auto kept = heldFiles_.find(id); kept != heldFiles_.end())
                return kept->second;
            auto bytes = read(id);
            // Only successful reads are kept, so a file that failed is tried again at the next
            // request.
            if (bytes) heldFiles_.insert_or_assign(id, *bytes);
            return bytes;
        };
        auto profile = BragiProfile::load(position, *slots, readOnce);
        if (!profile) return fail(profile.error());
        Loaded found{.profile = std::move(*profile), .copyUnit = std::nullopt, .differs = false};
        if (!found.profile) return found;
        const auto& serial = found.profile->serial.known;
        // The serial read with the profile goes before the name in `unit_`. With neither there is
        // no copy unit, and then stored stages are not editable and profiles can be neither
        // created nor deleted.
        found.copyUnit = serial           ? serial
                         : !unit_.empty() ? std::optional(unit_)
                                          : std::nullopt;
        // Set before unitOriginals() runs. If the load fails after this, the error branch below
        // resets it or puts back that of the last load.
        copyUnit_ = found.copyUnit;
        if (product) {
            if (const auto originals = unitOriginals(*product)) {
                // Given the plain `read`, so the comparison with the originals sees the files as
                // they are now, even inside a hold.
                auto differs = changed(*originals, *product, *found.profile, read,
                                       [&files](std::uint16_t id) { return files.present(id); });
                if (!differs) return fail(differs.error());
                found.differs = *differs;
            }
        }
        return found;
    });
    if (!loaded) {
        // Another host holds the device: its files are out of reach, and it runs the profile
        // as last read until that host lets go, editable in nothing.
        if (loaded.error() == PeripheralError::hostControlled && lastLoaded_ &&
            lastLoaded_->profile.index == position) {
            // `profile_` is not set here, so the next call tries the files again and picks up the
            // device once the host has let go.
            copyUnit_ = lastLoaded_->copyUnit;
            differs_ = lastLoaded_->differs;
            return std::optional(lastLoaded_->profile);
        }
        copyUnit_.reset();
        // A device without file support is recorded as having no stored profile. Other errors are
        // passed on and nothing is recorded, so a later call tries again.
        if (loaded.error() != PeripheralError::notSupported) return fail(loaded.error());
        profile_ = std::optional<BragiProfile>{};
        return std::optional<BragiProfile>{};
    }
    copyUnit_ = std::move(loaded->copyUnit);
    differs_ = loaded->differs;
    if (loaded->profile) {
        // Copied for both caches before the profile is moved into `profile_` at the end.
        LoadedProfile kept{*loaded->profile, copyUnit_, differs_};
        loaded_.insert_or_assign(position, kept);
        lastLoaded_ = std::move(kept);
    }
    profile_ = std::move(loaded->profile);
    return *profile_;
}

// Goes further than a new hold by dropping the unit names as well; the last loaded profile stays.
void CorsairPeripheral::forget() {
    dropKept();
    copyUnit_.reset();
    legacyUnit_.reset();
}

// An answer to either property is enough, and the second is asked only if the first gave none. A
// failed read is an error and not a no.
Result<bool> CorsairPeripheral::answersKeyboardProperty() {
    for (const auto property : {Bragi::Property::layout, Bragi::Property::winLock}) {
        auto answer = link_->number(property, Bragi::Target::peripheral, 1);
        if (!answer) return fail(answer.error());
        if (*answer) return true;
    }
    return false;
}

// The model table decides where it knows the device; only an unknown one is probed through its
// properties.
Result<int> CorsairPeripheral::slotLimit() {
    auto row = model();
    if (!row) return fail(row.error());
    if (*row) return (*row)->kind == PeripheralKind::keyboard ? keyboardSlots : pointerSlots;
    auto isKeyboard = answersKeyboardProperty();
    if (!isKeyboard) return fail(isKeyboard.error());
    return *isKeyboard ? keyboardSlots : pointerSlots;
}

// Takes a position from 0. The active profile's inputs come from the loaded profile, the others
// from their files once and then from `inputs_`; a position outside the list gives an empty
// result.
Result<std::optional<BragiProfile::Inputs>> CorsairPeripheral::inputs(int position) {
    using Found = std::optional<BragiProfile::Inputs>;
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (!*stored) return Found{};
    if (position < 0 || static_cast<std::size_t>(position) >= (*stored)->files.size())
        return Found{};
    if (position == (*stored)->index) return Found((*stored)->inputs);
    if (const auto cached = inputs_.find(position); cached != inputs_.end()) return cached->second;
    auto slots = slotLimit();
    if (!slots) return fail(slots.error());
    auto found = link_->files<Found>([&](BragiLink::Files& files) {
        return BragiProfile::inputsOf(position, *slots,
                                      [&files](std::uint16_t id) { return files.read(id); });
    });
    if (!found) return fail(found.error());
    // An empty result is kept as well, so a profile without inputs is not read over and over.
    inputs_.insert_or_assign(position, *found);
    return *found;
}

Result<std::optional<CorsairPeripheral::OwnKeys>> CorsairPeripheral::ownKeys() {
    using Found = std::optional<OwnKeys>;
    auto row = model();
    if (!row) return fail(row.error());
    if (!*row) {
        // A keyboard the table does not know: its profile is loaded all the same.
        auto kind = detectedKind();
        if (!kind) return fail(kind.error());
        if (*kind == PeripheralKind::keyboard) {
            auto stored = storedProfile();
            if (!stored) return fail(stored.error());
        }
        return Found{};
    }
    const Model& known = **row;
    if (known.kind != PeripheralKind::keyboard) return Found{};
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    // A model without a remap format still gets its own keys if the profile already has an
    // assignments file; `format` is then empty.
    const bool hasAssignments = *stored && (*stored)->inputs.assignmentsFile.has_value();
    if (!known.remaps && !hasAssignments) return Found{};
    if (!known.keys) return Found{};
    return Found(OwnKeys{
        .arrangement = known.keys->value,
        .format = known.remaps ? std::optional(known.remaps->value) : std::nullopt,
    });
}

// Positions count from 0 in the files and from 1 in the state returned here, hence the + 1.
Result<std::optional<ProfileState>> CorsairPeripheral::profileState() {
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (!*stored) return std::optional<ProfileState>{};
    const int count = static_cast<int>((*stored)->files.size());
    const int active = (*stored)->index + 1;
    const std::vector<int> all = numbered(count);
    // A device without product id counts as under host control; its mode is not read.
    auto deviceMode = isDeviceMode();
    if (!deviceMode) return fail(deviceMode.error());
    const bool manageable = *deviceMode && store_ && copyUnit_;

    auto row = model();
    if (!row) return fail(row.error());
    // With no profile limit in the table there is nothing to count free slots against. derive() is
    // given all profiles in device mode and just the active one otherwise.
    if (!*row || !(*row)->profiles) {
        return std::optional(ProfileState::derive(
            active, *deviceMode ? all : std::vector<int>{active}, std::nullopt, false, false, true,
            std::nullopt));
    }
    // The device may hold more than the table says: with 3 in the table and 5 stored the limit is
    // 5, and none can be created.
    const int limit = std::max((*row)->profiles->value, count);
    ProfileState state;
    state.active = active;
    state.stored = all;
    state.slots = numbered(limit);
    if (*deviceMode) state.selectable = all;
    // Profiles are added and removed only at the end, which keeps the numbers without gaps, and
    // the active one is not deletable. With 3 stored, limit 5 and profile 1 active, 4 can be
    // created and 3 deleted.
    if (manageable && count + 1 <= limit) state.creatable = {count + 1};
    if (manageable && count != active) state.deletable = {count};
    state.confirmsActivation = true;
    state.standard = std::nullopt;
    state.isLimitKnown = true;
    return std::optional(std::move(state));
}

// Gathers what a profile edit needs. The result is empty, not an error, when the store, the
// product, a stored profile or the unit's originals are lacking.
Result<std::optional<CorsairPeripheral::Copies>> CorsairPeripheral::copies() {
    using Found = std::optional<Copies>;
    if (!store_) return Found{};
    auto checked = checkProduct();
    if (!checked) return fail(checked.error());
    product_ = *checked;
    if (!*checked) return Found{};
    const int product = **checked;
    auto stored = storedProfile();
    if (!stored) return fail(stored.error());
    if (!*stored) return Found{};
    auto originals = unitOriginals(product);
    if (!originals) return Found{};
    // `stored` is this call's own copy, so moving from it leaves the kept profile whole.
    return Found(Copies{
        .originals = std::move(*originals),
        .product = product,
        .stored = std::move(**stored),
    });
}

// For edits prepared against a known position, from 0: if another profile has become active since,
// the edit is stale and must not land in it.
Result<std::optional<CorsairPeripheral::Copies>> CorsairPeripheral::copiesOf(int position) {
    auto copied = copies();
    if (copied && *copied && (*copied)->stored.index != position)
        return fail(PeripheralError::stale);
    return copied;
}

}  // namespace cobaltine::corsair
