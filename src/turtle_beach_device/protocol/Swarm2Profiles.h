#pragma once
// Swarm2::Profiles: which of a Swarm II mouse's profiles is active, how many there are and
// whether power saving is on; read from the profile reply and written with the profiles order.
#include <optional>

#include "peripherals/Bytes.h"
#include "turtle_beach_device/protocol/Swarm2Message.h"

namespace cobaltine::turtlebeach::Swarm2 {

class Profiles {
  public:
    // Count 1 to 5 and the active index below it, else none.
    [[nodiscard]] static std::optional<Profiles> make(int active, int count, bool saving);
    // From an accepted profile reply (6 bytes): byte 3 the active index, byte 4 the count in its
    // low nibble and power saving in its high one (0x0 off, 0x1 or 0xF on); none for anything
    // else or a shorter reply.
    [[nodiscard]] static std::optional<Profiles> fromReply(ByteView reply);

    [[nodiscard]] int active() const { return active_; }
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] bool saving() const { return saving_; }

    // The profiles order: [active | 0x80, (saving ? 0x10 : 0) | count, c], with c making the
    // order code and the payload add up to 0 modulo 256. Saving is always written as 0x1.
    [[nodiscard]] Message order() const;

    friend bool operator==(const Profiles&, const Profiles&) = default;

  private:
    Profiles(int active, int count, bool saving)
        : active_(active), count_(count), saving_(saving) {}
    int active_;
    int count_;
    bool saving_;
};

}  // namespace cobaltine::turtlebeach::Swarm2
