#pragma once
// Power cuts through one journaled write of a Corsair device object. The write runs once whole;
// then, for every state-changing request k it sends (or a spread of them, for a long write), it
// runs again on a fresh device and a fresh
// originals folder with the power failing at request k, the device is powered on again and a new
// device object opens it on the same folder. A cut that came after the journal was written
// leaves it pending, and recovering it brings every file back byte for byte (files the write
// created removed) and the profile list reads as before; any other cut leaves the files as they
// were before or after the write.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "CorsairDeviceFixture.h"
#include "CorsairFileDeeds.h"
#include "CorsairWriteSpan.h"
#include "peripherals/files/Journal.h"

namespace cobaltine::corsair {

// One journaled write and the device it starts from.
struct CorsairPowerCut {
    std::string name;
    std::function<BragiEmulator::Config()> config;
    // Brings a new device object to where the write starts (earlier edits, readings); the power
    // does not fail during it.
    std::function<void(CorsairPeripheral&)> prepare;
    std::function<Status(CorsairPeripheral&)> write;
    // For a write too long to cut after every request: how many cuts spread evenly over it,
    // besides its first and last requests and both edges of its journaled span. None cuts
    // after every request.
    std::optional<int> spread = std::nullopt;
};

class CorsairPowerCutFixture : public CorsairDeviceFixture {
  protected:
    // A new device of the cut's model, prepared, on its own originals folder, with its profile
    // read, so that every run of the write sends the same requests.
    CorsairPeripheral& prepared(const CorsairPowerCut& cut, const std::string& folderName) {
        store = std::make_shared<OriginalFiles>(folder.root() / folderName);
        auto& peripheral = open(cut.config());
        if (cut.prepare) cut.prepare(peripheral);
        EXPECT_TRUE(peripheral.profileState());
        return peripheral;
    }

    // Answers how many cuts left some file neither as before nor as after the write (a file
    // written in several reports, cut between them).
    int expectEveryCutRecovered(const CorsairPowerCut& cut) {
        SCOPED_TRACE(cut.name);
        int partial = 0;
        cutEverywhere(cut, partial);
        return partial;
    }

  private:
    // The requests after which the power fails, in ascending order.
    static std::set<int> cutsOf(const CorsairPowerCut& cut, const CorsairWriteSpan& span) {
        std::set<int> cuts;
        if (!cut.spread) {
            for (int k = 0; k < span.total; ++k)
                cuts.insert(k);
            return cuts;
        }
        const int first = span.firstFileWrite.value_or(0);
        for (const int k : {0, first - 1, first, first + 1, span.lastFileWrite - 1,
                            span.lastFileWrite, span.lastFileWrite + 1, span.total - 1})
            if (k >= 0 && k < span.total) cuts.insert(k);
        for (int step = 1; step <= *cut.spread; ++step)
            cuts.insert(static_cast<int>(static_cast<long long>(span.total) * step /
                                         (*cut.spread + 1)));
        return cuts;
    }

    void cutEverywhere(const CorsairPowerCut& cut, int& partial) {
        auto& whole = prepared(cut, cut.name + " whole");
        const auto before = device->files();
        const auto profilesBefore = whole.profileState();
        device->clearRequests();
        const int changesBefore = device->stateChanges();
        ASSERT_TRUE(cut.write(whole));
        const auto finished = device->files();
        const auto span = CorsairWriteSpan::of(device->requests());
        ASSERT_EQ(span.total, device->stateChanges() - changesBefore);
        ASSERT_TRUE(span.firstFileWrite);

        for (const int k : cutsOf(cut, span)) {
            SCOPED_TRACE(k);
            auto& cutShort = prepared(cut, fmt::format("{} {}", cut.name, k));
            ASSERT_EQ(device->files(), before);
            device->setFaults(Faults{.powerCutAfter = device->stateChanges() + k});
            EXPECT_FALSE(cut.write(cutShort));
            const auto afterCut = device->files();
            for (const auto& [id, bytes] : afterCut) {
                const auto was = before.find(id);
                const auto is = finished.find(id);
                if ((was == before.end() || was->second != bytes) &&
                    (is == finished.end() || is->second != bytes)) {
                    ++partial;
                    break;
                }
            }

            device->powerCycle();
            auto& again = reopen();
            expectRecovered(again, *device, span.isJournaledAt(k), afterCut, before, finished);
            if (span.isJournaledAt(k)) {
                EXPECT_TRUE(std::holds_alternative<Journal::None>(*again.journalState()));
                again.forget();
                EXPECT_EQ(again.profileState(), profilesBefore);
            }
        }
    }
};

}  // namespace cobaltine::corsair
