#pragma once
// InputArchiveDevice: an input-map device that can give stored assignment lists and save and
// read assignments in its driver's own file format.
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/Result.h"
#include "peripherals/input/InputEntry.h"
#include "peripherals/input/InputMapDevice.h"
#include "peripherals/input/InputSnapshot.h"

namespace cobaltine {

class InputArchiveDevice : public InputMapDevice {
  public:
    [[nodiscard]] virtual Result<std::optional<std::vector<InputEntry>>> inputSnapshot(
        InputSnapshot which, int set) = 0;
    [[nodiscard]] virtual Result<Bytes> inputArchive(const std::vector<InputEntry>& entries,
                                                     int set) = 0;
    [[nodiscard]] virtual Result<std::vector<InputEntry>> inputEntries(const Bytes& archive,
                                                                       int set) = 0;
};

}  // namespace cobaltine
