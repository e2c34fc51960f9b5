#pragma once
// The arrangement of the panel's movable cards: which cards a device shows, where a dragged card
// lands, the order a move stores (the cards a device does not show go behind the shown ones),
// the drop marker's place and the context menu's states.
#include <optional>
#include <vector>

#include "app/panel/CardFrames.h"
#include "app/state/PanelCard.h"
#include "store/DeviceStore.h"

namespace cobaltine {

// Whether the device shows the card.
[[nodiscard]] bool isAvailable(PanelCard card, const DeviceStore::Device& device);
// The cards of the stored order that the device shows, in that order.
[[nodiscard]] std::vector<PanelCard> visibleCards(const std::vector<PanelCard>& order,
                                                  const DeviceStore::Device& device);

// The position among the other visible cards at which the dragged card lands: how many of them
// have a recorded frame whose centre lies above the dragged card's recorded centre moved by the
// translation (no recorded frame for the dragged card: from 0).
[[nodiscard]] int landing(PanelCard card, double translation, const std::vector<PanelCard>& cards,
                          const CardFrames& frames);

// The order stored when the card is placed at the index among the other visible cards: those
// cards with it inserted (at the end when the index is past them), then the stored cards not
// shown, in stored order. None for a negative index: moving the first card up stores nothing.
[[nodiscard]] std::optional<std::vector<PanelCard>> placed(PanelCard card, int index,
                                                           const std::vector<PanelCard>& cards,
                                                           const std::vector<PanelCard>& stored);

enum class CardMove { up, down };
// The order stored by moving the card one place; none when nothing is to be stored.
[[nodiscard]] std::optional<std::vector<PanelCard>> moved(PanelCard card, CardMove move,
                                                          const std::vector<PanelCard>& cards,
                                                          const std::vector<PanelCard>& stored);

// Where the drop marker's centre line goes, in the column's coordinates: 4 above the card the
// dragged one would land before, or 4 below the last other card. None when it is not drawn.
[[nodiscard]] std::optional<double> markerY(PanelCard card, double translation,
                                            const std::vector<PanelCard>& cards,
                                            const CardFrames& frames);

// The context menu of one card.
struct CardMenu {
    bool canMoveUp = false;
    bool canMoveDown = false;
    bool canRestore = false;  // the stored order is not the default one

    friend bool operator==(const CardMenu&, const CardMenu&) = default;
};
[[nodiscard]] CardMenu cardMenu(PanelCard card, const std::vector<PanelCard>& cards,
                                const std::vector<PanelCard>& stored);

}  // namespace cobaltine
