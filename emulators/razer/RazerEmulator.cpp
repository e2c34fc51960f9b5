/*
 * Simulates a Razer device as a map of setting values plus one current reply that each poll
 * returns. send() hands a request to take(), which checks power, faults and transaction id under
 * the lock, lets answer() produce the reply and keeps it as current_; receive() then returns that
 * reply, altered by whichever poll fault is due. answer() tries the special handlers first and
 * falls back to a table of registers, which turns class, read id and address bytes into the key of
 * a value. The constructor fills the map through powerOn() and keeps a copy, from which
 * powerCycle() restores the settings that are lost without power.
 */
#include "emulators/razer/RazerEmulator.h"
#include "emulators/razer/RazerReplyStatus.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "peripherals/Require.h"
#include "razer_protocol/GeneralCommands.h"
#include "razer_protocol/PointerCommands.h"
#include "razer_protocol/WireBytes.h"

namespace cobaltine::razer {

namespace {

using reply::accepted;
using reply::busy;
using reply::refusal;
using reply::unanswered;
// Stores run to 8 but polling slots only to 6, so the two limits are checked separately.
constexpr std::uint8_t lastStore = 8;
constexpr std::uint8_t lastSlot = 6;
constexpr std::uint8_t profileClass = 0x05;
constexpr std::uint8_t createID = 0x02;
constexpr std::uint8_t deleteID = 0x03;

// The high bit of a command id marks a read: DPI is read by 0x85 and written by 0x05. Creating and
// deleting a profile (0x02, 0x03) therefore count as writes too.
bool isWrite(std::uint8_t commandID) {
    return (commandID & 0x80) == 0;
}

SystemError unplugged() {
    return SystemError{.domain = "emulator", .name = "io", .code = EIO, .isLasting = false};
}

void countDown(int& count) {
    if (count != RazerEmulator::always) --count;
}

// The count comes from the request's own data size byte, so it is cut to the capacity to keep the
// copy inside the argument array.
Bytes argumentsOf(const Report& report, std::size_t count) {
    count = std::min(count, Report::argumentCapacity);
    return Bytes(report.arguments.begin(),
                 report.arguments.begin() + static_cast<std::ptrdiff_t>(count));
}

Report zeroReport() {
    return Report(0x00, 0x00, 0x00, 0x00, 0x00);
}

}  // namespace

// How the leading argument bytes of a setting's requests pick one of its values.
struct RazerEmulator::Register {
    enum class Addressing {
        none,    // one value for the device
        store,   // byte 0 is the store: 0, or a stored profile
        button,  // byte 0 the store, byte 1 a remappable button or key
        slot,    // byte 0 a polling slot, 0 to 6
        fixed,   // the address bytes never change
        zone,    // byte 0 the store, byte 1 a lighting zone
        travel,  // kept by store and analog key; batches of keys are answered apart
    };

    std::uint8_t commandClass;
    std::uint8_t read;
    std::uint8_t write;
    std::size_t address;  // how many leading argument bytes address the value
    Addressing addressing;
    Setting setting;

