// The Kone Pro Air's model table, identity and battery, and its profile store: the info, table
// and block reads, the temporary selection of another stored profile, the record writes and
// their journaled steps.
#include "turtle_beach_device/TurtleBeachMouse.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

#include <fmt/format.h>

#include "turtle_beach_device/protocol/Kone.h"

namespace cobaltine::turtlebeach {

namespace {

namespace koneAirStore {

constexpr std::size_t infoLeast = 38;
constexpr std::size_t tableLength = 25;
constexpr std::size_t batteryByte = 6;
constexpr std::uint8_t usedMark = 1;

std::string regionOf(int number) {
    return "p" + std::to_string(number);
}

// A record read with its self-driven light bytes as they compare: kept as read where they are
// those of one of `likes` that runs the same effect (the mouse holds that record's side), else
// taken from the first of `likes` that runs it, else the record as read.
Kone::Profile settledRead(const Kone::Profile& read,
                          std::initializer_list<const std::optional<Kone::Profile>*> likes) {
    std::optional<Kone::Profile> taken;
    for (const std::optional<Kone::Profile>* like : likes) {
        if (!*like || !read.drivenLike(**like)) continue;
        Kone::Profile settled = read.settled(**like);
        if (settled == read) return read;
        if (!taken) taken = std::move(settled);
    }
    return taken.value_or(read);
}

}  // namespace koneAirStore

}  // namespace

const DPIRange& TurtleBeachMouse::range() {
    static const DPIRange value = *DPIRange::make(50, {{19000, 50}});
    return value;
}

const std::map<int, TurtleBeachMouse::Model>& TurtleBeachMouse::models() {
    static const std::map<int, Model> table{
        {0x2C92,
         Model{
             .name = {"Kone Pro Air", Provenance::hardware("the product the mouse's info names")},
             .range = {range(), Provenance::hardware("stage values written at both ends and "
                                                     "read back")},
             .places = {{LightZone::Place::left, LightZone::Place::right},
                        Provenance::thirdParty("the maker's description of the two light strips")},
             .labels = {{SlotLabel::left, SlotLabel::right, SlotLabel::wheelClick, SlotLabel::back,
                         SlotLabel::forward, SlotLabel::profile, SlotLabel::scrollUp,
                         SlotLabel::scrollDown},
                        Provenance::thirdParty("the maker's button chart")},
             .liftOff = {{Kone::Sensor::liftOff.begin(), Kone::Sensor::liftOff.end()},
                         Provenance::hardware("both codes set and the lift height measured")},
             .debounce = {ClosedRange{0, 10},
                          Provenance::hardware("each value written and read back")},
             .idle = {ClosedRange{0, 15300},
                      Provenance::hardware("the longest idle time the mouse keeps")},
             .bluetooth = {0x2C8A, Provenance::hardware("the product it announces over "
                                                        "Bluetooth LE")},
         }},
    };
    return table;
}

TurtleBeachMouse::TurtleBeachMouse(std::shared_ptr<ReportTransport> transport,
                                   const std::string& name, std::string unit,
                                   std::shared_ptr<OriginalStore> originals, KoneLink::Pause pause,
                                   std::shared_ptr<const MonotonicClock> clock)
    : readings_(std::make_shared<ReadingNotes>()),
      link_(std::move(transport), *readings_, std::move(clock), std::move(pause)),
      listedName_(PeripheralIdentity::modelName(name, {"ROCCAT", "Turtle Beach"})),
      unit_(std::move(unit)),
      originals_(std::move(originals)) {}

const TurtleBeachMouse::Model* TurtleBeachMouse::model() const {
    if (!product_) return nullptr;
    const auto found = models().find(*product_);
    return found == models().end() ? nullptr : &found->second;
}

Status TurtleBeachMouse::recoverHome() {
    if (!home_) return ok();
    if (const Status back = point(*home_); !back) return back;
    home_.reset();
    return ok();
}

Result<TurtleBeachMouse::Info> TurtleBeachMouse::current() {
    if (const Status back = recoverHome(); !back) return fail(back.error());
    return info();
}

Result<TurtleBeachMouse::Info> TurtleBeachMouse::info() {
    auto answer = link_.attempt(Kone::Request::info());
    if (!answer) return fail(answer.error());
    const auto sensor = Kone::Sensor::info(*answer);
    if (!sensor) return fail(PeripheralError::invalidResponse);
    if (std::ranges::all_of(*answer, [](std::uint8_t b) { return b == 0; }))
        return fail(PeripheralError::timeout);
    const Bytes& data = *answer;
    const int product = data[4] | data[5] << 8;
    const int number = sensor->bytes[0];
    if (product == 0 || number < 1 || number > slotCount)
        return fail(PeripheralError::invalidResponse);
    product_ = product;
    return Info{
        .firmware = fmt::format("{}.{}", data[1], data[2]),
        .product = product,
        .isWireless = data[26] != 0 || data[27] != 0,
        .sensor = *sensor,
    };
}

Result<TurtleBeachMouse::Table> TurtleBeachMouse::table() {
    const auto answer = link_.attempt(Kone::Request::table());
    if (!answer) return fail(answer.error());
    if (answer->size() < koneAirStore::tableLength) return fail(PeripheralError::invalidResponse);
    Table entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].assign(answer->begin() + static_cast<std::ptrdiff_t>(5 * i),
                          answer->begin() + static_cast<std::ptrdiff_t>(5 * i + 5));
    return entries;
}

