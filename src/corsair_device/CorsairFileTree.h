#pragma once
// CorsairFileTree: the file access of one edit inside one BragiLink::files call, with the
// reference counts of every profile's files computed once, from the files as they were before
// the edit wrote anything.
#include "corsair_device/BragiLink.h"
#include "corsair_device/files/BragiProfile.h"
#include "peripherals/Result.h"

namespace cobaltine::corsair {

class CorsairFileTree {
  public:
    explicit CorsairFileTree(BragiLink::Files& files) : files_(files) {}

    [[nodiscard]] BragiLink::Files& files() const { return files_; }
    // Computed on first need and reused for the rest of the edit.
    [[nodiscard]] Result<const BragiProfile::Uses*> known();

  private:
    BragiLink::Files& files_;
    std::optional<BragiProfile::Uses> known_;
};

}  // namespace cobaltine::corsair
