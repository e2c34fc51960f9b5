#pragma once
// KeyboardDrawing: the painted keyboard: its keys (`KeyCapButton`), then its round controls
// (`ClusterControl`), each placed at its offset from the top-left corner. It keeps the
// arrangement's aspect ratio (its height follows its width), and on every new width asks its
// owner to lay it out again, since the key unit is the width over the arrangement's width.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/editor/ClusterControl.h"
#include "app/editor/KeyCapButton.h"

namespace cobaltine {

class KeyboardDrawing : public QWidget {
  public:
    KeyboardDrawing(SelectSlot select, std::function<void()> relayout, QWidget* parent = nullptr);

    // Shows the caps and clusters made for the current width's unit.
    void draw(std::optional<double> aspectRatio, const std::vector<KeysPageModel::Cap>& caps,
              const std::vector<KeysPageModel::Cluster>& clusters, double unit);

    [[nodiscard]] const std::vector<KeyCapButton*>& keys() const { return keys_; }
    [[nodiscard]] const std::vector<ClusterControl*>& clusters() const { return clusters_; }
    // The key of a slot, null when it is not drawn.
    [[nodiscard]] KeyCapButton* key(int slot) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return aspectRatio_.has_value(); }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    SelectSlot select_;
    std::function<void()> relayout_;
    std::optional<double> aspectRatio_;
    std::vector<KeyCapButton*> keys_;
    std::vector<ClusterControl*> clusters_;
};

}  // namespace cobaltine
