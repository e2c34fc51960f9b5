/*
 * Loads the panel's card order from the user defaults once, at construction, and from then on
 * writes it back whenever it is set. `storedCards` repairs what it reads, so the panel starts with
 * a full order whatever was stored.
 */
#include "app/state/AppState.h"

#include <algorithm>

#include "runtime/Log.h"

namespace cobaltine {

namespace {

std::vector<PanelCard> storedCards(const Defaults& defaults) {
    std::vector<PanelCard> cards;
    auto stored = defaults.data(AppState::cardsKey);
    // An absent value stops at the first test and is not logged. An empty array passes as a list
    // of names and yields the default order.
    bool isListOfNames =
        stored && stored->is_array() &&
        std::ranges::all_of(*stored, [](const nlohmann::json& name) { return name.is_string(); });
    if (stored && !isListOfNames)
        Log("defaults")
            .notice("\"{}\" holds {}, which is no list of cards; the first order is used",
                    AppState::cardsKey, stored->dump().substr(0, 200));
    if (isListOfNames) {
        for (const auto& name : *stored) {
            auto card = fromText<PanelCard>(name.get<std::string>());
            // A name that is no card is forgotten; a card named twice is kept where it comes
            // first, so the panel never shows one card twice.
            if (!card)
                Log("defaults")
                    .notice("\"{}\" names \"{}\", which is no card; it is left out",
                            AppState::cardsKey, name.get<std::string>());
            if (card && std::ranges::find(cards, *card) == cards.end()) cards.push_back(*card);
        }
    }
    // Adds the cards not named: a stored ["audio", "wheel", "audio"] gives audio, wheel, then
    // pointer, keyboard, analog, lighting, sensor, receiver and power.
    for (PanelCard card : allCases<PanelCard>())
        if (std::ranges::find(cards, card) == cards.end()) cards.push_back(card);
    return cards;
}

}  // namespace

AppState::AppState(Defaults& defaults)
    : defaults_(defaults),
      section_(registrar_, MainSection::device(DeviceSection::inputs)),
      isPinned_(registrar_, false),
      inputs_(registrar_, nullptr),
      cards_(registrar_, storedCards(defaults)) {}

std::vector<PanelCard> AppState::defaultCards() {
    auto all = allCases<PanelCard>();
    return {all.begin(), all.end()};
}

// The order is taken as given; duplicates and gaps are repaired when it is next loaded.
void AppState::setCards(std::vector<PanelCard> cards) {
    nlohmann::json names = nlohmann::json::array();
    for (PanelCard card : cards)
        names.push_back(std::string(toText(card)));
    defaults_.setData(cardsKey, names);
    cards_.set(std::move(cards));
}

}  // namespace cobaltine
