/*
 * Holds the catalogue of known VIA keyboards as data and turns compact rows of caps into
 * positioned keys. The table is built on the first call of all(), which runs the row description
 * through arrangement() and attaches the shared list of named keycodes. Later calls return the
 * same table. Layer names are stored per layer, and the base layers are worked out from them on
 * request.
 */
#include "via_device/ViaModels.h"

#include <utility>

namespace cobaltine::via {

namespace {

using K = ViaModels::Key;
using B = ViaModels::Below;

// Each row spans 15 units. Slot 37 is two rows tall: it starts at 13.5 and its inset of 0.25 puts
// its lower part at 13.75, just where the 1.75 + 12 units of the next row end. In the last row the
// half-height slot 53 shares its column with slot 89 below it.
std::vector<std::vector<ViaModels::Cap>> b1ProRows() {
    constexpr double f = 15.0 / 14.0;  // the function row's 14 keys share 15 units
    return {
        {K{131, f}, K{20, f}, K{58, f}, K{32, f}, K{22, f}, K{38, f}, K{74, f}, K{41, f}, K{42, f},
         K{43, f}, K{46, f}, K{44, f}, K{61, f}, K{98, f}},
        {K{17}, K{18}, K{33}, K{19}, K{60}, K{30}, K{31}, K{95}, K{96}, K{97}, K{100}, K{24}, K{25},
         K{26, 2}},
        {K{5, 1.5}, K{10}, K{8}, K{9}, K{13}, K{14}, K{59}, K{55}, K{21}, K{40}, K{29}, K{78},
         K{79}, K{37, 1.5, 2, 0.25}},
        {K{107, 1.75}, K{4}, K{6}, K{7}, K{2}, K{35}, K{116}, K{28}, K{56}, K{27}, K{113}, K{115},
         K{117}},
        {K{16, 1.25}, K{76}, K{0}, K{15}, K{1}, K{12}, K{11}, K{132}, K{137}, K{136}, K{134},
         K{135}, K{105, 2.75}},
        {K{23, 1.25}, K{64, 1.25}, K{125, 1.25}, K{3, 6.25}, K{72}, K{45}, K{71}, K{53, 1, 0.5},
         B{89}, K{143}},
    };
}

// The map key is the product id of the keyboard in use; the Bluetooth id is stored separately,
// even though both are 0x071B for this model.
std::map<int, ViaModels::Model> models() {
    std::map<int, ViaModels::Model> table;
    table.emplace(
        0x071B,
        ViaModels::Model{
            .name = "B1 Pro",
            .arrangement = ViaModels::arrangement(b1ProRows()),
            .named = ViaModels::keychronNamed(),
            .layers = Sourced<std::vector<std::string>>(
                {"Mac", "Mac", "Win", "Win"},
                Provenance::officialTool("Keychron Launcher and its B1 Pro keyboard definition")),
            .bluetooth =
                Sourced<int>(0x071B, Provenance::hardware("read from a B1 Pro over Bluetooth LE")),
        });
    return table;
}

}  // namespace

// Compares each name with the one before it only. Mac, Mac, Win, Win gives 0 and 2; a name that
// returns after another one starts a new run. No names give no bases.
std::vector<int> ViaModels::Model::baseLayers() const {
    const std::vector<std::string>& names = layers.value;
    std::vector<int> bases;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i == 0 || names[i] != names[i - 1]) bases.push_back(static_cast<int>(i));
    return bases;
}

// Lays keys out from left to right, one unit of y per row. A key's height does not move later
// rows, so a tall key needs room left for it in the row below.
KeyboardArrangement ViaModels::arrangement(const std::vector<std::vector<Cap>>& rows) {
    KeyboardArrangement drawing;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double x = 0;
        for (const Cap& cap : rows[r]) {
            if (const auto* key = std::get_if<Key>(&cap)) {
                drawing.keys.push_back({.slot = key->slot,
                                        .x = x,
                                        .y = static_cast<double>(r),
                                        .width = key->width,
                                        .height = key->height,
                                        .lowerInset = key->lowerInset});
                x += key->width;
            } else if (const auto* gap = std::get_if<Gap>(&cap)) {
                x += gap->width;
            } else if (const auto* below = std::get_if<Below>(&cap)) {
                if (drawing.keys.empty()) continue;  // nothing to stand under
                // Taken as a copy, because push_back may move the vector's storage while the new
                // key is being added. x is not advanced: under a key at y 5 with height 0.5, the
                // new one lies at 5.5 and the next cap follows beside both.
                const KeyboardArrangement::Key last = drawing.keys.back();
                drawing.keys.push_back({.slot = below->slot,
                                        .x = last.x,
                                        .y = last.y + last.height,
                                        .width = last.width,
                                        .height = last.height,
                                        .lowerInset = 0});
            }
        }
    }
    return drawing;
}

const std::map<int, ViaModels::Model>& ViaModels::all() {
    static const std::map<int, Model> table = models();
    return table;
}

const std::vector<std::optional<KeyFunction>>& ViaModels::keychronNamed() {
    using F = KeyFunction;
    // The position is the meaning: entry 5 belongs to keycode 0x7E05. The two empty entries hold
    // the places of 0x7E03 and 0x7E04, and removing them would shift every function after them.
    static const std::vector<std::optional<KeyFunction>> named{
        F::bluetooth1,     F::bluetooth2,      F::bluetooth3,      std::nullopt,    std::nullopt,
        F::macScreenLock,  F::macPreferences,  F::leftOption,      F::rightOption,  F::leftCommand,
        F::rightCommand,   F::macDesktopLeft,  F::macDesktopRight, F::macEmoji,     F::winTaskView,
        F::winDesktopLeft, F::winDesktopRight, F::winExplorer,     F::winLock,      F::winSettings,
        F::winEmoji,       F::winPrintScreen,  F::macPrintScreen,  F::batteryLevel,
    };
    return named;
}

}  // namespace cobaltine::via
