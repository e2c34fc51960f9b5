// A property sweep over PersistentStore::recover. Random steps (pieces, lay-outs, the user's
// ranges or whole regions, a sum the device keeps over them, content shown while a region is
// written) are journaled, the write is cut after a random report, the device's buttons are
// pressed, and the recovery runs, itself cut at times and then run again. Whatever the
// combination, a recovery never refuses a journal for a press, ends the device on one whole side
// apart from the user's bytes, keeps the user's pick where the step's keepUsers allows it, and
// deletes the journal only once the write ended whole; another unit of a shared store is sent
// nothing, before a recovery and beside the record a cut one left. A second sweep cuts each
// recovery in turn, with presses between, until one ends: the device then runs what its memory
// holds, one whole side. A third plugs another unit in beside the record of a cut recovery, its
// memory a state that recovery passes through (an identical twin), a mixture of what it saw and
// its side in or out of the order it writes, or a region emptied: only memory it can have left
// is written, and the first unit's own recovery then ends. A fourth runs chains of cut
// recoveries through the store on files, every cut and press at every point two levels deep.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "peripherals/files/OriginalFiles.h"
#include "peripherals/files/PersistentStore.h"
#include "tests/peripherals/TemporaryFolder.h"
#include "tests/peripherals/files/MemoryOriginals.h"
#include "tests/peripherals/files/RecordReference.h"

using namespace cobaltine;
using namespace cobaltine::testing;

namespace {

// A region as the device keeps it and as its step describes it.
struct Shape {
    std::string name;
    std::size_t size = 0;
    std::vector<std::size_t> pieces;
    // The lay-out: laid-out byte j is byte order[j] as read; empty: none.
    std::vector<std::size_t> order;
    enum class Users { none, ranges, whole } users = Users::none;
    std::vector<Step::Range> ranges;
    // The last byte is the sum of the others, which the device keeps right.
    bool sums = false;
    std::optional<Bytes> duringWrite;
    Bytes previous;
    Bytes wanted;

    // The bytes of each piece as the device writes them, in order.
    [[nodiscard]] std::vector<std::vector<std::size_t>> pieceBytes() const {
        std::vector<std::vector<std::size_t>> found;
        std::size_t at = 0;
        const auto piece = [&](std::size_t end) {
            std::vector<std::size_t> bytes;
            for (std::size_t j = at; j < end; ++j)
                bytes.push_back(order.empty() ? j : order[j]);
            found.push_back(std::move(bytes));
            at = end;
        };
        for (const std::size_t length : pieces) {
            if (at >= size) break;
            if (length > 0) piece(std::min(size, at + length));
        }
        if (at < size) piece(size);
        return found;
    }
    [[nodiscard]] bool isUsers(std::size_t at) const {
        if (users == Users::whole) return true;
        return std::ranges::any_of(ranges, [at](const Step::Range& range) {
            return at >= range.first && at < range.first + range.second;
        });
    }
};

void seal(Bytes& bytes) {
    bytes.back() = static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.end() - 1, 0));
}

// The device: regions written piece by piece, or emptied and filled where the step says so, with
// a power that fails after a number of reports.
class Device {
  public:
    std::map<std::string, Bytes> regions;
    std::map<std::string, Shape> shapes;
    // Reports left before the power fails; none: it holds.
    std::optional<int> power;
    bool isOff = false;
    int writes = 0;
    // What the device runs of each region: what the region held at its last settle, or at the
    // last press.
    std::map<std::string, Bytes> running;

    // Called after every report the device takes, once it took effect (a press while a recovery
    // writes, say).
    std::function<void()> afterReport;

    [[nodiscard]] bool report() {
        if (isOff) return false;
        if (power && (*power)-- == 0) isOff = true;
        return !isOff;
    }
    void reported() const {
        if (afterReport) afterReport();
    }
    void powerUp() {
        isOff = false;
        power.reset();
    }
    Status write(const std::string& name, const Bytes& bytes) {
        ++writes;
        const Shape& shape = shapes.at(name);
        Bytes& now = regions.at(name);
        if (shape.duringWrite || bytes.size() != now.size()) {
            if (shape.duringWrite) {
                if (!report()) return fail(PeripheralError::failure);
                now = *shape.duringWrite;
                reported();
            }
            if (!report()) return fail(PeripheralError::failure);
            now = bytes;
            reported();
            return ok();
        }
        for (const auto& piece : shape.pieceBytes()) {
            if (!report()) return fail(PeripheralError::failure);
            for (const std::size_t at : piece)
                now[at] = bytes[at];
            reported();
        }
        return ok();
    }
};

// Whether the step lets the user's value stay: one in four values it does not.
bool allows(const Step& step, const Bytes& content) {
    const auto value = step.usersValue(content);
    return !value || value->empty() || value->front() != 3;
}

Step stepOf(const Shape& shape, Device& device) {
    const std::string name = shape.name;
    Step step(
        name, shape.wanted, [](const Bytes&) { return true; },
        [&device, name]() -> Result<Bytes> {
            if (device.isOff) return fail(PeripheralError::failure);
            return device.regions.at(name);
        },
        [&device, name](const Bytes& bytes) { return device.write(name, bytes); },
        [&device, name](const Bytes&, const Bytes&) -> Status {
            if (!device.report()) return fail(PeripheralError::failure);
            device.running[name] = device.regions.at(name);
            device.reported();
            return ok();
        });
    if (!shape.order.empty()) {
        step = step.inPiecesLaidOut(
            [order = shape.order](const Bytes& bytes) -> std::optional<Bytes> {
                if (bytes.size() != order.size()) return std::nullopt;
                Bytes laid;
                for (const std::size_t at : order)
                    laid.push_back(bytes[at]);
                return laid;
            },
            shape.pieces);
    } else {
        step = step.inPieces(shape.pieces);
    }
    if (shape.users != Shape::Users::none) {
        Step::CarryUsers carry;
        if (shape.sums)
            carry = [shape](const Bytes& into, const Bytes& from) {
                if (into.size() != shape.size || from.size() != shape.size) return into;
                Bytes carried = into;
                for (const auto& [at, length] : shape.ranges)
                    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), length,
                                carried.begin() + static_cast<std::ptrdiff_t>(at));
                seal(carried);
                return carried;
            };
        const Step::KeepUsers keep = [shape](const Bytes& side, const Bytes& picked) {
            Step probe("", {}, nullptr, nullptr, nullptr);
            probe = shape.users == Shape::Users::whole ? probe.setByUser()
                                                       : probe.setByUser(shape.ranges);
            return allows(probe, picked) ? picked : side;
        };
        step = shape.users == Shape::Users::whole ? step.setByUser({}, {}, keep)
                                                  : step.setByUser(shape.ranges, carry, keep);
    }
    step.duringWrite = shape.duringWrite;
    return step;
}

