#pragma once
// What an action on a host would cause, so that the user can be asked first.
namespace cobaltine {

enum class HostConsequence {
    none,                // nothing the user must be warned about
    leavesThisComputer,  // the device will stop working with this computer
    forgetsHost,         // the device will forget the host's pairing
};

}  // namespace cobaltine