    // Both the read and the write request build the key with the read id, so a write lands where
    // the read looks. DPI of store 1 is kept under {0x04, 0x85, 0x01}. The caller must pass at
    // least `address` bytes; extra ones are ignored, so a whole value can be passed, as it starts
    // with its own address.
    [[nodiscard]] Bytes key(ByteView addressBytes) const {
        Bytes key{commandClass, read};
        key.insert(key.end(), addressBytes.begin(), addressBytes.begin() + address);
        return key;
    }
};

const std::vector<RazerEmulator::Register>& RazerEmulator::registers() {
    using A = Register::Addressing;
    // In each row the read id is the write id with the high bit set. Setting::profiles has no row,
    // because the stored profiles are kept in storedProfiles_ and not as a value.
    static const std::vector<Register> table{
        {0x04, 0x85, 0x05, 1, A::store, Setting::dpi},
        {0x04, 0x86, 0x06, 1, A::store, Setting::dpiStages},
        {0x02, 0x94, 0x14, 1, A::store, Setting::freeSpin},
        {0x02, 0x96, 0x16, 1, A::store, Setting::acceleration},
        {0x02, 0x97, 0x17, 1, A::store, Setting::smartReel},
        {0x07, 0x83, 0x03, 0, A::none, Setting::idleSeconds},
        {0x07, 0x81, 0x01, 0, A::none, Setting::lowBattery},
        {0x0B, 0x8B, 0x0B, 2, A::fixed, Setting::liftOff},
        {0x07, 0x95, 0x15, 0, A::none, Setting::indicators},
        {0x00, 0x85, 0x05, 0, A::none, Setting::pollingRate},
        {0x00, 0xC0, 0x40, 1, A::slot, Setting::pollingSlot},
        {0x05, 0x84, 0x04, 0, A::none, Setting::activeProfile},
        {0x02, 0x8C, 0x0C, 2, A::button, Setting::buttons},
        {0x02, 0x8D, 0x0D, 2, A::button, Setting::keys},
        {0x0F, 0x84, 0x04, 2, A::zone, Setting::brightness},
        {0x0F, 0x82, 0x02, 2, A::zone, Setting::effect},
        {0x02, 0x99, 0x19, 2, A::travel, Setting::actuation},
        {0x02, 0x9A, 0x1A, 2, A::travel, Setting::rapidTrigger},
        {0x02, 0xA0, 0x20, 1, A::store, Setting::continuousRapidTrigger},
        {0x02, 0xA1, 0x21, 1, A::store, Setting::snapTap},
    };
    return table;
}

// Matches either id of a row. The pointer stays valid for the life of the program, as the table is
// static and constant; null means that no register has this command.
const RazerEmulator::Register* RazerEmulator::registerOf(std::uint8_t commandClass,
                                                         std::uint8_t commandID) {
    for (const Register& entry : registers())
        if (entry.commandClass == commandClass &&
            (entry.read == commandID || entry.write == commandID))
            return &entry;
    return nullptr;
}

const RazerEmulator::Register& RazerEmulator::registerOf(Setting setting) {
    const auto& table = registers();
    const auto found = std::ranges::find(table, setting, &Register::setting);
    COBALTINE_REQUIRE(found != table.end(), "emulated setting without a register");
    return *found;
}

// The key must have been built by a register, since the lookup result is used without a null
// check. Slot and fixed addresses also lead with a byte, but that byte is not a store, so
// rewriting it as one would corrupt the key.
bool RazerEmulator::isPerStore(const Bytes& key) {
    using A = Register::Addressing;
    const A addressing = registerOf(key[0], key[1])->addressing;
    return addressing != A::none && addressing != A::slot && addressing != A::fixed;
}

Bytes RazerEmulator::keyOf(Setting setting, ByteView address) {
    return registerOf(setting).key(address);
}

RazerEmulator::RazerEmulator(Model model)
    : model_(std::move(model)), current_(zeroReport()), previous_(zeroReport()) {
    // The copy has to follow powerOn(), which fills values_; powerCycle() takes lost settings from
    // it.
    powerOn();
    powerOn_ = values_;
}

// The values of every store, as the device starts the first time.
void RazerEmulator::powerOn() {
    storedProfiles_ = model_.storedProfiles;
    // The key is read from the value itself, so each value given here must begin with its address
    // bytes. std::move is only a cast; the bytes leave `value` in the assignment, after the key
    // has been made.
    auto put = [this](Setting setting, Bytes value) {
        values_[registerOf(setting).key(value)] = std::move(value);
    };
    // Stages are numbered from 1: the default list 400, 800, 1600, 3200 gets 1 to 4, and the
    // default active stage 3 names 1600, the same as the default DPI.
    std::vector<DPIStages::Stage> stages;
    for (std::size_t i = 0; i < model_.stages.size(); ++i)
        stages.emplace_back(static_cast<std::uint8_t>(i + 1), model_.stages[i]);
    const DPIStages stageList(model_.activeStage, stages);

    // Store 0 holds what is in effect and starts with the same values as every stored profile.
    // Profiles that are not stored get no entries.
    std::vector<std::uint8_t> stores{0};
    stores.insert(stores.end(), storedProfiles_.begin(), storedProfiles_.end());
    for (std::uint8_t store : stores) {
        put(Setting::dpi, commands::setDPI(model_.dpi, model_.verticalDPI).sentArguments(store));
        put(Setting::dpiStages, commands::setDPIStages(stageList).sentArguments(store));
        for (const auto& [readID, isOn] : model_.wheel) {
            // The model names wheel switches by read id, so an id without a register in class 0x02
            // stops here instead of being dropped silently.
            const Register* wheel = registerOf(0x02, readID);
            COBALTINE_REQUIRE(wheel != nullptr, "a wheel switch the emulator does not have");
            put(wheel->setting, {store, static_cast<std::uint8_t>(isOn)});
        }
        for (const auto& [id, action] : model_.buttons) {
            // Three bytes precede the action block. The first two, store and id, become the
            // address in the key.
            Bytes value{store, id, 0x00};
            const Bytes block = action.block();
            value.insert(value.end(), block.begin(), block.end());
            put(model_.isKeyboard ? Setting::keys : Setting::buttons, value);
        }
    }
    // The settings from here to the active profile exist once for the device, so their values
    // carry no store byte.
    put(Setting::idleSeconds, commands::setIdleSeconds(model_.idleSeconds).arguments);
    put(Setting::lowBattery, commands::setLowBatteryPercent(model_.lowBatteryPercent).arguments);
    put(Setting::liftOff, commands::setLiftOff(model_.liftOff).arguments);
    put(Setting::indicators, model_.indicators);
    put(Setting::activeProfile, {model_.activeProfile});
    powerOnLights(stores);
    powerOnKeys(stores);
    if (model_.polling == PollingKind::classic) {
        put(Setting::pollingRate,
            {pollingCode(PollingKind::classic, model_.pollingHertz).value_or(0x01)});
    } else {
        // The rate in use is the active profile's.
        for (std::uint8_t slot = 0; slot <= lastSlot; ++slot) {
            // A slot without its own rate uses pollingHertz. With profileHertz {2: 4000}, active
            // profile 2 and pollingHertz 1000, slots 0 and 2 get the code for 4000 and the other
            // slots the code for 1000.
            const auto own = model_.profileHertz.find(slot == 0 ? model_.activeProfile : slot);
            const auto code =
                pollingCode(PollingKind::highFrequency,
                            own == model_.profileHertz.end() ? model_.pollingHertz : own->second);
            put(Setting::pollingSlot, {slot, code.value_or(0x08)});
        }
    }
}

// Replaces the whole set: a fault not named in the new one ends. Power that was already cut stays
// off until powerCycle().
void RazerEmulator::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = std::move(faults);
}

