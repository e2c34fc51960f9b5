#include "peripherals/files/RegionReading.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace cobaltine {
namespace {

using Sides = RegionReading::Sides;

// What the pieces judged so far show.
struct Tally {
    // Sides told by bytes other than the user's.
    Sides byOthers;
    // Sides told by the user's value alone, equal to that side's where the other bytes are alike
    // on both sides: the write's, unless the region holds a pick.
    Sides byValue;
    bool picked = false;
    // A piece of neither side.
    bool neither = false;
};

bool same(ByteView a, ByteView b) {
    return std::ranges::equal(a, b);
}

// One piece: `now` against each side as it is, and whether it equals that side holding the
// content's user's value (`beforeWithValue`, `afterWithValue`).
void judgePiece(ByteView now, ByteView before, ByteView after, bool beforeWithValue,
                bool afterWithValue, Tally& tally) {
    const bool isBefore = same(now, before);
    const bool isAfter = same(now, after);
    const bool byBefore = isBefore || beforeWithValue;
    const bool byAfter = isAfter || afterWithValue;
    if (!byBefore && !byAfter) {
        tally.neither = true;
        return;
    }
    if (same(before, after)) {
        tally.picked = tally.picked || !isBefore;
        return;
    }
    if (byBefore && byAfter) {
        // Nothing but the user's value tells the sides apart here.
        if (isBefore) tally.byValue.previous = true;
        else if (isAfter) tally.byValue.wanted = true;
        else tally.picked = true;
        return;
    }
    // The other bytes are of one side: user's bytes of any other value the write cannot have left.
    if (byBefore) {
        tally.byOthers.previous = true;
        tally.picked = tally.picked || !isBefore;
    } else {
        tally.byOthers.wanted = true;
        tally.picked = tally.picked || !isAfter;
    }
}

// `side` holding the content's user's value, with what the device derives from it over the
// content as it stands outside the piece [from, to); empty where nothing is derived.
using Around = std::function<Bytes(const Bytes& side, std::size_t from, std::size_t to)>;

// The region in one form (as read, or laid out): the content, both sides, and both sides
// holding the content's user's value (none without user's bytes, or where that has no form).
struct Form {
    const Bytes& now;
    const Bytes& before;
    const Bytes& after;
    const std::optional<Bytes>& beforeWithValue;
    const std::optional<Bytes>& afterWithValue;
    Around around;
};

void judgeWhole(const Form& form, Tally& tally) {
    judgePiece(form.now, form.before, form.after, form.beforeWithValue == form.now,
               form.afterWithValue == form.now, tally);
}

// Calls `judge` with the bounds [from, to) of each piece of a content of `size` bytes: `pieces`
// in order, and the bytes past them as one more.
template <typename Judge>
void forEachPiece(std::size_t size, const std::vector<std::size_t>& pieces, const Judge& judge) {
    std::size_t at = 0;
    for (const std::size_t length : pieces) {
        if (at >= size) break;
        const std::size_t end = std::min(size, at + length);
        if (end == at) continue;
        judge(at, end);
        at = end;
    }
    if (at < size) judge(at, size);
}

// Piece by piece where both sides have the content's length, else the region as a whole.
void judgeForm(const Form& form, const std::vector<std::size_t>& pieces, Tally& tally) {
    const Bytes& now = form.now;
    if (now.size() != form.before.size() || now.size() != form.after.size()) {
        judgeWhole(form, tally);
        return;
    }
    const auto judge = [&](std::size_t from, std::size_t to) {
        const auto span = [from, to](const Bytes& bytes) {
            return ByteView(bytes).subspan(from, to - from);
        };
        const auto withValue = [&](const std::optional<Bytes>& carried, const Bytes& side) {
            if (carried && carried->size() == now.size() && same(span(*carried), span(now)))
                return true;
            if (!form.around) return false;
            const Bytes around = form.around(side, from, to);
            return around.size() == now.size() && same(span(around), span(now));
        };
        judgePiece(span(now), span(form.before), span(form.after),
                   withValue(form.beforeWithValue, form.before),
                   withValue(form.afterWithValue, form.after), tally);
    };
    forEachPiece(now.size(), pieces, judge);
}

// Whether the user's value is of neither side: the only sign of a pick where a piece is of
// neither side.
bool isOfNeitherSide(const Step& step, const Bytes& content, const Journal::Entry& entry) {
    if (!step.hasUserBytes()) return false;
    const auto now = step.usersValue(content);
    return now && now != step.usersValue(entry.previous) && now != step.usersValue(entry.wanted);
}

// The bytes of a content of `size` bytes that never judge a piece: the user's, and those
// Step::carryUsers rewrites from them (a sum), found as the bytes that a change of does not
// survive being carried (`side`, of that size, is the content changed).
std::vector<bool> excusedBytes(const Step& step, const Bytes& side) {
    std::vector<bool> excused(side.size(), step.userSetsOnDevice);
    if (step.userSetsOnDevice) return excused;
    for (const auto& [at, length] : step.userBytes)
        for (std::size_t i = at; i < side.size() && i - at < length; ++i)
            excused[i] = true;
    if (!step.carryUsers) return excused;
    for (std::size_t at = 0; at < side.size(); ++at) {
        if (excused[at]) continue;
        // A byte the carry rewrites takes one value whatever it held: it cannot keep both
        // changes.
        for (const std::uint8_t change : {std::uint8_t{0xFF}, std::uint8_t{0x01}}) {
            Bytes changed = side;
            changed[at] ^= change;
            const Bytes carried = step.carryUsers(changed, side);
            if (carried.size() != changed.size() || carried[at] != changed[at]) {
                excused[at] = true;
                break;
            }
        }
    }
    return excused;
}

}  // namespace

