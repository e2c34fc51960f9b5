#pragma once
// Swarm2Rig: an emulated Burst II Pro on its cable or behind its receiver, behind a feature
// exchange with the emulator's event channels, a recording pause, a fake clock that silent waits
// move, and the link's deferred closes on a timer over that clock. With an originals folder of
// the test's own for mouse objects.
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "emulators/turtle_beach/Swarm2Emulator.h"
#include "peripherals/contract/FeatureExchange.h"
#include "peripherals/files/OriginalFiles.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/support/FakeClock.h"
#include "turtle_beach_device/Swarm2Link.h"
#include "turtle_beach_device/Swarm2Mouse.h"
#include "turtle_beach_device/Swarm2Timer.h"
#include "turtle_beach_device/protocol/Swarm2.h"

namespace cobaltine::turtlebeach::testing {

struct Swarm2Rig {
    using Connection = Swarm2Emulator::Connection;
    enum class Events { heard, none, withoutPermission };

    explicit Swarm2Rig(Connection connection, Events events = Events::heard)
        : Swarm2Rig(Swarm2Emulator::make(connection), events) {}
    // Over a given emulator: `otherPath()` of another rig's reaches that rig's mouse at once.
    explicit Swarm2Rig(std::shared_ptr<Swarm2Emulator> emulated, Events events = Events::heard)
        : mouse(std::move(emulated)) {
        mouse->setElapse([clock = clock](Seconds span) { clock->advance(span); });
        setEvents(events);
    }

    // A new exchange with the given event channel (for the next link or mouse object).
    void setEvents(Events events) {
        std::optional<EventSource> source;
        if (events != Events::none) source = mouse->events();
        if (events == Events::withoutPermission)
            source->missing = [] { return std::optional(SystemPermission::inputMonitoring); };
        exchange =
            std::make_shared<FeatureExchange>(mouse, Swarm2::format(), source,
                                              FeatureExchange::Requirement{}, clock);
    }

    [[nodiscard]] Swarm2Link::Pause pause() {
        return [this](Seconds span) { pauses.push_back(span); };
    }
    [[nodiscard]] Swarm2Link::Schedule schedule() const {
        return [timer = timer](Seconds after, Swarm2Link::Job job) {
            timer->schedule(after, std::move(job));
        };
    }
    [[nodiscard]] std::shared_ptr<Swarm2Link> link() {
        return Swarm2Link::make(mouse->connection() == Connection::receiver
                                    ? Swarm2Link::Path::receiver()
                                    : Swarm2Link::Path::cable(),
                                exchange, readings, pause(), clock, schedule());
    }
    [[nodiscard]] std::unique_ptr<Swarm2Mouse> device(std::string serial = "") {
        return std::make_unique<Swarm2Mouse>(exchange, mouse->connection() == Connection::receiver,
                                             mouse->productID(), "Turtle Beach Burst II Pro",
                                             std::move(serial), originals, pause(), clock,
                                             schedule());
    }

    // Moves the clock and waits until the deferred jobs then due have run.
    void advance(Seconds span) {
        clock->advance(span);
        settle();
    }
    void settle() const { (void)timer->awaitIdle(Seconds{10}); }

    // The reports set since the mark.
    [[nodiscard]] std::vector<Bytes> sentSince(std::size_t mark) const {
        const auto all = mouse->received();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end()};
    }
    [[nodiscard]] std::size_t mark() const { return mouse->received().size(); }
    [[nodiscard]] std::vector<std::uint8_t> ordersSince(std::size_t mark) const {
        std::vector<std::uint8_t> list;
        for (const Bytes& report : sentSince(mark))
            list.push_back(report[1]);
        return list;
    }
    // The kept original of a region of the unit, as the store names it.
    [[nodiscard]] std::optional<Bytes> original(const std::string& region) const {
        return originals->original("swarm2-10f5-5027-shared-" + region);
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<Swarm2Timer> timer = std::make_shared<Swarm2Timer>(clock);
    std::shared_ptr<Swarm2Emulator> mouse;
    std::shared_ptr<FeatureExchange> exchange;
    std::shared_ptr<ReadingNotes> readings = std::make_shared<ReadingNotes>();
    std::vector<Seconds> pauses;
    cobaltine::testing::TemporaryFolder folder;
    std::shared_ptr<OriginalFiles> originals = std::make_shared<OriginalFiles>(folder.store());
};

// A message of the family: the order code and its payload, padded to 64 bytes.
inline Swarm2::Message swarm2Message(std::uint8_t code, Bytes payload) {
    Bytes bytes(64, 0x00);
    bytes[0] = 0x10;
    bytes[1] = code;
    std::ranges::copy(payload, bytes.begin() + 2);
    return Swarm2::Message{bytes};
}

}  // namespace cobaltine::turtlebeach::testing
