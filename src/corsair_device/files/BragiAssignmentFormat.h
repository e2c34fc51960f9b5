#pragma once
// BragiAssignmentFormat: the two versions of the assignments file, v1 with 4-byte parts and v3
// with 10-byte parts, and the record editors that keep every part they do not replace.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "corsair_device/files/BragiAssignment.h"
#include "peripherals/Bytes.h"
#include "peripherals/input/InputAction.h"

namespace cobaltine::corsair {

class BragiAssignmentFormat {
  public:
    enum class Version { v1, v3 };

    constexpr explicit BragiAssignmentFormat(Version version) : version_(version) {}
    // v1 for magic 0xAC3D, v3 for 0x0075; none otherwise or for fewer than 2 bytes.
    [[nodiscard]] static std::optional<BragiAssignmentFormat> of(ByteView bytes);

    [[nodiscard]] Version version() const { return version_; }
    [[nodiscard]] std::uint16_t magic() const;
    [[nodiscard]] std::size_t headSize() const;
    [[nodiscard]] std::size_t partSize() const;
    // Where a part holds its action file id.
    [[nodiscard]] std::size_t actionOffset() const;
    // A file with no records.
    [[nodiscard]] Bytes empty() const;

    // The whole parts after the record head; a partial tail is left out.
    [[nodiscard]] std::vector<Bytes> parts(ByteView record) const;
    // The action id of the normal part when that part holds one.
    [[nodiscard]] std::optional<std::uint16_t> normal(ByteView record) const;
    // The record of a head and 1 to 255 parts, its count byte set; none otherwise.
    [[nodiscard]] std::optional<BragiAssignment> entry(int slot, Bytes head,
                                                       const std::vector<Bytes>& parts) const;
    // The record with a new normal part for the action file, the old conditional parts kept.
    [[nodiscard]] BragiAssignment assigning(std::uint16_t actionFile, const InputAction& action,
                                            int slot,
                                            const std::optional<BragiAssignment>& old) const;
    // The record without its normal part (v1: no record at all); none when nothing is left.
    [[nodiscard]] std::optional<BragiAssignment> clearing(
        const std::optional<BragiAssignment>& old) const;
    // The record without the parts naming the ids; none when nothing is left.
    [[nodiscard]] std::optional<BragiAssignment> dropping(
        const std::set<std::uint16_t>& ids, const std::optional<BragiAssignment>& old) const;

    friend bool operator==(const BragiAssignmentFormat&, const BragiAssignmentFormat&) = default;

  private:
    [[nodiscard]] bool isNormalPart(ByteView part) const;
    Version version_;
};

}  // namespace cobaltine::corsair