bool RegionReading::isBeingWritten(const Step& step, const Bytes& content,
                                   const Journal::Entry& entry) {
    return step.duringWrite && content == *step.duringWrite && content != entry.previous &&
           content != entry.wanted;
}

std::vector<RegionReading::Shown> RegionReading::piecesOf(const Step& step, const Bytes& content,
                                                          const Journal::Entry& entry) {
    const Bytes& before = entry.previous;
    const Bytes& after = entry.wanted;
    if (isBeingWritten(step, content, entry)) return {Shown::either};
    const auto shown = [](bool isBefore, bool isAfter) {
        if (isBefore && isAfter) return Shown::either;
        if (isBefore) return Shown::previous;
        return isAfter ? Shown::wanted : Shown::neither;
    };
    // A content of another length than a side's is judged whole: it is that side only as it is,
    // or holding its user's value.
    const auto wholeIs = [&step, &content](const Bytes& side) {
        return content == side || (step.hasUserBytes() && step.carried(side, content) == content);
    };
    std::vector<Shown> pieces;
    const auto judge = [&pieces, &shown, &step](const Bytes& now, const auto& isBefore,
                                                const auto& isAfter) {
        forEachPiece(now.size(), step.pieces, [&](std::size_t from, std::size_t to) {
            pieces.push_back(shown(isBefore(from, to), isAfter(from, to)));
        });
    };
    const auto span = [](const Bytes& bytes, std::size_t from, std::size_t to) {
        return ByteView(bytes).subspan(from, to - from);
    };
    if (step.layOut) {
        // Laid out, each piece is a side's as it is or holding the content's user's value
        // (Step refuses a derived user's value with a lay-out).
        const std::optional<Bytes> now = step.layOut(content);
        const auto forms = [&](const Bytes& side) {
            std::vector<Bytes> found;
            for (const auto& form :
                 {step.layOut(side),
                  step.hasUserBytes() ? step.layOut(step.carried(side, content)) : std::nullopt})
                if (form && now && form->size() == now->size()) found.push_back(*form);
            return found;
        };
        const std::vector<Bytes> was = forms(before);
        const std::vector<Bytes> will = forms(after);
        if (!now || was.empty() || will.empty()) return {shown(wholeIs(before), wholeIs(after))};
        const auto isOf = [&](const std::vector<Bytes>& side) {
            return [&](std::size_t from, std::size_t to) {
                return std::ranges::any_of(side, [&](const Bytes& form) {
                    return same(span(*now, from, to), span(form, from, to));
                });
            };
        };
        judge(*now, isOf(was), isOf(will));
    } else {
        if (content.size() != before.size() || content.size() != after.size())
            return {shown(wholeIs(before), wholeIs(after))};
        // Each side with the excused bytes as the content holds them: a piece then compares whole.
        const std::vector<bool> excused = excusedBytes(step, after);
        const auto apart = [&excused, &content](Bytes side) {
            for (std::size_t at = 0; at < side.size(); ++at)
                if (excused[at]) side[at] = content[at];
            return side;
        };
        const Bytes was = apart(before);
        const Bytes will = apart(after);
        const auto isOf = [&](const Bytes& side) {
            return [&](std::size_t from, std::size_t to) {
                return same(span(content, from, to), span(side, from, to));
            };
        };
        judge(content, isOf(was), isOf(will));
    }
    if (pieces.empty()) pieces.push_back(Shown::either);  // nothing to write
    return pieces;
}

