#pragma once
// HIDPP::Noticed: which feature sits at which feature index, as far as the mouse object has looked
// features up, so that unsolicited reports can be routed by their feature index. Shared by the
// mouse object (which learns) and its notice stream's thread (which reads); every access holds
// the lock, and nothing else is called while it is held. Entries are never removed.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "logitech_device/protocol/Feature.h"
#include "peripherals/Bytes.h"

namespace cobaltine::logitech::HIDPP {

class Noticed {
  public:
    // An event of a learnt feature: its device index, feature and event number.
    struct Notice {
        std::uint8_t device = 0;
        Feature feature = Feature::root;
        std::uint8_t number = 0;
        friend bool operator==(const Notice&, const Notice&) = default;
    };

    // The features whose unsolicited reports are routed, with the event numbers accepted for
    // each. Built once.
    [[nodiscard]] static const std::map<Feature, std::set<std::uint8_t>>& events();

    // Records that `feature` sits at `index`; nothing for index 0 or a feature without events.
    void learn(Feature feature, std::uint8_t index);
    // The notice `report` carries, when it is an event of a learnt feature with an accepted
    // event number.
    [[nodiscard]] std::optional<Notice> notice(ByteView report) const;

  private:
    mutable std::mutex lock_;
    std::map<std::uint8_t, Feature> features_;
};

}  // namespace cobaltine::logitech::HIDPP
