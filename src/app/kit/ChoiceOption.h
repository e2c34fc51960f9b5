#pragma once
// One option of a choice control: the value handed back when it is picked and the text shown
// (already translated by the caller). Within one list the values are unique.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

namespace cobaltine {

template <class Value>
struct ChoiceOption {
    Value value;
    QString label;
};

// The position of `selection` among `options`; none when absent or matching no option.
template <class Value>
[[nodiscard]] std::optional<int> indexOf(const std::vector<ChoiceOption<Value>>& options,
                                         const std::optional<Value>& selection) {
    if (!selection) return std::nullopt;
    auto found = std::find_if(options.begin(), options.end(),
                              [&](const ChoiceOption<Value>& o) { return o.value == *selection; });
    if (found == options.end()) return std::nullopt;
    return static_cast<int>(found - options.begin());
}

template <class Value>
[[nodiscard]] QStringList labelsOf(const std::vector<ChoiceOption<Value>>& options) {
    QStringList labels;
    for (const auto& option : options)
        labels.push_back(option.label);
    return labels;
}

}  // namespace cobaltine