class Sweep {
  public:
    explicit Sweep(std::uint32_t seed) : random_(seed) {}

    std::size_t below(std::size_t bound) {
        return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    std::uint8_t value() { return static_cast<std::uint8_t>(below(4)); }

    Shape shape(std::string name) {
        Shape shape;
        shape.name = std::move(name);
        shape.size = 2 + below(7);
        shape.sums = chance(0.3);
        for (std::size_t left = shape.size; left > 0 && chance(0.7);) {
            const std::size_t length = 1 + below(left);
            shape.pieces.push_back(length);
            left -= length;
        }
        if (!shape.sums && chance(0.25)) {
            shape.order.resize(shape.size);
            std::iota(shape.order.begin(), shape.order.end(), std::size_t{0});
            std::shuffle(shape.order.begin(), shape.order.end(), random_);
        }
        const std::size_t room = shape.size - (shape.sums ? 1 : 0);
        const double users = std::uniform_real_distribution<double>(0, 1)(random_);
        if (users < 0.55) {
            shape.users = Shape::Users::ranges;
            for (std::size_t at = below(room); at < room; at += 1 + below(room)) {
                const std::size_t length = 1 + below(std::min<std::size_t>(2, room - at));
                shape.ranges.emplace_back(at, length);
                at += length;
            }
        } else if (users < 0.75 && !shape.sums) {
            shape.users = Shape::Users::whole;
        }
        if (chance(0.2)) shape.duringWrite = chance(0.5) ? Bytes{} : Bytes(shape.size, 0xEE);
        for (std::size_t i = 0; i < shape.size; ++i)
            shape.previous.push_back(value());
        shape.wanted = shape.previous;
        for (std::uint8_t& byte : shape.wanted)
            if (chance(0.5)) byte = value();
        if (shape.sums) {
            seal(shape.previous);
            seal(shape.wanted);
        }
        return shape;
    }

    // The content of the region with its user's value moved by a press: to either side's value,
    // or another; none where the region holds nothing a press sets.
    std::optional<Bytes> pressed(const Shape& shape, const Step& step, const Bytes& now) {
        if (shape.users == Shape::Users::none || now.size() != shape.size ||
            (shape.duringWrite && now == *shape.duringWrite))
            return std::nullopt;
        const std::size_t which = below(3);
        Bytes from = which == 0 ? shape.previous : which == 1 ? shape.wanted : Bytes{};
        if (from.empty())
            for (std::size_t i = 0; i < shape.size; ++i)
                from.push_back(value());
        return step.carried(now, from);
    }

    std::mt19937& random() { return random_; }

  private:
    std::mt19937 random_;
};

// Whether the press that left `content` is one the write cannot have left: the user's value lies
// in one piece and is of neither side there, or not of the side the piece's other bytes are on.
bool isSurelyPicked(const Shape& shape, const Step& step, const Bytes& content) {
    if (content.size() != shape.size) return false;
    const auto pieces = shape.pieceBytes();
    std::optional<std::size_t> holding;
    for (std::size_t p = 0; p < pieces.size(); ++p)
        for (const std::size_t at : pieces[p])
            if (shape.isUsers(at)) {
                if (holding && *holding != p) return false;
                holding = p;
            }
    if (!holding) return false;
    const auto value = step.usersValue(content);
    const auto before = step.usersValue(shape.previous);
    const auto after = step.usersValue(shape.wanted);
    if (value != before && value != after) return true;
    const auto others = [&](const Bytes& bytes) {
        Bytes found;
        for (const std::size_t at : pieces[*holding])
            if (!shape.isUsers(at) && !(shape.sums && at + 1 == shape.size))
                found.push_back(bytes[at]);
        return found;
    };
    if (others(shape.previous) == others(shape.wanted)) return false;
    if (others(content) == others(shape.previous)) return value != before;
    if (others(content) == others(shape.wanted)) return value != after;
    return false;
}

// A random write of one to three regions onto `device`, which holds each region's previous
// bytes and runs them: the regions' shapes, the store's steps over the device and the journal's
// entries.
struct RandomWrite {
    std::vector<Shape> shapes;
    std::vector<Step> steps;
    std::vector<Journal::Entry> entries;
};

RandomWrite randomWrite(Sweep& sweep, Device& device) {
    RandomWrite write;
    const std::size_t count = 1 + sweep.below(3);
    for (std::size_t i = 0; i < count; ++i) {
        Shape shape = sweep.shape("r" + std::to_string(i));
        device.shapes[shape.name] = shape;
        device.regions[shape.name] = shape.previous;
        device.running[shape.name] = shape.previous;
        write.shapes.push_back(std::move(shape));
    }
    for (const Shape& shape : write.shapes) {
        write.steps.push_back(stepOf(shape, device));
        write.entries.push_back({shape.name, shape.previous, shape.wanted});
    }
    return write;
}

// The write of every region, cut after a random report, and the power back.
void cutWrite(Sweep& sweep, Device& device, const std::vector<Shape>& shapes) {
    int total = 0;
    for (const Shape& shape : shapes)
        total += shape.duringWrite ? 2 : static_cast<int>(shape.pieceBytes().size());
    device.power = static_cast<int>(sweep.below(static_cast<std::size_t>(total) + 1));
    for (const Shape& shape : shapes)
        if (!device.write(shape.name, shape.wanted)) break;
    device.powerUp();
}

using Memory = std::map<std::string, Bytes>;

// Whether the device keeps the region's sum right as its user's value moves.
bool derivesSum(const Shape& shape) {
    return shape.sums && shape.users == Shape::Users::ranges;
}

// The bytes of a piece that judge it: neither the user's nor the sum the device derives from them.
Bytes judgingBytes(const Shape& shape, const std::vector<std::size_t>& piece, const Bytes& bytes) {
    Bytes found;
    for (const std::size_t at : piece)
        if (!shape.isUsers(at) && !(derivesSum(shape) && at + 1 == shape.size))
            found.push_back(bytes[at]);
    return found;
}

// The memories a recovery that saw `seen` and was writing the new side (`completes`) or the old
// one passes through, report by report: what it saw with a prefix of its writes applied, in the
// order it makes them (the regions last first for a roll-back, first first for a completion;
// each piece by piece, or emptied and filled whole where the device shows its write).
std::vector<Memory> statesOf(const std::vector<Shape>& shapes, const Memory& seen, bool completes) {
    std::vector<Memory> states{seen};
    Memory state = seen;
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        const Shape& shape = shapes[completes ? n : shapes.size() - 1 - n];
        const Bytes& target = completes ? shape.wanted : shape.previous;
        Bytes& now = state[shape.name];
        if (shape.duringWrite || now.size() != shape.size) {
            // A region without user's bytes whose sides are the same bytes, or that is on the
            // side in every piece, is not written; one with user's bytes may be, to carry the
            // value the user moved.
            const Bytes& other = completes ? shape.previous : shape.wanted;
            const bool onSide =
                now.size() == shape.size &&
                std::ranges::all_of(shape.pieceBytes(), [&](const auto& piece) {
                    const Bytes bytes = judgingBytes(shape, piece, now);
                    return bytes == judgingBytes(shape, piece, target) &&
                           bytes != judgingBytes(shape, piece, other);
                });
            const bool written = shape.users != Shape::Users::none ||
                                 (shape.previous != shape.wanted && !onSide);
            if (shape.duringWrite && written) {
                now = *shape.duringWrite;
                states.push_back(state);
            }
            now = target;
            states.push_back(state);
            continue;
        }
        for (const auto& piece : shape.pieceBytes()) {
            for (const std::size_t at : piece)
                now[at] = target[at];
            states.push_back(state);
        }
    }
    return states;
}

