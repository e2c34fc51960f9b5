#pragma once
// ReceiverCard: the card of a receiver's status lights: the receiver's drawing and, beside it,
// one drop-down per light offering the device's modes, all in the lock of the indicator setting.
// Choosing a mode writes the modes of every light. A redraw with the same lights and options
// updates the card in place.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/cards/CardEnvironment.h"
#include "app/cards/ReceiverCardModel.h"
#include "app/kit/Dropdown.h"

namespace cobaltine {

class Card;
class ReceiverGlyph;

class ReceiverCard : public QWidget {
  public:
    // `readings` are the selected device's battery and polling rate; `lock` the indicator
    // setting's lock.
    ReceiverCard(const IndicatorState& indicators, ReceiverCardModel::Readings readings,
                 std::optional<Lock> lock, const CardEnvironment& environment,
                 QWidget* parent = nullptr);

    void update(const IndicatorState& indicators, ReceiverCardModel::Readings readings,
                std::optional<Lock> lock);

    [[nodiscard]] ReceiverGlyph* glyph() const { return glyph_; }
    [[nodiscard]] const std::vector<Dropdown<IndicatorMode>*>& pickers() const { return pickers_; }
    [[nodiscard]] Lockable* lockable() const { return lockable_; }

    static constexpr int spacing = 14;
    static constexpr int rowSpacing = 8;

  private:
    void build();

    IndicatorState indicators_;
    ReceiverCardModel::Readings readings_;
    std::optional<Lock> lock_;
    CardEnvironment environment_;
    Card* card_ = nullptr;
    ReceiverGlyph* glyph_ = nullptr;
    Lockable* lockable_ = nullptr;
    std::vector<Dropdown<IndicatorMode>*> pickers_;
};

}  // namespace cobaltine
