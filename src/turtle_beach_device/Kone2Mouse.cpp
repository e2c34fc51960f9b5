/*
 * Ties the Kone II's protocol to identity, cached reads and journaled writes. While a pass is
 * open, reads of the active profile, the profile blocks and the global report are answered from
 * it, and steps empty it before they touch the mouse. A change is wrapped in a Step that knows how
 * to read, check, write and settle its region, and write runs that step as a transaction in the
 * unit's store. Recovery rebuilds the step from the region's name, with a gentler settle for
 * settings blocks.
 */
#include "turtle_beach_device/Kone2Mouse.h"

#include "turtle_beach_device/protocol/Kone2Light.h"

namespace cobaltine::turtlebeach {


namespace {

constexpr int kone2Product = 0x5008;

// One character from the block's value followed by the profile index. The same name keys the pass
// cache, labels the step and is matched again in regionStep, so changing its form would leave
// existing journal entries without a step.
std::string kone2Region(Kone2::Block block, int profile) {
    return std::string(1, static_cast<char>(block)) + std::to_string(profile);
}

// Each value carries the source it rests on. Slots 3 and 4 are kept apart as deduced because their
// names come from other tools, while the remaining ten were confirmed on the mouse.
Kone2Mouse::Model kone2Model() {
    const std::map<int, SlotName> labels{
        {0, {SlotLabel::left}},      {1, {SlotLabel::right}},      {2, {SlotLabel::wheelClick}},
        {5, {SlotLabel::scrollUp}},  {6, {SlotLabel::scrollDown}}, {7, {SlotLabel::dpiUp}},
        {8, {SlotLabel::dpiDown}},   {9, {SlotLabel::forward}},    {10, {SlotLabel::back}},
        {11, {SlotLabel::side, 3}},
    };
    return Kone2Mouse::Model{
        .name = {"Kone II", Provenance::hardware("the name the mouse gives over USB")},
        .range = {DPIRange::make(50, {{26000, 50}}),
                  Provenance::thirdParty("the maker's published sensor range; not swept")},
        .rates = {{125, 250, 500, 1000},
                  Provenance::hardware("each rate written to the settings block and measured")},
        .labels = {labels, Provenance::hardware("each button pressed and its record read back")},
        .deduced = {{{3, {SlotLabel::tiltLeft}}, {4, {SlotLabel::tiltRight}}},
                    Provenance::thirdParty("the wheel tilt records as other tools name them")},
        .effects = {Kone2::Light::options(),
                    Provenance::thirdParty("the effect codes as published by other tools")},
        .idle = {ClosedRange{1, 30},
                 Provenance::hardware("the light-off time written at both ends and read back")},
        .debounce = {ClosedRange{0, 10}, Provenance::thirdParty("the maker's published range")},
        .liftOff = {{LiftOffState::Height::veryLow, LiftOffState::Height::low},
                    Provenance::thirdParty("the two levels the maker's tool offers")},
    };
}

}  // namespace

// The table is built on the first call and lives until the program ends, so model can hand out
// pointers into it.
const std::map<int, Kone2Mouse::Model>& Kone2Mouse::models() {
    static const std::map<int, Model> table{{kone2Product, kone2Model()}};
    return table;
}

const FeatureProfile& Kone2Mouse::profile() {
    static const FeatureProfile value(
        "turtlebeach-kone2", vendorID, std::nullopt, HIDUsage{0xFF01, 0x01}, Kone2::format(),
        std::nullopt, false,
        [](std::shared_ptr<FeatureExchange> exchange, DeviceCandidate candidate, HIDInterface,
           std::shared_ptr<OriginalStore> originals) -> std::shared_ptr<Peripheral> {
            return std::make_shared<Kone2Mouse>(std::move(exchange), candidate.productID,
                                                candidate.name, candidate.serialNumber,
                                                std::move(originals));
        });
    return value;
}

const std::vector<std::string>& Kone2Mouse::brands() {
    static const std::vector<std::string> list{"Turtle Beach", "ROCCAT"};
    return list;
}

// The link holds a reference to the notes, so readings_ must be constructed before link_. Members
// are initialised in the order the class declares them, whatever the order of this list.
Kone2Mouse::Kone2Mouse(std::shared_ptr<FeatureExchange> exchange, int productID,
                       const std::string& name, const std::string& unit,
                       std::shared_ptr<OriginalStore> originals, Kone2Link::Pause pause)
    : readings_(std::make_shared<ReadingNotes>()),
      link_(std::make_shared<Kone2Link>(std::move(exchange), *readings_, std::move(pause))),
      productID_(productID),
      listedName_(PeripheralIdentity::modelName(name, brands())),
      unit_(unit),
      originals_(std::move(originals)) {}

// Null for a product id outside the table. Callers have to cope with that: identity falls back to
// the listed name and inputLayout to no labels.
const Kone2Mouse::Model* Kone2Mouse::model() const {
    const auto found = models().find(productID_);
    return found == models().end() ? nullptr : &found->second;
}

PeripheralIdentity Kone2Mouse::identity(std::optional<std::string> firmware) const {
    const Model* known = model();
    // The serial is copied out of this key before the key is moved into the last field. Designated
    // initialisers run in order, so that order matters.
    UnitKey unit(vendorID, productID_, unit_);
    return PeripheralIdentity{
        .name = known ? known->name.value : listedName_,
        .connection = Connection::wired,
        .firmware = std::move(firmware),
        .serialNumber = unit.serial,
        .kind = PeripheralKind::mouse,
        .isRecognized = known != nullptr,
        .product = ProductID{vendorID, productID_},
        .unit = std::move(unit),
    };
}

Result<PeripheralIdentity> Kone2Mouse::identify() {
    const auto info = link_->read(Kone2::Report::info);
    if (!info) return fail(info.error());
    auto firmware = Kone2::firmware(*info);
    if (!firmware) return fail(PeripheralError::invalidResponse);
    return identity(std::move(firmware));
}

// Drops what the pass has collected but keeps it open, so later reads fill it afresh. Without an
// open pass there is nothing to do.
void Kone2Mouse::emptyPass() {
    if (pass_) pass_ = Pass{};
}

// May answer from the open pass; running is the variant that asks the mouse each time. A failed or
// unreadable answer is not stored.
Result<int> Kone2Mouse::active() {
    if (pass_ && pass_->active) return *pass_->active;
    const auto bytes = link_->read(Kone2::Report::profile);
    if (!bytes) return fail(bytes.error());
    const auto index = Kone2::active(*bytes);
    if (!index) return fail(PeripheralError::invalidResponse);
    if (pass_) pass_->active = *index;
    return *index;
}

// The cache key includes the profile, so the same block of two profiles is held separately. Only
// bytes the link has found sound are stored.
Result<Bytes> Kone2Mouse::contents(Kone2::Block block, int profile) {
    const std::string region = kone2Region(block, profile);
    if (pass_) {
        if (const auto cached = pass_->regions.find(region); cached != pass_->regions.end())
            return cached->second;
    }
    auto bytes = link_->read(block, profile);
    if (!bytes) return fail(bytes.error());
    if (pass_) pass_->regions[region] = *bytes;
    return bytes;
}

Result<Bytes> Kone2Mouse::global() {
    if (pass_) {
        const auto cached = pass_->regions.find("g");
        // A cached report that fails the test is passed over and read again from the mouse.
        if (cached != pass_->regions.end() && Kone2::Global::isSound(cached->second))
            return cached->second;
    }
    auto bytes = link_->read(Kone2::Report::global);
    if (!bytes) return fail(bytes.error());
    if (!Kone2::Global::isSound(*bytes)) return fail(PeripheralError::invalidResponse);
    if (pass_) pass_->regions["g"] = *bytes;
    return bytes;
}

// Builds the step for one profile block. Its closures capture this object, so a step must not
// outlive the mouse it came from.
Step Kone2Mouse::step(Kone2::Block block, int profile, Bytes wanted) {
    Step::Settle settle;
    // Only a settings block needs settling, since the running profile has to be activated again to
    // take up new bytes. Equal sides count as unchanged and reload then does nothing.
    if (block == Kone2::Block::settings)
        settle = [this, profile](const Bytes& now, const Bytes& before) {
            return reload(profile, now != before);
        };
    Step made(
        kone2Region(block, profile), std::move(wanted),
        [block, profile](const Bytes& bytes) { return Kone2::isSound(bytes, block, profile); },
        [this, block, profile]() -> Result<Bytes> {
            // The read goes straight to the link, so the step compares against what the mouse
            // holds now and not against a cached copy.
            emptyPass();
            return link_->read(block, profile);
        },
        [this, block, profile](const Bytes& bytes) -> Status {
            // The cache goes first, so even a write that fails halfway leaves no old bytes to be
            // served. The soundness test then stops bad bytes before the block is selected, and
            // the block must be selected before its bytes are sent.
            emptyPass();
            if (!Kone2::isSound(bytes, block, profile)) return fail(PeripheralError::invalidValue);
            if (const Status selected = link_->send(Kone2::select(block, profile)); !selected)
                return selected;
            return link_->send(bytes);
        },
        std::move(settle));
    if (block != Kone2::Block::settings) return made;
    // The mouse's DPI button moves the stage byte, and the mouse keeps the sum right; each of
    // the five stages is always there to run.
    using Kone2::Settings::stageByte;
    return made.setByUser(
        {{stageByte, 1}},
        [](const Bytes& into, const Bytes& from) {
            // Both sides must have the full size before the stage byte is indexed. With stage 1 in
            // the first and 3 in the second, the result is the first block with stage 3, sealed
            // again because a byte changed.
            if (into.size() != Kone2::Settings::size || from.size() != Kone2::Settings::size)
                return into;
            Bytes carried = into;
            carried[stageByte] = from[stageByte];
            return Kone2::sealed(carried);
        },
        [](const Bytes& side, const Bytes& picked) {
            // The picked side counts only when its stage byte names one of the five stages: 4 is
            // taken, 5 falls back to the other side, as does a block too short to hold the byte.
            return picked.size() > stageByte && picked[stageByte] < Kone2::Settings::stages
                       ? picked
                       : side;
        },
        Step::stepsRound(stageByte, Kone2::Settings::stages));
}

// The global report belongs to no profile, so nothing is selected before the write and no settle
// is given. The read tests soundness itself because the link checks only length and id for a plain
// report.
Step Kone2Mouse::globalStep(Bytes wanted) {
    return Step(
        "g", std::move(wanted), [](const Bytes& bytes) { return Kone2::Global::isSound(bytes); },
        [this]() -> Result<Bytes> {
            emptyPass();
            auto bytes = link_->read(Kone2::Report::global);
            if (!bytes) return fail(bytes.error());
            if (!Kone2::Global::isSound(*bytes)) return fail(PeripheralError::invalidResponse);
            return bytes;
        },
        [this](const Bytes& bytes) -> Status {
            emptyPass();
            if (!Kone2::Global::isSound(bytes)) return fail(PeripheralError::invalidValue);
            return link_->send(bytes);
        });
}

// Activates the profile again so that the mouse takes up its changed settings, and judges where it
// lands. For profile 2, landing on 2 is a success. Landing on 3 gives `unverified` when the mouse
// can be returned to 2 and `damaged` when it cannot. A profile that is not running needs no
// reload.
Status Kone2Mouse::reload(int profile, bool changed) {
    if (!changed) return ok();
    const auto index = running();
    if (!index) return fail(index.error());
    if (*index != profile) return ok();
    const auto now = switchTo(profile);
    if (!now) return fail(now.error());
    if (*now == profile) return ok();
    // Another profile took over: the mouse goes back to the one it was running.
    return putBack(profile) ? fail(PeripheralError::unverified) : fail(PeripheralError::damaged);
}

Status Kone2Mouse::reinstate(int profile, bool changed) {
    if (!changed) return ok();
    // As the write's own settle, only a profile the mouse runs takes its block again: another
    // profile running now may be one the user chose on the mouse after the cut, and stays.
    const auto index = running();
    if (!index) return fail(index.error());
    if (*index != profile) return ok();
    // Unlike reload, where the activation lands is not judged and nothing is put back: the
    // profile asked for is the one that ran, so another one running afterwards may be one the
    // user picked on the mouse meanwhile (no read tells it from one the mouse landed on by
    // itself), and the mouse runs that one as its memory holds it.
    emptyPass();
    return link_->activate(profile);
}

// Bypasses the pass on purpose: the profile can change on the mouse itself, and the settle steps
// must judge the present one.
Result<int> Kone2Mouse::running() {
    const auto bytes = link_->read(Kone2::Report::profile);
    if (!bytes) return fail(bytes.error());
    const auto index = Kone2::active(*bytes);
    if (!index) return fail(PeripheralError::invalidResponse);
    return *index;
}

// Returns the profile the mouse reports afterwards, which may differ from the one asked for, so
// callers have to compare.
Result<int> Kone2Mouse::switchTo(int profile) {
    emptyPass();
    if (const Status activated = link_->activate(profile); !activated)
        return fail(activated.error());
    return running();
}

// The activation's own status is ignored because the read that follows decides. A failed read
// counts as not put back.
bool Kone2Mouse::putBack(int profile) {
    (void)link_->activate(profile);
    const auto now = running();
    return now && *now == profile;
}

Status Kone2Mouse::write(const Step& step) {
    // A write cut short must leave a journal to recover from, so the block goes through a
    // one-step transaction rather than a bare secured write.
    const Status outcome = [&]() -> Status {
        // Both the present bytes and the wanted ones must be sound before a transaction opens, so
        // an unsound block is neither written nor journaled over.
        const auto current = step.read();
        if (!current) return fail(current.error());
        if (!step.isValid(*current) || !step.isValid(step.wanted))
            return fail(PeripheralError::invalidResponse);
        return store().transaction({step});
    }();
    // The lambda gathers every outcome in one place, so the cache is emptied after failures as
    // well as after success.
    emptyPass();
    return outcome;
}

// Built anew on each call. The key joins vendor, product and unit, which keeps the stored
// originals of two different mice apart.
PersistentStore Kone2Mouse::store() const {
    if (!originals_) return PersistentStore(std::nullopt);
    return PersistentStore(
        UnitOriginals(originals_, "kone2", UnitKey(vendorID, productID_, unit_), {}));
}

std::string Kone2Mouse::regionName(Kone2::Block block, int profile) {
    return kone2Region(block, profile);
}

// Finds the block by building each possible name and comparing, so no name has to be parsed. The
// wanted bytes are moved only in the branch that returns, and an unknown region gives an empty
// result.
std::optional<Step> Kone2Mouse::regionStep(const std::string& region, Bytes wanted) {
    if (region == "g") return globalStep(std::move(wanted));
    for (const Kone2::Block block : Kone2::blocks)
        for (int profile = 0; profile < Kone2::profileCount; ++profile) {
            if (region != kone2Region(block, profile)) continue;
            Step found = step(block, profile, std::move(wanted));
            // Replaces the settle that step installed. During recovery the profile is activated
            // again without judging where the mouse lands, as reinstate explains.
            if (block == Kone2::Block::settings)
                found.settle = [this, profile](const Bytes& now, const Bytes& before) {
                    return reinstate(profile, now != before);
                };
            return found;
        }
    return std::nullopt;
}

}  // namespace cobaltine::turtlebeach
