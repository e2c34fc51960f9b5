#pragma once
// JournaledDevice: a device whose memory writes go through the write journal.
#include "peripherals/Result.h"
#include "peripherals/files/Journal.h"

namespace cobaltine {

class JournaledDevice {
  public:
    virtual ~JournaledDevice() = default;

    [[nodiscard]] virtual Result<Journal::State> journalState() = 0;
    // Rolls a pending journal back onto the device.
    [[nodiscard]] virtual Status recoverJournal() = 0;
    // Keeps a journal that cannot be recovered under a numbered name, so writing can go on.
    [[nodiscard]] virtual Status setJournalAside() = 0;
};

}  // namespace cobaltine