RegionReading RegionReading::of(const Step& step, const Bytes& content,
                                const Journal::Entry& entry) {
    const Bytes& before = entry.previous;
    const Bytes& after = entry.wanted;
    if (isBeingWritten(step, content, entry))
        return RegionReading{.shown = Sides{.previous = true, .wanted = true}, .picked = false};
    std::optional<Bytes> beforeWithValue;
    std::optional<Bytes> afterWithValue;
    if (step.hasUserBytes()) {
        beforeWithValue = step.carried(before, content);
        afterWithValue = step.carried(after, content);
    }
    Tally tally;
    const std::optional<Bytes> nowLaid = step.layOut ? step.layOut(content) : std::nullopt;
    const std::optional<Bytes> beforeLaid = step.layOut ? step.layOut(before) : std::nullopt;
    const std::optional<Bytes> afterLaid = step.layOut ? step.layOut(after) : std::nullopt;
    if (step.layOut && nowLaid && beforeLaid && afterLaid) {
        // Step refuses a derived user's value with a lay-out: the sides carry the value whole.
        const auto laid = [&step](const std::optional<Bytes>& side) {
            return side ? step.layOut(*side) : std::nullopt;
        };
        judgeForm(Form{*nowLaid, *beforeLaid, *afterLaid, laid(beforeWithValue),
                       laid(afterWithValue), {}},
                  step.pieces, tally);
    } else if (step.layOut) {
        judgeWhole(Form{content, before, after, beforeWithValue, afterWithValue, {}}, tally);
    } else {
        // Where the device derives bytes from the user's value (a sum), a piece is judged with
        // them derived over the content as read around it: a press after a cut derives them
        // from pieces of both sides.
        Around around;
        if (step.carryUsers && !step.pieces.empty())
            around = [&step, &content](const Bytes& side, std::size_t from, std::size_t to) {
                Bytes mixed = content;
                std::copy(side.begin() + static_cast<std::ptrdiff_t>(from),
                          side.begin() + static_cast<std::ptrdiff_t>(to),
                          mixed.begin() + static_cast<std::ptrdiff_t>(from));
                return step.carried(mixed, content);
            };
        judgeForm(Form{content, before, after, beforeWithValue, afterWithValue, std::move(around)},
                  step.pieces, tally);
    }

    RegionReading reading;
    if (tally.neither) {
        reading.picked = tally.picked || isOfNeitherSide(step, content, entry);
        return reading;
    }
    reading.picked = tally.picked;
    Sides shown = tally.byOthers;
    // A region holding a pick holds the user's value as a whole: where it equals a side's, it
    // tells nothing.
    if (!reading.picked) {
        shown.previous = shown.previous || tally.byValue.previous;
        shown.wanted = shown.wanted || tally.byValue.wanted;
    }
    reading.shown = shown;
    return reading;
}

}  // namespace cobaltine
