#pragma once
// ReportFileName: the name a report file is written under, made from the device's name, which is
// outside text (a Bluetooth name may hold "/" or ".."). Slashes and control characters become
// "_", ill-formed UTF-8 is repaired, a "." that follows another "." or starts the name becomes
// "_", as does a final one, and the name is cut on a character boundary so that it fits one path
// component with the extension. What it gives always passes the store's name rules.
#include <string>
#include <string_view>

namespace cobaltine {

struct ReportFileName {
    static constexpr std::string_view extension = ".txt";
    // The longest file name, extension included, in bytes.
    static constexpr std::size_t maximumBytes = 255;

    // The name without its extension; "Cobaltine" for nothing usable.
    [[nodiscard]] static std::string stem(std::string_view text);
    // The stem followed by ".txt".
    [[nodiscard]] static std::string file(std::string_view text);
};

}  // namespace cobaltine