std::vector<int> TurtleBeachMouse::used(const Table& table) {
    std::vector<int> numbers;
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i][0] == koneAirStore::usedMark) numbers.push_back(static_cast<int>(i) + 1);
    return numbers;
}

Status TurtleBeachMouse::point(int number) {
    const auto request = Kone::Request::select(number);
    if (!request) return fail(PeripheralError::invalidValue);
    if (auto selected = link_.attempt(*request); !selected) return fail(selected.error());
    const auto now = info();
    if (!now) return fail(now.error());
    if (now->sensor.bytes[0] != number) return fail(PeripheralError::unverified);
    return ok();
}

Result<Bytes> TurtleBeachMouse::readBlock(Kone::Block block) {
    auto answer = link_.attempt(Kone::Request::contents(block));
    if (!answer) return fail(answer.error());
    if (answer->size() > Kone::blockLength(block)) answer->resize(Kone::blockLength(block));
    return answer;
}

Result<Kone::Profile> TurtleBeachMouse::selected(int number, const Table& table) {
    if (number < 1 || number > slotCount) return fail(PeripheralError::invalidValue);
    Bytes blocks;
    for (const Kone::Block block :
         {Kone::Block::light, Kone::Block::functions, Kone::Block::entries, Kone::Block::shifted}) {
        const auto bytes = readBlock(block);
        if (!bytes) return fail(bytes.error());
        if (bytes->size() != Kone::blockLength(block))
            return fail(PeripheralError::invalidResponse);
        blocks.insert(blocks.end(), bytes->begin(), bytes->end());
    }
    // The sensor block comes last: it holds the stage the DPI button moves, and a record write
    // sends it first, so the stage a write carries over is the one read just before it. Read
    // first, a stage picked while the other blocks were read would be written over.
    const auto now = info();
    if (!now) return fail(now.error());
    Bytes record = table[static_cast<std::size_t>(number - 1)];
    record.insert(record.end(), now->sensor.bytes.begin(), now->sensor.bytes.end());
    record.insert(record.end(), blocks.begin(), blocks.end());
    if (now->sensor.bytes[0] != number) return fail(PeripheralError::invalidResponse);
    auto profile = Kone::Profile::make(record);
    if (!profile) return fail(PeripheralError::invalidResponse);
    return std::move(*profile);
}

Result<Kone::Profile> TurtleBeachMouse::stored(int number, const Table& table) {
    const auto now = current();
    if (!now) return fail(now.error());
    if (number < 1 || number > slotCount ||
        table[static_cast<std::size_t>(number - 1)][0] != koneAirStore::usedMark)
        return fail(PeripheralError::invalidValue);
    const int present = now->sensor.bytes[0];
    if (number == present) return selected(number, table);
    home_ = present;
    if (const Status away = point(number); !away) return fail(away.error());
    auto record = selected(number, table);
    home_ = present;
    if (const Status back = point(present); !back) return fail(back.error());
    home_.reset();
    return record;
}

