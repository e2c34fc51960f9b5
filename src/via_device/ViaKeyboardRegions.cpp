// The three regions of a VIA keyboard's memory, their originals and their journaled writes.
//
//   keymap    layers × 288 bytes, written one changed keycode at a time
//   sleep     6 bytes: two kept bytes, the idle seconds (little-endian), two kept bytes
//   debounce  2 bytes: press and release milliseconds
//
// Originals are kept per unit under "via-<unit>-"; those kept earlier under
// "via-<vendor>-<product>-<serial>-" are still found.
#include <algorithm>

#include <fmt/format.h>

#include "peripherals/policies/RestoreOffer.h"
#include "via_device/ViaKeyboard.h"

namespace cobaltine::via {

namespace {

constexpr std::string_view viaFamily = "via";

// Reads a keycode high byte first: 0x7E then 0x05 gives 0x7E05. The offset is not checked, so the
// caller must make sure that offset + 1 lies inside the bytes.
std::uint16_t wordAt(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

}  // namespace

// An empty optional means that this keyboard was given no store of originals, which is not an
// error. Failing to learn the linked product is one, since the unit's key cannot be formed without
// it.
Result<std::optional<UnitOriginals>> ViaKeyboard::copies() {
    if (!originals_) return std::optional<UnitOriginals>();
    const auto product = linkedProduct();
    if (!product) return fail(product.error());
    std::vector<std::string> formerly;
    // The earlier prefix is tried only for a unit with an identity of its own. The numbers are
    // printed in hexadecimal without padding, so product 0x071B appears as 71b; changing this
    // format would lose the originals kept under it.
    if (!unit_.empty())
        formerly.push_back(fmt::format("via-{:x}-{:x}-{}-", vendorID, *product, unit_));
    return std::optional(UnitOriginals(originals_, viaFamily, UnitKey(vendorID, *product, unit_),
                                       std::move(formerly)));
}

// Builds a fresh store on each call, so the product is looked up again every time. A missing store
// of originals is passed on as an empty optional, not turned into a failure here.
Result<PersistentStore> ViaKeyboard::memory() {
    auto units = copies();
    if (!units) return fail(units.error());
    return PersistentStore(std::move(*units));
}

// Reads a stretch of keymap bytes in requests of at most 28. One layer of 288 bytes takes ten
// requests of 28 and one of 8. An error or an unanswered request drops what was read so far, so a
// caller gets the whole stretch or none; a count of 0 returns empty bytes without asking.
Result<Bytes> ViaKeyboard::codes(int offset, int count) {
    Bytes bytes;
    while (static_cast<int>(bytes.size()) < count) {
        const int read = static_cast<int>(bytes.size());
        const int chunk = std::min(count - read, 28);
        auto reply = ask(Via::Request::keys(offset + read, chunk));
        if (!reply) return fail(reply.error());
        if (!*reply) return fail(PeripheralError::notSupported);
        // The keycodes follow four leading bytes in the reply, so a full chunk ends at byte 4 + 28
        // = 32.
        bytes.insert(bytes.end(), (*reply)->begin() + 4, (*reply)->begin() + 4 + chunk);
    }
    return bytes;
}

// An empty optional means the setting was not answered; an error means that asking failed. The
// record starts at byte 3: two kept bytes, the seconds low byte first, two kept bytes. Seconds
// sent as 0x2C 0x01 read as 44 + 256 = 300.
Result<std::optional<ViaKeyboard::Sleep>> ViaKeyboard::sleep() {
    auto reply = setting(Via::Setting::sleep, {});
    if (!reply) return fail(reply.error());
    if (!*reply) return std::optional<Sleep>();
    const Bytes& bytes = **reply;
    return std::optional(Sleep{.head = Bytes(bytes.begin() + 3, bytes.begin() + 5),
                               .seconds = bytes[5] | bytes[6] << 8,
                               .tail = Bytes(bytes.begin() + 7, bytes.begin() + 9)});
}

Result<std::optional<std::pair<int, int>>> ViaKeyboard::debounce() {
    static constexpr std::uint8_t all[] = {0xFF};
    auto reply = setting(Via::Setting::debounce, all);
    if (!reply) return fail(reply.error());
    if (!*reply) return std::optional<std::pair<int, int>>();
    const Bytes& bytes = **reply;
    // The byte before the two times must be 1; any other value makes the reply invalid, so its
    // times are not used.
    if (bytes[3] != 1) return fail(PeripheralError::invalidResponse);
    return std::optional(std::pair<int, int>(bytes[4], bytes[5]));
}

// Gives a region's bytes in the same layout that store() takes. A setting the keyboard does not
// answer is notSupported, but an unknown layer count reads as zero layers and gives an empty
// keymap, which isSound() refuses later.
Result<Bytes> ViaKeyboard::contents(std::string_view region) {
    if (region == keymapRegion) {
        const auto layers = layerCount();
        if (!layers) return fail(layers.error());
        return codes(0, layers->value_or(0) * Via::layerBytes);
    }
    if (region == sleepRegion) {
        const auto record = sleep();
        if (!record) return fail(record.error());
        if (!*record) return fail(PeripheralError::notSupported);
        // The record is rebuilt around the seconds just read, so it can be compared with a kept
        // original or written back.
        return (*record)->bytes((*record)->seconds);
    }
    if (region == debounceRegion) {
        const auto times = debounce();
        if (!times) return fail(times.error());
        if (!*times) return fail(PeripheralError::notSupported);
        return Bytes{static_cast<std::uint8_t>(std::clamp((*times)->first, 0, 255)),
                     static_cast<std::uint8_t>(std::clamp((*times)->second, 0, 255))};
    }
    return fail(PeripheralError::invalidValue);
}

// Sends a region's bytes without judging a settings record itself: the write function made in
// step() calls isSound() first. For the keymap, the current contents are read so that only
// differing keycodes are sent.
Status ViaKeyboard::store(const Bytes& bytes, std::string_view region) {
    if (region == sleepRegion || region == debounceRegion) {
        const auto which =
            region == sleepRegion ? Via::Setting::setSleep : Via::Setting::setDebounce;
        const auto reply = setting(which, bytes);
        if (!reply) return fail(reply.error());
        if (!*reply) return fail(PeripheralError::failure);
        return ok();
    }
    if (region != keymapRegion) return fail(PeripheralError::failure);

    const auto current = contents(keymapRegion);
    if (!current) return fail(current.error());
    // All changes are judged before the first one is sent, so a single refused keycode leaves the
    // whole keymap as it was.
    const auto changes = keymapChanges(bytes, *current);
    if (!changes) return fail(changes.error());
    for (const std::size_t offset : *changes) {
        // Turns a byte offset into layer and slot, with 144 two-byte keycodes to a layer. Offset
        // 290 is keycode 145, which is layer 1, slot 1.
        const int k = static_cast<int>(offset / 2);
        const auto reply = ask(Via::Request::setKey(k / 144, k % 144, wordAt(bytes, offset)));
        if (!reply) return fail(reply.error());
        // An unanswered write ends the loop at once. The keycodes sent before it stay written;
        // nothing is undone here.
        if (!*reply) return fail(PeripheralError::failure);
    }
    return ok();
}

// Lists the byte offsets of the words that differ from the current keymap, or fails if one of them
// may not be written. store() uses the offsets; recoverJournal() only cares whether the call
// succeeds.
Result<std::vector<std::size_t>> ViaKeyboard::keymapChanges(const Bytes& bytes,
                                                            const Bytes& current) {
    const auto model = this->model();
    if (!model) return fail(model.error());
    if (!*model) return fail(PeripheralError::notSupported);
    auto units = copies();
    if (!units) return fail(units.error());
    const std::optional<Bytes> original =
        *units ? (*units)->original(keymapRegion) : std::optional<Bytes>();
    // Empty bytes mean no changes, and this is decided before the length check that would refuse
    // them.
    if (bytes.empty()) return std::vector<std::size_t>();
    // The new bytes have the region's length; callers check soundness first.
    if (bytes.size() != current.size()) return fail(PeripheralError::invalidValue);

    // Every changed word must be the kept original's or a keycode the keyboard holds as it is.
    std::vector<std::size_t> changes;
    for (std::size_t offset = 0; offset + 1 < bytes.size(); offset += 2) {
        const std::uint16_t word = wordAt(bytes, offset);
        if (word == wordAt(current, offset)) continue;
        changes.push_back(offset);
        // The original counts only when it is as long as the new bytes; otherwise the same offset
        // could name a different key.
        const bool isOriginal =
            original && original->size() == bytes.size() && wordAt(*original, offset) == word;
        // A word from the original is let through even if it does not round trip, because a
        // restore must be able to put back keycodes that cannot be expressed as an editable
        // action.
        if (!isOriginal && !roundTrips(word, **model)) return fail(PeripheralError::invalidValue);
    }
    return changes;
}

// A keycode passes when its action is of an editable kind and encodes to exactly the same word.
// One that decodes to something more general, and so comes back as another code, is refused.
bool ViaKeyboard::roundTrips(std::uint16_t word, const ViaModels::Model& model) {
    const InputAction action = Via::Code::action(word, model.named);
    return editable().contains(action.kind()) &&
           Via::Code::code(action, model.named) == std::optional(word);
}

// Rebuilds the step for a journal entry that names one key. An empty optional refuses the entry;
// an error means the keyboard or its originals could not be consulted.
Result<std::optional<Step>> ViaKeyboard::journaledKey(const Journal::Entry& entry) {
    const auto layers = layerCount();
    if (!layers) return fail(layers.error());
    const auto key = keyOf(entry.region, layers->value_or(0));
    if (!key) return std::optional<Step>();
    Step step = keyStep(key->first, key->second, entry.wanted);
    // Both sides are checked, since recovery deals with the bytes from before the write as well as
    // the wanted ones.
    if (!step.isValid(entry.previous) || !step.isValid(entry.wanted))
        return std::optional<Step>();
    // The word put back must be one the keyboard holds: the kept original's, or a keycode that
    // reads back as itself.
    const auto model = this->model();
    if (!model) return fail(model.error());
    if (!*model) return std::optional<Step>();
    auto units = copies();
    if (!units) return fail(units.error());
    const std::optional<Bytes> original =
        *units ? (*units)->original(keymapRegion) : std::optional<Bytes>();
    // Places the key in the whole keymap so that its word can be compared with the original: layer
    // 1, slot 5 lies at 288 + 10 = 298.
    const std::size_t offset =
        static_cast<std::size_t>(key->first * Via::layerBytes + 2 * key->second);
    const std::uint16_t word = wordAt(entry.previous, 0);
    // An original of another layer count is not consulted. The length test also keeps the offset
    // inside it, because it comes first and stops the evaluation.
    const bool isOriginal = original &&
                            static_cast<int>(original->size()) == layers->value_or(0) * Via::layerBytes &&
                            wordAt(*original, offset) == word;
    if (!isOriginal && !roundTrips(word, **model)) return std::optional<Step>();
    return std::optional(std::move(step));
}

// The rules a region's bytes must meet before they are written. A keymap must have exactly the
// given size and not be empty; size plays no part for the settings. A sleep record of 59 seconds
// is refused and one of 60 accepted. Press debounce may be 0, but release must be at least 1.
bool ViaKeyboard::isSound(const Bytes& bytes, std::string_view region, int size) {
    if (region == keymapRegion) return !bytes.empty() && static_cast<int>(bytes.size()) == size;
    if (region == sleepRegion) return bytes.size() == 6 && (bytes[2] | bytes[3] << 8) > 59;
    if (region == debounceRegion)
        return bytes.size() == 2 && bytes[0] <= debounceLimit && bytes[1] >= 1 &&
               bytes[1] <= debounceLimit;
    return false;
}

// Bundles what the journal needs for one region: its name, the wanted bytes, a validity check, a
// reader and a writer. An unknown region gives an empty optional. The reader and writer capture
// this keyboard, so a step must not be used after the keyboard is gone.
Result<std::optional<Step>> ViaKeyboard::step(std::string_view region, Bytes wanted) {
    if (region != keymapRegion && region != sleepRegion && region != debounceRegion)
        return std::optional<Step>();
    // The layer count is asked for with the settings regions too, so a failure to read it stops
    // their steps as well.
    const auto layers = layerCount();
    if (!layers) return fail(layers.error());
    const int size = layers->value_or(0) * Via::layerBytes;
    // The functions below capture an owned copy of the name, as the caller's string view may end
    // before the step is run.
    const std::string name(region);
    Step made(
        name, std::move(wanted),
        [name, size](const Bytes& bytes) { return isSound(bytes, name, size); },
        [this, name] { return contents(name); },
        [this, name, size](const Bytes& bytes) -> Status {
            // Only sound contents reach the keyboard.
            if (!isSound(bytes, name, size)) return fail(PeripheralError::invalidValue);
            return store(bytes, name);
        });
    // The keymap reaches the keyboard one keycode per report; a settings record in one report.
    if (region == keymapRegion) return made.inPiecesOf(2, static_cast<std::size_t>(size));
    return made;
}

// Opens the keymap in the persistent store and checks the original that comes back with it.
Result<Secured> ViaKeyboard::keymap() {
    const auto layers = layerCount();
    if (!layers) return fail(layers.error());
    const int size = layers->value_or(0) * Via::layerBytes;
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    auto secured = memory->open(keymapRegion, [this, size] { return codes(0, size); });
    if (!secured) return fail(secured.error());
    // An original kept for another number of layers does not fit the current keymap, so the call
    // fails instead of handing it out.
    if (static_cast<int>(secured->original().size()) != size) return fail(PeripheralError::failure);
    return secured;
}

// Writes a whole region through the journal. The order matters: the current and the new bytes are
// checked, then the original is secured, and only then does the transaction run, so no write
// starts without a usable original.
Status ViaKeyboard::put(const Bytes& bytes, std::string_view region, const Bytes& previous) {
    if (region != keymapRegion && region != sleepRegion && region != debounceRegion)
        return fail(PeripheralError::invalidValue);
    auto made = step(region, bytes);
    if (!made) return fail(made.error());
    if (!*made) return fail(PeripheralError::invalidValue);
    const Step& written = **made;
    const auto current = written.read();
    if (!current) return fail(current.error());
    // Unsound current contents stop the write even when the new bytes are sound. A sleep record
    // that reads 30 seconds is one example: it could not be written back through the same step.
    if (!written.isValid(*current) || !written.isValid(bytes))
        return fail(PeripheralError::invalidResponse);
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    const auto secured = memory->open(region, written.read);
    if (!secured) return fail(secured.error());
    if (!written.isValid(secured->original())) return fail(PeripheralError::failure);
    // One journaled step, planned from `previous`: stale when the region changed since.
    return memory->transaction({written.based(previous)});
}

// Has three outcomes besides an error. An empty optional means no region has a usable original, an
// empty list means each usable original already matches the keyboard, and otherwise there is one
// step for each region that differs.
Result<std::optional<std::vector<Step>>> ViaKeyboard::changed() {
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    bool anyOriginal = false;
    std::vector<Step> steps;
    for (const char* region : {keymapRegion, sleepRegion, debounceRegion}) {
        const auto original = memory->original(region);
        if (!original) continue;
        const auto layers = layerCount();
        if (!layers) return fail(layers.error());
        // An unsound original is passed over as if none were kept. A keymap of 576 bytes is
        // skipped when the keyboard reports four layers, which need 1152.
        if (!isSound(*original, region, layers->value_or(0) * Via::layerBytes)) continue;
        anyOriginal = true;
        const auto current = contents(region);
        if (!current) return fail(current.error());
        if (*current == *original) continue;
        // The region is one of the three that step() knows, so a successful result holds a step.
        auto made = step(region, *original);
        if (!made) return fail(made.error());
        steps.push_back(std::move(**made));
    }
    if (!anyOriginal) return std::optional<std::vector<Step>>();
    return std::optional(std::move(steps));
}

Result<bool> ViaKeyboard::canRestore() {
    // Returns either the error or the plain refusal, and the keyboard's regions are not read in
    // that case.
    if (const auto allowed = allowsRestore(*this); !allowed || !*allowed) return allowed;
    // Judged at every ask: another program may have moved a region away from its original or
    // put it back since.
    const auto steps = changed();
    if (!steps) return fail(steps.error());
    return *steps && !(*steps)->empty();
}

// Puts all differing regions back in one transaction. With no usable original it is notSupported;
// with nothing to change it succeeds without writing.
Status ViaKeyboard::restoreOriginal() {
    const auto steps = changed();
    if (!steps) return fail(steps.error());
    if (!*steps) return fail(PeripheralError::notSupported);
    if ((*steps)->empty()) return ok();
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->transaction(**steps);
}

// Can fail before the journal is looked at, because opening the memory needs the linked product.
Result<Journal::State> ViaKeyboard::journalState() {
    const auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->state();
}

Result<Recovery> ViaKeyboard::recoverJournal() {
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    // A journal comes from disk: one naming a region twice, or a keymap or key whose previous
    // bytes the keyboard would refuse, is refused before anything is written back. A key write
    // journals "keymap.<layer>.<slot>" with that key's word; the whole "keymap" region is what a
    // restore journals (and what key writes journaled before they named one key).
    std::set<std::string> seen;
    return memory->recover(
        [this, &seen](const Journal::Entry& entry) -> Result<std::optional<Step>> {
            if (!seen.insert(entry.region).second) return std::optional<Step>();
            // The exact name "keymap" is kept out of this branch. An entry such as "keymap.1.5"
            // goes to journaledKey(), while the whole region is handled below.
            if (entry.region != keymapRegion && entry.region.starts_with(keymapRegion))
                return journaledKey(entry);
            auto found = step(entry.region, entry.wanted);
            // Errors, unknown regions and the two settings leave here; the checks that follow
            // concern a whole keymap.
            if (!found || !*found || entry.region != keymapRegion) return found;
            if (!(*found)->isValid(entry.previous)) return std::optional<Step>();
            const auto current = contents(keymapRegion);
            if (!current) return fail(current.error());
            // Only the verdict is used, not the offsets. Any failure, including one in reading the
            // model or the originals, refuses the entry.
            if (!keymapChanges(entry.previous, *current)) return std::optional<Step>();
            return found;
        });
}

Status ViaKeyboard::setJournalAside() {
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    return memory->setAside();
}

// The answer is fixed and does not ask the keyboard. rewrite() accepts the same four keys, and the
// two debounce times share one region.
Result<std::set<Stored>> ViaKeyboard::persistent() {
    return std::set<Stored>{Stored::inputs, Stored::power(PowerSetting::idle),
                            Stored::switches(SwitchSetting::debouncePress),
                            Stored::switches(SwitchSetting::debounceRelease)};
}

}  // namespace cobaltine::via
