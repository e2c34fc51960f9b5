#pragma once
// Provenance: where a fact about a model was learnt. Driver model tables record it with every
// fact (Sourced), and only hardware-tested devices are listed as tested.
#include <string>
#include <variant>

namespace cobaltine {

struct Provenance {
    enum class Kind { officialTool, documentation, hardware, thirdParty, device };

    Kind kind;
    std::string note;  // empty for `device`

    static Provenance officialTool(std::string note) {
        return {Kind::officialTool, std::move(note)};
    }
    static Provenance documentation(std::string note) {
        return {Kind::documentation, std::move(note)};
    }
    static Provenance hardware(std::string note) { return {Kind::hardware, std::move(note)}; }
    static Provenance thirdParty(std::string note) { return {Kind::thirdParty, std::move(note)}; }
    static Provenance device() { return {Kind::device, {}}; }

    [[nodiscard]] bool isTrusted() const { return kind != Kind::thirdParty; }

    friend bool operator==(const Provenance&, const Provenance&) = default;
};

}  // namespace cobaltine
