// Probes end to end: a LampArray on its emulator is probed for its effect when it arrives, the
// outcome lands in the model's findings file and the lock shown for the effect follows it.
#include <gtest/gtest.h>

#include "emulators/lamparray/LampArrayEmulator.h"
#include "peripherals/lamparray/LampArray.h"
#include "tests/store/WriteFixture.h"

using namespace cobaltine;
using namespace cobaltine::testing;

TEST(DeviceStoreLampArray, TheEffectProbeDecidesTheEffectLock) {
    struct Case {
        const char* name;
        std::function<void(LampArrayEmulator&)> arrange;
        std::optional<Finding> verdict;
        std::optional<Lock> lock;
    };
    const Case cases[] = {
        {"kept", [](LampArrayEmulator&) {}, Finding::editable, std::nullopt},
        // Another host holds the lamps: nothing to probe under this version, so it is free.
        {"cannot be probed", [](LampArrayEmulator& e) { e.setAutonomous(false); }, std::nullopt,
         std::nullopt},
        // No answer to the rewrite: nothing learnt, still to be checked after a pause.
        {"unanswered",
         [](LampArrayEmulator& e) {
             e.setFaults({.refused = {LampArrayEmulator::Model{}.controlID}});
         },
         std::nullopt, Lock::checking},
    };
    for (const Case& c : cases) {
        auto emulator = std::make_shared<LampArrayEmulator>();
        auto made = LampArray::make(emulator, LampArray::Reports::fixed, "Lamps", true,
                                    ProductID{0x1532, 0x0001}, Connection::wired, true);
        ASSERT_TRUE(made) << c.name;
        WriteFixture f(Findings{}, *made);
        ASSERT_EQ(f.shown().locks(Findings{}, DeviceStore::version()).at(Stored::effect),
                  Lock::checking)
            << c.name;
        c.arrange(*emulator);
        f.store->discover(f.id, true);
        ASSERT_TRUE(f.runDrain()) << c.name;
        const Findings saved = f.findings->findings(f.model);
        EXPECT_EQ(f.store->deferred.contains(f.id), c.lock == Lock::checking) << c.name;
        EXPECT_EQ(saved[Stored::effect], c.verdict) << c.name;
        EXPECT_EQ(f.link().device.findings, saved) << c.name;
        const auto locks = f.shown().locks(saved, DeviceStore::version());
        EXPECT_EQ(
            locks.contains(Stored::effect) ? std::optional(locks.at(Stored::effect)) : std::nullopt,
            c.lock)
            << c.name;
    }
}
