#pragma once
// RecordReference: which memories a cut recovery's record vouches for, found by running the
// recovery itself on memory told by each piece's side, never by the store's code. A recovery
// makes passes over the regions in its order (a roll-back the last region first, a completion the
// first first); each pass writes a region only where it is not on the pass's side already (a
// piece alike on both sides shows either, on both sides at once), or where it has user's bytes, as
// a press may have moved them off the side at any time; it writes the pieces in their order, or
// empties a region the device writes whole and then fills it. Each pass may be cut after any
// write, and the next recovery makes another from wherever that left the memory, presses between
// (they change the user's bytes only, which no state here tells). The states every such chain of
// passes leaves, from the memory the first recovery saw, are the ones the record vouches for.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace cobaltine::testing::records {

// A region as the reference knows it: per piece whether its sides are alike, whether a press can
// move its user's bytes, whether the device writes it whole, and whether it judges at all (a
// region wholly the user's does not, and no pass of the order writes it).
struct RegionShape {
    std::vector<bool> alike;
    bool hasUsersBytes = false;
    bool isWrittenWhole = false;
    bool judges = true;
};

// A memory: per region "E" (emptied while written), or one letter a piece: 'p' the previous
// side, 'w' the wanted side, 'b' either (alike on both sides), 'n' neither; regions apart by '|'.
using State = std::vector<std::string>;

inline std::string onSide(const RegionShape& shape, char side) {
    std::string pieces;
    for (const bool alike : shape.alike)
        pieces += alike ? 'b' : side;
    return pieces;
}

// Every state the chains of passes from `seen` leave, toward `side` ('p' a roll-back, 'w' a
// completion), `seen` itself included.
inline std::set<State> reachable(const std::vector<RegionShape>& shapes, const State& seen,
                                 char side) {
    std::vector<std::size_t> order;
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        const std::size_t at = side == 'w' ? n : shapes.size() - 1 - n;
        if (shapes[at].judges) order.push_back(at);
    }
    std::set<State> found{seen};
    std::vector<State> waiting{seen};
    const auto leave = [&](const State& state) {
        if (found.insert(state).second) waiting.push_back(state);
    };
    // One pass from region `next` of the order on, every point it can be cut at left.
    const auto pass = [&](const auto& self, State state, std::size_t next) -> void {
        for (; next < order.size(); ++next) {
            const std::size_t at = order[next];
            const RegionShape& shape = shapes[at];
            const std::string written = onSide(shape, side);
            if (state[at] == written) {
                if (!shape.hasUsersBytes) continue;
                // A press moved its user's bytes, or not: the pass skips it, or writes it.
                self(self, state, next + 1);
            }
            if (shape.isWrittenWhole) {
                state[at] = "E";
                leave(state);
                state[at] = written;
                leave(state);
                continue;
            }
            for (std::size_t piece = 0; piece < written.size(); ++piece) {
                state[at][piece] = written[piece];
                leave(state);
            }
        }
    };
    while (!waiting.empty()) {
        const State from = waiting.back();
        waiting.pop_back();
        pass(pass, from, 0);
    }
    return found;
}

}  // namespace cobaltine::testing::records
