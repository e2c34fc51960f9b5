#pragma once
// A device's memory as the journal tests need it: named regions read and written whole, with
// knobs for the ways a real device goes wrong, and a log of every call in order.
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "peripherals/files/Step.h"

namespace cobaltine::testing {

class FakeMemory {
  public:
    std::map<std::string, Bytes> regions;
    // "read a", "write a", "settle a" in call order.
    std::vector<std::string> log;
    // Settles seen, as (region, new, old).
    std::vector<std::tuple<std::string, Bytes, Bytes>> settles;

    // The write is acknowledged, the content stays.
    std::set<std::string> keepsContent;
    // The write fails with the error and the content stays.
    std::map<std::string, PeripheralError> writeErrors;
    // Every write stores these bytes instead.
    std::map<std::string, Bytes> garbles;
    // Reads of a region give these bytes in turn before its content (a device that answers
    // inconsistently).
    std::map<std::string, std::deque<Bytes>> scriptedReads;

    Step::Read reader(const std::string& region) {
        return [this, region]() -> Result<Bytes> {
            log.push_back("read " + region);
            if (auto& script = scriptedReads[region]; !script.empty()) {
                Bytes next = script.front();
                script.pop_front();
                return next;
            }
            return regions[region];
        };
    }

    Step::Write writer(const std::string& region) {
        return [this, region](const Bytes& bytes) -> Status {
            log.push_back("write " + region);
            if (const auto error = writeErrors.find(region); error != writeErrors.end())
                return fail(error->second);
            if (keepsContent.contains(region)) return ok();
            const auto garble = garbles.find(region);
            regions[region] = garble == garbles.end() ? bytes : garble->second;
            return ok();
        };
    }

    Step::Settle settler(const std::string& region) {
        return [this, region](const Bytes& now, const Bytes& before) -> Status {
            log.push_back("settle " + region);
            settles.emplace_back(region, now, before);
            return ok();
        };
    }

    Step step(const std::string& region, Bytes wanted, std::optional<Bytes> base = std::nullopt) {
        return Step(
            region, std::move(wanted), [](const Bytes&) { return true; }, reader(region),
            writer(region), settler(region), std::move(base));
    }

    // The log entries that are writes, in order.
    [[nodiscard]] std::vector<std::string> writes() const {
        std::vector<std::string> found;
        for (const std::string& entry : log)
            if (entry.starts_with("write ")) found.push_back(entry);
        return found;
    }
};

}  // namespace cobaltine::testing