// The region as the reference knows it (RecordReference.h).
records::RegionShape referenceShape(const Shape& shape) {
    records::RegionShape found{.alike = {},
                               .hasUsersBytes = shape.users != Shape::Users::none,
                               .isWrittenWhole = shape.duringWrite.has_value(),
                               .judges = shape.users != Shape::Users::whole};
    for (const auto& piece : shape.pieceBytes())
        found.alike.push_back(judgingBytes(shape, piece, shape.previous) ==
                              judgingBytes(shape, piece, shape.wanted));
    return found;
}

// The memory as the reference knows it: each piece's side by its bytes that judge it, a region
// emptied while it is written, nothing of a region wholly the user's.
records::State referenceState(const std::vector<Shape>& shapes, const Memory& memory) {
    records::State state;
    for (const Shape& shape : shapes) {
        const Bytes& bytes = memory.at(shape.name);
        if (shape.users == Shape::Users::whole) {
            state.emplace_back();
        } else if (shape.duringWrite && bytes == *shape.duringWrite && bytes != shape.previous &&
                   bytes != shape.wanted) {
            state.emplace_back("E");
        } else if (bytes.size() != shape.size) {
            state.emplace_back("n");
        } else {
            std::string pieces;
            for (const auto& piece : shape.pieceBytes()) {
                const Bytes now = judgingBytes(shape, piece, bytes);
                const bool isOld = now == judgingBytes(shape, piece, shape.previous);
                const bool isNew = now == judgingBytes(shape, piece, shape.wanted);
                pieces += isOld && isNew ? 'b' : isOld ? 'p' : isNew ? 'w' : 'n';
            }
            state.push_back(std::move(pieces));
        }
    }
    return state;
}

bool canBeLeftBy(const std::vector<Shape>& shapes, const Memory& memory, const Memory& seen,
                 bool completes) {
    std::vector<records::RegionShape> known;
    for (const Shape& shape : shapes)
        known.push_back(referenceShape(shape));
    return records::reachable(known, referenceState(shapes, seen), completes ? 'w' : 'p')
        .contains(referenceState(shapes, memory));
}

// The regions' sides, what the recovery saw and the memory plugged in, for a failure's message.
std::string describe(const std::vector<Shape>& shapes, const Memory& seen, const Memory& memory) {
    const auto hex = [](const Bytes& bytes) {
        std::string text;
        for (const std::uint8_t byte : bytes)
            text += " " + std::to_string(byte);
        return text;
    };
    std::string text;
    for (const Shape& shape : shapes)
        text += "\n" + shape.name + ": previous" + hex(shape.previous) + ", wanted" +
                hex(shape.wanted) + ", seen" + hex(seen.at(shape.name)) + ", now" +
                hex(memory.at(shape.name)) + ", pieces " +
                std::to_string(shape.pieceBytes().size()) +
                (shape.duringWrite ? ", shown while written" + hex(*shape.duringWrite) : "");
    return text;
}

