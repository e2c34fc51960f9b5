/*
 * Assembles the driver's one catalogue from the profiles that the mouse classes supply and from a
 * list of protocol entries built here. Small helpers turn a connection and a note into a
 * tested-device record, so name, vendor id and mouse kind are written once per model. The protocol
 * list is built while the catalogue is initialised, and callers get a reference to that shared
 * constant object.
 */
#include "turtle_beach_device/TurtleBeachCatalog.h"

#include "turtle_beach_device/BurstAirMouse.h"
#include "turtle_beach_device/Kone2Mouse.h"
#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/TurtleBeachMouse.h"

namespace cobaltine::turtlebeach {

namespace {

// The product id is a parameter because it changes with the connection: 0x5002 on the cable,
// 0x5004 through the receiver, 0x5003 over Bluetooth LE.
TestedDevice burstAirTested(int productID, Connection connection, std::string note) {
    return TestedDevice("Burst II Air", ProductID{BurstAirMouse::vendorID, productID},
                        PeripheralKind::mouse, connection, Provenance::hardware(std::move(note)));
}

// Takes no product id: cable and receiver share 0x2C92, so only the connection tells the two
// records apart. The same number keys the model table in TurtleBeachMouse::models().
TestedDevice koneAirTested(Connection connection, std::string note) {
    return TestedDevice("Kone Pro Air", ProductID{TurtleBeachMouse::vendorID, 0x2C92},
                        PeripheralKind::mouse, connection, Provenance::hardware(std::move(note)));
}

TestedDevice swarm2Tested(int productID, Connection connection, std::string note) {
    return TestedDevice("Burst II Pro", ProductID{Swarm2Mouse::vendorID, productID},
                        PeripheralKind::mouse, connection, Provenance::hardware(std::move(note)));
}

// Within an entry, the connection list names the same connections as its tested devices, so a
// newly tested connection belongs in both.
std::vector<ProtocolEntry> turtleBeachProtocols() {
    return {
        ProtocolEntry(
            "ROCCAT Kone", "ROCCAT", "HID FF13:01, FF00:01", {PeripheralKind::mouse},
            {Connection::wired, Connection::wireless},
            {
                koneAirTested(Connection::wired, "internal test notes: on the cable"),
                koneAirTested(Connection::wireless, "internal test notes: through its receiver"),
            }),
        ProtocolEntry(
            "Swarm II", "Turtle Beach", "HID FF01:01", {PeripheralKind::mouse},
            {Connection::wired, Connection::wireless},
            {
                swarm2Tested(0x5027, Connection::wired, "internal test notes: on the cable"),
                swarm2Tested(0x5029, Connection::wireless,
                             "internal test notes: through its receiver"),
            }),
        ProtocolEntry(
            "Burst II Air", "Turtle Beach", "HID FF00:01", {PeripheralKind::mouse},
            {Connection::wired, Connection::wireless, Connection::bluetooth},
            {
                burstAirTested(0x5002, Connection::wired, "internal test notes: on the cable"),
                burstAirTested(0x5004, Connection::wireless,
                               "internal test notes: through its receiver"),
                burstAirTested(0x5003, Connection::bluetooth,
                               "internal test notes: over Bluetooth LE"),
            }),
        ProtocolEntry("ROCCAT Kone II", "Turtle Beach", "HID FF01:01", {PeripheralKind::mouse},
                      {Connection::wired},
                      {TestedDevice("Kone II", ProductID{Kone2Mouse::vendorID, 0x5008},
                                    PeripheralKind::mouse, Connection::wired,
                                    Provenance::hardware("internal test notes: on its cable"))}),
    };
}

}  // namespace

const DriverCatalog& driverCatalog() {
    // A function-local static is initialised on the first call, with concurrent callers waiting
    // for it; if building throws, the next call tries again. Designated initialisers must keep the
    // order in which DriverCatalog declares its fields.
    static const DriverCatalog catalog{
        .brand = "ROCCAT",
        .profiles = {TurtleBeachMouse::profile(), TurtleBeachMouse::receiver()},
        .controls = {},
        .features = {Swarm2Mouse::profile(), BurstAirMouse::profile(), BurstAirMouse::lowEnergy(),
                     Kone2Mouse::profile()},
        .usages = {},
        .classic = {},
        .bluetooth = TurtleBeachMouse::bluetooth(),
        .system = std::nullopt,
        .protocols = turtleBeachProtocols(),
    };
    return catalog;
}

}  // namespace cobaltine::turtlebeach
