#pragma once
// JournaledDevice: a device whose memory writes go through the write journal.
#include <optional>

#include "peripherals/Result.h"
#include "peripherals/device/Connection.h"
#include "peripherals/files/Journal.h"
#include "peripherals/files/Recovery.h"

namespace cobaltine {

class JournaledDevice {
  public:
    virtual ~JournaledDevice() = default;

    [[nodiscard]] virtual Result<Journal::State> journalState() = 0;
    // Ends a pending journal's interrupted write whole (rolled back, or for a unit that shares
    // its store, completed or left untouched where its memory shows no cut), and says how.
    [[nodiscard]] virtual Result<Recovery> recoverJournal() = 0;
    // Keeps a journal that cannot be recovered under a numbered name, so writing can go on.
    [[nodiscard]] virtual Status setJournalAside() = 0;
    // A device reached over two connections that file their journals apart (a cable and a
    // receiver) recovers a journal only over the connection that wrote it, since the other
    // cannot tell whether the same unit is behind it. This names that connection while such a
    // journal of the other one is pending or unreadable; meanwhile no journaled region is
    // written here, and setJournalAside() keeps that journal aside. None for every other device.
    [[nodiscard]] virtual Result<std::optional<Connection>> journalElsewhere() {
        return std::optional<Connection>();
    }
};

}  // namespace cobaltine