// Plugs another unit of the model in, beside the record that a recovery cut after it began left
// on the shared store `files`, where the recovery saw `seen`: a byte no press sets of neither
// side, every region wholly on the side the recovery was not writing, a region on its side while
// the others hold what it saw, a state the recovery passes through, pieces mixed of what it saw
// and its side, or a region emptied as while it is written. Memory that recovery cannot have left is another unit's:
// it is sent nothing, and the journal and the record stay for the first unit. Memory it can have
// left is ended on the record's side.
void plugOtherUnit(Sweep& sweep, const std::vector<Shape>& shapes, const Device& device,
                   const MemoryOriginals& files, const UnitKey& unit, const Memory& seen) {
    auto copy = std::make_shared<MemoryOriginals>(files);
    UnitOriginals originals(copy, "test", unit);
    const auto record = originals.journal(PersistentStore::begunName);
    if (!record || record->empty()) return;
    const bool completes = record->front() == 'C';
    Device twin = device;
    twin.powerUp();
    twin.writes = 0;
    const std::size_t kind = sweep.below(6);
    if (kind == 3 || kind == 4) {
        // A state the recovery passes through, or a mixture of what it saw and its side piece by
        // piece, in or out of its order.
        const std::vector<Memory> states = statesOf(shapes, seen, completes);
        twin.regions = states[sweep.below(states.size())];
        if (kind == 4)
            for (const Shape& shape : shapes) {
                Bytes& now = twin.regions[shape.name];
                const Bytes& was = seen.at(shape.name);
                const Bytes& writing = completes ? shape.wanted : shape.previous;
                if (now.size() != shape.size || was.size() != shape.size) continue;
                for (const auto& piece : shape.pieceBytes())
                    if (sweep.chance(0.5))
                        for (const std::size_t at : piece)
                            now[at] = sweep.chance(0.5) ? was[at] : writing[at];
            }
    } else if (kind == 5) {
        // A region emptied as while its write is under way.
        std::vector<const Shape*> emptied;
        for (const Shape& shape : shapes)
            if (shape.duringWrite) emptied.push_back(&shape);
        if (emptied.empty()) return;
        const Shape& shape = *emptied[sweep.below(emptied.size())];
        twin.regions[shape.name] = *shape.duringWrite;
    } else if (kind == 0) {
        const Shape& shape = shapes[sweep.below(shapes.size())];
        Bytes& now = twin.regions[shape.name];
        std::vector<std::size_t> free;
        for (std::size_t at = 0; at + (shape.sums ? 1 : 0) < shape.size; ++at)
            if (!shape.isUsers(at)) free.push_back(at);
        if (free.empty() || now.size() != shape.size) return;
        now[free[sweep.below(free.size())]] = 9;
        if (shape.sums) seal(now);
    } else {
        const std::size_t onSide = sweep.below(shapes.size());
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const Shape& shape = shapes[i];
            const bool isWritten = kind == 2 && i == onSide;
            twin.regions[shape.name] = kind == 1   ? (completes ? shape.previous : shape.wanted)
                                       : isWritten ? (completes ? shape.wanted : shape.previous)
                                                   : seen.at(shape.name);
        }
    }
    static constexpr const char* kinds[] = {
        "another unit: a byte of neither side",
        "another unit: wholly the other side",
        "another unit: a region on the record's side, the rest as seen",
        "another unit: a state the recovery passes through (a twin it cannot tell apart)",
        "another unit: pieces mixed of what the recovery saw and its side",
        "another unit: a region emptied as while it is written",
    };
    SCOPED_TRACE(kinds[kind]);
    std::vector<Step> steps;
    for (const Shape& shape : shapes)
        steps.push_back(stepOf(shape, twin));
    PersistentStore store(originals);
    const Journal::State pending = store.state();
    const Memory memory = twin.regions;
    const Result<Recovery> outcome = store.recover(steps);
    if (!canBeLeftBy(shapes, memory, seen, completes)) {
        EXPECT_EQ(outcome, fail(PeripheralError::stale)) << describe(shapes, seen, memory);
        EXPECT_EQ(twin.writes, 0) << "a write reached another unit";
        EXPECT_EQ(twin.regions, memory);
        EXPECT_EQ(store.state(), pending) << "the journal stays for its own unit";
        EXPECT_EQ(originals.journal(PersistentStore::begunName), record) << "the record stays";
        return;
    }
    ASSERT_TRUE(outcome.has_value())
        << static_cast<int>(outcome.error()) << describe(shapes, seen, memory);
    EXPECT_EQ(*outcome, completes ? Recovery::completed : Recovery::rolledBack);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Bytes& now = twin.regions[shapes[i].name];
        EXPECT_EQ(now, steps[i].carried(completes ? shapes[i].wanted : shapes[i].previous, now))
            << shapes[i].name << " not on the record's side apart from the user's";
    }
}

}  // namespace

