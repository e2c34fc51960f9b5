#pragma once
// AppState: what the delegate, the main window and the panel share: the main window's page,
// whether the panel is pinned, and the order of the panel's movable cards. Observed: a view
// that read a property while rendering renders again when it changes. Only the card order
// outlives the run, in the user defaults under "panel.cards". The input editor's model of the
// selected device is held here while the main window keeps one.
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/inputs/InputsModel.h"
#include "app/state/MainSection.h"
#include "app/state/PanelCard.h"
#include "store/Defaults.h"
#include "store/Observation.h"

namespace cobaltine {

class AppState {
  public:
    static constexpr std::string_view cardsKey = "panel.cards";

    // Reads the card order: the stored cards that exist, each once, in stored order, then
    // every card not stored, in declaration order.
    explicit AppState(Defaults& defaults);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // All nine cards in declaration order: the panel's first order.
    [[nodiscard]] static std::vector<PanelCard> defaultCards();

    [[nodiscard]] const std::optional<MainSection>& section() const { return section_.get(); }
    void setSection(std::optional<MainSection> section) { section_.set(section); }

    [[nodiscard]] bool isPinned() const { return isPinned_.get(); }
    void setPinned(bool isPinned) { isPinned_.set(isPinned); }

    // Replaced, never cleared, by the main window when the selected device changes.
    [[nodiscard]] const std::shared_ptr<InputsModel>& inputs() const { return inputs_.get(); }
    void setInputs(std::shared_ptr<InputsModel> inputs) { inputs_.set(std::move(inputs)); }

    [[nodiscard]] const std::vector<PanelCard>& cards() const { return cards_.get(); }
    // Writes the whole order to the defaults every time; observers hear of it only when it
    // changed.
    void setCards(std::vector<PanelCard> cards);

  private:
    Defaults& defaults_;
    ObservationRegistrar registrar_;
    Observed<std::optional<MainSection>> section_;
    Observed<bool> isPinned_;
    Observed<std::shared_ptr<InputsModel>> inputs_;
    Observed<std::vector<PanelCard>> cards_;
};

}  // namespace cobaltine
