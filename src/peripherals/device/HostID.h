#pragma once
// HostID: an opaque identifier of a host (a computer or phone a multi-host device pairs with), as
// the device reports it. Host identifiers are Bluetooth addresses and the like, so the text never
// leaves the type: it prints, streams and formats only as "host", and no accessor returns it.
// Equality and hashing use the text.
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace cobaltine {

class HostID {
  public:
    explicit HostID(std::string value) : value_(std::move(value)) {}

    // What every text form of a host identifier shows.
    static constexpr std::string_view description = "host";

    friend bool operator==(const HostID&, const HostID&) = default;
    friend std::ostream& operator<<(std::ostream& out, const HostID&);
    friend struct std::hash<HostID>;

  private:
    std::string value_;
};

// Always "host".
[[nodiscard]] std::string toString(const HostID&);

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::HostID> {
    std::size_t operator()(const cobaltine::HostID& id) const noexcept {
        return std::hash<std::string>{}(id.value_);
    }
};

// Formats as "host", whatever width or alignment is asked for.
template <>
struct fmt::formatter<cobaltine::HostID> {
    constexpr auto parse(fmt::format_parse_context& context) {
        auto it = context.begin();
        while (it != context.end() && *it != '}')
            ++it;
        return it;
    }
    template <class Context>
    auto format(const cobaltine::HostID&, Context& context) const {
        return fmt::format_to(context.out(), "{}", cobaltine::HostID::description);
    }
};