// The copy shows the counts as they have run down so far, so a caller can see how many faults are
// left.
RazerEmulator::Faults RazerEmulator::faults() const {
    std::lock_guard guard(lock_);
    return faults_;
}

void RazerEmulator::powerCycle() {
    std::lock_guard guard(lock_);
    isPowered_ = true;
    // Clearing the faults also removes a powerCutAfter that has reached 0, which would otherwise
    // cut the power again at the next send.
    faults_ = Faults{};
    due_.clear();
    // This comes before the values are restored, because isHeld and the loop over profiles below
    // both depend on which profiles are stored now.
    if (model_.lost.contains(Setting::profiles)) storedProfiles_ = model_.storedProfiles;
    const auto isLost = [this](const Bytes& key) {
        return model_.lost.contains(registerOf(key[0], key[1])->setting);
    };
    // A store that is not stored (a profile deleted since) has no values to lose.
    const auto isHeld = [this](const Bytes& key) { return !isPerStore(key) || isStore(key[2]); };
    // Lost values go back to their power-on values; those of a profile created since, to the
    // power-on values of the settings in effect.
    std::erase_if(values_, [&isLost](const auto& entry) { return isLost(entry.first); });
    // Only lost settings are put back; kept ones still hold what was last written.
    for (const auto& [key, value] : powerOn_)
        if (isLost(key) && isHeld(key)) values_[key] = value;
    for (const std::uint8_t profile : storedProfiles_) {
        for (const auto& [key, value] : powerOn_) {
            // Store 0's power-on entries serve as the template for each stored profile. For
            // profile 3, {0x04, 0x85, 0x00} becomes {0x04, 0x85, 0x03}, and the first byte of the
            // value changes with it, since a read returns the store as part of the value.
            // try_emplace leaves alone the profiles already restored from their own power-on
            // values.
            if (!isLost(key) || !isPerStore(key) || key[2] != 0) continue;
            Bytes own = key;
            Bytes held = value;
            own[2] = held[0] = profile;
            values_.try_emplace(std::move(own), std::move(held));
        }
    }
    // Replies from before the cut are forgotten, so a stale poll cannot show them. The request log
    // and the write count are not reset and run on across power cycles.
    current_ = zeroReport();
    previous_ = zeroReport();
    written_.clear();
}

