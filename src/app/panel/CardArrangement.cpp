/*
 * Decides which cards a device shows and computes new card orders without touching widgets or
 * storing anything. A drag goes through landing, which turns a distance into an index, and then
 * placed, which turns the index into an order; a one-step move enters placed directly. markerY
 * calls the same landing, so the marker shows where the drop will go. Indexes count the shown
 * cards without the moved one.
 */
#include "app/panel/CardArrangement.h"

#include <algorithm>

#include "app/state/AppState.h"

namespace cobaltine {

namespace {

constexpr double markerGap = 4;

bool hasAudioCardSetting(const AudioState& audio) {
    // Audio state holding none of these three settings does not bring up the card.
    for (const AudioSetting setting :
         {AudioSetting::noiseCancelling, AudioSetting::voicePrompts, AudioSetting::sidetone}) {
        if (audio.settings.contains(setting)) return true;
    }
    return false;
}

std::vector<PanelCard> without(PanelCard card, const std::vector<PanelCard>& cards) {
    std::vector<PanelCard> rest;
    for (const PanelCard other : cards) {
        if (other != card) rest.push_back(other);
    }
    return rest;
}

}  // namespace

bool isAvailable(PanelCard card, const DeviceStore::Device& device) {
    const DeviceState& state = device.state;
    const bool isKeyboard = device.kind == PeripheralKind::keyboard;
    switch (card) {
        case PanelCard::pointer:
            // state.rate alone opens just one card: the keyboard card on a keyboard, this one on
            // any other kind.
            return state.pointer || (state.rate && !isKeyboard);
        case PanelCard::keyboard:
            return state.switches || (state.rate && isKeyboard);
        case PanelCard::analog:
            return state.keys.has_value();
        case PanelCard::audio:
            return state.audio && hasAudioCardSetting(*state.audio);
        case PanelCard::lighting:
            return state.lighting.has_value();
        case PanelCard::wheel:
            return state.wheel.has_value();
        case PanelCard::sensor:
            return state.sensor && !state.sensor->settings.empty();
        case PanelCard::receiver:
            return state.indicators.has_value();
        case PanelCard::power:
            return state.power.has_value();
    }
    return false;
}

std::vector<PanelCard> visibleCards(const std::vector<PanelCard>& order,
                                    const DeviceStore::Device& device) {
    std::vector<PanelCard> cards;
    for (const PanelCard card : order) {
        if (isAvailable(card, device)) cards.push_back(card);
    }
    return cards;
}

int landing(PanelCard card, double translation, const std::vector<PanelCard>& cards,
            const CardFrames& frames) {
    const auto own = frames.byCard.find(card);
    const double origin = own == frames.byCard.end() ? 0 : own->second.center().y();
    int count = 0;
    // With centres A 50, B 150 and C 250, dragging A by 120 puts it at 170: only B lies above, so
    // the result is 1 and placed gives B, A, C.
    for (const PanelCard other : cards) {
        if (other == card) continue;
        const auto frame = frames.byCard.find(other);
        if (frame != frames.byCard.end() && frame->second.center().y() < origin + translation) {
            ++count;
        }
    }
    return count;
}

std::optional<std::vector<PanelCard>> placed(PanelCard card, int index,
                                             const std::vector<PanelCard>& cards,
                                             const std::vector<PanelCard>& stored) {
    // Must come before the cast below, where -1 would become a huge index and be clamped to the
    // end.
    if (index < 0) return std::nullopt;
    std::vector<PanelCard> order = without(card, cards);
    const auto at = std::min<std::size_t>(static_cast<std::size_t>(index), order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), card);
    // Hidden cards lose their old place between shown ones: stored A, H, B with A and B shown
    // becomes B, A, H when A moves down.
    for (const PanelCard hidden : stored) {
        if (std::ranges::find(cards, hidden) == cards.end()) order.push_back(hidden);
    }
    return order;
}

std::optional<std::vector<PanelCard>> moved(PanelCard card, CardMove move,
                                            const std::vector<PanelCard>& cards,
                                            const std::vector<PanelCard>& stored) {
    const auto found = std::ranges::find(cards, card);
    if (found == cards.end()) return std::nullopt;
    const int position = static_cast<int>(found - cards.begin());
    // The position in the full list serves as the index without the card: in A, B, C, moving B
    // down asks for 2 in A, C and gives A, C, B. The last card moved down is clamped and keeps its
    // place.
    return placed(card, move == CardMove::up ? position - 1 : position + 1, cards, stored);
}

std::optional<double> markerY(PanelCard card, double translation,
                              const std::vector<PanelCard>& cards, const CardFrames& frames) {
    const auto own = frames.byCard.find(card);
    if (own == frames.byCard.end() || own->second.height() <= 0) return std::nullopt;
    const std::vector<PanelCard> others = without(card, cards);
    if (others.empty()) return std::nullopt;
    const auto index = static_cast<std::size_t>(landing(card, translation, cards, frames));
    if (index < others.size()) {
        const auto next = frames.byCard.find(others[index]);
        if (next == frames.byCard.end()) return std::nullopt;
        return next->second.top() - markerGap;
    }
    // Here the index equals the number of other cards, so the dragged one lands behind them all.
    const auto last = frames.byCard.find(others.back());
    if (last == frames.byCard.end()) return std::nullopt;
    return last->second.bottom() + markerGap;
}

CardMenu cardMenu(PanelCard card, const std::vector<PanelCard>& cards,
                  const std::vector<PanelCard>& stored) {
    // A single card is both front and back, so it can move neither way.
    return {.canMoveUp = !cards.empty() && cards.front() != card,
            .canMoveDown = !cards.empty() && cards.back() != card,
            .canRestore = stored != AppState::defaultCards()};
}

}  // namespace cobaltine