Result<Kone::Profile> TurtleBeachMouse::active() {
    const auto entries = table();
    if (!entries) return fail(entries.error());
    const auto now = current();
    if (!now) return fail(now.error());
    return stored(now->sensor.bytes[0], *entries);
}

Result<Bytes> TurtleBeachMouse::contents(int number) {
    if (number < 1 || number > slotCount) return fail(PeripheralError::invalidValue);
    const auto entries = table();
    if (!entries) return fail(entries.error());
    const Bytes& entry = (*entries)[static_cast<std::size_t>(number - 1)];
    if (entry[0] != koneAirStore::usedMark) return entry;
    const auto record = stored(number, *entries);
    if (!record) return fail(record.error());
    return record->bytes();
}

bool TurtleBeachMouse::isSound(const Bytes& bytes, int number) {
    if (number < 1 || number > slotCount) return false;
    if (const auto record = Kone::Profile::make(bytes)) {
        const auto buttons = record->buttons(false);
        return record->tableEntry()[0] == koneAirStore::usedMark && record->number() == number &&
               !buttons.empty() && buttons[0].action == InputAction::mouse(MouseButton::left);
    }
    return bytes.size() == Kone::Profile::entryLength && bytes[0] != koneAirStore::usedMark;
}

Status TurtleBeachMouse::store(const Bytes& bytes, int number) {
    if (!isSound(bytes, number)) return fail(PeripheralError::invalidValue);
    judged_.clear();  // read again after any write
    const auto entry =
        Kone::Request::entry(number, ByteView(bytes.data(), Kone::Profile::entryLength));
    if (!entry) return fail(PeripheralError::invalidValue);
    // A record's blocks go first and its table entry last: an empty slot becomes a profile only
    // with the last report, so a write cut short never leaves a profile of blocks that are
    // partly another's, which not even the journal could tell from a profile of its own.
    if (const auto record = Kone::Profile::make(bytes))
        for (const Kone::Block block :
             {Kone::Block::sensor, Kone::Block::light, Kone::Block::functions, Kone::Block::entries,
              Kone::Block::shifted}) {
            const auto request = Kone::Request::blockWrite(block, record->block(block));
            if (!request) return fail(PeripheralError::invalidValue);
            if (auto written = link_.attempt(*request); !written) return fail(written.error());
        }
    if (auto written = link_.attempt(*entry); !written) return fail(written.error());
    return ok();
}

Step TurtleBeachMouse::step(int number, Bytes bytes, const std::optional<Kone::Profile>& over) {
    // The light bytes an effect such as automatic turns by itself differ on every read; under
    // the battery effect they hold the brightness too. Where they read as those of the wanted
    // record, of the slot as this step first read it or of the record the write was planned
    // from, each of the same effect, they stay as read: the mouse holds that side, and the
    // brightness it holds is what the write answers on. Where they read as none, they are taken
    // from the first of these that shows the effect, the wanted record before the others: so
    // the contents read before the write, after it and in a recovery compare as one side.
    const auto wanted = Kone::Profile::make(bytes);
    const auto first = std::make_shared<std::optional<Kone::Profile>>();
    return Step(
               koneAirStore::regionOf(number), std::move(bytes),
               [number](const Bytes& contents) { return isSound(contents, number); },
               [this, number, wanted, over, first]() -> Result<Bytes> {
                   auto read = contents(number);
                   if (!read) return read;
                   auto mine = Kone::Profile::make(*read);
                   if (!mine) return read;
                   const Kone::Profile settled =
                       koneAirStore::settledRead(*mine, {&wanted, first.get(), &over});
                   if (!*first) *first = settled;
                   return settled.bytes();
               },
               [this, number](const Bytes& contents) { return store(contents, number); }, {},
               over ? std::optional(over->bytes()) : std::nullopt, isAlike)
        // The mouse takes the table entry and each block of a record whole.
        .inPieces({Kone::Profile::entryLength, Kone::blockLength(Kone::Block::sensor),
                   Kone::blockLength(Kone::Block::light), Kone::blockLength(Kone::Block::functions),
                   Kone::blockLength(Kone::Block::entries),
                   Kone::blockLength(Kone::Block::shifted)})
        // The mouse's DPI button moves the active stage among those whose DPI is on.
        .setByUser({{Kone::Profile::entryLength + Kone::Sensor::stageByte, 1}}, {},
                   [](const Bytes& side, const Bytes& picked) {
                       const auto record = Kone::Profile::make(picked);
                       return record && record->sensor().isStaged() ? picked : side;
                   },
                   // A press moves it on to the next stage whose DPI is on, or back to the
                   // previous one, round from the last to the first.
                   [](const Bytes& from, const Bytes& to) {
                       const auto was = Kone::Profile::make(from);
                       const auto record = Kone::Profile::make(to);
                       if (!was || !record || !record->sensor().isStaged()) return false;
                       const std::vector<int> dpis = record->sensor().values();
                       const int stages = Kone::Sensor::stages;
                       const int start = was->sensor().bytes[Kone::Sensor::stageByte] % stages;
                       const int stage = record->sensor().bytes[Kone::Sensor::stageByte];
                       const auto nearest = [&](int direction) {
                           for (int moved = 1; moved <= stages; ++moved) {
                               const int next = (start + direction * moved + stages) % stages;
                               if (dpis[static_cast<std::size_t>(next)] > 0) return next;
                           }
                           return start;
                       };
                       return stage == nearest(1) || stage == nearest(-1);
                   });
}

