#pragma once
// HostsCardModel: the values of the hosts card of a multi-host device: one row per host with its
// display name, its state and the actions the device allows on it (always in the order connect,
// switch to, disconnect, remove), and the line of the slot count. An action without consequence
// is performed at once; one that leaves this computer or forgets a host is asked first, and the
// store is handed the consequence the user saw.
#include <optional>
#include <string>
#include <vector>

#include "app/cards/CardText.h"
#include "app/state/StoreAction.h"
#include "peripherals/device/HostState.h"

namespace cobaltine {

struct HostsCardModel {
    struct Button {
        HostAction action;
        HostConsequence consequence;
        CardText title;  // "hosts." and the action's name
        friend bool operator==(const Button&, const Button&) = default;
    };
    struct Row {
        CardText name;
        CardText state;  // "hosts.this", "hosts.connected" or "hosts.disconnected"
        std::vector<Button> buttons;
        friend bool operator==(const Row&, const Row&) = default;
    };
    // The action being asked about, while the confirmation is shown.
    struct Asking {
        HostAction action;
        Host host;
        HostConsequence consequence;

        // "hosts.confirm.forget" or "hosts.confirm.leave"; its one argument is the host's
        // display name.
        [[nodiscard]] std::string titleKey() const;
        [[nodiscard]] CardText hostName() const { return name(host); }
        [[nodiscard]] CardText message() const;
        // The destructive button's title: the asked action's key.
        [[nodiscard]] CardText confirmTitle() const;
        // What the destructive button performs: the action with the consequence the user saw.
        [[nodiscard]] StoreAction accept() const;
        friend bool operator==(const Asking&, const Asking&) = default;
    };
    // What pressing a button does: perform an action now, or ask first.
    struct Press {
        std::optional<StoreAction> perform;
        std::optional<Asking> ask;
    };

    // The host's name; else "hosts.unnamed" without a slot, else "hosts.slot" with its number.
    [[nodiscard]] static CardText name(const Host& host);
    [[nodiscard]] static std::vector<Row> rows(const HostState& state);
    // "hosts.slots" with the slot count ("hosts.slots.one" for one), when the device tells it.
    [[nodiscard]] static std::optional<CardText> slotsLine(const HostState& state);
    [[nodiscard]] static Press press(const Host& host, const Button& button);
};

}  // namespace cobaltine