bool RazerEmulator::isPowered() const {
    std::lock_guard guard(lock_);
    return isPowered_;
}

std::vector<Report> RazerEmulator::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

std::map<Bytes, Bytes> RazerEmulator::contents() const {
    std::lock_guard guard(lock_);
    return values_;
}

// Merges into the map: keys not given keep their values. Nothing else follows from it, unlike a
// write: no DPI is taken from a stage list, no profile is activated and no write is counted.
void RazerEmulator::setContents(const std::map<Bytes, Bytes>& contents) {
    std::lock_guard guard(lock_);
    for (const auto& [key, value] : contents)
        values_[key] = value;
}

int RazerEmulator::writeCount() const {
    std::lock_guard guard(lock_);
    return writes_;
}

std::optional<Bytes> RazerEmulator::stored(Setting setting, const Bytes& address) const {
    std::lock_guard guard(lock_);
    const Register& entry = registerOf(setting);
    // key() reads as many bytes as the register addresses, so a shorter address is answered with
    // none before it is used.
    if (address.size() < entry.address) return std::nullopt;
    const auto found = values_.find(entry.key(address));
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void RazerEmulator::afterWrites(int writes, std::function<void()> action) {
    std::lock_guard guard(lock_);
    due_.after(writes, std::move(action));
}

AnyStatus RazerEmulator::send(ByteView bytes) {
    // take() has released the lock when the due actions run. The mutex is not recursive, so an
    // action calling back into the device from under that guard would deadlock.
    const AnyStatus sent = take(bytes);
    due_.run(lock_);
    return sent;
}

AnyStatus RazerEmulator::take(ByteView bytes) {
    std::lock_guard guard(lock_);
    // The cut takes effect at the send after the last allowed write, so the reply to that write
    // can still be received. With powerCutAfter 2, two writes are accepted and the next send, read
    // or write, fails.
    if (faults_.powerCutAfter == 0) isPowered_ = false;
    if (!isPowered_) return std::unexpected(unplugged());
    // A failed send never reaches the device: it is not logged and the current reply stays.
    if (faults_.failedSends > 0) {
        countDown(faults_.failedSends);
        return std::unexpected(unplugged());
    }
    const auto request = Report::make(bytes);
    if (!request) return {};  // the device ignores what it cannot read
    // Logged before the transaction id and sleep checks, so requests that get no answer appear in
    // requests() as well.
    requests_.push_back(*request);

    if (!model_.transactionIDs.contains(request->transactionID) && !model_.answersOtherIDs)
        return {};  // no reply: the earlier report stays
    // What a stale poll shows: the reply to the command before this one.
    if (current_.commandClass != request->commandClass || current_.commandID != request->commandID)
        previous_ = current_;
    // previous_ has been set by now, before current_ is overwritten. It changes only when the
    // command differs, so repeating a request does not push out the reply to the command before
    // it. The answer here echoes the arguments and touches no setting.
    if (!model_.transactionIDs.contains(request->transactionID) || faults_.isAsleep) {
        current_ = Report(unanswered, request->transactionID, request->dataSize,
                          request->commandClass, request->commandID, request->arguments);
        return {};
    }
    const CommandID command{request->commandClass, request->commandID};
    const bool writes = isWrite(request->commandID);
    if (faults_.stale > 0 && writes) {
        // Still showing its reply to the previous write of this command, the device has not
        // taken this one: an acknowledgement that only a read-back can tell apart.
        if (const auto earlier = written_.find(command); earlier != written_.end()) {
            // current_ is replaced as well, so that polls after the stale count has run out still
            // show the old acknowledgement; this write never gets a reply of its own. The first
            // write of a command has no earlier reply and is taken normally.
            current_ = earlier->second;
            previous_ = earlier->second;
            return {};
        }
    }
    current_ = answer(*request);
    // Refused writes are remembered too, so a later stale write can show an old refusal.
    if (writes) written_.insert_or_assign(command, current_);
    // Acceptance is what counts, not storage: a write that the notStored fault discards still
    // moves the write count, the power cut and the due actions.
    if (current_.status == accepted && isWrite(request->commandID)) {
        ++writes_;
        if (faults_.powerCutAfter && *faults_.powerCutAfter > 0) --*faults_.powerCutAfter;
        due_.taken();
    }
    return {};
}

// Each poll uses up one fault at most, in the order of the checks. With corrupt, stale, busy and
// wrongEcho all at 1, the first four polls show them in that order and the fifth gives the plain
// reply.
AnyResult<Bytes> RazerEmulator::receive() {
    std::lock_guard guard(lock_);
    if (!isPowered_) return std::unexpected(unplugged());
    if (faults_.failedReceives > 0) {
        countDown(faults_.failedReceives);
        return std::unexpected(unplugged());
    }
    if (faults_.corrupt > 0) {
        countDown(faults_.corrupt);
        Bytes bytes = current_.bytes();
        // The checksum is the second-last byte. Flipping all its bits always changes it, and only
        // in this poll's copy, so the next poll can show the reply intact.
        bytes[Report::length - 2] ^= 0xFF;
        return bytes;
    }
    if (faults_.stale > 0) {
        countDown(faults_.stale);
        return previous_.bytes();
    }
    Report reply = current_;
    if (faults_.busy > 0) {
        countDown(faults_.busy);
        reply.status = busy;
    } else if (faults_.wrongEcho > 0) {
        countDown(faults_.wrongEcho);
        // Flipping every bit guarantees that the first argument differs from the one in the kept
        // reply.
        reply.arguments[0] ^= 0xFF;
    }
    return reply.bytes();
}

Report RazerEmulator::answer(const Report& request) {
    auto reply = [&request](std::uint8_t status, ByteView arguments) {
        return replyTo(request, status, arguments);
    };
    const CommandID id{request.commandClass, request.commandID};
    // A fixed answer comes before every other check, so it also covers commands the model does not
    // know, and it leaves the settings untouched.
    if (const auto fixed = faults_.answers.find(id); fixed != faults_.answers.end()) {
        // The status is copied first because erasing the entry invalidates `fixed`. A count of 1
        // answers once and is then removed; `always` never runs down.
        const std::uint8_t status = fixed->second.status;
        countDown(fixed->second.times);
        if (fixed->second.times <= 0) faults_.answers.erase(fixed);
        return reply(status, request.arguments);
    }
    if (!model_.commands.contains(id)) return reply(model_.unknownStatus, request.arguments);
    // Checked ahead of the handlers below, so that they only see requests whose size fits the
    // command.
    if (!hasCommandSize(request)) return reply(refusal, request.arguments);
    if (auto faulty = answerButtonWrite(request)) return *faulty;
    if (auto special = answerLighting(request)) return *special;
    // Analog keys have to be handled before the register path, where isAddressable() refuses every
    // travel address.
    if (auto special = answerTravel(request)) return *special;
    if (auto value = readOnly(request)) return reply(accepted, *value);
    // changeProfiles() gives a status only when it has something other than acceptance to report.
    if (request.commandClass == profileClass &&
        (request.commandID == createID || request.commandID == deleteID))
        return reply(changeProfiles(request).value_or(accepted), request.arguments);

    const Register* entry = registerOf(request.commandClass, request.commandID);
    if (!entry) return reply(model_.unknownStatus, request.arguments);
    const ByteView address = ByteView(request.arguments).first(entry->address);
    if (!isAddressable(*entry, address)) return reply(refusal, request.arguments);
    const Bytes key = entry->key(address);
    if (!isWrite(request.commandID)) {
        const auto found = values_.find(key);
        // A value that was never set is still read successfully: the reply holds just the address
        // bytes. A keyboard does this for a key that it has but the model gives no action.
        return reply(accepted, found == values_.end() ? Bytes(address.begin(), address.end())
                                                      : found->second);
    }
    // The refusals come before the notStored check, so that fault hides a lost write but not an
    // invalid one.
    if (entry->setting == Setting::activeProfile && !storedProfiles_.contains(request.arguments[0]))
        return reply(refusal, request.arguments);
    if (entry->setting == Setting::dpiStages && !isStageList(request))
        return reply(refusal, request.arguments);
    if (!faults_.notStored.contains(entry->setting)) {
        // The kept bytes include the address, so a later read returns them as they are.
        values_[key] = clamped(entry->setting, argumentsOf(request, request.dataSize));
        if (entry->setting == Setting::activeProfile) activate(request.arguments[0]);
        // Uses the kept list rather than the request, so a clamped stage also limits the DPI taken
        // from it.
        if (entry->setting == Setting::dpiStages) selectStage(values_[key]);
    }
    // The reply echoes what was asked for, even when the value was clamped or not kept; only a
    // read shows the difference.
    return reply(accepted, request.arguments);
}

// These replies come from the model or the set of stored profiles, so no write to a register can
// change them. None sends the request on to the remaining steps of answer().
std::optional<Bytes> RazerEmulator::readOnly(const Report& request) const {
    const auto ids = std::pair{request.commandClass, request.commandID};
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x00, 0x81})
        return Bytes{model_.firmware.major, model_.firmware.minor};
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x00, 0x82})
        return Bytes(model_.serial.begin(), model_.serial.end());
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x07, 0x80})
        return Bytes{0x00, model_.batteryLevel};
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x07, 0x84})
        return Bytes{0x00, static_cast<std::uint8_t>(model_.isCharging)};
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x00, 0x86}) return Bytes{model_.layout};
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x05, 0x80})
        return Bytes{static_cast<std::uint8_t>(storedProfiles_.size())};
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x05, 0x81}) {
        // The maximum comes first, then the stored ids in ascending order, as the set sorts them:
        // with maximum 5 and profiles 1 and 3 the bytes are 5, 1, 3.
        Bytes value{model_.profileMaximum};
        value.insert(value.end(), storedProfiles_.begin(), storedProfiles_.end());
        return value;
    }
    if (ids == std::pair<std::uint8_t, std::uint8_t>{0x02, 0x84}) {
        Bytes value{static_cast<std::uint8_t>(model_.buttons.size())};
        for (const auto& button : model_.buttons)
            value.push_back(button.first);
        return value;
    }
    return std::nullopt;
}

