#pragma once
// SelectionCard: the card under a device's buttons or keyboard drawing that edits the selected
// slot: the action editor of the one selected slot (disabled while the map cannot be edited),
// else the number of selected slots, else the hint; then the extra view (only while the map can
// be edited); then a footnote: the card's explanation, or why the map cannot be edited. It
// renders again whenever what it read of the model changes (the hint, the explanation and the
// slot's name included), and makes the editor anew when another slot is selected, so a waiting
// confirmation does not carry over.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/editor/ActionEditor.h"
#include "app/inputs/InputsModel.h"
#include "app/kit/Card.h"
#include "app/kit/KitLabel.h"
#include "app/view/RenderPass.h"
#include "runtime/Executor.h"

namespace cobaltine {

class SelectionCard : public QWidget {
  public:
    // The display name of a slot's entry.
    using Name = std::function<QString(const InputEntry& entry)>;
    // The localization key of a text, read at every rendering.
    using Key = std::function<std::string()>;

    SelectionCard(Executor& executor, std::shared_ptr<InputsModel> model, Key hint, Key explanation,
                  Name name, QWidget* extra = nullptr, QWidget* parent = nullptr);
    // With texts that never change.
    SelectionCard(Executor& executor, std::shared_ptr<InputsModel> model, const std::string& hint,
                  const std::string& explanation, Name name, QWidget* extra = nullptr,
                  QWidget* parent = nullptr);

    // The editor of the selected slot, else null.
    [[nodiscard]] ActionEditor* editor() const { return editor_; }
    // The count or the hint, hidden while the editor shows.
    [[nodiscard]] KitLabel* selectionText() const { return selectionText_; }
    [[nodiscard]] KitLabel* hintText() const { return hintText_; }
    [[nodiscard]] KitLabel* footnote() const { return footnote_; }
    [[nodiscard]] QWidget* extra() const { return extra_; }

  private:
    void render();

    std::shared_ptr<InputsModel> model_;
    Key hint_;
    Key explanation_;
    Name name_;
    Card* card_;
    QWidget* slotPlace_;
    ActionEditor* editor_ = nullptr;
    KitLabel* selectionText_;
    KitLabel* hintText_;
    QWidget* extra_;
    KitLabel* footnote_;
    std::unique_ptr<RenderPass> pass_;
};

}  // namespace cobaltine