TEST(RecoveryProperties, EveryCombinationAStepAllowsEndsTheWriteWhole) {
    Sweep sweep(130);
    constexpr int runs = 4000;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Device device;
        auto [shapes, steps, entries] = randomWrite(sweep, device);

        // The write, cut after a random report (the journal is on disk before the first).
        cutWrite(sweep, device, shapes);
        device.writes = 0;

        const bool isShared = sweep.chance(0.6);
        const UnitKey unit(0x1532, 0x0084,
                           isShared ? std::nullopt : std::optional<std::string>("PM1234"));
        auto files = std::make_shared<MemoryOriginals>();
        UnitOriginals originals(files, "test", unit);
        ASSERT_TRUE(originals.setJournal(*Journal::bytes(entries), PersistentStore::journal));
        PersistentStore store(originals);
        const Journal::State pending = store.state();

        // Presses; the content each pressed region held at its last press.
        std::map<std::string, Bytes> pressed;
        const auto press = [&] {
            for (std::size_t n = sweep.below(3); n > 0; --n) {
                const std::size_t i = sweep.below(shapes.size());
                Bytes& now = device.regions[shapes[i].name];
                if (const auto moved = sweep.pressed(shapes[i], steps[i], now)) {
                    now = *moved;
                    pressed[shapes[i].name] = now;
                }
            }
        };
        press();

        // Another unit of a shared store: a byte no press sets holds a value of neither side.
        if (isShared && sweep.chance(0.1)) {
            const Shape& shape = shapes[sweep.below(shapes.size())];
            Bytes& now = device.regions[shape.name];
            std::vector<std::size_t> free;
            for (std::size_t at = 0; at + (shape.sums ? 1 : 0) < shape.size; ++at)
                if (!shape.isUsers(at)) free.push_back(at);
            if (!free.empty() && now.size() == shape.size) {
                now[free[sweep.below(free.size())]] = 9;
                if (shape.sums) seal(now);
                const auto memory = device.regions;
                EXPECT_EQ(store.recover(steps), fail(PeripheralError::stale));
                EXPECT_EQ(device.writes, 0) << "a write reached another unit";
                EXPECT_EQ(device.regions, memory);
                EXPECT_EQ(store.state(), pending) << "the journal stays for its own unit";
                continue;
            }
        }

        // The recovery, cut at times and then run again.
        bool isCut = false;
        if (sweep.chance(0.3)) device.power = static_cast<int>(sweep.below(6));
        const auto atRecovery = device.regions;
        Result<Recovery> outcome = store.recover(steps);
        if (!outcome) {
            ASSERT_TRUE(device.isOff) << "the recovery failed without a cut: "
                                      << static_cast<int>(outcome.error());
            EXPECT_EQ(store.state(), pending) << "the journal went with the write not ended";
            isCut = true;
            device.powerUp();
            press();
            if (isShared) plugOtherUnit(sweep, shapes, device, *files, unit, atRecovery);
            outcome = store.recover(steps);
        }
        device.powerUp();
        ASSERT_TRUE(outcome.has_value()) << static_cast<int>(outcome.error());
        EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
        if (!isShared) {
            EXPECT_EQ(*outcome, Recovery::rolledBack);
        }
        const bool isNew = *outcome == Recovery::completed;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const Shape& shape = shapes[i];
            SCOPED_TRACE(shape.name);
            const Bytes& side = isNew ? shape.wanted : shape.previous;
            const Bytes& now = device.regions[shape.name];
            const bool wasPressed = pressed.contains(shape.name);
            if (!wasPressed) {
                EXPECT_EQ(now, side) << "not on its side";
                continue;
            }
            EXPECT_EQ(now, steps[i].carried(side, now)) << "not on its side apart from the user's";
            if (isCut) continue;
            const Bytes& content = atRecovery.at(shape.name);
            if (*outcome == Recovery::untouched) {
                EXPECT_EQ(now, content) << "untouched, yet written";
                continue;
            }
            const Bytes kept = steps[i].kept(side, content);
            if (isSurelyPicked(shape, steps[i], content)) {
                EXPECT_EQ(now, kept) << "the user's pick is not kept";
            } else {
                EXPECT_TRUE(now == kept || now == side);
            }
        }
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(RecoveryProperties, RecoveriesCutInTurnEndWithTheDeviceRunningOneWholeSide) {
    Sweep sweep(139);
    constexpr int runs = 3000;
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Device device;
        auto [shapes, steps, entries] = randomWrite(sweep, device);

        // The write, each region settled after it, cut after a random report.
        int total = 0;
        for (const Shape& shape : shapes)
            total += 1 + (shape.duringWrite ? 2 : static_cast<int>(shape.pieceBytes().size()));
        device.power = static_cast<int>(sweep.below(static_cast<std::size_t>(total) + 1));
        for (std::size_t i = 0; i < shapes.size(); ++i)
            if (!device.write(shapes[i].name, shapes[i].wanted) ||
                !steps[i].settle(shapes[i].wanted, shapes[i].previous))
                break;
        device.powerUp();

        const bool isShared = sweep.chance(0.5);
        const UnitKey unit(0x1532, 0x0084,
                           isShared ? std::nullopt : std::optional<std::string>("PM1234"));
        auto files = std::make_shared<MemoryOriginals>();
        UnitOriginals originals(files, "test", unit);
        ASSERT_TRUE(originals.setJournal(*Journal::bytes(entries), PersistentStore::journal));
        PersistentStore store(originals);
        const Journal::State pending = store.state();

        // A press moves a region's user's value, and the device runs what it then holds.
        const auto press = [&] {
            for (std::size_t n = sweep.below(3); n > 0; --n) {
                const std::size_t i = sweep.below(shapes.size());
                Bytes& now = device.regions[shapes[i].name];
                if (const auto moved = sweep.pressed(shapes[i], steps[i], now)) {
                    now = *moved;
                    device.running[shapes[i].name] = now;
                }
            }
        };
        press();

        // Each recovery cut one report later than the one before, a press between, until one
        // ends; beside the record the first left, another unit of a shared store at times.
        Result<Recovery> outcome = fail(PeripheralError::failure);
        std::optional<std::map<std::string, Bytes>> seen;
        for (int cut = 0; cut < 1000; ++cut) {
            if (!originals.journal(PersistentStore::begunName)) seen = device.regions;
            if (isShared && seen && cut > 0 && sweep.chance(0.25))
                plugOtherUnit(sweep, shapes, device, *files, unit, *seen);
            device.power = cut;
            outcome = store.recover(steps);
            const bool wasCut = device.isOff;
            device.powerUp();
            if (outcome) break;
            ASSERT_TRUE(wasCut) << "the recovery failed without a cut: "
                                << static_cast<int>(outcome.error())
                                << (seen ? describe(shapes, *seen, device.regions) : "");
            ASSERT_EQ(store.state(), pending) << "the journal went with the write not ended";
            press();
        }
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
        if (!isShared) {
            EXPECT_EQ(*outcome, Recovery::rolledBack);
        }
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const Shape& shape = shapes[i];
            SCOPED_TRACE(shape.name);
            const Bytes& side = *outcome == Recovery::completed ? shape.wanted : shape.previous;
            const Bytes& now = device.regions[shape.name];
            EXPECT_EQ(now, steps[i].carried(side, now)) << "not on its side apart from the user's";
            EXPECT_EQ(device.running[shape.name], now) << "runs other than its memory holds";
        }
        if (::testing::Test::HasFailure()) break;
    }
}

// Beside the record of a recovery cut after a random report, another unit of the model whose
// memory is of each kind plugOtherUnit makes: stale, sent nothing, where that recovery cannot have
// left it, ended on the record's side where it can; the first unit's own recovery then ends.
TEST(RecoveryProperties, ARecordVouchesOnlyForMemoryItsRecoveryCanHaveLeft) {
    Sweep sweep(2570);
    constexpr int runs = 60000;
    const UnitKey unit(0x1532, 0x0084, std::nullopt);
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Device device;
        auto [shapes, steps, entries] = randomWrite(sweep, device);
        cutWrite(sweep, device, shapes);

        auto files = std::make_shared<MemoryOriginals>();
        UnitOriginals originals(files, "test", unit);
        ASSERT_TRUE(originals.setJournal(*Journal::bytes(entries), PersistentStore::journal));
        PersistentStore store(originals);
        const Memory seen = device.regions;
        device.power = static_cast<int>(sweep.below(8));
        if (store.recover(steps) || !originals.journal(PersistentStore::begunName)) continue;
        device.powerUp();
        plugOtherUnit(sweep, shapes, device, *files, unit, seen);
        const Result<Recovery> own = store.recover(steps);
        ASSERT_TRUE(own.has_value()) << static_cast<int>(own.error()) << describe(shapes, seen, device.regions);
        EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
        if (::testing::Test::HasFailure()) break;
    }
}

