#pragma once
// PowerChange: one write that brings a power setting towards a chosen value: switch the setting
// on or off as a whole, or write a new value.
#include <variant>

namespace cobaltine {

struct PowerChange {
    struct Activate {
        bool isOn;
        friend bool operator==(const Activate&, const Activate&) = default;
    };
    struct Value {
        int value;
        friend bool operator==(const Value&, const Value&) = default;
    };

    std::variant<Activate, Value> change;

    static PowerChange activate(bool isOn) { return {Activate{isOn}}; }
    static PowerChange value(int v) { return {Value{v}}; }

    friend bool operator==(const PowerChange&, const PowerChange&) = default;
};

}  // namespace cobaltine
