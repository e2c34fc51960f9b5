/*
 * Parses the typed text and works out the values to commit, without changing its own state when
 * asked. Only update and type alter what is held.
 */
#include "app/cards/StageFieldModel.h"

#include <cctype>

#include "app/cards/Steps.h"

namespace cobaltine {
namespace {

// A whole number in plain decimal digits, with an optional sign and surrounding spaces. Its size
// is not limited: the range clamps it.
std::optional<double> wholeNumber(const std::string& text) {
    std::size_t at = 0;
    std::size_t end = text.size();
    // The cast is needed because isspace is undefined for negative char values.
    while (at < end && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    while (end > at && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0)
        --end;
    bool negative = false;
    if (at < end && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // Empty text, spaces alone and a lone sign all end here.
    if (at == end) return std::nullopt;
    double value = 0;
    for (; at < end; ++at) {
        if (text[at] < '0' || text[at] > '9') return std::nullopt;
        // For "400" this gives 4, 40, 400; a double takes lengths that would overflow an int.
        value = value * 10 + (text[at] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

StageFieldModel::StageFieldModel(int dpi, DPIRange range)
    : dpi_(dpi), range_(std::move(range)), text_(std::to_string(dpi)) {}

bool StageFieldModel::update(int dpi, const DPIRange& range) {
    // The range is stored even when the value is unchanged, since submit and step depend on it.
    range_ = range;
    if (dpi == dpi_) return false;
    dpi_ = dpi;
    text_ = std::to_string(dpi);
    return true;
}

std::optional<int> StageFieldModel::submit() const {
    const auto number = wholeNumber(text_);
    if (!number) return std::nullopt;
    return range_.nearest(*number);
}

// Steps start from the committed value, not from text still being typed.
std::optional<int> StageFieldModel::step(StepDirection direction) const {
    return dpiStep(range_, dpi_, direction);
}

}  // namespace cobaltine
