#pragma once
// CorsairWriteSpan: where the state-changing requests of one journaled write lie among the
// requests a Bragi emulator received: how many there were, and which of them wrote files. The
// journal is on disk from before the first file write until after the last, so a power cut after
// k state-changing requests leaves it pending exactly when k falls in that span.
#include <cstdint>
#include <optional>
#include <vector>

#include "emulators/corsair/BragiEmulator.h"

namespace cobaltine::corsair {

struct CorsairWriteSpan {
    int total = 0;
    std::optional<int> firstFileWrite;
    int lastFileWrite = -1;

    // Property sets, file writes, creations and deletions.
    [[nodiscard]] static bool changesState(std::uint8_t order) {
        return order == 0x01 || writesFile(order);
    }
    [[nodiscard]] static bool writesFile(std::uint8_t order) {
        return order == 0x06 || order == 0x07 || order == 0x0B || order == 0x0C;
    }
    [[nodiscard]] static CorsairWriteSpan of(const std::vector<BragiEmulator::Request>& requests) {
        CorsairWriteSpan span;
        for (const auto& request : requests) {
            if (!changesState(request.order)) continue;
            if (writesFile(request.order)) {
                if (!span.firstFileWrite) span.firstFileWrite = span.total;
                span.lastFileWrite = span.total;
            }
            ++span.total;
        }
        return span;
    }
    // Whether a power cut after `k` state-changing requests finds the journal written.
    [[nodiscard]] bool isJournaledAt(int k) const {
        return firstFileWrite && k >= *firstFileWrite && k <= lastFileWrite;
    }
};

}  // namespace cobaltine::corsair
