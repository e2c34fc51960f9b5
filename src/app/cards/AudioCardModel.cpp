/*
 * Holds the audio card's decisions apart from its widgets: which settings get a row, the order of
 * a setting's options, the text key of a level and what a typed name becomes. The functions keep
 * no state and return new values.
 */
#include "app/cards/AudioCardModel.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>

namespace cobaltine {

namespace {

// In the order of NamedLevel's cases: adaptive ranks before wind.
constexpr std::array<int, 7> ranks{0, 1, 2, 3, 5, 4, 6};

// Every option without a level label ranks after all levels.
constexpr int unranked = 7;

// The name limit counts UTF-8 bytes, while QString counts UTF-16 units: a precomposed "é" is 1
// unit but 2 bytes.
qsizetype utf8Length(const QString& text) {
    return text.toUtf8().size();
}

}  // namespace

std::vector<AudioSetting> AudioCardModel::rows(const AudioState& audio,
                                               const std::vector<AudioSetting>& shown) {
    std::vector<AudioSetting> rows;
    for (AudioSetting setting : shown)
        if (audio.settings.contains(setting)) rows.push_back(setting);
    return rows;
}

// The table is indexed by the case's number, so it needs one entry per case: case 4 ranks 5 and
// case 5 ranks 4.
int AudioCardModel::rank(NamedLevel level) {
    return ranks[static_cast<std::size_t>(level)];
}

Adjustable AudioCardModel::ordered(const Adjustable& choice,
                                   const std::map<int, ChoiceLabel>& labels) {
    const auto* options = std::get_if<Adjustable::Options>(&choice.allowed);
    if (options == nullptr) return choice;
    const bool isLabelled = std::any_of(options->values.begin(), options->values.end(),
                                        [&](int v) { return labels.contains(v); });
    if (!isLabelled) return choice;
    const auto rankOf = [&](int value) {
        const auto found = labels.find(value);
        if (found == labels.end()) return unranked;
        const auto* level = std::get_if<NamedLevel>(&found->second.label);
        return level != nullptr ? rank(*level) : unranked;
    };
    std::vector<int> values = options->values;
    // The sort is stable, so options of equal rank, such as languages at 7, stay in the device's
    // order. Values 0, 1 and 2 with ranks 5, 4 and 7 come out as 1, 0, 2.
    std::stable_sort(values.begin(), values.end(),
                     [&](int a, int b) { return rankOf(a) < rankOf(b); });
    Adjustable result = choice;
    result.allowed = Adjustable::Options{std::move(values)};
    result.isBounded = true;
    return result;
}

std::optional<std::string> AudioCardModel::levelKey(const ChoiceLabel& label) {
    const auto* level = std::get_if<NamedLevel>(&label.label);
    if (level == nullptr) return std::nullopt;
    return "audio.level." + std::string(toText(*level));
}

std::optional<AudioCardModel::NameCommit> AudioCardModel::commitName(const std::string& edited,
                                                                     const EditableName& name) {
    if (name.maximumBytes < 1) return std::nullopt;
    QString text = QString::fromStdString(edited).trimmed();
    // Cut at the last character boundary (a whole user-perceived character) while too long.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    // With a limit of 4, "caféé" (7 bytes) is cut to "café" (5) and then to "caf" (3). The finder
    // keeps the full text, whose boundaries still hold for the shortened one.
    while (utf8Length(text) > name.maximumBytes) {
        boundaries.setPosition(static_cast<int>(text.size()));
        const auto previous = boundaries.toPreviousBoundary();
        if (previous < 0) {
            text.clear();
            break;
        }
        text.truncate(previous);
    }
    NameCommit commit{text.toStdString(), std::nullopt};
    // An empty or unchanged name is returned for display but carries no action.
    if (!commit.shown.empty() && commit.shown != name.value)
        commit.action = StoreAction::SetDeviceName{commit.shown};
    return commit;
}

}  // namespace cobaltine