bool TurtleBeachMouse::isAlike(const Bytes& a, const Bytes& b) {
    const auto steady = [](const Bytes& side) {
        const auto record = Kone::Profile::make(side);
        return record ? record->steady().bytes() : side;
    };
    return steady(a) == steady(b);
}

Result<UnitOriginals> TurtleBeachMouse::copies() const {
    if (!product_ || !originals_) return fail(PeripheralError::notSupported);
    return UnitOriginals(originals_, "kone", UnitKey(vendorID, *product_, unit_),
                         {fmt::format("kone-{:x}-", *product_)});
}

Status TurtleBeachMouse::write(const Step& step) {
    // A record is six reports: written as a one-step transaction, a cut between them leaves a
    // pending journal that puts the slot back, instead of a slot mixing old and new blocks.
    const auto present = step.read();
    if (!present) return fail(present.error());
    if (!step.isValid(*present) || !step.isValid(step.wanted))
        return fail(PeripheralError::invalidResponse);
    return transaction({step});
}

Status TurtleBeachMouse::transaction(const std::vector<Step>& steps) {
    if (steps.empty()) return ok();
    auto unit = copies();
    if (!unit) return fail(unit.error());
    return PersistentStore(std::move(*unit)).transaction(steps);
}

Status TurtleBeachMouse::change(const std::function<Status(Kone::Profile&)>& edit) {
    const auto record = active();
    if (!record) return fail(record.error());
    Kone::Profile changed = *record;
    if (const Status edited = edit(changed); !edited) return edited;
    if (changed == *record) return ok();
    return write(step(record->number(), changed.bytes(), *record));
}

Result<PeripheralIdentity> TurtleBeachMouse::identify() {
    link_.setSynced(false);
    const auto now = current();
    if (!now) return fail(now.error());
    const Model* known = model();
    return PeripheralIdentity{
        .name = known ? known->name.value : listedName_,
        .connection = now->isWireless ? Connection::wireless : Connection::wired,
        .firmware = now->firmware,
        .serialNumber = unit_.empty() ? std::nullopt : std::optional(unit_),
        .kind = PeripheralKind::mouse,
        .isRecognized = known != nullptr,
        .product = ProductID{vendorID, now->product},
        .unit = UnitKey(vendorID, now->product, unit_),
    };
}

Result<std::optional<BatteryStatus>> TurtleBeachMouse::battery() {
    const auto answer = link_.attempt(Kone::Request::battery());
    if (!answer) return fail(answer.error());
    if (answer->size() <= koneAirStore::batteryByte) return fail(PeripheralError::invalidResponse);
    const int percent = (*answer)[koneAirStore::batteryByte];
    if (percent > 100) return std::optional<BatteryStatus>();
    return std::optional(BatteryStatus{percent, (*answer)[2] == 1});
}

}  // namespace cobaltine::turtlebeach