// A press between two cut recoveries: the roll-back found "b" (its last two bytes the user's) on
// its side already, skipped it and wrote "a" back, and was cut; the user then pressed b onto the
// new side's value, so the next recovery rewrites b, a region earlier in its order than the one
// the first was cut in, and is cut with b emptied. That memory is the unit's own recoveries' and
// the one after ends the roll-back: the journal is never refused for good, b never left emptied.
TEST(RecoveryProperties, APressBetweenCutRecoveriesKeepsTheJournalTheUnitsOwn) {
    Shape a;
    a.name = "a";
    a.size = 2;
    a.previous = {1, 1};
    a.wanted = {2, 2};
    Shape b;
    b.name = "b";
    b.size = 3;
    b.users = Shape::Users::ranges;
    b.ranges = {{1, 2}};
    b.duringWrite = Bytes{0xFF, 0xFF, 0xFF};
    b.previous = {3, 0, 0};
    b.wanted = {3, 4, 0};
    Device device;
    for (const Shape& shape : {a, b}) {
        device.shapes[shape.name] = shape;
        device.regions[shape.name] = shape.previous;
    }
    const std::vector<Step> steps{stepOf(a, device), stepOf(b, device)};
    const std::vector<Journal::Entry> entries{{"a", a.previous, a.wanted},
                                              {"b", b.previous, b.wanted}};
    // The write, cut after its first report: a new, b still old.
    device.power = 1;
    ASSERT_TRUE(device.write("a", a.wanted));
    ASSERT_FALSE(device.write("b", b.wanted));
    device.powerUp();
    auto files = std::make_shared<MemoryOriginals>();
    UnitOriginals originals(files, "test", UnitKey(0x1532, 0x0084, std::nullopt));
    ASSERT_TRUE(originals.setJournal(*Journal::bytes(entries), PersistentStore::journal));
    PersistentStore store(originals);

    // The roll-back settles b unwritten and writes a back; cut at a's settle.
    device.power = 2;
    ASSERT_FALSE(store.recover(steps).has_value());
    device.powerUp();
    ASSERT_EQ(device.regions["a"], a.previous);
    device.regions["b"] = b.wanted;  // the press
    device.power = 1;
    ASSERT_FALSE(store.recover(steps).has_value());
    device.powerUp();
    ASSERT_EQ(device.regions["b"], *b.duringWrite);

    EXPECT_EQ(store.recover(steps), Recovery::rolledBack);
    EXPECT_EQ(device.regions, (Memory{{"a", a.previous}, {"b", b.previous}}));
    EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
}

