#include <gtest/gtest.h>

#include "tests/via_device/ViaBench.h"

using namespace cobaltine;
using namespace cobaltine::via;
using namespace cobaltine::testing;

namespace {

Bytes emulatorRequest(Bytes head) {
    head.resize(32, 0);
    return head;
}

// Writes one request and takes what the emulator answers, none when it stays silent.
std::optional<Bytes> exchanged(ViaBench& bench, const Bytes& request) {
    EXPECT_TRUE(bench.emulator->write(request).has_value());
    auto reply = bench.emulator->receive(Seconds{1});
    if (!reply) return std::nullopt;
    return *reply;
}

const Bytes setKeyA = emulatorRequest({0x05, 0x00, 0x01, 0x02, 0x00, 0x04});  // slot 20
const Bytes getKeyA = emulatorRequest({0x04, 0x00, 0x01, 0x02});

}  // namespace

TEST(ViaEmulator, RefusesMalformedRequestsWithoutChangingAnything) {
    ViaBench bench;
    const Bytes before = bench.emulator->keymap();
    EXPECT_EQ(exchanged(bench, Bytes{0x05, 0x00, 0x01, 0x02, 0x00, 0x04}), std::nullopt);  // short
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x42}))->at(0), 0xFF);  // unknown
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x04, 0x00, 0x00, 0x00, 0x05}))->at(0),
              0xFF);  // layer 4 of 4
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x00, 0x08, 0x00, 0x00, 0x05}))->at(0),
              0xFF);                                                                      // row 8
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x12, 0x00, 0x00, 0x1D}))->at(0), 0xFF);  // 29
    const auto unknownSetting = exchanged(bench, emulatorRequest({0xA7, 0x42}));
    EXPECT_EQ(unknownSetting->at(2), 0x01);
    EXPECT_EQ(bench.emulator->keymap(), before);
    EXPECT_EQ(bench.emulator->writesStored(), 0);
    EXPECT_DOUBLE_EQ(bench.waited(), 1.0);  // the short request's silence
}

TEST(ViaEmulator, StoresKeysSleepAndDebounceWithTheirFaults) {
    ViaBench bench;
    EXPECT_EQ(exchanged(bench, setKeyA), setKeyA);  // the echo
    EXPECT_EQ(exchanged(bench, getKeyA)->at(5), 0x04);

    bench.emulator->setFaults({.losesKeys = true});
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x00, 0x01, 0x02, 0x00, 0x05})).has_value(),
              true);
    EXPECT_EQ(exchanged(bench, getKeyA)->at(5), 0x04);  // acknowledged, not stored

    bench.emulator->setFaults({.sleepLimit = 600, .debounceLimit = 20});
    const auto slept =
        exchanged(bench, emulatorRequest({0xA7, 0x0C, 0xAA, 0xBB, 0x10, 0x0E, 0xCC, 0xDD}));
    EXPECT_EQ(slept->at(2), 0x00);
    EXPECT_EQ(bench.emulator->sleepRecord(), (Bytes{0xAA, 0xBB, 0x58, 0x02, 0xCC, 0xDD}));
    (void)exchanged(bench, emulatorRequest({0xA7, 0x0A, 30, 10}));
    EXPECT_EQ(bench.emulator->debounce(), (std::pair<std::uint8_t, std::uint8_t>{20, 10}));
    const auto sleep = exchanged(bench, emulatorRequest({0xA7, 0x0B}));
    EXPECT_EQ(Bytes(sleep->begin(), sleep->begin() + 9),
              (Bytes{0xA7, 0x0B, 0x00, 0xAA, 0xBB, 0x58, 0x02, 0xCC, 0xDD}));
    const auto debounce = exchanged(bench, emulatorRequest({0xA7, 0x05, 0xFF}));
    EXPECT_EQ(Bytes(debounce->begin(), debounce->begin() + 6),
              (Bytes{0xA7, 0x05, 0x00, 0x01, 20, 10}));
}

TEST(ViaEmulator, APowerCutKeepsWhatWasStoredBeforeIt) {
    ViaBench bench;
    bench.emulator->setFaults({.powerCutAfter = 1});
    EXPECT_TRUE(exchanged(bench, setKeyA).has_value());
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x05, 0x00, 0x00, 0x00, 0x00, 0x29})),
              std::nullopt);
    EXPECT_FALSE(bench.emulator->isPowered());
    EXPECT_EQ(exchanged(bench, getKeyA), std::nullopt);  // nothing answers

    bench.emulator->powerCycle();
    EXPECT_EQ(exchanged(bench, getKeyA)->at(5), 0x04);
    EXPECT_EQ(exchanged(bench, emulatorRequest({0x04, 0x00, 0x00, 0x00}))->at(5), 0x04);
}
