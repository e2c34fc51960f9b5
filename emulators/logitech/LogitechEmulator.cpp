/*
 * Plays the device side of HID++ in memory, as a receiver with paired devices, a cabled device or
 * a Bluetooth one. A request enters through write() or output(), is decoded by answerLocked(),
 * carried out by executeLocked() or onboardLocked(), and its answers leave through emit() to the
 * sink, or else to the inbox that receive() empties. Each device keeps stored profile sectors
 * apart from the copy in effect, so a stored change counts only once the profile is loaded.
 * Methods ending in Locked expect the caller to hold lock_. Sinks, observers and hooks are called
 * after it is released, so they may call the emulator again.
 */
#include "emulators/logitech/LogitechEmulator.h"

#include <algorithm>
#include <string>

namespace cobaltine::logitech {

namespace {

// The report ID fixes the length: with the ID byte counted, these three are 7, 20 and 64 bytes
// long. Requests are taken only as long reports.
constexpr std::uint8_t shortID = 0x10;
constexpr std::uint8_t longID = 0x11;
constexpr std::uint8_t veryLongID = 0x12;
// Device index of the receiver itself, and in direct mode of the cabled device. Paired devices use
// 1 to 6.
constexpr std::uint8_t receiverIndex = 0xFF;
constexpr std::uint8_t unknownDevice = 8;    // HID++ 1.0: nothing paired there
constexpr std::uint8_t invalidArgument = 2;  // HID++ 2.0 error codes
constexpr std::uint8_t invalidFeature = 6;
constexpr std::uint8_t invalidFunction = 7;

using Answer = std::optional<std::pair<Bytes, std::uint8_t>>;

// An Answer has three outcomes: a payload with code 0 is a success, an empty payload with another
// code is an HID++ 2.0 error, and no value at all means that nothing is sent back.
Answer replied(Bytes payload) {
    return std::pair{std::move(payload), std::uint8_t{0}};
}
Answer refused(std::uint8_t code) {
    return std::pair{Bytes{}, code};
}

// Numbers in HID++ messages go high byte first, so 800 (0x0320) becomes 03 20. Profile sectors
// store theirs the other way round, so this helper must not be used for them.
void appendBigEndian(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// A parameter beyond the end reads as 0, the same as the padding of a long report.
std::uint8_t parameter(const LogitechEmulator::Request& request, std::size_t at) {
    return at < request.parameters.size() ? request.parameters[at] : 0;
}

// Sector addresses: high byte 0 holds the directory (0) and the user profiles (from 1), high byte
// 1 the factory profiles (from 0x0101).
constexpr std::uint16_t directoryAddress = 0x0000;
constexpr std::uint16_t firstFactory = 0x0101;
constexpr std::size_t sectorBytes = 255;
// The last offset from which a 16-byte read still ends inside the sector: 255 - 16 = 239.
constexpr std::size_t lastReadOffset = 239;
constexpr std::size_t chunkBytes = 16;

bool hasOnboardProfiles(const LogitechEmulator::Model& model) {
    return std::find(model.features.begin(), model.features.end(),
                     LogitechEmulator::onboardProfilesID) != model.features.end();
}

// The standard onboard memory: profiles 1 and 2 enabled, the other user sectors erased, the
// factory profiles written.
void fillMemory(LogitechEmulator::Model& model) {
    // Memory that came with the model is kept as it is, and a device without onboard profiles gets
    // none.
    if (!model.memory.empty() || !hasOnboardProfiles(model)) return;
    model.memory[directoryAddress] = LogitechEmulator::directorySector({{1, true}, {2, true}});
    // Erased sectors are all 0xFF. Their last two bytes don't match the checksum, so they can't be
    // selected as profiles. Profiles 1 and 2 are written over them below.
    for (int n = 1; n <= model.userProfiles; ++n)
        model.memory[static_cast<std::uint16_t>(n)] = Bytes(sectorBytes, 0xFF);
    // The default stage that profileSector() writes is index 1, so this profile starts at 800 and
    // the second one at 1600.
    model.memory[0x0001] = LogitechEmulator::profileSector({400, 800, 1600, 3200});
    if (model.userProfiles >= 2)
        model.memory[0x0002] = LogitechEmulator::profileSector({800, 1600}, 600);
    for (int n = 1; n <= model.factoryProfiles; ++n)
        model.memory[static_cast<std::uint16_t>(0x0100 + n)] =
            LogitechEmulator::profileSector({800, 1600, 3200});
}

bool isSealedSector(const Bytes& sector) {
    // The length must be tested first: seal() resizes its argument, so a short sector would be
    // padded before the comparison.
    if (sector.size() != sectorBytes) return false;
    // Sealing a copy recomputes only the last two bytes, so the copy equals the sector exactly
    // when the stored checksum was right.
    Bytes copy = sector;
    LogitechEmulator::seal(copy);
    return copy == sector;
}

// The x values of a profile sector's stages in use: the records from offset 4 up to the first
// zero x.
std::vector<std::uint16_t> stagesOf(const Bytes& sector) {
    std::vector<std::uint16_t> stages;
    // The length test in the loop condition lets an empty or odd-sized sector yield no stages
    // without a byte being read.
    for (std::size_t k = 0; k < 5 && sector.size() == sectorBytes; ++k) {
        // Records are five bytes long with x first, low byte first: 90 01 is 400. An erased record
        // reads as 65535 and counts as a stage; only a zero ends the list.
        const auto x = static_cast<std::uint16_t>(sector[4 + 5 * k] | (sector[5 + 5 * k] << 8));
        if (x == 0) break;
        stages.push_back(x);
    }
    return stages;
}

// Whether a DPI is offered by an extended list: single values, or spans written as a boundary,
// a 0xE000 + step marker and the span's maximum; the list ends at its first 0.
bool isListedDPI(const std::vector<std::uint16_t>& list, std::uint16_t dpi) {
    // The lower end of a possible span. For the list 100, 0xE032, 2000 the step is 0x32 = 50, so
    // 850 is offered (750 is a multiple of 50) and 860 is not.
    std::optional<std::uint16_t> previous;
    for (std::size_t at = 0; at < list.size() && list[at] != 0; ++at) {
        if (list[at] >= 0xE000) {
            const int step = list[at] - 0xE000;
            // A marker needs a boundary before it and a maximum after it, and a zero step would
            // divide by zero below. On a malformed list, only values matched before the bad marker
            // count as offered.
            if (!previous || step == 0 || at + 1 >= list.size()) return false;
            // Moving on here consumes the maximum, so the loop doesn't visit it again as a single
            // value.
            const std::uint16_t maximum = list[++at];
            if (dpi > *previous && dpi <= maximum && (dpi - *previous) % step == 0) return true;
            // The maximum serves as the lower boundary when another step marker follows directly,
            // so spans can be chained.
            previous = maximum;
            continue;
        }
        if (list[at] == dpi) return true;
        previous = list[at];
    }
    return false;
}

std::uint16_t addressOf(const LogitechEmulator::Model& model) {
    return static_cast<std::uint16_t>((model.activeProfile[0] << 8) | model.activeProfile[1]);
}

// The device loads its running profile from memory: those are the settings in effect until it
// loads it again.
void load(LogitechEmulator::Model& model) {
    // The sector is copied, so later writes to memory leave the running settings alone. A missing
    // sector gives empty settings, which the readers recognise by their length.
    const auto found = model.memory.find(addressOf(model));
    model.inEffect = found == model.memory.end() ? Bytes() : found->second;
}

// The running profile's default stage, or 0 when it is out of its stages.
std::uint8_t defaultStage(const LogitechEmulator::Model& model) {
    if (model.inEffect.size() != sectorBytes) return 0;
    const std::uint8_t stage = model.inEffect[2];
    return stage < stagesOf(model.inEffect).size() ? stage : 0;
}

// A feature's position in this list is the index requests use for it: root is 0 and the device
// name 1. Without onboard profiles in the list, fillMemory() gives the receiver no sectors.
LogitechEmulator::Model receiverModel() {
    LogitechEmulator::Model model;
    model.features = {LogitechEmulator::rootID, LogitechEmulator::deviceNameID};
    model.type = 7;
    model.name = {'U', 'S', 'B', ' ', 'R', 'e', 'c', 'e', 'i', 'v', 'e', 'r'};
    return model;
}

}  // namespace

LogitechEmulator::LogitechEmulator(Mode mode, std::map<std::uint8_t, Model> paired)
    : mode_(mode), devices_(std::move(paired)), observers_(ReportObservers::make()) {
    // try_emplace keeps a model the caller supplied for index 0xFF; the stock receiver fills in
    // only when there is none.
    if (mode_ == Mode::receiver) devices_.try_emplace(receiverIndex, receiverModel());
    // Memory has to be filled before load(), which copies the running profile out of it. The
    // active stage stays as the model brought it.
    for (auto& [index, model] : devices_) {
        fillMemory(model);
        load(model);
    }
    if (mode_ == Mode::bluetooth) {
        repeats_ = true;
        connection_ = Connection::bluetooth;
    }
}

std::shared_ptr<LogitechEmulator> LogitechEmulator::receiver() {
    return std::make_shared<LogitechEmulator>(Mode::receiver, std::map<std::uint8_t, Model>{{1, Model{}}});
}

// A cabled device has no receiver in front of it, so it answers at index 0xFF. Its first model ID,
// 0xC54D, is also the product ID that properties() gives in this mode.
std::shared_ptr<LogitechEmulator> LogitechEmulator::direct() {
    Model cabled;
    cabled.transports = 0x0C;
    cabled.models = {0xC54D, 0xC09B, 0};
    return std::make_shared<LogitechEmulator>(Mode::direct,
                                              std::map<std::uint8_t, Model>{{receiverIndex, cabled}});
}

Bytes LogitechEmulator::descriptor(Mode mode) {
    if (mode == Mode::bluetooth) {
        // Usage page 0xFF43, usage 0x0202: report 0x11 of 19 bytes in and out.
        return {0x06, 0x43, 0xFF, 0x0A, 0x02, 0x02, 0xA1, 0x01, 0x85, 0x11, 0x75, 0x08,
                0x95, 0x13, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x09, 0x02, 0x81, 0x00, 0x09,
                0x02, 0x91, 0x00, 0xC0};
    }
    // Usage page 0xFF00, usage 1: reports 0x10 (6 bytes), 0x11 (19) and 0x12 (63), in and out.
    Bytes d{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    // The counts leave out the ID byte, so 6, 19 and 63 stand for reports of 7, 20 and 64 bytes.
    for (const auto& [id, count] : std::vector<std::pair<std::uint8_t, std::uint8_t>>{
             {shortID, 6}, {longID, 19}, {veryLongID, 63}}) {
        // Report size and logical range are global items and carry over from the lines above. A
        // usage is a local item used up by each main item, so it is repeated for the input (0x81)
        // and the output (0x91).
        const Bytes report{0x85, id, 0x95, count, 0x09, 0x01, 0x81, 0x00, 0x09, 0x01, 0x91, 0x00};
        d.insert(d.end(), report.begin(), report.end());
    }
    // Closes the application collection opened by A1 01; without it the descriptor is incomplete.
    d.push_back(0xC0);
    return d;
}

HidNodeProperties LogitechEmulator::properties(std::int64_t location) const {
    HidNodeProperties properties;
    properties.vendorID = 0x046D;
    properties.location = location;
    properties.reportDescriptor = descriptor(mode_);
    properties.versionNumber = 0x0111;
    if (mode_ == Mode::bluetooth) {
        properties.productID = 0xB03C;
        properties.transport = "Bluetooth Low Energy";
        properties.product = "G309";
    } else {
        // Receiver and direct mode share this product ID and the same report descriptor; among
        // these properties only the product name tells them apart.
        properties.productID = 0xC54D;
        properties.transport = "USB";
        properties.product = mode_ == Mode::receiver ? "USB Receiver" : "PRO X Superlight 2";
        properties.manufacturer = "Logitech";
    }
    return properties;
}

void LogitechEmulator::setFaults(Faults faults) {
    std::lock_guard guard(lock_);
    faults_ = std::move(faults);
    // powerCutAfter counts accepted changes from the moment the faults are set, so the count
    // starts again here.
    sinceFaults_ = 0;
}

// Counts accepted state-changing onboard requests, which include profile and stage selection as
// well as memory writes. The action runs in write() or output(), after the answer has been
// delivered and the lock released, so it may call the emulator.
void LogitechEmulator::afterWrites(int writes, std::function<void()> action) {
    std::lock_guard guard(lock_);
    due_.after(writes, std::move(action));
}

// Restarts every device: an open sector write is forgotten, but the chunks it already stored
// remain in memory. Each device then loads its running profile afresh and returns to that
// profile's default stage.
void LogitechEmulator::powerCycle() {
    std::lock_guard guard(lock_);
    isCut_ = false;
    due_.clear();
    // sinceFaults_ keeps its count, so a limit left in place would cut the power again at the next
    // state-changing request.
    faults_.powerCutAfter.reset();
    writing_.reset();
    written_.clear();
    for (auto& [index, model] : devices_) {
        // A running user profile that is missing or fails its checksum, as after a write cut off
        // halfway, is replaced by the first factory profile, 0x0101. A running factory profile is
        // not checked.
        const auto running = model.memory.find(addressOf(model));
        if (model.activeProfile[0] == 0x00 &&
            (running == model.memory.end() || !isSealedSector(running->second)))
            model.activeProfile = {static_cast<std::uint8_t>(firstFactory >> 8),
                                   static_cast<std::uint8_t>(firstFactory & 0xFF)};
        // The order matters: defaultStage() reads the settings that load() has just put in effect.
        load(model);
        model.activeStage = defaultStage(model);
    }
}

int LogitechEmulator::writeCount() const {
    std::lock_guard guard(lock_);
    return writeCount_;
}

// Brings the sector to 255 bytes, padding with 0xFF or cutting, and stores a CRC-16 of the first
// 253 bytes in the last two, high byte first. The CRC starts at 0xFFFF and uses polynomial 0x1021.
// Call it after the last change to the content, since any later change breaks the seal.
void LogitechEmulator::seal(Bytes& sector) {
    sector.resize(sectorBytes, 0xFF);
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < 253; ++i) {
        // Each byte enters at the top of the register. The eight shifts below then apply the
        // polynomial whenever a 1 leaves the top bit.
        crc ^= static_cast<std::uint16_t>(sector[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    sector[253] = static_cast<std::uint8_t>(crc >> 8);
    sector[254] = static_cast<std::uint8_t>(crc & 0xFF);
}

// Builds a complete, sealed profile. Stages beyond the fifth are dropped, and whatever is not set
// explicitly keeps the erased value 0xFF.
Bytes LogitechEmulator::profileSector(const std::vector<std::uint16_t>& stages,
                                      std::uint16_t idleSeconds) {
    Bytes sector(sectorBytes, 0xFF);
    sector[0] = 0x01;  // report rate behind a receiver and on a cable
    sector[1] = 0x01;
    sector[2] = 0x01;  // the default stage
    sector[3] = 0x00;
    for (std::size_t k = 0; k < 5; ++k) {
        // Unused records must be zeroed, because stagesOf() ends at a zero x and would take the
        // 0xFFFF of erased bytes for a stage. A stage of 800 is stored as 20 03 20 03 00, with x
        // and y alike.
        const std::uint16_t x = k < stages.size() ? stages[k] : 0;
        const std::size_t at = 4 + 5 * k;
        sector[at] = static_cast<std::uint8_t>(x & 0xFF);
        sector[at + 1] = static_cast<std::uint8_t>(x >> 8);
        sector[at + 2] = static_cast<std::uint8_t>(x & 0xFF);
        sector[at + 3] = static_cast<std::uint8_t>(x >> 8);
        sector[at + 4] = 0x00;
    }
    sector[44] = static_cast<std::uint8_t>(idleSeconds & 0xFF);
    sector[45] = static_cast<std::uint8_t>(idleSeconds >> 8);
    // Low byte first: 0x0258 = 600.
    sector[46] = 0x58;  // power off after 600 s
    sector[47] = 0x02;
    // Four bytes per button. press() acts only on entries beginning with 0x90, so of these only
    // the sixth does anything there: its function 0x05 steps through the stages and wraps.
    const std::vector<std::array<std::uint8_t, 4>> buttons{
        {0x80, 0x01, 0x00, 0x01}, {0x80, 0x01, 0x00, 0x02}, {0x80, 0x01, 0x00, 0x04},
        {0x80, 0x01, 0x00, 0x08}, {0x80, 0x01, 0x00, 0x10}, {0x90, 0x05, 0x00, 0x00}};
    // Button i starts at 48 + 4 * i, so the sixth one is at 68. press() computes the same offset.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        std::copy(buttons[i].begin(), buttons[i].end(), sector.begin() + 48 + 4 * i);
    const std::string name = "Profile";
    // The name takes two bytes per character from offset 160, low byte first, with 0xFF following
    // its last character.
    for (std::size_t i = 0; i < name.size(); ++i) {
        sector[160 + 2 * i] = static_cast<std::uint8_t>(name[i]);
        sector[161 + 2 * i] = 0x00;
    }
    seal(sector);
    return sector;
}

// Writes four bytes per entry: 0, the profile, its enabled flag, 0. Profiles 1 and 2 enabled give
// 00 01 01 00 00 02 01 00. The 0xFF after them ends the list, because press() stops at the first
// entry that doesn't begin with 0.
Bytes LogitechEmulator::directorySector(const std::vector<std::pair<std::uint8_t, bool>>& entries) {
    Bytes sector(sectorBytes, 0xFF);
    std::size_t at = 0;
    for (const auto& [profile, isEnabled] : entries) {
        sector[at++] = 0x00;
        sector[at++] = profile;
        sector[at++] = isEnabled ? 0x01 : 0x00;
        sector[at++] = 0x00;
    }
    seal(sector);
    return sector;
}

// Sets the HID++ 1.0 error a receiver gives for an empty slot from 1 to 6, in place of the usual
// "nothing paired". It has no effect while a device exists at that index.
void LogitechEmulator::setSlotError(std::uint8_t index, std::uint8_t code) {
    std::lock_guard guard(lock_);
    slotErrors_[index] = code;
}

// Adds or replaces a device. Default memory and the running settings are prepared as in the
// constructor, before the model is moved into place.
void LogitechEmulator::setModel(std::uint8_t index, Model model) {
    std::lock_guard guard(lock_);
    fillMemory(model);
    load(model);
    devices_[index] = std::move(model);
}

// Changes stored bytes behind the running device. The settings in effect stay as they were until
// the profile is loaded again, by a selection, a profile button or a power cycle. An unknown index
// is ignored.
void LogitechEmulator::writeUnloaded(std::uint8_t index, std::uint16_t address, Bytes bytes) {
    std::lock_guard guard(lock_);
    const auto found = devices_.find(index);
    if (found != devices_.end()) found->second.memory[address] = std::move(bytes);
}

std::optional<LogitechEmulator::Model> LogitechEmulator::model(std::uint8_t index) const {
    std::lock_guard guard(lock_);
    const auto found = devices_.find(index);
    if (found == devices_.end()) return std::nullopt;
    return found->second;
}

std::vector<LogitechEmulator::Request> LogitechEmulator::requests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

void LogitechEmulator::clearRequests() {
    std::lock_guard guard(lock_);
    requests_.clear();
}

void LogitechEmulator::setOffersUnsolicited(bool offers) {
    std::lock_guard guard(lock_);
    offersUnsolicited_ = offers;
}

void LogitechEmulator::setRepeatsLastInput(bool repeats) {
    std::lock_guard guard(lock_);
    repeats_ = repeats;
}

void LogitechEmulator::setConnection(std::optional<Connection> connection) {
    std::lock_guard guard(lock_);
    connection_ = connection;
}

void LogitechEmulator::setElapse(std::function<void(Seconds)> elapse) {
    std::lock_guard guard(lock_);
    elapse_ = std::move(elapse);
}

// A feature's index is its position in the model's list. An absent feature gives no value, which
// is distinct from index 0, where the root feature sits in the lists built here.
std::optional<std::uint8_t> LogitechEmulator::indexOfLocked(const Model& model,
                                                            std::uint16_t feature) const {
    const auto at = std::find(model.features.begin(), model.features.end(), feature);
    if (at == model.features.end()) return std::nullopt;
    return static_cast<std::uint8_t>(at - model.features.begin());
}

// Handles one request and returns what the device sends, in sending order. An empty result is
// silence, which the host notices only as a timeout.
std::vector<Bytes> LogitechEmulator::answerLocked(ByteView report) {
    // Anything but a full 20-byte long report is neither recorded nor answered.
    if (report.size() != 20 || report[0] != longID) return {};
    // Byte 3 holds two fields: 0x2A is function 2 called with software ID 10. The parameters are
    // the 16 bytes after it, so later code can index a whole chunk.
    const Request request{.device = report[1],
                          .feature = report[2],
                          .function = static_cast<std::uint8_t>(report[3] >> 4),
                          .software = static_cast<std::uint8_t>(report[3] & 0x0F),
                          .parameters = Bytes(report.begin() + 4, report.end())};
    // Recorded before the faults are looked at, so requests() also lists what a silent or cut
    // device never answered.
    requests_.push_back(request);
    if (faults_.isSilent || isCut_) return {};
    // This flag and events_ are notes that onboardLocked() leaves for the current request.
    // Clearing them first keeps an earlier request's short reply or event out of this answer.
    repliesShortOnce_ = false;
    events_.clear();

    const auto found = devices_.find(request.device);
    if (found == devices_.end()) {
        // Only a receiver can speak for an absent device, and only for its slots 1 to 6. In the
        // other modes the request goes unanswered.
        if (mode_ != Mode::receiver || request.device < 1 || request.device > 6) return {};
        const auto code = slotErrors_.find(request.device);
        // The HID++ 1.0 error form: a short report with 0x8F, then the request's feature and
        // function bytes, then the code.
        return {Bytes{shortID, request.device, 0x8F, request.feature, report[3],
                      code == slotErrors_.end() ? unknownDevice : code->second, 0x00}};
    }
    Model& model = found->second;
    Answer answer;
    if (request.feature >= model.features.size()) {
        answer = refused(invalidFeature);
    } else {
        const std::uint16_t feature = model.features[request.feature];
        // An ignored function wins over a rejected one, and neither reaches executeLocked(), so
        // the device's state doesn't change.
        auto rejection = faults_.rejected.find({feature, request.function});
        if (faults_.ignored.contains({feature, request.function})) {
            return {};
        } else if (rejection != faults_.rejected.end()) {
            // The code is copied into the answer before the entry may be erased. With times = 2,
            // two requests are refused and the third is carried out; without a count, the refusal
            // stays until the faults change.
            answer = refused(rejection->second.code);
            if (rejection->second.times && --*rejection->second.times <= 0)
                faults_.rejected.erase(rejection);
        } else {
            answer = executeLocked(request.device, model, feature, request);
        }
    }
    // From here on only the request and the answer are used, not the model: a host switch may have
    // erased the device.
    if (!answer) return {};

    Bytes reply{longID, request.device};
    // A success repeats the feature and function bytes before its payload. An error puts 0xFF in
    // the feature's place, which moves both one byte along and adds the code.
    if (answer->second == 0) {
        reply.push_back(request.feature);
        reply.push_back(report[3]);
        reply.insert(reply.end(), answer->first.begin(), answer->first.end());
    } else {
        reply.insert(reply.end(), {0xFF, request.feature, report[3], answer->second});
    }
    // Pads with zeros to the long length. A payload over 16 bytes, such as a long adjustable DPI
    // list, is cut here.
    reply.resize(20, 0);
    // A short reply has room for only three payload bytes after its four header bytes.
    if (faults_.repliesShort || repliesShortOnce_) {
        reply.resize(7);
        reply[0] = shortID;
    }
    // Flips one bit of the device index, so an answer from device 0x01 seems to come from 0x41. A
    // stale copy made below carries the same wrong index.
    if (faults_.corruptsReplies) reply[1] ^= 0x40;

    std::vector<Bytes> sent;
    if (faults_.sendsVeryLong) {
        Bytes veryLong(64, 0);
        veryLong[0] = veryLongID;
        veryLong[1] = request.device;
        sent.push_back(veryLong);
    }
    // Puts an answer with another software ID ahead of the real one, so a host that doesn't
    // compare the ID takes the wrong report. ID 5 becomes 4; 0 and 1 become 15, so the stale ID is
    // never 0, which the events sent here use.
    if (faults_.sendsStale) {
        Bytes stale = reply;
        // An error reply has the function byte one place later, after the 0xFF.
        const std::size_t at = answer->second == 0 ? 3 : 4;
        const std::uint8_t software = request.software <= 1 ? 15 : request.software - 1;
        stale[at] = static_cast<std::uint8_t>((stale[at] & 0xF0) | software);
        sent.push_back(stale);
    }
    // Events follow the reply to the request that caused them.
    sent.push_back(std::move(reply));
    for (Bytes& event : events_)
        sent.push_back(std::move(event));
    events_.clear();
    return sent;
}

// Carries out one request on the model and returns its payload or error code. A case that doesn't
// know the function breaks out of the switch and ends as invalidFunction. The one path without an
// answer of its own here is a device leaving on a host switch; onboardLocked() can add a power
// cut.
std::optional<std::pair<Bytes, std::uint8_t>> LogitechEmulator::executeLocked(
    std::uint8_t index, Model& model, std::uint16_t feature, const Request& request) {
    const std::uint8_t function = request.function;
    switch (feature) {
    case rootID:
        if (function == 0) {
            const std::uint16_t asked =
                static_cast<std::uint16_t>((parameter(request, 0) << 8) | parameter(request, 1));
            // An absent feature is reported as index 0, following the protocol.
            return replied({indexOfLocked(model, asked).value_or(0), 0, 0});
        }
        // A ping returns the caller's third parameter, by which the host matches the reply to its
        // ping, unless pingEcho replaces it.
        if (function == 1) return replied({model.protocolMajor, 0, model.pingEcho.value_or(parameter(request, 2))});
        break;
    case featureSetID:
        // The count leaves out root: a list of five features reports 4, while function 1 accepts
        // indexes 0 to 4.
        if (function == 0)
            return replied({model.featureCount.value_or(
                static_cast<std::uint8_t>(model.features.size() - 1))});
        if (function == 1) {
            const std::size_t at = parameter(request, 0);
            if (at >= model.features.size()) return refused(invalidArgument);
            Bytes payload;
            appendBigEndian(payload, model.features[at]);
            return replied(payload);
        }
        break;
    case deviceNameID:
        if (function == 0)
            return replied(
                {static_cast<std::uint8_t>(model.nameLength.value_or(static_cast<int>(model.name.size())))});
        if (function == 1) {
            // The name is read in pieces of up to 16 bytes: a 20-byte name takes offsets 0 and 16.
            // An offset beyond the end gives an empty piece, which arrives as zeros.
            const std::size_t from = parameter(request, 0);
            Bytes part;
            for (std::size_t i = from; i < model.name.size() && part.size() < 16; ++i)
                part.push_back(model.name[i]);
            return replied(part);
        }
        if (function == 2) return replied({model.type});
        break;
    case deviceInformationID:
        if (function == 0) {
            Bytes payload{static_cast<std::uint8_t>(model.firmware.size())};
            payload.insert(payload.end(), model.unitID.begin(), model.unitID.end());
            payload.push_back(0);
            payload.push_back(model.transports);
            for (const std::uint16_t id : model.models)
                appendBigEndian(payload, id);
            payload.push_back(0);
            payload.push_back(model.serial ? 0x01 : 0x00);
            return replied(payload);
        }
        if (function == 1) {
            const std::size_t entity = parameter(request, 0);
            if (entity >= model.firmware.size()) return refused(invalidArgument);
            const Firmware& firmware = model.firmware[entity];
            Bytes payload{firmware.type};
            Bytes prefix = firmware.prefix;
            // The prefix always takes three bytes, so the number and revision after it keep their
            // places.
            prefix.resize(3, 0);
            payload.insert(payload.end(), prefix.begin(), prefix.end());
            payload.push_back(firmware.number);
            payload.push_back(firmware.revision);
            return replied(payload);
        }
        // Without a serial number this function counts as unknown, in line with the capability
        // byte that function 0 reports as 0.
        if (function == 2 && model.serial) return replied(*model.serial);
        break;
    case unifiedBatteryID:
        if (function == 1) return replied(Bytes(model.unified.begin(), model.unified.end()));
        break;
    case batteryStatusID:
        if (function == 0) return replied(Bytes(model.status.begin(), model.status.end()));
        break;
    case batteryVoltageID:
        if (function == 0) {
            Bytes payload;
            appendBigEndian(payload, static_cast<std::uint16_t>(model.millivolts));
            payload.push_back(model.isVoltageCharging ? 0x80 : 0x00);
            return replied(payload);
        }
        break;
    case extendedDPIID:
        if (function == 2) {
            const std::uint8_t page = parameter(request, 2);
            Bytes list;
            for (const std::uint16_t value : model.extendedList)
                appendBigEndian(list, value);
            Bytes payload{parameter(request, 0), parameter(request, 1), page};
            // After the three echoed bytes, a page carries 13 bytes of the list. As 13 is odd, a
            // value can straddle pages: the seventh has its high byte at the end of page 0 and its
            // low byte at the start of page 1. Past the end the reply is all zeros, which marks
            // the end of the list.
            for (std::size_t i = page * 13u; i < list.size() && payload.size() < 16; ++i)
                payload.push_back(list[i]);
            return replied(payload);
        }
        if (function == 5) {
            const auto [x, y] = sensorOf(model);
            Bytes payload{0x00};
            appendBigEndian(payload, x);
            appendBigEndian(payload, x);  // the default DPI
            appendBigEndian(payload, y);
            appendBigEndian(payload, y);
            payload.push_back(model.sensorExtra);
            return replied(payload);
        }
        if (function == 6) {
            const auto x =
                static_cast<std::uint16_t>((parameter(request, 1) << 8) | parameter(request, 2));
            const auto y =
                static_cast<std::uint16_t>((parameter(request, 3) << 8) | parameter(request, 4));
            // A y of 0 means that the sensor has no separate y. The request must agree with the
            // sensor on that and must also repeat its current extra byte; otherwise nothing is
            // changed.
            const bool isValid = parameter(request, 0) == 0 && isListedDPI(model.extendedList, x) &&
                                 (y == 0 || isListedDPI(model.extendedList, y)) &&
                                 (y == 0) == (sensorOf(model).second == 0) &&
                                 parameter(request, 5) == model.sensorExtra;
            if (!isValid) return refused(invalidArgument);
            // The request succeeds even if the value is clamped, so the host finds out only by
            // reading back. While an onboard stage is running, sensorOf() answers from the
            // profile, and this value shows only outside it.
            model.sensorX = clampedDPI(x);
            model.sensorY = y == 0 ? 0 : clampedDPI(y);
            return replied({});
        }
        if (function == 3) {
            // The preset list: the stages the sensor runs, high byte first, zeros after them.
            std::vector<std::uint16_t> stages;
            if (faults_.sensorStages) {
                stages = *faults_.sensorStages;
            } else {
                stages = stagesOf(model.inEffect);
            }
            Bytes payload{parameter(request, 0), parameter(request, 1)};
            // The list has six places but a profile at most five stages, so a list taken from the
            // profile always ends with a zero.
            for (std::size_t k = 0; k < 6; ++k)
                appendBigEndian(payload, k < stages.size() ? stages[k] : 0);
            return replied(payload);
        }
        break;
    case adjustableDPIID:
        if (function == 2) {
            Bytes payload{0x00};
            appendBigEndian(payload, sensorOf(model).first);
            return replied(payload);
        }
        if (function == 3) {
            const auto dpi =
                static_cast<std::uint16_t>((parameter(request, 1) << 8) | parameter(request, 2));
            // Zero is refused even if the list contains one.
            const bool isListed =
                dpi != 0 && std::find(model.adjustableList.begin(), model.adjustableList.end(),
                                      dpi) != model.adjustableList.end();
            if (parameter(request, 0) != 0 || !isListed) return refused(invalidArgument);
            model.sensorX = clampedDPI(dpi);
            // This feature sets a single DPI, so a separate y set earlier is dropped.
            model.sensorY = 0;
            return replied({});
        }
        if (function == 1) {
            Bytes payload{parameter(request, 0)};
            for (const std::uint16_t value : model.adjustableList)
                appendBigEndian(payload, value);
            return replied(payload);
        }
        break;
    case extendedReportRateID:
        if (function == 1)
            return replied({static_cast<std::uint8_t>(model.rateMask >> 8),
                            static_cast<std::uint8_t>(model.rateMask & 0xFF)});
        if (function == 2) {
            if (faults_.reportsRate) return replied({*faults_.reportsRate});
            // With a profile in effect, the rate comes from its first two bytes: parameter 1
            // selects byte 0, any other value byte 1. Otherwise the rate set by the host is
            // reported.
            if (model.isOnboard && model.inEffect.size() == sectorBytes)
                return replied({model.inEffect[parameter(request, 0) == 1 ? 0 : 1]});
            return replied({model.rateIndex});
        }
        if (function == 3) {
            const std::uint8_t rate = parameter(request, 0);
            // The bound on rate comes before the shift, which a large value would make undefined.
            // A mask of 0x0F accepts rates 0 to 3.
            if (rate > 6 || (model.rateMask & (1u << rate)) == 0) return refused(invalidArgument);
            model.rateIndex = rate;
            return replied({});
        }
        break;
    case reportRateID:
        if (function == 0) return replied({model.intervalMask});
        if (function == 1) return replied({model.interval});
        if (function == 2) {
            const std::uint8_t interval = parameter(request, 0);
            // Interval n is bit n - 1 of the mask, so the intervals 1, 2, 4 and 8 together are
            // 0x8B. Testing the four values first also keeps 0 from giving a negative shift.
            const bool isListed = (interval == 1 || interval == 2 || interval == 4 ||
                                   interval == 8) &&
                                  (model.intervalMask & (1u << (interval - 1))) != 0;
            if (!isListed) return refused(invalidArgument);
            model.interval = interval;
            return replied({});
        }
        break;
    case changeHostID:
        if (function == 0)
            return replied({static_cast<std::uint8_t>(model.hosts.size()), model.currentHost});
        if (function == 1) {
            const std::uint8_t slot = parameter(request, 0);
            if (slot >= model.hosts.size()) return refused(invalidArgument);
            model.currentHost = slot;
            // A device that leaves sends no reply, and later requests find nothing at its index.
            // The model must not be used after the erase.
            if (faults_.leavesOnSwitch) {
                devices_.erase(index);  // the reference `model` ends here
                return std::nullopt;
            }
            return replied({});
        }
        break;
    case hostsInfoID:
        if (function == 0) return replied({static_cast<std::uint8_t>(model.namesReadable ? 1 : 0)});
        if (function == 1 || function == 3) {
            const std::uint8_t slot = parameter(request, 0);
            if (slot >= model.hosts.size()) return refused(invalidArgument);
            const HostSlot& host = model.hosts[slot];
            if (function == 1)
                return replied({slot, host.status, 0, 0, static_cast<std::uint8_t>(host.name.size())});
            const std::size_t offset = parameter(request, 1);
            // Slot and offset are echoed first, which leaves 14 bytes of the name per reply, so
            // the next piece starts 14 further on.
            Bytes payload{slot, static_cast<std::uint8_t>(offset)};
            for (std::size_t i = offset; i < host.name.size() && payload.size() < 16; ++i)
                payload.push_back(host.name[i]);
            return replied(payload);
        }
        break;
    case onboardProfilesID:
        return onboardLocked(index, model, request);
    default:
        break;
    }
    return refused(invalidFunction);
}

// The DPI the sensor runs at: the active stage of the loaded profile in onboard mode, otherwise
// what the host set last. Stage 1 starts at 4 + 5 = 9, with x in bytes 9 and 10 and y in 11 and
// 12. An active stage outside the profile also falls back to the host's values.
std::pair<std::uint16_t, std::uint16_t> LogitechEmulator::sensorOf(const Model& model) {
    if (model.isOnboard && model.activeStage < stagesOf(model.inEffect).size()) {
        const Bytes& sector = model.inEffect;
        const std::size_t at = 4 + 5 * std::size_t{model.activeStage};
        return {static_cast<std::uint16_t>(sector[at] | (sector[at + 1] << 8)),
                static_cast<std::uint16_t>(sector[at + 2] | (sector[at + 3] << 8))};
    }
    return {model.sensorX, model.sensorY};
}

std::uint16_t LogitechEmulator::clampedDPI(std::uint16_t dpi) const {
    return faults_.clampsDPI ? std::min(dpi, *faults_.clampsDPI) : dpi;
}

// Serves the onboard memory: selecting profiles and stages, reading sectors in chunks, and writing
// them as a sequence of start (6), chunks (7) and end (8). writing_ carries that sequence from one
// request to the next.
std::optional<std::pair<Bytes, std::uint8_t>> LogitechEmulator::onboardLocked(
    std::uint8_t index, Model& model, const Request& request) {
    const std::uint8_t function = request.function;
    const auto address =
        static_cast<std::uint16_t>((parameter(request, 0) << 8) | parameter(request, 1));
    const bool changesState = function == 3 || function == 6 || function == 7 || function == 8 ||
                              function == 0x0C;
    // Checked before anything is changed: with powerCutAfter = 2, two changes are accepted and the
    // third cuts the power unapplied. Reads still work until then; afterwards all requests go
    // unanswered until powerCycle().
    if (changesState && faults_.powerCutAfter && sinceFaults_ >= *faults_.powerCutAfter) {
        isCut_ = true;
        return std::nullopt;
    }
    // Counts an accepted state-changing request.
    const auto accepted = [&](Bytes payload) {
        // Refused requests never get here, so writeCount(), the power cut and the afterWrites()
        // actions count accepted changes only.
        ++writeCount_;
        ++sinceFaults_;
        due_.taken();
        return replied(std::move(payload));
    };
    switch (function) {
    case 0:
        return replied({0, model.profileFormat, 0, model.userProfiles, model.factoryProfiles,
                        model.buttons, 0, static_cast<std::uint8_t>(model.sectorSize >> 8),
                        static_cast<std::uint8_t>(model.sectorSize & 0xFF)});
    case 2:
        // 1 means that the device runs its onboard profile, 2 that the host controls it.
        return replied({static_cast<std::uint8_t>(model.isOnboard ? 1 : 2)});
    case 3: {
        const std::uint8_t high = parameter(request, 0);
        const std::uint8_t low = parameter(request, 1);
        const auto found = model.memory.find(address);
        // A user profile must exist and carry a valid checksum, so a half-written one can't be
        // selected. A factory profile is checked by number alone.
        const bool isUser = high == 0x00 && low >= 1 && low <= model.userProfiles &&
                            found != model.memory.end() && isSealedSector(found->second);
        const bool isFactory = high == 0x01 && low >= 1 && low <= model.factoryProfiles;
        if (!isUser && !isFactory) return refused(invalidArgument);
        model.activeProfile = {high, low};
        // load() comes first because defaultStage() reads the newly loaded settings.
        load(model);
        model.activeStage = defaultStage(model);
        // The change is also announced as an event, which answerLocked() sends after the reply.
        if (const auto at = indexOfLocked(model, onboardProfilesID))
            events_.push_back(Bytes{shortID, index, *at, 0x00, high, low, 0x00});
        return accepted({});
    }
    case 4:
        return replied({model.activeProfile[0], model.activeProfile[1]});
    case 5: {
        const std::size_t offset = parameter(request, 3);
        const auto found = model.memory.find(address);
        // Reads always take 16 bytes, so the last one has to overlap: offsets 0, 16 and so on to
        // 224 cover bytes 0 to 239, then offset 239 covers the rest up to 254.
        if (offset > lastReadOffset || found == model.memory.end()) return refused(invalidArgument);
        Bytes payload(found->second.begin() + static_cast<std::ptrdiff_t>(offset),
                      found->second.begin() + static_cast<std::ptrdiff_t>(offset + chunkBytes));
        // Only the reply is altered, not the memory, and only for sectors written to since the
        // last power cycle. Byte 100 falls into the read at offset 96, as its fifth byte.
        if (faults_.readBackDiffers && written_.contains({index, address}) && offset <= 100 &&
            100 < offset + chunkBytes)
            payload[100 - offset] ^= 0x5A;
        // Affects this reply only; answerLocked() does the shortening.
        repliesShortOnce_ = faults_.readsShort;
        return replied(payload);
    }
    case 6: {
        // The directory at address 0 is writable too; factory sectors are not.
        const bool isWritable = parameter(request, 0) == 0x00 &&
                                parameter(request, 1) <= model.userProfiles;
        // Only whole sectors can be written: start offset 0 and length 00 FF, which is 255.
        const bool isWhole = parameter(request, 2) == 0 && parameter(request, 3) == 0 &&
                             parameter(request, 4) == 0 && parameter(request, 5) == sectorBytes;
        if (!isWritable || !isWhole) return refused(invalidArgument);
        // An existing sector keeps its old bytes until chunks replace them, so a write that stops
        // early leaves a mixture of old and new. A new one starts out erased.
        model.memory.try_emplace(address, Bytes(sectorBytes, 0xFF));
        // A new start replaces any write still open, whichever device it belonged to.
        writing_ = Writing{index, address, 0};
        return accepted({});
    }
    case 7: {
        if (!writing_ || writing_->device != index || writing_->position >= sectorBytes)
            return refused(invalidArgument);
        Bytes& sector = model.memory[writing_->address];
        // A sector takes 16 chunks: 15 full ones make 240 bytes, and the last byte of the
        // sixteenth falls outside and is skipped. With dropsWrites the chunks are accepted and
        // counted, but memory stays as it was.
        for (std::size_t i = 0; i < chunkBytes && !faults_.dropsWrites; ++i)
            if (writing_->position + i < sectorBytes)
                sector[writing_->position + i] = request.parameters[i];
        writing_->position += chunkBytes;
        written_.insert({index, writing_->address});
        return accepted({});
    }
    case 8:
        if (!writing_ || writing_->device != index) return refused(invalidArgument);
        // Ending the write loads nothing: the running settings remain until the profile is loaded
        // again.
        writing_.reset();
        return accepted({});
    case 0x0B:
        if (!model.readsStage) return refused(invalidFunction);
        return replied({model.activeStage});
    case 0x0C: {
        const std::uint8_t stage = parameter(request, 0);
        // The limit comes from the settings in effect, not from the stored sector. The choice
        // isn't saved either, so the next load returns to the default stage.
        if (stage >= stagesOf(model.inEffect).size()) return refused(invalidArgument);
        model.activeStage = stage;
        return accepted({});
    }
    default:
        return refused(invalidFunction);
    }
}

// Delivers reports in order. A sink takes them all; without one they go to the inbox and, if
// unsolicited reports are offered, to the observers as well. Call it without holding lock_, which
// it takes itself.
void LogitechEmulator::emit(std::vector<Bytes> reports) {
    Sink sink;
    std::shared_ptr<ReportObservers> observers;
    {
        std::lock_guard guard(lock_);
        // Sink and observers are copied under the lock and called after it, so a callback may send
        // another request or replace the sink.
        sink = sink_;
        if (!sink) {
            for (const Bytes& report : reports)
                inbox_.push_back(report);
            if (offersUnsolicited_) observers = observers_;
        }
    }
    for (Bytes& report : reports) {
        if (sink) {
            sink(std::move(report));
        } else if (observers) {
            observers->deliver(report);
        }
    }
}

// Sends an event as the device would: the number in the high half of byte 3 (1 gives 0x10) and
// software ID 0. Nothing is sent for an unknown device or one without the feature.
void LogitechEmulator::sendEvent(std::uint8_t index, std::uint16_t feature, std::uint8_t number) {
    std::optional<std::uint8_t> at;
    {
        std::lock_guard guard(lock_);
        const auto found = devices_.find(index);
        if (found == devices_.end()) return;
        at = indexOfLocked(found->second, feature);
    }
    if (!at) return;
    emit({Bytes{shortID, index, *at, static_cast<std::uint8_t>(number << 4), 0x00, 0x00, 0x00}});
}

// Uses the first battery feature the device lists, in the order unified, status, voltage. For an
// unknown device the initial choice stands and sendEvent() drops the event.
void LogitechEmulator::sendBatteryEvent(std::uint8_t index) {
    std::uint16_t feature = unifiedBatteryID;
    if (const auto device = model(index)) {
        for (const std::uint16_t candidate : {unifiedBatteryID, batteryStatusID, batteryVoltageID}) {
            if (std::find(device->features.begin(), device->features.end(), candidate) !=
                device->features.end()) {
                feature = candidate;
                break;
            }
        }
    }
    sendEvent(index, feature, 0);
}

void LogitechEmulator::sendProfileEvent(std::uint8_t index) {
    sendEvent(index, onboardProfilesID, 0);
}

// Announces a stage change with empty parameters and without changing the model; press() is what
// really moves the stage and sends its number.
void LogitechEmulator::sendStageEvent(std::uint8_t index) {
    sendEvent(index, onboardProfilesID, 1);
}

// Acts out a button by its entry in the profile in effect, changes the model and reports the
// change. Without a loaded onboard profile, on a cut device or for an ordinary mouse button,
// nothing happens.
void LogitechEmulator::press(std::uint8_t index, std::size_t button) {
    std::vector<Bytes> events;
    {
        std::lock_guard guard(lock_);
        const auto found = devices_.find(index);
        if (isCut_ || found == devices_.end()) return;
        Model& model = found->second;
        const std::size_t at = 48 + 4 * button;
        // The button entries lie between 48 and 159, so button 27 (bytes 156 to 159) is the last
        // one accepted.
        if (!model.isOnboard || model.inEffect.size() != sectorBytes || at + 3 >= 160 ||
            model.inEffect[at] != 0x90)
            return;
        const auto feature = indexOfLocked(model, onboardProfilesID);
        if (!feature) return;
        const std::uint8_t function = model.inEffect[at + 1];
        const std::size_t stages = stagesOf(model.inEffect).size();
        if ((function == 0x03 || function == 0x04 || function == 0x05) && stages > 0) {
            // The active stage may lie beyond the stages of the profile, so it is first brought
            // into range. With four stages, from stage 3 function 0x03 stays at 3, 0x04 goes to 2
            // and 0x05 wraps to 0.
            std::size_t stage = std::min<std::size_t>(model.activeStage, stages - 1);
            if (function == 0x03) stage = std::min(stage + 1, stages - 1);
            else if (function == 0x04) stage = stage == 0 ? 0 : stage - 1;
            else stage = (stage + 1) % stages;
            model.activeStage = static_cast<std::uint8_t>(stage);
            events.push_back(
                Bytes{shortID, index, *feature, 0x10, model.activeStage, 0x00, 0x00});
        } else if (function == 0x08 || function == 0x09 || function == 0x0A) {
            // The user profiles the directory enables and the device can load, in order.
            std::vector<std::uint8_t> profiles;
            const auto directory = model.memory.find(0x0000);
            // Reading ends at the first entry not beginning with 0, such as erased bytes, and in
            // any case before the two checksum bytes.
            for (std::size_t entry = 0; directory != model.memory.end() &&
                                        entry + 3 < sectorBytes - 2 &&
                                        directory->second[entry] == 0x00;
                 entry += 4) {
                const std::uint8_t profile = directory->second[entry + 1];
                const auto sector = model.memory.find(profile);
                if (directory->second[entry + 2] == 0x01 && profile >= 1 &&
                    profile <= model.userProfiles && sector != model.memory.end() &&
                    isSealedSector(sector->second))
                    profiles.push_back(profile);
            }
            if (profiles.empty()) return;
            // Cycling goes by profile number, whatever the order of the directory's entries.
            std::sort(profiles.begin(), profiles.end());
            const bool isUser = model.activeProfile[0] == 0x00;
            const auto running = std::find(profiles.begin(), profiles.end(), model.activeProfile[1]);
            // From a factory profile, or a user profile not in the list, any of the three
            // functions goes to the lowest enabled profile.
            std::uint8_t next = profiles.front();
            if (isUser && running != profiles.end()) {
                const auto place = static_cast<std::size_t>(running - profiles.begin());
                // Adding the size before taking 1 away keeps the unsigned index from going below
                // 0: from place 0 of 2, (0 + 2 - 1) % 2 is 1, the last one. The other two
                // functions go forward and wrap.
                next = function == 0x09 ? profiles[(place + profiles.size() - 1) % profiles.size()]
                                        : profiles[(place + 1) % profiles.size()];
            }
            model.activeProfile = {0x00, next};
            load(model);
            model.activeStage = defaultStage(model);
            events.push_back(Bytes{shortID, index, *feature, 0x00, 0x00, next, 0x00});
        }
    }
    // Sent only after the block has released the lock, since emit() takes it again.
    emit(std::move(events));
}

void LogitechEmulator::sendReport(Bytes report) {
    emit({std::move(report)});
}

// Always reports success, even when the request goes unanswered; the host then sees a timeout in
// receive(). The replies are delivered before a due action runs, so an action that cuts in can't
// overtake them.
Status LogitechEmulator::write(ByteView report) {
    std::vector<Bytes> answers;
    std::function<void()> due;
    {
        std::lock_guard guard(lock_);
        answers = answerLocked(report);
        due = due_.take();
    }
    emit(std::move(answers));
    if (due) due();
    return ok();
}

// Returns the oldest report in the inbox and never blocks. If there is none, the whole timeout
// goes to the elapse hook and the call fails at once, so a report the hook brings in waits for the
// next call.
Result<Bytes> LogitechEmulator::receive(Seconds timeout) {
    std::function<void(Seconds)> elapse;
    {
        std::lock_guard guard(lock_);
        if (!inbox_.empty()) {
            Bytes report = std::move(inbox_.front());
            inbox_.pop_front();
            return report;
        }
        elapse = elapse_;
    }
    if (elapse) elapse(timeout);
    return fail(PeripheralError::timeout);
}

void LogitechEmulator::discardPending() {
    std::lock_guard guard(lock_);
    inbox_.clear();
}

std::shared_ptr<ReportObservers> LogitechEmulator::unsolicited() const {
    std::lock_guard guard(lock_);
    return offersUnsolicited_ ? observers_ : nullptr;
}

bool LogitechEmulator::repeatsLastInput() const {
    std::lock_guard guard(lock_);
    return repeats_;
}

std::optional<Connection> LogitechEmulator::connection() const {
    std::lock_guard guard(lock_);
    return connection_;
}

// Same path as write() for a caller that expects no status: answer under the lock, deliver, then
// run a due action.
void LogitechEmulator::output(ByteView report) {
    std::vector<Bytes> answers;
    std::function<void()> due;
    {
        std::lock_guard guard(lock_);
        answers = answerLocked(report);
        due = due_.take();
    }
    emit(std::move(answers));
    if (due) due();
}

// Reports already in the inbox stay there; only later ones go to the sink. An empty sink turns
// delivery back to the inbox.
void LogitechEmulator::setSink(Sink sink) {
    std::lock_guard guard(lock_);
    sink_ = std::move(sink);
}

void LogitechEmulator::elapse(Seconds span) {
    std::function<void(Seconds)> hook;
    {
        std::lock_guard guard(lock_);
        // Copied under the lock and called outside it, as the hook may use the emulator itself.
        hook = elapse_;
    }
    if (hook) hook(span);
}

}  // namespace cobaltine::logitech