// The address must hold exactly the bytes the register asks for; the cases that read address[1]
// belong to registers with two address bytes.
bool RazerEmulator::isAddressable(const Register& entry, ByteView address) const {
    using A = Register::Addressing;
    switch (entry.addressing) {
        case A::none:
            return true;
        case A::store:
            return isStore(address[0]);
        case A::button:
            // A keyboard answers for every key id it has; a mouse only for its buttons.
            if (!isStore(address[0])) return false;
            if (model_.isKeyboard) return !model_.absentKeys.contains(address[1]);
            return std::ranges::any_of(model_.buttons,
                                       [&](const auto& b) { return b.first == address[1]; });
        case A::slot:
            // Slots are accepted whether or not the profile of that number is stored.
            return address[0] <= lastSlot;
        case A::fixed:
            // Only an address that already has a value is accepted, so a write can change it but
            // not add a second one.
            return values_.contains(entry.key(address));
        case A::zone:
            return isStore(address[0]) && std::ranges::any_of(model_.lights, [&](const Light& l) {
                       return l.zone == address[1];
                   });
        case A::travel:
            return false;  // batches are answered apart
    }
    return false;
}

std::optional<RazerEmulator::Setting> RazerEmulator::settingOf(std::uint8_t commandClass,
                                                               std::uint8_t commandID) {
    const Register* entry = registerOf(commandClass, commandID);
    if (!entry) return std::nullopt;
    return entry->setting;
}

