// Feeds arbitrary bytes to the button file reader. Whatever it accepts must be written, read back
// as the same blocks in the same order, and written again as the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "razer_device/ButtonFiles.h"

using namespace cobaltine;
using namespace cobaltine::razer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto entries = ButtonFiles::entries(ByteView(data, size));
    if (!entries) return 0;
    const auto written = ButtonFiles::data(*entries);
    if (!written) std::abort();
    const auto reread = ButtonFiles::entries(*written);
    if (!reread || reread->size() != entries->size()) std::abort();
    for (std::size_t i = 0; i < entries->size(); ++i)
        if ((*reread)[i].id != (*entries)[i].id ||
            (*reread)[i].action.block() != (*entries)[i].action.block())
            std::abort();
    if (ButtonFiles::data(*reread) != written) std::abort();
    return 0;
}
