#pragma once
// MainSection: the pages the main window can show: one of the selected device's sections, or one
// of the application's own pages. Two sections are equal when they are the same page and, for a
// device page, the same device section.
#include <cstddef>
#include <functional>
#include <optional>

#include "peripherals/device/DeviceSection.h"

namespace cobaltine {

class MainSection {
  public:
    enum class Kind { device, summary, software, general, permissions, protocols, about };

    [[nodiscard]] static constexpr MainSection device(DeviceSection section) {
        return MainSection(Kind::device, section);
    }
    static const MainSection summary;
    static const MainSection software;
    static const MainSection general;
    static const MainSection permissions;
    static const MainSection protocols;
    static const MainSection about;

    [[nodiscard]] constexpr Kind kind() const { return kind_; }
    // The device section of a device page; none for the application's pages.
    [[nodiscard]] constexpr std::optional<DeviceSection> deviceSection() const { return section_; }

    friend constexpr bool operator==(const MainSection&, const MainSection&) = default;

  private:
    constexpr MainSection(Kind kind, std::optional<DeviceSection> section)
        : kind_(kind), section_(section) {}
    Kind kind_;
    std::optional<DeviceSection> section_;
};

inline constexpr MainSection MainSection::summary{Kind::summary, std::nullopt};
inline constexpr MainSection MainSection::software{Kind::software, std::nullopt};
inline constexpr MainSection MainSection::general{Kind::general, std::nullopt};
inline constexpr MainSection MainSection::permissions{Kind::permissions, std::nullopt};
inline constexpr MainSection MainSection::protocols{Kind::protocols, std::nullopt};
inline constexpr MainSection MainSection::about{Kind::about, std::nullopt};

}  // namespace cobaltine

template <>
struct std::hash<cobaltine::MainSection> {
    std::size_t operator()(const cobaltine::MainSection& section) const noexcept {
        std::size_t kind = static_cast<std::size_t>(section.kind());
        std::size_t device = section.deviceSection() ? caseIndex(*section.deviceSection()) + 1 : 0;
        return kind * 31 + device;
    }
};
