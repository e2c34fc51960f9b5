#pragma once
// BragiTravel: the key-travel files of analog keyboards, edited in place: the actuation (and
// release) file of 3-byte entries and the trigger file of 5-byte entries. Distances in tenths of
// a millimetre.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/RapidTrigger.h"

namespace cobaltine::corsair::BragiTravel {

// The smallest and largest actuation point the files take.
inline constexpr int shallowestActuation = 2;
inline constexpr int deepestActuation = 38;
// The range of rapid-trigger sensitivities.
inline constexpr int finestSensitivity = 1;
inline constexpr int coarsestSensitivity = 10;

// Sound: more than 2 bytes, the type bytes, exactly 3 + n entries, at least one key, none twice.
[[nodiscard]] bool isSound(ByteView bytes, std::uint8_t type, std::size_t entrySize);

class Actuation {
  public:
    static constexpr std::uint8_t type = 0x30;
    explicit Actuation(Bytes bytes) : bytes_(std::move(bytes)) {}

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    // The key index of every whole entry in file order.
    [[nodiscard]] std::vector<int> keys() const;
    // The distance of a key whose mode is 1.
    [[nodiscard]] std::optional<int> tenths(int key) const;
    // Sets the distance of every key; false (some keys may be set) when the distance is out of
    // range or a key is missing or not adjustable.
    bool set(int tenths, const std::vector<int>& keys);
    // This release file with its keys one tenth above the actuation points (at least 1).
    [[nodiscard]] std::optional<Actuation> released(const Actuation& actuation,
                                                    const std::vector<int>& keys) const;

    friend bool operator==(const Actuation&, const Actuation&) = default;

  private:
    [[nodiscard]] std::optional<std::size_t> entry(int key) const;
    Bytes bytes_;
};

class Trigger {
  public:
    static constexpr std::uint8_t type = 0x36;
    explicit Trigger(Bytes bytes) : bytes_(std::move(bytes)) {}

    struct Reading {
        RapidTrigger trigger;
        bool isContinuous = false;
        friend bool operator==(const Reading&, const Reading&) = default;
    };

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }
    [[nodiscard]] std::vector<int> keys() const;
    // None when the key is missing, its entry incomplete or its mode above 3.
    [[nodiscard]] std::optional<Reading> trigger(int key) const;
    // False when a sensitivity is out of range or a key is missing or unreadable.
    bool set(const RapidTrigger& trigger, const std::vector<int>& keys);
    // Keys that are on become continuous (mode 3) or not (mode 1); keys that are off stay off.
    void setContinuous(bool isOn);

    friend bool operator==(const Trigger&, const Trigger&) = default;

  private:
    [[nodiscard]] std::optional<std::size_t> entry(int key) const;
    Bytes bytes_;
};

}  // namespace cobaltine::corsair::BragiTravel