// A press during a recovery's own passes, after one of its reports, on "a" (its last byte the
// user's, which the write leaves as it was) or on "b" (in some rows wholly the user's, as a rate
// in use a profile key reloads): before the region's write, the write carries the pick made since
// the recovery read the region, and between the write and its read-back, the read-back excuses
// it, as in a journaled write. The recovery ends on its side, the pick kept.
TEST(RecoveryProperties, APressDuringARecoverysOwnPassesIsTheUsers) {
    Shape a;
    a.name = "a";
    a.size = 3;
    a.users = Shape::Users::ranges;
    a.ranges = {{2, 1}};
    a.previous = {10, 11, 5};
    a.wanted = {20, 21, 5};
    Shape b;
    b.name = "b";
    b.size = 1;
    b.previous = {4};
    b.wanted = {8};
    using R = Recovery;
    // The roll-back puts b back where the write reached it and settles it, then a; a completion
    // settles a, then b. The press puts the region's user's byte to 7, or b to 9.
    struct Row {
        const char* name;
        bool isShared;
        bool isBWhollyUsers;
        int writeCut;
        const char* pressed;
        int pressAfter;
        R outcome;
        Bytes a;
        Bytes b;
    };
    const Row rows[] = {
        {"with a serial, nothing written, a settled after the press", false, false, 0, "a", 1,
         R::rolledBack, {10, 11, 7}, {4}},
        {"with a serial, a pressed before its write back", false, false, 1, "a", 1,
         R::rolledBack, {10, 11, 7}, {4}},
        {"with a serial, a pressed between its write back and the read-back", false, false, 1,
         "a", 2, R::rolledBack, {10, 11, 7}, {4}},
        {"shared, a pressed before its write back", true, false, 1, "a", 1, R::rolledBack,
         {10, 11, 7}, {4}},
        {"shared, a pressed between its write back and the read-back", true, false, 1, "a", 2,
         R::rolledBack, {10, 11, 7}, {4}},
        {"shared, completed, a pressed after its settle", true, false, 2, "a", 1, R::completed,
         {20, 21, 7}, {8}},
        {"with a serial, b wholly the user's, pressed between its write back and the read-back",
         false, true, 2, "b", 1, R::rolledBack, {10, 11, 5}, {9}},
        {"with a serial, b wholly the user's, pressed before its write back", false, true, 2,
         "b", 0, R::rolledBack, {10, 11, 5}, {9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Shape second = b;
        if (row.isBWhollyUsers) second.users = Shape::Users::whole;
        Device device;
        for (const Shape& shape : {a, second}) {
            device.shapes[shape.name] = shape;
            device.regions[shape.name] = shape.previous;
        }
        const std::vector<Step> steps{stepOf(a, device), stepOf(second, device)};
        device.power = row.writeCut;
        if (device.write("a", a.wanted)) (void)device.write("b", b.wanted);
        device.powerUp();
        auto files = std::make_shared<MemoryOriginals>();
        UnitOriginals originals(
            files, "test",
            UnitKey(0x1532, 0x0084,
                    row.isShared ? std::nullopt : std::optional<std::string>("PM1234")));
        ASSERT_TRUE(originals.setJournal(*Journal::bytes({{"a", a.previous, a.wanted},
                                                          {"b", b.previous, b.wanted}}),
                                         PersistentStore::journal));
        PersistentStore store(originals);
        const auto press = [&] {
            if (std::string_view(row.pressed) == "a") device.regions["a"][2] = 7;
            else device.regions["b"] = {9};
        };
        int reports = 0;
        device.afterReport = [&] {
            if (++reports == row.pressAfter) press();
        };
        // A press before the first report lands between the recovery's read and its write.
        std::vector<Step> recovered = steps;
        if (row.pressAfter == 0) {
            Step& pressedStep = recovered[std::string_view(row.pressed) == "a" ? 0 : 1];
            pressedStep.read = [&device, name = std::string(row.pressed), &press,
                                reads = std::make_shared<int>(0)]() -> Result<Bytes> {
                if (++*reads == 2) press();
                return device.regions.at(name);
            };
        }
        EXPECT_EQ(store.recover(recovered), row.outcome);
        EXPECT_GE(reports, row.pressAfter) << "the press came after the recovery";
        EXPECT_EQ(device.regions["a"], row.a);
        EXPECT_EQ(device.regions["b"], row.b);
        EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
    }
}

namespace {

Shape chainShape(std::string name, Bytes previous, Bytes wanted) {
    Shape shape;
    shape.name = std::move(name);
    shape.size = previous.size();
    shape.previous = std::move(previous);
    shape.wanted = std::move(wanted);
    return shape;
}

// The journals the chains of cut recoveries run: a region whose user's bytes a press moves
// between two recoveries, emptied while written, after a plain one; a file with a piece alike on
// both sides before a region of two pieces; a region with a sum the device derives from the
// user's byte beside a file with a user's byte; three regions of pieces, one with a user's byte.
std::vector<std::vector<Shape>> chainJournals() {
    Shape a = chainShape("a", {1, 1}, {2, 2});
    Shape b = chainShape("b", {3, 0, 0}, {3, 4, 0});
    b.users = Shape::Users::ranges;
    b.ranges = {{1, 2}};
    b.duringWrite = Bytes{0xFF, 0xFF, 0xFF};
    Shape f = chainShape("f", {7, 1}, {7, 2});
    f.pieces = {1};
    f.duringWrite = Bytes{};
    Shape c = chainShape("c", {3, 3}, {4, 4});
    c.pieces = {1};
    Shape s = chainShape("s", {1, 0, 3, 4}, {2, 0, 3, 5});
    s.users = Shape::Users::ranges;
    s.ranges = {{1, 1}};
    s.sums = true;
    s.pieces = {1, 1};
    Shape g = chainShape("g", {5, 1}, {6, 1});
    g.users = Shape::Users::ranges;
    g.ranges = {{1, 1}};
    g.duringWrite = Bytes{};
    Shape p = chainShape("p", {1, 2, 3}, {1, 5, 6});
    p.pieces = {1, 1};
    Shape q = chainShape("q", {0, 0}, {1, 2});
    q.users = Shape::Users::ranges;
    q.ranges = {{1, 1}};
    q.pieces = {1};
    return {{a, b}, {f, c}, {s, g}, {p, q, a}};
}

// A press of one region's user's bytes onto the old side's value, the new side's or another; the
// first of none.
struct ChainPress {
    std::optional<std::size_t> region;
    int kind = 0;
};

std::vector<ChainPress> chainPresses(const std::vector<Shape>& shapes) {
    std::vector<ChainPress> found{{}};
    for (std::size_t at = 0; at < shapes.size(); ++at)
        if (shapes[at].users == Shape::Users::ranges)
            for (int kind = 0; kind < 3; ++kind)
                found.push_back({at, kind});
    return found;
}

void applyPress(const ChainPress& press, const std::vector<Shape>& shapes,
                const std::vector<Step>& steps, Device& device) {
    if (!press.region) return;
    const Shape& shape = shapes[*press.region];
    Bytes& now = device.regions[shape.name];
    // Emptied while written: no button reaches it.
    if (now.size() != shape.size || (shape.duringWrite && now == *shape.duringWrite)) return;
    const Bytes other(shape.size, 7);
    now = steps[*press.region].carried(now, press.kind == 0   ? shape.previous
                                            : press.kind == 1 ? shape.wanted
                                                              : other);
}

std::string describePress(const ChainPress& press) {
    if (!press.region) return "none";
    static constexpr const char* kinds[] = {"old", "new", "other"};
    return "region " + std::to_string(*press.region) + " onto the " + kinds[press.kind] + " value";
}

// One chain: the write cut after `writeCut` reports; a recovery cut after `cuts[0]` reports with
// `presses[0]` at report `during` of it (none: after it), a second cut after `cuts[1]` reports,
// `presses[1]` after it; another unit beside the record, then the first unit's recovery uncut.
struct Chain {
    std::size_t writeCut = 0;
    std::array<int, 2> cuts{};
    std::array<ChainPress, 2> presses{};
    std::optional<int> during;
};

}  // namespace

// Chains of cut recoveries through the store on files: the write cut at every report, each of two
// recoveries cut at every report, every press the user's bytes allow between them and, in the
// first, after each report it takes, and another unit beside the record before the last
// recovery, uncut. No recovery of the cut unit is refused its own journal; another unit is
// written nothing while a record exists unless its memory is one the reference finds the first
// unit's recoveries left (a twin); and the chain ends on the side the uncut recovery of the cut
// write takes, with its bytes apart from what the user pressed.
TEST(RecoveryProperties, ChainsOfCutRecoveriesWithPressesEndOnTheUncutRecoverysSide) {
    TemporaryFolder folder;
    auto files = std::make_shared<OriginalFiles>(folder.store());
    const UnitKey unit(0x1532, 0x0084, std::nullopt);
    std::size_t chains = 0;
    for (const std::vector<Shape>& shapes : chainJournals()) {
        std::vector<Journal::Entry> entries;
        for (const Shape& shape : shapes)
            entries.push_back({shape.name, shape.previous, shape.wanted});
        const auto fresh = [&](Device& device) {
            for (const Shape& shape : shapes) {
                device.shapes[shape.name] = shape;
                device.regions[shape.name] = shape.previous;
            }
            std::vector<Step> steps;
            for (const Shape& shape : shapes)
                steps.push_back(stepOf(shape, device));
            return steps;
        };
        const auto cutWriteAfter = [&](Device& device, std::size_t reports) {
            device.power = static_cast<int>(reports);
            for (const Shape& shape : shapes)
                if (!device.write(shape.name, shape.wanted)) break;
            const bool whole = !device.isOff;
            device.powerUp();
            return whole;
        };
        // Runs one chain: whether each of its two recoveries was cut (a chain whose first one
        // ended before the press during it is another chain's: none).
        using Cuts = std::array<bool, 2>;
        const auto run = [&](const Chain& chain) -> Cuts {
            Device device;
            const std::vector<Step> steps = fresh(device);
            (void)cutWriteAfter(device, chain.writeCut);
            // The uncut recovery of the cut write, beside the chain, on a store of its own.
            Device uncut = device;
            const std::vector<Step> uncutSteps = [&] {
                std::vector<Step> found;
                for (const Shape& shape : shapes)
                    found.push_back(stepOf(shape, uncut));
                return found;
            }();
            auto memoryFiles = std::make_shared<MemoryOriginals>();
            UnitOriginals uncutOriginals(memoryFiles, "test", unit);
            EXPECT_TRUE(
                uncutOriginals.setJournal(*Journal::bytes(entries), PersistentStore::journal));
            const Result<Recovery> uncutOutcome =
                PersistentStore(uncutOriginals).recover(uncutSteps);

            UnitOriginals originals(files, "test", unit);
            EXPECT_TRUE(originals.setJournal(*Journal::bytes(entries), PersistentStore::journal));
            PersistentStore store(originals);
            const Memory seen = device.regions;
            bool pressed = false;
            Result<Recovery> outcome = fail(PeripheralError::failure);
            bool ended = false;
            Cuts cut{false, false};
            for (std::size_t at = 0; at < 2 && !ended; ++at) {
                int reports = 0;
                if (at == 0 && chain.during)
                    device.afterReport = [&] {
                        if (reports++ == *chain.during) {
                            applyPress(chain.presses[0], shapes, steps, device);
                            pressed = pressed || chain.presses[0].region.has_value();
                        }
                    };
                device.power = chain.cuts[at];
                outcome = store.recover(steps);
                device.afterReport = nullptr;
                const bool wasCut = device.isOff;
                device.powerUp();
                const bool wasPressed = at == 0 && chain.during && reports > *chain.during;
                if (outcome) {
                    if (at == 0 && chain.during && !wasPressed) return Cuts{false, false};
                    ended = true;
                    break;
                }
                cut[at] = wasCut;
                // A press during a recovery, between a write and its read-back included, fails
                // it in nothing: only a cut does. Except a press between two pieces of a region
                // with a sum, whose later piece writes the sum of the user's value as it was:
                // the device then holds a sum of neither value, damaged.
                const auto& during = chain.presses[0].region;
                const bool breaksSum = wasPressed && during && shapes[*during].sums &&
                                       shapes[*during].pieceBytes().size() > 1;
                EXPECT_TRUE(wasCut || (breaksSum && outcome.error() == PeripheralError::damaged))
                    << "a recovery of the cut unit failed uncut: "
                    << static_cast<int>(outcome.error());
                if (!wasCut && !wasPressed) return cut;
                if (at > 0 || !chain.during) {
                    applyPress(chain.presses[at], shapes, steps, device);
                    pressed = pressed || chain.presses[at].region.has_value();
                }
            }
            const auto record = originals.journal(PersistentStore::begunName);
            if (!ended && record && !record->empty()) {
                // Another unit: every region on the side the record's recovery does not write,
                // or a byte no press sets of neither side.
                const bool completes = record->front() == 'C';
                for (int kind = 0; kind < 2; ++kind) {
                    Device other = device;
                    other.writes = 0;
                    for (const Shape& shape : shapes)
                        other.regions[shape.name] = completes ? shape.previous : shape.wanted;
                    if (kind == 1) {
                        other.regions = device.regions;
                        Bytes& first = other.regions[shapes.front().name];
                        if (first.size() == shapes.front().size) first[0] = 9;
                    }
                    if (canBeLeftBy(shapes, other.regions, seen, completes)) continue;
                    std::vector<Step> otherSteps;
                    for (const Shape& shape : shapes)
                        otherSteps.push_back(stepOf(shape, other));
                    const Memory memory = other.regions;
                    EXPECT_EQ(PersistentStore(originals).recover(otherSteps),
                              fail(PeripheralError::stale));
                    EXPECT_EQ(other.writes, 0) << "a write reached another unit";
                    EXPECT_EQ(other.regions, memory);
                    EXPECT_EQ(originals.journal(PersistentStore::begunName), record)
                        << "the record stays";
                }
            }
            if (!ended) outcome = store.recover(steps);
            EXPECT_TRUE(outcome.has_value())
                << "the cut unit's own recovery refused: " << static_cast<int>(outcome.error());
            EXPECT_EQ(store.state(), Journal::State(Journal::None{}));
            EXPECT_FALSE(originals.journal(PersistentStore::begunName));
            EXPECT_TRUE(uncutOutcome.has_value());
            if (!outcome || !uncutOutcome) return cut;
            const bool isNew = *outcome == Recovery::completed;
            EXPECT_EQ(isNew, *uncutOutcome == Recovery::completed)
                << "not the uncut recovery's side";
            for (std::size_t i = 0; i < shapes.size(); ++i) {
                const Bytes& now = device.regions[shapes[i].name];
                const Bytes& side = isNew ? shapes[i].wanted : shapes[i].previous;
                EXPECT_EQ(now, steps[i].carried(side, now)) << shapes[i].name << " off its side";
                if (!pressed) {
                    EXPECT_EQ(now, uncut.regions[shapes[i].name])
                        << shapes[i].name << ": not the uncut recovery's bytes";
                }
            }
            ++chains;
            return cut;
        };
        const std::vector<ChainPress> presses = chainPresses(shapes);
        for (std::size_t writeCut = 0;; ++writeCut) {
            Device probe;
            (void)fresh(probe);
            const bool whole = cutWriteAfter(probe, writeCut);
            // Each recovery cut after one report more, until every chain's ends uncut there.
            for (int first = 0, firstGoesOn = 1; firstGoesOn; ++first) {
                firstGoesOn = 0;
                for (const ChainPress& between : presses)
                    for (int during = -1; during < first; ++during) {
                        if (during >= 0 && !between.region) continue;
                        Chain chain{.writeCut = writeCut,
                                    .cuts = {first, 0},
                                    .presses = {between, ChainPress{}},
                                    .during = during < 0 ? std::nullopt : std::optional(during)};
                        for (int second = 0, secondGoesOn = 1; secondGoesOn; ++second) {
                            secondGoesOn = 0;
                            for (const ChainPress& after : presses) {
                                chain.cuts[1] = second;
                                chain.presses[1] = after;
                                const Cuts cut = run(chain);
                                if (::testing::Test::HasFailure()) {
                                    ADD_FAILURE()
                                        << "journal of " << shapes.size() << " regions from "
                                        << shapes.front().name << ", write cut after " << writeCut
                                        << ", recoveries cut after " << first << " and " << second
                                        << ", press during " << (chain.during ? *chain.during : -1)
                                        << ", presses " << describePress(between) << " and "
                                        << describePress(after);
                                    return;
                                }
                                firstGoesOn |= cut[0] ? 1 : 0;
                                secondGoesOn |= cut[1] ? 1 : 0;
                                if (!cut[1]) break;
                            }
                        }
                    }
            }
            if (whole) break;
        }
    }
    EXPECT_GT(chains, 0U);
}
