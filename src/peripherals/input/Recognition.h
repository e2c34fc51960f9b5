#pragma once
// Recognition: how a model was recognised: from a known-model table, by what its protocol
// declares, or not at all.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace cobaltine {

class Recognition {
  public:
    enum class Case : std::uint8_t { table, protocolDeclared, unknown };

    static const Recognition table;             // the model is in a known-model table
    static const Recognition protocolDeclared;  // not in a table, but its protocol identifies it
    static const Recognition unknown;           // neither

    [[nodiscard]] static constexpr Recognition of(bool isInTable, bool protocolIdentifies) {
        if (isInTable) return Recognition(Case::table);
        return Recognition(protocolIdentifies ? Case::protocolDeclared : Case::unknown);
    }

    [[nodiscard]] constexpr Case kind() const { return kind_; }
    [[nodiscard]] constexpr bool isRecognized() const { return kind_ != Case::unknown; }

    friend constexpr bool operator==(const Recognition&, const Recognition&) = default;

  private:
    constexpr explicit Recognition(Case kind) : kind_(kind) {}
    Case kind_;
};

inline constexpr Recognition Recognition::table{Case::table};
inline constexpr Recognition Recognition::protocolDeclared{Case::protocolDeclared};
inline constexpr Recognition Recognition::unknown{Case::unknown};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::Recognition> {
    std::size_t operator()(const cobaltine::Recognition& r) const noexcept {
        return static_cast<std::size_t>(r.kind());
    }
};
