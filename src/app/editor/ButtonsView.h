#pragma once
// ButtonsView: a mouse's buttons as a list of cards, one per section of the layout's groups, each
// row a `ButtonRow`, beside the 250-wide selection card. A click on a row selects its slot alone;
// a new selection (also from identify mode) scrolls its row into view.
#include <QScrollArea>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/ButtonRow.h"
#include "app/editor/InputMapEnvironment.h"
#include "app/editor/SelectionCard.h"
#include "app/view/RenderPass.h"

namespace cobaltine {

class ButtonsView : public QWidget {
  public:
    static constexpr int cardWidth = 250;
    static constexpr int spacing = 8;

    ButtonsView(InputMapEnvironment environment, std::shared_ptr<InputsModel> model,
                QWidget* parent = nullptr);

    [[nodiscard]] QScrollArea* list() const { return list_; }
    [[nodiscard]] SelectionCard* selectionCard() const { return card_; }
    // The row of a slot, null when it is not listed.
    [[nodiscard]] ButtonRow* row(int slot) const;
    [[nodiscard]] std::vector<std::string> sectionTitles() const { return titles_; }

  private:
    void render();

    InputMapEnvironment environment_;
    std::shared_ptr<InputsModel> model_;
    QScrollArea* list_;
    SelectionCard* card_;
    // What the list's cards were built for: each section's title and slots.
    std::vector<std::pair<std::string, std::vector<int>>> built_;
    std::vector<std::string> titles_;
    std::map<int, ButtonRow*> rows_;
    std::optional<int> scrolledTo_;
    std::unique_ptr<RenderPass> pass_;
};

}  // namespace cobaltine
