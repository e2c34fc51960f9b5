// A property sweep over PersistentStore::recover. Random steps (pieces, lay-outs, the user's
// ranges or whole regions, a sum the device keeps over them, content shown while a region is
// written) are journaled, the write is cut after a random report, the device's buttons are
// pressed, and the recovery runs, itself cut at times and then run again. Whatever the
// combination, a recovery never refuses a journal for a press, ends the device on one whole side
// apart from the user's bytes, keeps the user's pick where the step's keepUsers allows it, and
// deletes the journal only once the write ended whole; another unit of a shared store is sent
// nothing, before a recovery and beside the record a cut one left. A second sweep cuts each
// recovery in turn, with presses between, until one ends: the device then runs what its memory
// holds, one whole side.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "peripherals/files/PersistentStore.h"
#include "tests/peripherals/files/MemoryOriginals.h"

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

    [[nodiscard]] bool report() {
        if (isOff) return false;
        if (power && (*power)-- == 0) isOff = true;
        return !isOff;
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
            }
            if (!report()) return fail(PeripheralError::failure);
            now = bytes;
            return ok();
        }
        for (const auto& piece : shape.pieceBytes()) {
            if (!report()) return fail(PeripheralError::failure);
            for (const std::size_t at : piece)
                now[at] = bytes[at];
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

// Whether a recovery that saw `seen` and was writing the new side (`completes`) or the old one
// can have left `memory`: in each region every piece as it saw it or of the side it was writing,
// its user's bytes and sum apart; a region it saw being written may hold either side.
bool canBeLeftBy(const std::vector<Shape>& shapes, const Memory& memory, const Memory& seen,
                 bool completes) {
    for (const Shape& shape : shapes) {
        const Bytes& now = memory.at(shape.name);
        const Bytes& was = seen.at(shape.name);
        const Bytes& writing = completes ? shape.wanted : shape.previous;
        if (shape.duringWrite && now == *shape.duringWrite) continue;
        if (now.size() != shape.size) return false;
        const bool wasWritten = shape.duringWrite && was == *shape.duringWrite;
        for (const auto& piece : shape.pieceBytes()) {
            const Bytes judged = judgingBytes(shape, piece, now);
            const auto holds = [&](const Bytes& side) {
                return side.size() == shape.size && judged == judgingBytes(shape, piece, side);
            };
            if (holds(writing) || holds(was)) continue;
            if (wasWritten && (holds(shape.previous) || holds(shape.wanted))) continue;
            return false;
        }
    }
    return true;
}

// Plugs another unit of the model in, beside the record that a recovery cut after it began left
// on the shared store `files`, where the recovery saw `seen`: a byte no press sets of neither
// side, every region wholly on the side the recovery was not writing, or a region on its side
// while the others hold what it saw. Memory that recovery cannot have left is another unit's:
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
    const std::size_t kind = sweep.below(3);
    if (kind == 0) {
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
    SCOPED_TRACE(kind == 0   ? "another unit: a byte of neither side"
                 : kind == 1 ? "another unit: wholly the other side"
                             : "another unit: a region on the record's side, the rest as seen");
    std::vector<Step> steps;
    for (const Shape& shape : shapes)
        steps.push_back(stepOf(shape, twin));
    PersistentStore store(originals);
    const Journal::State pending = store.state();
    const Memory memory = twin.regions;
    const Result<Recovery> outcome = store.recover(steps);
    if (!canBeLeftBy(shapes, memory, seen, completes)) {
        EXPECT_EQ(outcome, fail(PeripheralError::stale));
        EXPECT_EQ(twin.writes, 0) << "a write reached another unit";
        EXPECT_EQ(twin.regions, memory);
        EXPECT_EQ(store.state(), pending) << "the journal stays for its own unit";
        EXPECT_EQ(originals.journal(PersistentStore::begunName), record) << "the record stays";
        return;
    }
    ASSERT_TRUE(outcome.has_value()) << static_cast<int>(outcome.error());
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
        int total = 0;
        for (const Shape& shape : shapes)
            total += shape.duringWrite ? 2 : static_cast<int>(shape.pieceBytes().size());
        device.power = static_cast<int>(sweep.below(static_cast<std::size_t>(total) + 1));
        for (const Shape& shape : shapes)
            if (!device.write(shape.name, shape.wanted)) break;
        device.powerUp();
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
                                << static_cast<int>(outcome.error());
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
