// The Swarm II mouse's button assignment (each profile's button table and Easy-Shift layer
// table), the tables' journaled writes and putting the kept originals back.
#include <algorithm>
#include <numeric>

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Swarm2Mouse.h"

namespace cobaltine::turtlebeach {

namespace {

namespace swarm2Inputs {

// Layer set ids are the profile's set id plus this.
constexpr int layerOffset = 16;

struct Table {
    int profile;  // index from 0
    bool isLayer;
};

Table tableOf(int set) {
    if (set > layerOffset) return {set - layerOffset - 1, true};
    return {set - 1, false};
}

// A layer table, or a button table that keeps the left click on slot 0.
bool keepsLeft(const Swarm2::Buttons& table) {
    return table.isLayer ||
           (!table.records.empty() && table.records.front() == Swarm2::Button::left);
}

}  // namespace swarm2Inputs

}  // namespace

const ProvenActions& Swarm2Mouse::proven() {
    static const ProvenActions record = [] {
        const ProvenActions& own = Swarm2::Button::proven();
        const ProvenActions& burstAir = BurstAirMouse::proven();
        std::vector<InputAction> actions = own.actions;
        actions.insert(actions.end(), burstAir.actions.begin(), burstAir.actions.end());
        std::set<InputAction::Kind> kinds = own.kinds;
        kinds.insert(burstAir.kinds.begin(), burstAir.kinds.end());
        return ProvenActions(std::move(actions), std::move(kinds),
                             Provenance::officialTool("each action assigned with the maker's "
                                                      "own tool and its record read back"));
    }();
    return record;
}

std::string Swarm2Mouse::region(int profile, bool isLayer) {
    return (isLayer ? "e" : "b") + std::to_string(profile + 1);
}

Step Swarm2Mouse::step(int profile, bool isLayer, Bytes wanted) {
    using namespace swarm2Inputs;
    auto decodes = [this, profile, isLayer](const Bytes& bytes) -> std::optional<Swarm2::Buttons> {
        const auto slots = count();
        if (!slots || std::ssize(bytes) != 4 * *slots) return std::nullopt;
        auto table = Swarm2::Buttons::fromBytes(bytes, profile, isLayer);
        if (!table || !keepsLeft(*table)) return std::nullopt;
        return table;
    };
    // The mouse takes a table record by record, each 4-byte record whole.
    const std::size_t size = wanted.size();
    return Step(
        region(profile, isLayer), std::move(wanted),
        [decodes](const Bytes& bytes) { return decodes(bytes).has_value(); },
        [this, profile, isLayer]() -> Result<Bytes> {
            const auto table = buttons(profile, isLayer);
            if (!table) return fail(table.error());
            return table->bytes();
        },
        [this, decodes](const Bytes& bytes) -> Status {
            const auto table = decodes(bytes);
            if (!table) return fail(PeripheralError::invalidValue);
            const auto order = table->order();
            if (!order) return fail(PeripheralError::invalidValue);
            return link_->send({*order});
        }).inPiecesOf(4, size);
}

Result<std::vector<std::pair<int, bool>>> Swarm2Mouse::tables() {
    const auto blocks = profiles();
    if (!blocks) return fail(blocks.error());
    std::vector<std::pair<int, bool>> list;
    for (int i = 0; i < blocks->count(); ++i) {
        list.emplace_back(i, false);
        list.emplace_back(i, true);
    }
    return list;
}

Result<std::optional<InputLayout>> Swarm2Mouse::inputLayout() {
    using namespace swarm2Inputs;
    const auto blocks = profiles();
    if (!blocks) return fail(blocks.error());
    const auto slots = count();
    if (!slots) return fail(slots.error());
    InputLayout::Fields fields;
    for (int j = 1; j <= blocks->count(); ++j)
        fields.sets.push_back(InputSet{.id = j, .kind = InputSet::Kind::profile, .ordinal = j});
    for (int j = 1; j <= blocks->count(); ++j)
        fields.sets.push_back(InputSet{.id = j + layerOffset,
                                       .kind = InputSet::Kind::layer,
                                       .ordinal = 2,
                                       .label = "Easy-Shift",
                                       .parent = j});
    fields.activeSet = blocks->active() + 1;
    fields.slots.resize(static_cast<std::size_t>(*slots));
    std::iota(fields.slots.begin(), fields.slots.end(), 0);
    fields.editable = Swarm2::Button::editable();
    if (const Model* known = model()) {
        const auto& labels = known->labels.value;
        for (std::size_t i = 0; i < labels.size(); ++i)
            fields.labels[static_cast<int>(i)] = SlotName{labels[i]};
    }
    fields.choices = Swarm2::Button::choices();
    fields.keys = InputLayout::commonKeys();
    fields.isAccessible = true;
    fields.isSoftware = false;
    fields.allowsModifiers = true;
    return std::optional(InputLayout(std::move(fields)).offering(proven()).lockingPrimaryClick(0));
}

Result<InputTable> Swarm2Mouse::inputTable(int set) {
    const auto [index, isLayer] = swarm2Inputs::tableOf(set);
    if (index < 0 || index >= profileLimit) return fail(PeripheralError::invalidValue);
    const auto table = buttons(index, isLayer);
    if (!table) return fail(table.error());
    return InputTable{set, table->entries()};
}

Status Swarm2Mouse::setInput(const InputEntry& entry, int set) {
    using namespace swarm2Inputs;
    const auto held = holdMemory();
    const auto layout = inputLayout();
    if (!layout) return fail(layout.error());
    if (!*layout ||
        std::ranges::none_of((*layout)->sets(), [set](const InputSet& s) { return s.id == set; }))
        return fail(PeripheralError::invalidValue);
    const auto [index, isLayer] = tableOf(set);
    const auto table = buttons(index, isLayer);
    if (!table) return fail(table.error());
    const std::vector<InputEntry> current = table->entries();

    // The table's original assignments may always be put back, even where not offered.
    std::vector<InputEntry> keeping = current;
    if (const auto original = memory().original(region(index, isLayer)))
        if (const auto kept = Swarm2::Buttons::fromBytes(*original, index, isLayer))
            keeping = kept->entries();
    keeping.insert(keeping.end(), current.begin(), current.end());

    const auto state = profileState();
    if (!state) return fail(state.error());
    const auto plan = (*layout)
                          ->guarded(true, *state)
                          .planned(entry, InputTable{set, current}, proven(), keeping);
    if (!plan) return fail(plan.error());
    if (plan->skippedLocked) return fail(PeripheralError::invalidValue);
    if (entry.slot < 0 || entry.slot >= std::ssize(table->records))
        return fail(PeripheralError::invalidValue);
    const auto record = Swarm2::Button::record(entry.action, index);
    if (!record) return fail(PeripheralError::invalidValue);
    Swarm2::Buttons edited = *table;
    edited.records[static_cast<std::size_t>(entry.slot)] = *record;
    if (plan->writes.empty() || edited.records == table->records) return ok();
    // Built from the table read above: refused as stale if it changed before the write.
    return journaled({step(index, isLayer, edited.bytes()).based(table->bytes())});
}

Result<std::optional<std::vector<Step>>> Swarm2Mouse::restoreSteps() {
    const auto all = tables();
    if (!all) return fail(all.error());
    const PersistentStore store = memory();
    const std::vector<PersistentStore> others = otherStores();
    const auto otherKeeps = [&others](const std::string& named) {
        return std::ranges::any_of(others, [&named](const PersistentStore& other) {
            return other.original(named).has_value();
        });
    };
    bool anyKept = false;
    std::vector<Step> steps;
    for (const auto& [profile, isLayer] : *all) {
        const std::string name = region(profile, isLayer);
        const std::optional<Bytes> kept = store.original(name);
        // Only a table some path kept an original of is read.
        if (!kept && !otherKeeps(name)) continue;
        const Step table = step(profile, isLayer, {});
        // A kept original comes from disk: one that is no table of this mouse is refused before
        // anything is encoded or sent.
        if (kept && !table.isValid(*kept)) return fail(PeripheralError::invalidValue);
        const auto current = table.read();
        if (!current) return fail(current.error());
        std::optional<Bytes> original = kept ? ownOriginal(table, *current) : std::nullopt;
        if (!original) original = otherOriginal(table, *current);
        // An original the program cannot tie to this mouse may be another mouse's: the table is
        // left as it is.
        if (!original) continue;
        anyKept = true;
        if (*current != *original)
            steps.push_back(step(profile, isLayer, std::move(*original)).based(*current));
    }
    if (!anyKept) return std::optional<std::vector<Step>>();
    return std::optional(std::move(steps));
}

// Puts back every table the program changed on this mouse through either path: with this
// path's original, or, for a table whose original this path does not hold for this mouse, with
// the other path's where the table shows that path's write (otherOriginal). That original is
// then kept here too where this path has none, so the table counts as restored on both paths.
// A table of another mouse is left as it is.
Status Swarm2Mouse::restoreOriginal() {
    const auto held = holdMemory();
    // The other path's pending journal may name a table this restore would read as the mouse's,
    // and its recovery would undo what the restore writes: refused until it is resolved there.
    if (otherJournal()) return fail(PeripheralError::damaged);
    const auto steps = restoreSteps();
    if (!steps) return fail(steps.error());
    if (!*steps) return fail(PeripheralError::notSupported);
    if ((*steps)->empty()) return ok();
    return journaled(**steps);
}

}  // namespace cobaltine::turtlebeach
