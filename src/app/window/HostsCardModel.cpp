/*
 * Turns a host state into rows of texts and buttons, and a pressed button into a store action or a
 * question. The consequence is looked up in rows() and travels unchanged through Button, press()
 * and Asking to accept(). Nothing is kept between calls.
 */
#include "app/window/HostsCardModel.h"

#include <array>

namespace cobaltine {

namespace {

// The buttons' order, whatever order the device lists its actions in.
constexpr std::array buttonOrder{HostAction::connect, HostAction::switchTo, HostAction::disconnect,
                                 HostAction::remove};

CardText actionTitle(HostAction action) {
    return CardText::key("hosts." + std::string(toText(action)));
}

}  // namespace

std::string HostsCardModel::Asking::titleKey() const {
    // press() never builds a question for an action without consequence, so whatever is not
    // forgetting a host is worded as leaving.
    return consequence == HostConsequence::forgetsHost ? "hosts.confirm.forget"
                                                       : "hosts.confirm.leave";
}

CardText HostsCardModel::Asking::message() const {
    return CardText::key(consequence == HostConsequence::forgetsHost ? "hosts.forget.detail"
                                                                     : "hosts.leave.detail");
}

CardText HostsCardModel::Asking::confirmTitle() const {
    return actionTitle(action);
}

StoreAction HostsCardModel::Asking::accept() const {
    return StoreAction::PerformHost{action, host.id, consequence};
}

CardText HostsCardModel::name(const Host& host) {
    // A name wins over the slot and is passed as plain text, not as a key: an unnamed host in slot
    // 2 gives "hosts.slot" with 2.
    if (host.name) return {CardText::Kind::plain, *host.name, std::nullopt};
    if (!host.slot) return CardText::key("hosts.unnamed");
    return CardText::key("hosts.slot", *host.slot);
}

std::vector<HostsCardModel::Row> HostsCardModel::rows(const HostState& state) {
    std::vector<Row> rows;
    rows.reserve(state.hosts.size());
    for (const Host& host : state.hosts) {
        // The order of the tests matters: a host that is both this computer and connected reads
        // "hosts.this".
        Row row{name(host),
                CardText::key(host.isThis        ? "hosts.this"
                              : host.isConnected ? "hosts.connected"
                                                 : "hosts.disconnected"),
                {}};
        // An action for which the state gives no consequence gets no button. If remove and connect
        // are allowed, the row holds connect, then remove.
        for (HostAction action : buttonOrder)
            if (auto consequence = state.consequence(action, host.id))
                row.buttons.push_back({action, *consequence, actionTitle(action)});
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<CardText> HostsCardModel::slotsLine(const HostState& state) {
    if (!state.slots) return std::nullopt;
    // One slot reads in the singular, in languages that inflect the count.
    return CardText::key(*state.slots == 1 ? "hosts.slots.one" : "hosts.slots", *state.slots);
}

HostsCardModel::Press HostsCardModel::press(const Host& host, const Button& button) {
    // HostConsequence::none still means the action is allowed; it only skips the question.
    if (button.consequence == HostConsequence::none)
        return {StoreAction::PerformHost{button.action, host.id, HostConsequence::none},
                std::nullopt};
    return {std::nullopt, Asking{button.action, host, button.consequence}};
}

}  // namespace cobaltine
