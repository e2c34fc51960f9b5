#pragma once
// Recovery: how the recovery of an interrupted write ended. Each outcome leaves the device
// running what its memory holds.
//   rolledBack: every region got its previous bytes back and was settled with them.
//   completed:  the memory already held the whole new side; nothing was written, and every step
//               was settled as after its write.
//   untouched:  the memory held the whole old side; nothing was written or settled.
// A unit with a serial always rolls back; a unit that shares its store with the other units of
// its model is only written when its memory shows the cut write itself.
#include <string_view>

namespace cobaltine {

enum class Recovery { rolledBack, completed, untouched };

[[nodiscard]] constexpr std::string_view toText(Recovery recovery) {
    switch (recovery) {
        case Recovery::rolledBack:
            return "rolledBack";
        case Recovery::completed:
            return "completed";
        case Recovery::untouched:
            return "untouched";
    }
    return "rolledBack";
}

}  // namespace cobaltine
