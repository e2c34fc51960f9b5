/*
 * Drives one headset over a BmapLink: identification, battery, automatic power-off and the list of
 * paired hosts. Settings are changed through write(), which reads the value back and lets the
 * caller's predicate decide whether it took effect. Host orders follow a similar idea: the request
 * is sent, then paired() is polled until the list shows the result or time runs out. A function
 * the headset lacks mostly becomes an empty value instead of an error, so callers must tell
 * "absent" from "failed".
 */
#include "bose_device/BoseHeadphones.h"

#include <algorithm>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "peripherals/EnumNames.h"
#include "peripherals/RepairedUTF8.h"

namespace cobaltine::bose {

namespace {

using BoseFunction = Bmap::Function;

// "0a ff": two lowercase digits per byte, joined by spaces.
std::string boseHex(ByteView bytes) {
    std::string out;
    for (const std::uint8_t byte : bytes) {
        if (!out.empty()) out.push_back(' ');
        out += fmt::format("{:02x}", byte);
    }
    return out;
}

// The host id text: the 6 address bytes as received, upper-case, no separators.
std::string boseHostText(ByteView address) {
    std::string out;
    for (const std::uint8_t byte : address)
        out += fmt::format("{:02X}", byte);
    return out;
}

// The gate in write(): a function not named here is refused before anything is sent.
bool boseIsWritable(BoseFunction function) {
    switch (function) {
        case BoseFunction::name:
        case BoseFunction::voicePrompts:
        case BoseFunction::autoOff:
        case BoseFunction::noiseCancelling:
        case BoseFunction::button:
        case BoseFunction::sidetone:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Members are initialised in the order of their declaration, so classic_ and clock_ have to be
// declared ahead of link_, which is built from them. An empty `sleep` is replaced by a real thread
// sleep; passing one lets the caller control the pauses in performHost().
BoseHeadphones::BoseHeadphones(ClassicLink link, std::shared_ptr<const MonotonicClock> clock,
                               Sleep sleep)
    : classic_(std::move(link)),
      clock_(std::move(clock)),
      sleep_(sleep ? std::move(sleep)
                   : Sleep([](Seconds span) { std::this_thread::sleep_for(span); })),
      link_(classic_.channel, readings_, clock_) {}

const ClassicProfile& BoseHeadphones::profile() {
    static const ClassicProfile made(
        "bose", {vendorID}, {ClassicProfile::serialPort, "00000000-DECA-FADE-DECA-DEAFDECACAFF"},
        [](const ClassicLink& link) -> std::shared_ptr<Peripheral> {
            // Only the link is passed, so clock and sleep take their default arguments.
            return std::make_shared<BoseHeadphones>(link);
        });
    return made;
}

Result<PeripheralIdentity> BoseHeadphones::identify() {
    // Uses send() directly, because exchange() on a fresh link would ask for the version and then
    // send this same request again.
    auto version = link_.send(Bmap::Request::get(BoseFunction::version));
    if (!version) {
        const auto error = version.error();
        // A peer that replies with an error or an unexpected packet does not speak this protocol
        // as needed, so it is reported as not supported. Timeouts and transport errors keep their
        // own meaning.
        return fail(error == PeripheralError::invalidResponse || error == PeripheralError::failure
                        ? PeripheralError::notSupported
                        : error);
    }
    // send() does not store the version, so it is done here; report() prints it later.
    link_.setVersion(BmapLink::printable(*version));

    auto product = link_.exchange(Bmap::Request::get(BoseFunction::product));
    if (!product && product.error() != PeripheralError::notSupported) return fail(product.error());
    // The high byte comes first: 40 20 gives 0x4020. A shorter reply leaves product_ unchanged,
    // and identification goes on.
    if (product && product->size() >= 2) product_ = ((*product)[0] << 8) | (*product)[1];

    std::optional<std::string> firmware;
    auto firmwareReply = link_.exchange(Bmap::Request::get(BoseFunction::firmware));
    if (firmwareReply)
        firmware = BmapLink::printable(*firmwareReply);
    else if (firmwareReply.error() != PeripheralError::notSupported)
        return fail(firmwareReply.error());

    PeripheralIdentity identity = classic_.identity;
    // Without a product number the search result is the end iterator, so the device counts as
    // unrecognised and keeps the name from the classic link.
    const auto model = product_ ? std::ranges::find(models, *product_, &Model::product)
                                : models.end();
    identity.isRecognized = model != models.end();
    if (identity.isRecognized) identity.name = std::string(model->name);
    identity.connection = Connection::bluetooth;
    identity.firmware = firmware;
    identity.serialNumber.reset();
    identity.kind = PeripheralKind::headset;
    if (product_) identity.product = ProductID{vendorID, *product_};
    return identity;
}

Result<std::optional<BatteryStatus>> BoseHeadphones::battery() {
    auto reply = link_.exchange(Bmap::Request::get(BoseFunction::battery));
    if (!reply) {
        // A missing function and an empty reply both mean "no battery reading", while a percentage
        // above 100 is treated as a malformed reply.
        if (reply.error() == PeripheralError::notSupported) return std::nullopt;
        return fail(reply.error());
    }
    if (reply->empty()) return std::nullopt;
    if ((*reply)[0] > 100) return fail(PeripheralError::invalidResponse);
    return BatteryStatus{.percent = (*reply)[0], .isCharging = std::nullopt};
}

std::vector<std::string> BoseHeadphones::report() {
    std::vector<std::string> lines;
    lines.push_back("bose bmap " + link_.version().value_or("-"));
    lines.push_back("product " + (product_ ? fmt::format("{:x}", *product_) : std::string("-")));
    for (auto& line : classic_.report())
        lines.push_back(std::move(line));
    // A failed read becomes text in its line and does not end the report. A battery reply of 5A
    // gives "bose battery [2.2] -> 5a". The name and the device-management functions are not
    // queried here.
    for (const auto function :
         {BoseFunction::product, BoseFunction::firmware, BoseFunction::battery,
          BoseFunction::voicePrompts, BoseFunction::autoOff, BoseFunction::noiseCancelling,
          BoseFunction::button, BoseFunction::sidetone}) {
        const auto reply = link_.exchange(Bmap::Request::get(function));
        std::string outcome = reply ? boseHex(*reply)
                              : reply.error() == PeripheralError::notSupported
                                  ? std::string("absent")
                                  : std::string(toText(reply.error()));
        lines.push_back(fmt::format("bose {} [{}.{}] -> {}", Bmap::name(function),
                                    Bmap::block(function), Bmap::number(function), outcome));
    }
    return lines;
}

// Returns success only when the value read back satisfies `isWritten`, whatever the reply to the
// write was.
Status BoseHeadphones::write(Bmap::Function function, const Bytes& payload,
                             const std::function<bool(const Bytes&)>& isWritten) {
    if (!boseIsWritable(function) || payload.empty() || payload.size() > 255)
        return fail(PeripheralError::invalidValue);
    const auto written = link_.exchange(Bmap::Request::setGet(function, payload));
    // A timeout is not final, since the headset may have applied the value and only the reply got
    // lost; the read below settles it. A "not supported" reply to a write is reported as a
    // failure.
    if (!written && written.error() != PeripheralError::timeout)
        return fail(written.error() == PeripheralError::notSupported ? PeripheralError::failure
                                                                     : written.error());
    const auto readBack = link_.exchange(Bmap::Request::get(function));
    if (!readBack) return fail(readBack.error());
    if (isWritten(*readBack)) return ok();
    // The value did not match: if the write was acknowledged the result is unverified, otherwise
    // the earlier timeout is reported.
    return fail(written ? PeripheralError::unverified : PeripheralError::timeout);
}

Result<PowerState> BoseHeadphones::powerState() {
    const auto reply = readOptional(BoseFunction::autoOff);
    if (!reply) return fail(reply.error());
    // An absent function or an empty reply gives a state without settings, which makes setPower()
    // refuse any value.
    if (!*reply || (*reply)->empty()) return PowerState();
    const int minutes = (**reply)[0];
    const bool isStandard = std::ranges::find(standardMinutes, minutes) != standardMinutes.end();
    std::vector<int> choices(standardMinutes.begin(), standardMinutes.end());
    // A duration set elsewhere has to be among the choices, or the current value could not be
    // shown. If 7 is not a standard value, it is added, sorted in and offered as 420 seconds.
    if (minutes != 0 && !isStandard) choices.push_back(minutes);
    std::ranges::sort(choices);
    for (int& choice : choices)
        choice *= 60;
    // Zero minutes means switched off. The state then shows the duration that switching on would
    // write, and `active` carries the off state.
    const int shown = minutes == 0 ? switchOnMinutes : minutes;
    PowerState state({{PowerSetting::powerOff,
                       Adjustable(shown * 60, std::move(choices), Adjustable::Unit::seconds)}});
    state.active = {{PowerSetting::powerOff, minutes != 0}};
    state.switchable = {PowerSetting::powerOff};
    return state;
}

Status BoseHeadphones::setPower(PowerSetting setting, int value) {
    if (setting != PowerSetting::powerOff) return fail(PeripheralError::invalidValue);
    // The state is read afresh, so the value is checked against what the headset offers now,
    // including a current duration outside the standard list.
    const auto state = powerState();
    if (!state) return fail(state.error());
    const auto offered = state->settings.find(PowerSetting::powerOff);
    // The headset counts in whole minutes: 300 seconds becomes 5, while 90 seconds is refused.
    if (offered == state->settings.end() || value % 60 != 0)
        return fail(PeripheralError::invalidValue);
    // Holding the values in a local makes both iterators of the comparison come from the same
    // container.
    if (const auto values = offered->second.values();
        std::ranges::find(values, value) == values.end())
        return fail(PeripheralError::invalidValue);
    const auto minutes = static_cast<std::uint8_t>(value / 60);
    return write(BoseFunction::autoOff, {minutes},
                 [minutes](const Bytes& back) { return !back.empty() && back[0] == minutes; });
}

Status BoseHeadphones::setPowerActive(PowerSetting setting, bool isActive) {
    if (setting != PowerSetting::powerOff) return fail(PeripheralError::notSupported);
    const auto reply = readOptional(BoseFunction::autoOff);
    if (!reply) return fail(reply.error());
    if (!*reply || (*reply)->empty()) return fail(PeripheralError::notSupported);
    // Nothing is written when the state already fits, so switching on again keeps the present
    // duration.
    if (((**reply)[0] != 0) == isActive) return ok();
    // The same byte holds duration and off state, so switching off overwrites the duration, and
    // switching on starts from switchOnMinutes.
    const std::uint8_t minutes = isActive ? switchOnMinutes : 0;
    return write(BoseFunction::autoOff, {minutes},
                 [minutes](const Bytes& back) { return !back.empty() && back[0] == minutes; });
}

// Reads the address list, then asks for the details of each address in turn. One failed or
// mismatched detail reply fails the whole call, so callers never see a partial list; an empty
// optional means the headset has no such function.
Result<std::optional<std::vector<BoseHeadphones::Paired>>> BoseHeadphones::paired() {
    const auto list = link_.exchange(Bmap::Request::get(BoseFunction::deviceList));
    if (!list) {
        if (list.error() == PeripheralError::notSupported) return std::nullopt;
        return fail(list.error());
    }
    // One leading byte is followed by 6-byte addresses, so 13 bytes hold two hosts and a single
    // byte is a valid empty list.
    if (list->empty() || (list->size() - 1) % 6 != 0) return fail(PeripheralError::invalidResponse);
    std::vector<Paired> hosts;
    for (std::size_t at = 1; at < list->size(); at += 6) {
        const Bytes address(list->begin() + static_cast<std::ptrdiff_t>(at),
                            list->begin() + static_cast<std::ptrdiff_t>(at + 6));
        const auto info = link_.exchange({BoseFunction::deviceInfo, Bmap::Operator::get, address});
        if (!info) return fail(info.error());
        // The reply must repeat the requested address, which keeps one host's details from being
        // attached to another. The status follows at index 6.
        if (info->size() < 7 || !std::equal(address.begin(), address.end(), info->begin()))
            return fail(PeripheralError::invalidResponse);
        const int status = (*info)[6];
        std::string name =
            info->size() >= 10 ? repairedUTF8(ByteView(*info).subspan(9)) : std::string();
        Host host{.id = HostID(boseHostText(address)),
                  .name = name.empty() ? std::nullopt : std::optional<std::string>(std::move(name)),
                  .slot = std::nullopt,
                  .isThis = status == 3,
                  .isConnected = status != 0};
        // The address is kept as bytes beside the host's text id, because performHost() needs it
        // for the request and for finding the host again.
        hosts.push_back(Paired{std::ranges::find(knownStatuses, status) != knownStatuses.end(), address, std::move(host)});
    }
    return hosts;
}

Result<std::optional<HostState>> BoseHeadphones::hostState() {
    auto list = paired();
    if (!list) return fail(list.error());
    if (!*list) return std::nullopt;
    HostState state;
    bool allKnown = true;
    for (auto& each : **list) {
        allKnown = allKnown && each.isKnown;
        state.hosts.push_back(std::move(each.host));
    }
    // A single host with an unknown status withdraws the actions for the whole list, though the
    // hosts themselves are still shown.
    if (allKnown) state.actions = {HostAction::connect, HostAction::disconnect, HostAction::remove};
    return state;
}

Status BoseHeadphones::performHost(const HostOrder& order) {
    // The order carries a text id, so the current list is needed to turn it into an address; an id
    // that is no longer listed is refused.
    auto list = paired();
    if (!list) return fail(list.error());
    if (!*list) return fail(PeripheralError::invalidValue);
    const auto target =
        std::ranges::find_if(**list, [&](const Paired& p) { return p.host.id == order.host; });
    if (target == (*list)->end()) return fail(PeripheralError::invalidValue);
    const Bytes address = target->address;

    BoseFunction function = BoseFunction::connect;
    switch (order.action) {
        case HostAction::switchTo:
            return fail(PeripheralError::notSupported);
        case HostAction::connect:
            function = BoseFunction::connect;
            break;
        case HostAction::disconnect:
            function = BoseFunction::disconnect;
            break;
        case HostAction::remove:
            function = BoseFunction::remove;
            break;
    }
    const auto request = Bmap::Request::act(function, address);
    if (!request) return fail(PeripheralError::invalidValue);
    // Success here means the headset accepted the order, possibly with just a processing packet,
    // so the loop below watches for the effect.
    if (auto sent = link_.exchange(*request); !sent)
        return fail(sent.error() == PeripheralError::notSupported ? PeripheralError::failure
                                                                  : sent.error());

    const auto deadline = MonotonicClock::deadline(clock_->now(), hostWait);
    // Time is checked between rounds only. A round sends a list request and one request per host,
    // so the call can last longer than hostWait.
    while (clock_->now() < deadline) {
        auto now = paired();
        if (!now) return fail(now.error());
        // Points into `now`, so it must not be used beyond this round.
        const Paired* listed = nullptr;
        if (*now) {
            const auto it =
                std::ranges::find_if(**now, [&](const Paired& p) { return p.address == address; });
            if (it != (*now)->end()) listed = &*it;
        }
        // Connect and disconnect need the host to be still listed with the wanted state; for
        // remove, its absence is the sign of completion, and a missing list counts as absence too.
        const bool done = order.action == HostAction::connect ? listed && listed->host.isConnected
                          : order.action == HostAction::disconnect
                              ? listed && !listed->host.isConnected
                              : listed == nullptr;
        if (done) return ok();
        sleep_(hostPause);
    }
    // The effect did not show in time; what the store reads next shows what the headset did.
    return ok();
}

}  // namespace cobaltine::bose