// Ids above 8 are refused even if the model lists them as stored.
bool RazerEmulator::isStore(std::uint8_t store) const {
    return store == 0 || (store <= lastStore && storedProfiles_.contains(store));
}

// The data size is the request's, whatever the number of argument bytes returned.
Report RazerEmulator::replyTo(const Report& request, std::uint8_t status, ByteView arguments) {
    return Report(status, request.transactionID, request.dataSize, request.commandClass,
                  request.commandID, arguments);
}

// The numbers of a setting's value held at most at the limit.
Bytes RazerEmulator::clamped(Setting setting, Bytes value) const {
    const auto limit = faults_.clamps.find(setting);
    if (limit == faults_.clamps.end()) return value;
    const int most = limit->second;
    // Numbers are big-endian, and one that would reach past the end is skipped. With a limit of
    // 1000 (0x03E8), 1600 (0x06 0x40) becomes 0x03 0xE8.
    auto clamp16 = [&value, most](std::size_t at) {
        if (at + 1 >= value.size() || wire::bigEndian16(value, at) <= most) return;
        value[at] = static_cast<std::uint8_t>((most >> 8) & 0xFF);
        value[at + 1] = static_cast<std::uint8_t>(most & 0xFF);
    };
    auto clamp8 = [&value, most](std::size_t at) {
        if (at < value.size() && value[at] > most) value[at] = static_cast<std::uint8_t>(most);
    };
    switch (setting) {
        case Setting::dpi:
            // Byte 0 is the store; the horizontal and vertical DPI follow as two 16-bit numbers.
            clamp16(1);
            clamp16(3);
            break;
        case Setting::dpiStages:
            // Byte 2 bounds the loop, with 5 as the ceiling. Each stage takes 7 bytes from offset
            // 3, its two DPI numbers at 1 and 3 within it: for the second stage, offsets 11 and
            // 13.
            for (std::size_t i = 0; value.size() > 2 && i < std::min<std::size_t>(value[2], 5);
                 ++i) {
                clamp16(3 + 7 * i + 1);
                clamp16(3 + 7 * i + 3);
            }
            break;
        case Setting::idleSeconds:
            clamp16(0);
            break;
        case Setting::lowBattery:
            clamp8(0);
            break;
        case Setting::liftOff:
            // Two address bytes come first in a lift-off value, so the number limited here lies
            // behind them.
            clamp8(3);
            break;
        case Setting::brightness:
            clamp8(2);
            break;
        default:
            // Reached only when a limit was set for a setting not handled above, which is an error
            // in the faults given.
            COBALTINE_REQUIRE(false, "the emulator clamps only numeric settings");
    }
    return value;
}

}  // namespace cobaltine::razer
