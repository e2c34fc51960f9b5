#pragma once
// Assignments: the software key assignments of one keyboard connection, kept by the application
// in its store. Each assignment is stored as a pair [kind, value]: kind 0 a keyboard-page usage
// without modifiers (0...255), kind 1 a consumer-page usage (0...65535). Every keyboard's pairs
// are saved together as one JSON object under "software.keys": connection key text → slot in
// decimal → [kind, value]. Whatever part of the stored value is malformed is left out when read
// and kept as it stands when written: an assignment changes nothing but its own keyboard's slot.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peripherals/input/InputAction.h"
#include "peripherals/input/SoftwareAssignments.h"
#include "peripherals/input/SoftwareKeyStore.h"

namespace cobaltine {

class Assignments final : public SoftwareAssignments {
  public:
    static constexpr std::string_view defaultsKey = "software.keys";

    // One stored assignment as read: any list of integers, of which only the two forms above
    // give an action. Others are left in place until their slot is assigned again.
    using Pair = std::vector<std::int64_t>;
    // Every keyboard's pairs, by connection key text and slot.
    using Table = std::map<std::string, std::map<int, Pair>>;

    Assignments(std::shared_ptr<SoftwareKeyStore> store, std::string connection)
        : store_(std::move(store)), connection_(std::move(connection)) {}

    [[nodiscard]] const std::string& connection() const { return connection_; }

    // The stored assignments of this keyboard; empty when none are stored or none can be read.
    [[nodiscard]] std::map<int, InputAction> assigned() override;
    // Stores the action for the slot in one step of the store; none, or an action that cannot be
    // stored, removes it (and a keyboard left with nothing stored). Then has this keyboard's
    // system key mapping written again.
    void assign(const std::optional<InputAction>& action, int slot) override;

    // The stored form of an action: a key without modifiers or a media action; none otherwise.
    [[nodiscard]] static std::optional<Pair> code(const InputAction& action);
    // The action of a stored pair; none for a pair of any other form.
    [[nodiscard]] static std::optional<InputAction> action(const Pair& pair);
    // The actions of one keyboard's pairs, leaving out those of no known form.
    [[nodiscard]] static std::map<int, InputAction> actions(const std::map<int, Pair>& pairs);
    // Reads the saved form keyboard by keyboard, slot by slot and pair by pair, leaving out only
    // what is malformed: a keyboard that is no object, a slot that is no decimal number, a pair
    // that is no list of integers. Empty when the data is no JSON object at all. Where a name
    // repeats, the last one counts.
    [[nodiscard]] static Table decode(std::string_view data);
    // The saved form after storing the pair (or removing it, when none) for the keyboard's slot:
    // every other member at every level as it was written, byte for byte, in its place; the
    // slot's new member takes the place of the last one it replaces, or comes last. Data that is
    // no JSON object at all cannot be kept and is replaced.
    [[nodiscard]] static std::string edited(const std::optional<std::string>& data,
                                            const std::string& connection, int slot,
                                            const std::optional<Pair>& pair);

  private:
    std::shared_ptr<SoftwareKeyStore> store_;
    std::string connection_;
};

}  // namespace cobaltine
