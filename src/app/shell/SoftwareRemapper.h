#pragma once
// SoftwareRemapper: the software mouse-button remapper, as the shell holds it. Stand-in until the
// remapper is built: switched off, so the software keys it is given stay off too.
#include <memory>

#include "store/SoftwareKeyboards.h"

namespace cobaltine {

class SoftwareRemapper {
  public:
    explicit SoftwareRemapper(std::shared_ptr<SoftwareKeyboards> keyboards)
        : keyboards_(std::move(keyboards)) {}

    [[nodiscard]] bool isEnabled() const { return false; }

  private:
    std::shared_ptr<SoftwareKeyboards> keyboards_;
};

}  // namespace cobaltine
