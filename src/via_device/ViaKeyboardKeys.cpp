// The key map of a VIA keyboard: one input set per layer, the slots of the model's drawing, the
// keycode of slot s on layer L at byte L × 288 + 2s of the keymap, big-endian. Before the first
// key write the whole keymap is kept as the original; every key write then reads, writes and
// reads back that one key, under a journal naming its word, so that a write cut short can be
// rolled back.
#include <algorithm>
#include <string>

#include "peripherals/input/InputCatalog.h"
#include "via_device/ViaKeyboard.h"

namespace cobaltine::via {

namespace {

// The three magic bytes and the version make a 4-byte header, the same size as one entry, so a
// well-formed archive always has a length divisible by 4. inputEntries relies on this when it
// checks the size.
constexpr std::uint8_t archiveMagic[] = {'C', 'B', 'V'};
constexpr std::uint8_t archiveVersion = 1;

// Reads the big-endian word at a byte offset: bytes 0x52 0x10 give 0x5210. The offset is not
// checked here, so the caller must make sure that offset + 1 lies inside the bytes.
std::uint16_t keyWordAt(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

// Appends the low 16 bits, high byte first: 300 becomes 0x01 0x2C. Higher bits are dropped
// silently, so a value that may exceed 0xFFFF has to be checked before the call.
void appendWord(Bytes& bytes, int value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Picks out the kinds whose parameter is a layer number, which setInput must match against the
// layers the keyboard has.
bool isLayerAction(const InputAction& action) {
    using Kind = InputAction::Kind;
    return action.kind() == Kind::layerHold || action.kind() == Kind::layerToggle ||
           action.kind() == Kind::layerSwitch;
}

}  // namespace

// One set shared by the layout, the proven record and the probe in rewriteKey. A kind added here
// is therefore offered, claimed as proven and eligible for the probe all at once.
const std::set<InputAction::Kind>& ViaKeyboard::editable() {
    using Kind = InputAction::Kind;
    static const std::set<Kind> kinds{Kind::disabled,  Kind::transparent,   Kind::key,
                                      Kind::media,     Kind::systemControl, Kind::holdTap,
                                      Kind::layerHold, Kind::layerToggle,   Kind::layerSwitch,
                                      Kind::named};
    return kinds;
}

const ProvenActions& ViaKeyboard::proven() {
    static const ProvenActions record(
        {}, editable(),
        Provenance::documentation(
            "VIA keymap protocol studied on a Keychron B1 Pro: every keycode kind read back "
            "as written"));
    return record;
}

// A vendor action carries its keycode as two big-endian bytes, so {0x7E, 0x05} gives 0x7E05
// without consulting the model. A vendor action of another length goes through the VIA encoding
// like other kinds. None means the action has no keycode on this model.
std::optional<std::uint16_t> ViaKeyboard::keycode(const InputAction& action,
                                                  const ViaModels::Model& model) {
    if (action.kind() == InputAction::Kind::vendor) {
        const auto vendor = action.parameter<InputAction::Vendor>();
        if (vendor && vendor->data.size() == 2)
            return static_cast<std::uint16_t>(vendor->data[0] << 8 | vendor->data[1]);
    }
    return Via::Code::code(action, model.named);
}

// Combines the model, the layer count and the base layer into a layout. An unknown model or an
// unusable layer count gives an empty result, meaning there is no key map to offer, while a failed
// exchange is returned as an error.
Result<std::optional<InputLayout>> ViaKeyboard::inputLayout() {
    const auto model = this->model();
    if (!model) return fail(model.error());
    if (!*model) return std::optional<InputLayout>();
    const auto layers = layerCount();
    if (!layers) return fail(layers.error());
    if (!*layers || **layers < 1) return std::optional<InputLayout>();
    const auto base = byteOf(Via::Order::baseLayer);
    if (!base) return fail(base.error());

    const int count = **layers;
    const std::vector<std::string>& names = (*model)->layers.value;
    // The model's layer names count only when there are exactly as many as the keyboard reports.
    // With 4 names and 5 reported layers, the sets get no labels and no base layers are assumed,
    // which also keeps names[i] in range.
    const bool named = static_cast<int>(names.size()) == count;
    const std::vector<int> baseLayers = named ? (*model)->baseLayers() : std::vector<int>();

    std::vector<InputSet> sets;
    // The id is the zero-based layer number used in requests and offsets; the ordinal counts from
    // 1, so layer 0 has ordinal 1.
    for (int i = 0; i < count; ++i)
        sets.push_back(InputSet{.id = i,
                                .kind = InputSet::Kind::layer,
                                .ordinal = i + 1,
                                .label = named ? std::optional(names[i]) : std::nullopt,
                                .parent = std::nullopt});
    std::optional<int> active;
    // The reported base layer becomes the active set only if it is plausible: one of the model's
    // base layers when these are known, otherwise any layer below the count. In other cases, and
    // without a reply, the active set stays unset.
    if (*base) {
        const int layer = **base;
        if (baseLayers.empty() ? layer < count
                               : (std::ranges::find(baseLayers, layer) != baseLayers.end()))
            active = layer;
    }
    std::set<InputAction::Kind> kinds = editable();
    // A model without a single named function cannot encode the named kind, so that kind is not
    // offered as editable.
    if (std::ranges::none_of((*model)->named, [](const auto& f) { return f.has_value(); }))
        kinds.erase(InputAction::Kind::named);
    std::vector<InputLayout::Requirement> required;
    if (!baseLayers.empty()) required.emplace_back(InputAction::Kind::layerHold, baseLayers);
    const auto& functions = (*model)->named;
    // Only actions that have a keycode with this model's named functions become choices.
    std::vector<InputAction> choices =
        InputCatalog::encodable({}, [&functions](const InputAction& action) {
            return Via::Code::code(action, functions).has_value();
        });

    const KeyboardArrangement& arrangement = (*model)->arrangement;
    InputLayout::Fields fields{.sets = std::move(sets),
                               .activeSet = active,
                               .arrangement = arrangement,
                               .slots = arrangement.slots(),
                               .editable = std::move(kinds),
                               .required = std::move(required),
                               .choices = std::move(choices),
                               .keys = InputLayout::commonKeys(),
                               .modifier = std::uint8_t{0x01},
                               .isAccessible = true,
                               .isSoftware = false,
                               .allowsModifiers = true};
    return std::optional(InputLayout(std::move(fields)).offering(proven()));
}

// The common entry check of the methods that take a set. It turns a missing layout and an unknown
// set alike into invalidValue, so callers can use the set as a layer number in byte offsets
// afterwards. The model is returned too because decoding and encoding need its named functions.
Result<std::pair<InputLayout, ViaModels::Model>> ViaKeyboard::layout(int set) {
    auto found = inputLayout();
    if (!found) return fail(found.error());
    const auto model = this->model();
    if (!model) return fail(model.error());
    if (!*found || !*model) return fail(PeripheralError::invalidValue);
    if (std::ranges::none_of((*found)->sets(), [set](const InputSet& s) { return s.id == set; }))
        return fail(PeripheralError::invalidValue);
    return std::pair(std::move(**found), std::move(**model));
}

// The keycode is in bytes 4 and 5 of the reply. A reply without data is an error here, since the
// caller needs a word and has no value to fall back on.
Result<std::uint16_t> ViaKeyboard::code(int slot, int layer) {
    const auto reply = ask(Via::Request::key(layer, slot));
    if (!reply) return fail(reply.error());
    if (!*reply) return fail(PeripheralError::invalidResponse);
    return keyWordAt(**reply, 4);
}

// Reads the layer's 288 bytes in one go and decodes the words of the drawn slots. For set 2 the
// read starts at byte 576, and slot 5 is then the word at bytes 10 and 11 of the result.
Result<InputTable> ViaKeyboard::inputTable(int set) {
    const auto found = layout(set);
    if (!found) return fail(found.error());
    const auto bytes = codes(set * Via::layerBytes, Via::layerBytes);
    if (!bytes) return fail(bytes.error());
    InputTable table{.set = set, .entries = {}};
    for (const int slot : found->first.slots()) {
        // Slots outside the matrix are left out. The last that fits is 143, whose word ends at
        // byte 287.
        if (slot < 0 || 2 * slot + 1 >= Via::layerBytes) continue;
        table.entries.push_back(
            InputEntry{slot, Via::Code::action(keyWordAt(*bytes, 2 * slot), found->second.named)});
    }
    return table;
}

// Makes every check on the layout, the plan, the target layer and the encoding before writeKey is
// reached, so a refused entry changes nothing on the keyboard.
Status ViaKeyboard::setInput(const InputEntry& entry, int set) {
    const auto found = layout(set);
    if (!found) return fail(found.error());
    const auto& [shape, keyboardModel] = *found;
    const auto table = inputTable(set);
    if (!table) return fail(table.error());
    const auto original = inputSnapshot(InputSnapshot::original, set);
    if (!original) return fail(original.error());
    // The planner receives the original entries followed by the current ones. Without a kept
    // original of the right size, inputSnapshot already returns the current table, and the same
    // entries then appear twice.
    std::vector<InputEntry> kept = original->value_or(std::vector<InputEntry>());
    kept.insert(kept.end(), table->entries.begin(), table->entries.end());

    const auto plan = shape.guarded(false, std::nullopt).planned(entry, *table, proven(), kept);
    if (!plan) return fail(plan.error());
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    if (isLayerAction(entry.action)) {
        // An action without a layer parameter gets -1, which matches no set because ids start at
        // 0, and is refused like a layer that does not exist.
        const int target = entry.action.parameter<int>().value_or(-1);
        if (std::ranges::none_of(shape.sets(),
                                 [target](const InputSet& s) { return s.id == target; }))
            return fail(PeripheralError::invalidValue);
    }
    // The encoding is tested before the empty plan is accepted, so an action without a keycode
    // fails even when nothing would be written.
    const auto value = keycode(entry.action, keyboardModel);
    if (!value) return fail(PeripheralError::invalidValue);
    // An entry that needs no write succeeds here, before writeKey would secure the keymap or open
    // a journal.
    if (plan->writes.empty()) return ok();
    return writeKey(entry.slot, set, *value);
}

// The order matters: the keymap is secured first, then the key's present word is read, and that
// word goes to the journaled write as the previous value. The layer is not checked here; callers
// pass the id of an existing set.
Status ViaKeyboard::writeKey(int slot, int layer, std::uint16_t value) {
    if (slot < 0 || slot >= Via::layerBytes / 2) return fail(PeripheralError::invalidValue);
    // The whole keymap's original is kept before the first write; later writes find it kept.
    const auto secured = keymap();
    if (!secured) return fail(secured.error());
    const auto current = code(slot, layer);
    if (!current) return fail(current.error());
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    Bytes wanted;
    appendWord(wanted, value);
    Bytes previous;
    appendWord(previous, *current);
    return memory->write(*secured, keyStep(layer, slot, std::move(wanted)), previous);
}

std::string ViaKeyboard::keyRegion(int layer, int slot) {
    return std::string(keymapRegion) + "." + std::to_string(layer) + "." + std::to_string(slot);
}

// Takes a journal region name apart: with 4 layers, "keymap.2.17" gives layer 2, slot 17. The
// plain region "keymap" gives none, which keeps the whole-map region apart from single keys.
std::optional<std::pair<int, int>> ViaKeyboard::keyOf(std::string_view region, int layers) {
    const std::string_view prefix = std::string_view(keymapRegion);
    // The size is tested before the character after the prefix is read, so that index is always
    // valid. "keymap." with nothing behind it is refused too.
    if (!region.starts_with(prefix) || region.size() <= prefix.size() + 1 ||
        region[prefix.size()] != '.')
        return std::nullopt;
    const std::string_view rest = region.substr(prefix.size() + 1);
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto number = [](std::string_view digits) -> std::optional<int> {
        // Three digits are enough for the highest slot, 143, and keep the sum at 999 or less, so
        // it cannot overflow. A further dot, as in "keymap.1.2.3", leaves "2.3" as the slot and
        // fails on the character check.
        if (digits.empty() || digits.size() > 3) return std::nullopt;
        int value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const auto layer = number(rest.substr(0, dot));
    const auto slot = number(rest.substr(dot + 1));
    if (!layer || !slot || *layer >= layers || *slot >= Via::layerBytes / 2) return std::nullopt;
    // One key has one name: "keymap.01.5" would escape the check for a key named twice.
    if (keyRegion(*layer, *slot) != region) return std::nullopt;
    return std::pair(*layer, *slot);
}

// Bundles what the journal needs for one key: its name, the wanted word, a check that a word has 2
// bytes, a read and a write. The read and the write hold a pointer to this keyboard, so the step
// must not outlive it.
Step ViaKeyboard::keyStep(int layer, int slot, Bytes wanted) {
    return Step(
        keyRegion(layer, slot), std::move(wanted),
        [](const Bytes& bytes) { return bytes.size() == 2; },
        [this, layer, slot]() -> Result<Bytes> {
            const auto value = code(slot, layer);
            if (!value) return fail(value.error());
            Bytes word;
            appendWord(word, *value);
            return word;
        },
        [this, layer, slot](const Bytes& bytes) -> Status {
            if (bytes.size() != 2) return fail(PeripheralError::invalidValue);
            const auto reply = ask(Via::Request::setKey(layer, slot, keyWordAt(bytes, 0)));
            if (!reply) return fail(reply.error());
            // A reply without data means the key write was not accepted, and the step must report
            // this as a failure instead of passing as written.
            if (!*reply) return fail(PeripheralError::failure);
            return ok();
        });
}

// There is no factory snapshot to give. For the original, the set's part of the kept keymap is
// decoded; if none is kept, the layer as it stands now is returned.
Result<std::optional<std::vector<InputEntry>>> ViaKeyboard::inputSnapshot(InputSnapshot which,
                                                                          int set) {
    if (which == InputSnapshot::factory) return std::optional<std::vector<InputEntry>>();
    const auto found = layout(set);
    if (!found) return fail(found.error());
    auto memory = this->memory();
    if (!memory) return fail(memory.error());
    const auto original = memory->original(keymapRegion);
    const auto layers = layerCount();
    if (!layers) return fail(layers.error());
    // The kept bytes are used only if they match the present layer count: 4 layers need 1152
    // bytes. Otherwise the offsets could point into the wrong layer, and the current table is
    // used.
    if (original && static_cast<int>(original->size()) == layers->value_or(0) * Via::layerBytes) {
        std::vector<InputEntry> entries;
        for (const int slot : found->first.slots()) {
            // Offset of the word in the whole keymap: set 1, slot 3 gives 2 × (144 + 3) = 294,
            // which is 288 + 6. A negative slot would wrap in the cast, but the next line skips it
            // before the offset is used.
            const std::size_t offset = static_cast<std::size_t>(2 * (set * 144 + slot));
            if (slot < 0 || slot >= 144 || offset + 1 >= original->size()) continue;
            entries.push_back(InputEntry{
                slot, Via::Code::action(keyWordAt(*original, offset), found->second.named)});
        }
        return std::optional(std::move(entries));
    }
    const auto table = inputTable(set);
    if (!table) return fail(table.error());
    return std::optional(table->entries);
}

// Writes the header and then 4 bytes per entry, so two entries make 12 bytes; slot 5 with keycode
// 0x0004 becomes 00 05 00 04. The set is checked but not stored, so the archive does not say which
// layer it came from.
Result<Bytes> ViaKeyboard::inputArchive(const std::vector<InputEntry>& entries, int set) {
    const auto found = layout(set);
    if (!found) return fail(found.error());
    Bytes archive(std::begin(archiveMagic), std::end(archiveMagic));
    archive.push_back(archiveVersion);
    for (const InputEntry& entry : entries) {
        // Slots are stored in 16 bits. A larger one must be refused here because appendWord would
        // cut it down to a different slot.
        if (entry.slot < 0 || entry.slot > 0xFFFF) return fail(PeripheralError::invalidValue);
        const auto value = keycode(entry.action, found->second);
        if (!value) return fail(PeripheralError::invalidValue);
        appendWord(archive, entry.slot);
        appendWord(archive, *value);
    }
    return archive;
}

// Decodes an archive without writing anything to the keyboard. A header alone gives an empty list,
// and a slot listed twice is returned twice, in archive order.
Result<std::vector<InputEntry>> ViaKeyboard::inputEntries(const Bytes& archive, int set) {
    const auto found = layout(set);
    if (!found) return fail(found.error());
    // The length test comes first, so the magic comparison and the read of the version byte stay
    // within the archive.
    if (archive.size() < 4 || archive.size() % 4 != 0 ||
        !std::equal(std::begin(archiveMagic), std::end(archiveMagic), archive.begin()))
        return fail(PeripheralError::invalidValue);
    // A matching magic with another version gets notSupported, so callers can tell it from bytes
    // that are no archive at all.
    if (archive[3] != archiveVersion) return fail(PeripheralError::notSupported);
    const std::vector<int> slots = found->first.slots();
    std::vector<InputEntry> entries;
    for (std::size_t at = 4; at + 3 < archive.size(); at += 4) {
        const int slot = keyWordAt(archive, at);
        // One slot that this layout lacks fails the whole archive, so no partial list is returned.
        if (std::ranges::find(slots, slot) == slots.end())
            return fail(PeripheralError::invalidValue);
        entries.push_back(
            InputEntry{slot, Via::Code::action(keyWordAt(archive, at + 2), found->second.named)});
    }
    return entries;
}

// Probes key writing on the first set without a lasting change: it reads the layer, picks a key,
// writes that key's own word back and compares the layer with the first read.
Status ViaKeyboard::rewriteKey() {
    const auto found = inputLayout();
    if (!found) return fail(found.error());
    const auto model = this->model();
    if (!model) return fail(model.error());
    if (!*found || !*model || (*found)->sets().empty())
        return refusedUnsent(PeripheralError::notSupported);
    const int layer = (*found)->sets().front().id;
    const auto first = codes(layer * Via::layerBytes, Via::layerBytes);
    if (!first) return fail(first.error());

    std::optional<std::pair<int, std::uint16_t>> chosen;
    for (const int slot : (*found)->slots()) {
        if (slot < 0 || slot >= 144) continue;
        const std::uint16_t value = keyWordAt(*first, 2 * static_cast<std::size_t>(slot));
        const InputAction action = Via::Code::action(value, (*model)->named);
        // Takes the first key whose word is editable and encodes back to exactly the same word.
        // Words that only decode are passed over, and if no key qualifies the probe is refused
        // before any write.
        if (editable().contains(action.kind()) &&
            Via::Code::code(action, (*model)->named) == std::optional(value)) {
            chosen = std::pair(slot, value);
            break;
        }
    }
    if (!chosen) return refusedUnsent(PeripheralError::notSupported);
    const auto now = code(chosen->first, layer);
    if (!now) return fail(now.error());
    // The key changed between the two reads (another program remapped it): nothing of this
    // rewrite's own to judge, and nothing sent.
    if (*now != chosen->second) return refusedUnsent(PeripheralError::stale);
    if (const Status written = writeKey(chosen->first, layer, chosen->second); !written)
        return written;
    // The whole layer is compared, not just the rewritten key, so a change to a neighbouring key
    // also shows up and gives unverified.
    const auto again = codes(layer * Via::layerBytes, Via::layerBytes);
    if (!again) return fail(again.error());
    if (*again != *first) return fail(PeripheralError::unverified);
    return ok();
}

}  // namespace cobaltine::via
