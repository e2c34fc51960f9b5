/*
 * Reads one input set at a time through the store, lays unwritten edits over it and writes them
 * back as one batch. `load` fills the table first and the original and factory snapshots after it;
 * `stage` and `set` touch only the pending map, and `apply` sends that map and drops from it what
 * the store reports as applied. `adopt` takes a new layout and decides whether the edited set must
 * be loaded again, while `watchActiveSet` polls the active profile and asks the store for a
 * refresh when it moved. The busy flag spans the suspensions of `load`, `apply` and
 * `manageProfile`.
 */
#include "app/inputs/InputsModel.h"

#include <algorithm>

#include "device_hid/ObservedInput.h"
#include "peripherals/EnumNames.h"
#include "peripherals/device/DeviceNote.h"
#include "peripherals/files/UserFiles.h"
#include "peripherals/input/KeyFunction.h"
#include "peripherals/input/MouseButton.h"
#include "runtime/JobAwaiter.h"
#include "runtime/Sleep.h"

namespace cobaltine {

namespace inputs_model {

// The message key of a batch the layout refused.
std::string_view refusalKey(const InputRefusal& refusal) {
    // Only a missing required action leaves the switch, because its message depends on which
    // action is missing.
    switch (refusal.kind()) {
        case InputRefusal::Kind::unknownSlot:
            return "buttons.unknownButton";
        case InputRefusal::Kind::duplicate:
            return "buttons.duplicateButton";
        case InputRefusal::Kind::action:
            return "buttons.unknownAction";
        case InputRefusal::Kind::required:
            break;
    }
    // Two required actions have a message of their own; any other falls through to the general
    // key.
    if (refusal.requirement() == InputAction::mouse(MouseButton::left))
        return "buttons.noLeftClick";
    if (refusal.requirement() == InputAction::named(KeyFunction::fn)) return "keys.noFn";
    return "input.required";
}

}  // namespace inputs_model

std::shared_ptr<InputsModel> InputsModel::make(std::uint64_t id, InputLayout layout,
                                               Environment environment) {
    // `std::make_shared` cannot reach the private constructor, so the object is made with `new`
    // here. The tasks call `shared_from_this`, which needs a shared owner to exist.
    return std::shared_ptr<InputsModel>(
        new InputsModel(id, std::move(layout), std::move(environment)));
}

// `registrar` is declared ahead of the observed fields, so it is already constructed when they
// bind to it.
InputsModel::InputsModel(std::uint64_t id, InputLayout layout, Environment environment)
    : id_(id), environment_(std::move(environment)), layout_(registrar, std::move(layout)) {}

// By now the weak pointer held by the listener's callback no longer locks, so an input arriving
// this late is dropped.
InputsModel::~InputsModel() {
    stopListening();
}

// Works on a copy, so the table keeps the assignments as last read or applied. With slots 1:A and
// 2:B in the table and 2:C and 9:D pending, the result is 1:A and 2:C: a pending slot the table
// lacks is not added.
std::vector<InputEntry> InputsModel::shown() const {
    const auto& table = table_.get();
    if (!table) return {};
    const auto& pending = pending_.get();
    std::vector<InputEntry> entries = table->entries;
    for (InputEntry& entry : entries)
        if (const auto it = pending.find(entry.slot); it != pending.end())
            entry.action = it->second;
    return entries;
}

std::optional<int> InputsModel::selection() const {
    const auto& selected = selected_.get();
    if (selected.size() != 1) return std::nullopt;
    return selected.front();
}

// Worked out anew from the selected device on each call. No selected device also gives no lock, so
// an empty result alone does not mean that editing is possible.
std::optional<Lock> InputsModel::lock() const {
    const auto device = environment_.store->selected();
    if (!device) return std::nullopt;
    const auto locks = device->state.locks(device->findings, DeviceStore::version());
    const auto it = locks.find(Stored::inputs);
    if (it == locks.end()) return std::nullopt;
    return it->second;
}

// The cable is tested first, so it is the one reported if notes for both connections are present.
std::optional<Connection> InputsModel::journalElsewhere() const {
    const auto device = environment_.store->selected();
    if (!device) return std::nullopt;
    const auto& notes = device->state.notes;
    for (const Connection written : {Connection::wired, Connection::wireless})
        if (std::ranges::find(notes, device_note::journalElsewhere(written)) != notes.end())
            return written;
    return std::nullopt;
}

// Needs no lock, a table, at least one editable slot in the layout, and an edited set the layout
// still lists. The test on the active profile comes last.
bool InputsModel::isEditable() const {
    if (lock()) return false;
    const auto& table = table_.get();
    const InputLayout& layout = layout_.get();
    if (!table || layout.editable().empty()) return false;
    const auto& sets = layout.sets();
    const auto set = std::find_if(sets.begin(), sets.end(),
                                  [&](const InputSet& s) { return s.id == table->set; });
    if (set == sets.end()) return false;
    // A layer without a parent belongs to no profile and can be edited whichever one is active.
    // Any other set must belong to the active profile: with profile 2 active, a layer of profile 2
    // passes and a layer of profile 1 does not.
    if (set->kind == InputSet::Kind::layer && !set->parent) return true;
    return layout.activeSet() && layout.profileOf(table->set) == *layout.activeSet();
}

bool InputsModel::isLocked(int slot) const {
    const auto& table = table_.get();
    return table && layout_.get().isLocked(slot, table->set);
}

// The value is looked up for the profile of the edited set, which need not be the active one.
// `stage` has to fit in 0 to 255, since the cast keeps only the low eight bits.
std::optional<int> InputsModel::stageDPI(int stage) const {
    const auto& table = table_.get();
    if (!table) return std::nullopt;
    const auto device = environment_.store->selected();
    if (!device || !device->state.pointer || !device->state.pointer->stages) return std::nullopt;
    return device->state.pointer->stages->dpi(static_cast<std::uint8_t>(stage),
                                              layout_.get().profileOf(table->set));
}

Task<void> InputsModel::load(std::optional<int> set, std::stop_token token) {
    const auto self = shared_from_this();  // the model outlives its task
    busy_.set(true);
    // Edits and snapshots belong to the previous set, so they go before the first suspension;
    // otherwise a view could show them over the new table.
    pending_.set({});
    original_.set(std::nullopt);
    factory_.set({});
    std::optional<int> target = set;
    // The set asked for wins, then the active one, then the first in the layout. Only a layout
    // with no sets leaves nothing to read.
    if (!target) target = layout_.get().activeSet();
    if (!target && !layout_.get().sets().empty()) target = layout_.get().sets().front().id;
    if (!target) {
        table_.set(std::nullopt);
        say("buttons.unreadable");
        busy_.set(false);
        co_return;
    }
    const int read = *target;
    // Without a table `isEditable` is false and `shown` is empty, so nothing can be staged while
    // the read is under way.
    table_.set(std::nullopt);
    std::optional<InputTable> table = co_await environment_.store->inputTable(read);
    // One read plus up to five more, each after a one-second pause, so about five seconds of
    // waiting at worst besides the reads. The first read happens even if the token is already
    // stopped.
    for (int retry = 0; !table && retry < tableRetries && !token.stop_requested(); ++retry) {
        // A pause cut short is not waited for again; a cancelled task reads no more.
        const bool paused = co_await sleep(environment_.store->executor(), retryPause, token);
        (void)paused;
        if (token.stop_requested()) break;
        table = co_await environment_.store->inputTable(read);
    }
    if (!table) {
        say("buttons.unreadable");
        busy_.set(false);
        co_return;
    }
    // The table is published before the snapshots are read, so the assignments can show early.
    // Busy stays true until the snapshots are settled, which holds back `apply`.
    table_.set(std::move(table));
    message_.set(std::nullopt);

    std::optional<PeripheralError> failure;
    // The factory snapshot is asked for only once the original was read without error. A
    // successful read may still hold no snapshot; the factory list is then empty.
    auto original = co_await environment_.store->inputSnapshot(InputSnapshot::original, read);
    if (original) {
        original_.set(std::move(*original));
        auto factory = co_await environment_.store->inputSnapshot(InputSnapshot::factory, read);
        if (factory)
            factory_.set(factory->value_or(std::vector<InputEntry>{}));
        else
            failure = factory.error();
    } else {
        failure = original.error();
    }
    // Only an invalid response takes the table away again. After other failures the assignments
    // stay visible and the message tells that the originals are missing. An empty `failure` equals
    // none of these codes.
    if (failure == PeripheralError::invalidResponse) {
        table_.set(std::nullopt);
        say("buttons.unreadable");
    } else if (failure == PeripheralError::damaged) {
        say("buttons.badOriginal");
    } else if (failure) {
        say("buttons.noOriginal");
    }
    busy_.set(false);
}

Task<void> InputsModel::adopt(InputLayout layout, std::stop_token token,
                              std::optional<Underneath> underneath) {
    const auto self = shared_from_this();
    // A copy, since a reference would show the new layout after the next line and the comparison
    // of active sets would find no change.
    const InputLayout old = layout_.get();
    layout_.set(std::move(layout));
    const InputLayout& now = layout_.get();
    const std::optional<InputTable> table = table_.get();
    // While busy the change underneath stays unseen, so that the next adopt reads it.
    if (table && busy_.get()) co_return;
    // Both comparisons need the old `underneath_`, so they come before it is replaced below.
    const bool changedUnder = underneath && isChangedUnder(*underneath);
    // A restore the user wrote is told as such, not as a change the device made by itself.
    const bool restored = changedUnder && underneath->restores != underneath_->restores;
    if (underneath) underneath_ = std::move(underneath);
    const auto& sets = now.sets();
    // Having no table counts as a vanished set, which makes a first or failed load run again. Past
    // this test, `!setGone` guarantees that `table` holds a value.
    const bool setGone = !table || std::none_of(sets.begin(), sets.end(), [&](const InputSet& s) {
        return s.id == table->set;
    });
    const bool activeMoved = old.activeSet() != now.activeSet();
    // The edit follows the active profile only if it was on it before. When the active one moves
    // from 1 to 2, an edited layer of profile 1 gives way to the default set, while an edited
    // profile 3 stays.
    const bool followedActive =
        activeMoved && table && old.activeSet() && old.profileOf(table->set) == *old.activeSet();
    if (!setGone && !followedActive && !changedUnder) {
        // The originals of the active set of an archive device are tried again.
        const bool retriesOriginals = now.activeSet() == table->set && !original_.get() &&
                                      environment_.store->hasArchiveDevice();
        if (!retriesOriginals) co_return;
    }
    // Counted before `load`, which empties the pending map. Passing no set lets `load` choose the
    // new active one.
    const std::size_t edits = pending_.get().size();
    const std::optional<int> next =
        setGone || followedActive ? std::nullopt : std::optional<int>(table->set);
    co_await load(next, token);
    // Said after `load`, which sets the status line itself, and only when edits were lost.
    if (edits > 0) say(restored ? "buttons.restored" : "buttons.profileChanged");
}

Task<void> InputsModel::watchActiveSet(std::stop_token token) {
    const auto self = shared_from_this();
    for (;;) {
        if (token.stop_requested()) co_return;
        const bool paused = co_await sleep(environment_.store->executor(), watchInterval, token);
        (void)paused;  // a failed pause is ignored; the loop tests the token
        if (token.stop_requested()) co_return;
        // A poll during a load or write is skipped, not queued; the next round tries again. A
        // failed read of the profile state is treated the same way.
        if (busy_.get()) continue;
        const std::optional<ProfileState> state = co_await environment_.store->profileState();
        if (!state) continue;
        const auto active = layout_.get().activeSet();
        // A layout without an active set never matches, so it leads to a refresh too.
        if (active && state->active == *active) continue;
        // The refresh publishes the new layout, which reaches the model through `adopt`.
        co_await environment_.store->refreshEverything();
    }
}

// Checks entries against the layout without writing anything. A refusal is put in the status line
// here, so callers just return on an empty result. Originals not read yet are passed as an empty
// list.
std::optional<InputPlan> InputsModel::plan(const std::vector<InputEntry>& entries) {
    const auto& table = table_.get();
    if (!table) return std::nullopt;
    const auto& original = original_.get();
    auto planned =
        layout_.get().plan(entries, *table, original ? *original : std::vector<InputEntry>{});
    if (!planned) {
        say(inputs_model::refusalKey(planned.error()));
        return std::nullopt;
    }
    return std::move(*planned);
}

// A refused plan returns before the map is replaced, so the earlier edits survive a bad file. If
// the plan holds two writes for one slot, the later one wins.
void InputsModel::stage(const std::vector<InputEntry>& entries) {
    if (!isEditable()) return;
    const auto planned = plan(entries);
    if (!planned) return;
    std::map<int, InputAction> edits;
    for (const InputEntry& write : planned->writes)
        edits.insert_or_assign(write.slot, write.action);
    pending_.set(std::move(edits));
    if (planned->skippedLocked)
        say("buttons.skippedProtected");
    else
        message_.set(std::nullopt);
}

void InputsModel::set(int slot, const InputAction& action) {
    if (!isEditable()) return;
    const auto& table = table_.get();
    // Choosing what the table already holds is no edit. If slot 3 holds A, setting B makes 3:B
    // pending, and setting A again removes it, so Discard has nothing left to offer.
    bool isHeld = false;
    if (table)
        isHeld =
            std::any_of(table->entries.begin(), table->entries.end(),
                        [&](const InputEntry& e) { return e.slot == slot && e.action == action; });
    // An unchanged map notifies nobody.
    std::map<int, InputAction> pending = pending_.get();
    if (isHeld)
        pending.erase(slot);
    else
        pending.insert_or_assign(slot, action);
    pending_.set(std::move(pending));
}

// New slots go to the end, so the selection keeps the order in which they were picked.
void InputsModel::toggle(int slot) {
    selected_.change([slot](std::vector<int>& selected) {
        const auto it = std::find(selected.begin(), selected.end(), slot);
        if (it != selected.end())
            selected.erase(it);
        else
            selected.push_back(slot);
    });
}

std::string InputsModel::refusal(PeripheralError error, std::string_view otherwise) const {
    // Refused for a journal, the device's own or its other connection's: the store's notice says
    // how to end it.
    const auto notice = environment_.store->notice();
    // Only `damaged` can stem from a journal. The notice is itself a message key, so it is
    // returned as it stands for the caller to localize.
    if (error == PeripheralError::damaged && notice &&
        (notice->starts_with("change.elsewhere.") || *notice == "change.journalPending" ||
         *notice == "change.journalUnreadable"))
        return *notice;
    return std::string(otherwise);
}

Task<void> InputsModel::apply(std::stop_token token) {
    const auto self = shared_from_this();
    if (busy_.get()) co_return;
    // Nothing is written before the originals of an archive device are known.
    if (!original_.get() && environment_.store->hasArchiveDevice()) co_return;
    if (!table_.get()) co_return;
    std::vector<InputEntry> entries;
    for (const auto& [slot, action] : pending_.get())
        entries.push_back({slot, action});
    // The plan serves only as a check here; the store is given the entries themselves. No
    // suspension lies between the busy test and setting the flag, so two calls on the main
    // executor cannot both send a batch.
    if (!plan(entries)) co_return;
    busy_.set(true);
    // Remembered because the edited table may be another one, or gone, when the write returns.
    const int set = table_.get()->set;
    const Result<InputResult> result = co_await environment_.store->setInputs(entries, set);
    if (result) {
        // Entries not reported as applied keep their pending edit, so an interrupted batch can be
        // sent again. The table is patched only while it still shows the set that was written.
        for (const InputEntry& applied : result->applied) {
            // An edit made while the batch was on the wire is newer than the one applied: it
            // stays pending.
            pending_.change([&](std::map<int, InputAction>& pending) {
                const auto it = pending.find(applied.slot);
                if (it != pending.end() && it->second == applied.action) pending.erase(it);
            });
            if (const auto& table = table_.get(); table && table->set == set)
                table_.set(table->applying(applied));
        }
        // For unverified writes it is unknown what the device holds, so the set is read again. If
        // that read fails, the patched table stays.
        if (!result->unverified.empty()) {
            auto reread = co_await environment_.store->inputTable(set);
            if (reread) table_.set(std::move(reread));
        }
        const Localizer& text = environment_.localizer;
        // The line grows by one part for each kind of outcome. With 3 applied and 1 withheld, it
        // is the applied text with 3, a space, and the withheld text with 1.
        std::string line = text("buttons.applied", result->applied.size());
        const auto add = [&line](const std::string& part) { line += " " + part; };
        if (!result->rejected.empty()) add(text("buttons.unverified", result->rejected.size()));
        if (!result->unverified.empty())
            add(text("buttons.unconfirmed", result->unverified.size()));
        if (!result->withheld.empty()) add(text("buttons.withheld", result->withheld.size()));
        if (result->interruption) add(text(refusal(*result->interruption, "buttons.interrupted")));
        message_.set(std::move(line));
    } else {
        switch (result.error()) {
            case PeripheralError::damaged:
                say(refusal(PeripheralError::damaged, "buttons.noOriginal"));
                break;
            case PeripheralError::invalidValue:
                say("buttons.unknownAction");
                break;
            case PeripheralError::stale:
                // The reload drops the pending edits and goes to the default set. The message
                // follows it because `load` writes the status line too.
                co_await load(std::nullopt, token);
                say("buttons.profileChanged");
                break;
            default:
                say("buttons.interrupted");
                break;
        }
    }
    busy_.set(false);
}

Task<void> InputsModel::manageProfile(DeviceStore::ProfileOperation operation,
                                      std::optional<int> thenLoad, std::stop_token token) {
    const auto self = shared_from_this();
    busy_.set(true);
    const bool ok = co_await environment_.store->manageProfile(std::move(operation));
    // Loads even after a failed operation, so the page shows what the store can read now. The
    // failure is told last, or `load` would overwrite it. `load` also clears the busy flag raised
    // above.
    co_await load(thenLoad, token);
    if (!ok) say("profile.failed");
}

Task<void> InputsModel::open(std::filesystem::path path) {
    const auto self = shared_from_this();
    if (!table_.get()) co_return;
    const int set = table_.get()->set;
    // The path is captured by value because the lambda runs off the main executor, and file access
    // must not hold up the views.
    auto read = [path] { return UserFiles::read(path); };
    const std::expected<Bytes, FileError> bytes = co_await offMain(std::move(read));
    if (!bytes) {
        say(std::string("buttons.file.") + std::string(toText(bytes.error())));
        co_return;
    }
    const Result<std::vector<InputEntry>> entries =
        co_await environment_.store->inputEntries(*bytes, set);
    if (!entries) {
        say(entries.error() == PeripheralError::notSupported ? "buttons.file.unsupportedVersion"
                                                             : "buttons.file.malformed");
        co_return;
    }
    // The file only becomes pending edits, replacing earlier ones; `apply` is still needed to
    // write them.
    stage(*entries);
}

Task<void> InputsModel::save(std::filesystem::path path) {
    const auto self = shared_from_this();
    if (!table_.get()) {
        say("buttons.file.unwritable");
        co_return;
    }
    // `shown` includes pending edits, so the file holds what the user sees, even where the device
    // does not have it yet.
    const Result<Bytes> archive =
        co_await environment_.store->inputArchive(shown(), table_.get()->set);
    if (!archive) {
        say("buttons.file.unwritable");
        co_return;
    }
    auto write = [path, bytes = *archive] { return UserFiles::save(bytes, path, true); };
    const std::expected<void, FileError> saved = co_await offMain(std::move(write));
    if (!saved) say("buttons.file.unwritable");
}

// Does nothing without a listener, so it can be called on every change of mode and again from the
// destructor.
void InputsModel::stopListening() {
    if (!listener_) return;
    listener_->stop();
    listener_.reset();
}

void InputsModel::setIdentifying(bool isIdentifying) {
    isIdentifying_.set(isIdentifying);
    // The old listener ends before a new one can start, so at most one runs, and a second call
    // with true moves it to the device selected now.
    stopListening();
    if (!isIdentifying) return;
    const auto device = environment_.store->selected();
    if (device && environment_.isEmulated) {
        needsInputMonitoring_.set(false);
        say("buttons.identify.emulated");
        isIdentifying_.set(false);
        return;
    }
    if (device && environment_.startListener) {
        // The model owns the listener and the listener holds this callback. A shared pointer here
        // would form a cycle, and the model would never be released.
        std::weak_ptr<InputsModel> weak = weak_from_this();
        listener_ = environment_.startListener(device->vendorID, device->productID,
                                               device->location, [weak](const RawInput& input) {
                                                   if (const auto model = weak.lock())
                                                       model->identify(input);
                                               });
    }
    // No selected device counts as a start that failed, though no access is missing: the
    // switch must not show on while nothing listens.
    needsInputMonitoring_.set(device && !listener_);
    if (listener_) {
        say("buttons.identify.hint");
    } else {
        say("buttons.identify.failed");
        isIdentifying_.set(false);
    }
}

void InputsModel::identify(const RawInput& input) {
    const auto observed = ObservedInput::make(input);
    if (!observed) return;
    std::vector<int> matches;
    // Compared with the table, not with `shown`: the device still sends its written assignments,
    // and a pending edit has not reached it.
    if (const auto& table = table_.get())
        for (const InputEntry& entry : table->entries)
            if (observed->matches(entry.action)) matches.push_back(entry.slot);
    if (matches.empty()) {
        say("buttons.identify.none");
        return;
    }
    // Slots with the same assignment cannot be told apart by what they send. If slots 2 and 5 both
    // match, in that table order, 2 is selected and the message gives the count 2.
    selected_.set({matches.front()});
    if (matches.size() == 1)
        say("buttons.identify.hint");
    else
        say("buttons.identify.several", matches.size());
}

}  // namespace cobaltine
