#pragma once
// CorsairFactoryFiles: the on-board files a Corsair device comes with from the factory, built
// with the driver's file writers so that the emulator presets hold files the driver reads like a
// device's own. Each profile has a named profile file, a properties file with DPI stages and
// stage colours, a lights file with one effect, a keys file, an assignments file (the format the
// model names, else v1) with one action file, and on analog keyboards its key-travel files. The
// serial file 0x0026 names the unit.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "peripherals/Bytes.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine::corsair::CorsairFactoryFiles {

// Profile files are numbered from here, one per profile; their part files follow each profile.
inline constexpr std::uint16_t firstProfileFile = 0x0100;
inline constexpr std::uint16_t filesPerProfile = 0x10;
// The part files of one profile, relative to its profile file.
inline constexpr std::uint16_t propertiesPart = 1;
inline constexpr std::uint16_t lightsPart = 2;
inline constexpr std::uint16_t effectPart = 3;
inline constexpr std::uint16_t keysPart = 4;
inline constexpr std::uint16_t assignmentsPart = 5;
inline constexpr std::uint16_t actionPart = 6;
inline constexpr std::uint16_t actuationPart = 7;
inline constexpr std::uint16_t releasePart = 8;
inline constexpr std::uint16_t triggerPart = 9;
// The slot the factory assignment remaps, and the travel files' keys.
inline constexpr int assignedSlot = 2;
inline constexpr int travelKeys = 4;

// A profile file naming `name`, with no part files.
[[nodiscard]] Bytes profileFile(const std::string& name);
// A properties file holding `values` (property id to value), in id order.
[[nodiscard]] Bytes propertiesFile(const std::map<std::uint16_t, std::uint32_t>& values);
// An effect file lighting LEDs 0 to 2 with `effect`.
[[nodiscard]] Bytes effectFile(const LightEffect& effect,
                               const std::set<int>& admitted = {0, 1});
// The serial file holding `serial` after its three header bytes.
[[nodiscard]] Bytes serialFile(const std::string& serial);

// The factory files of the model with that USB product id (a product without model row gets a
// mouse's files): `profiles` profiles (at least one); a serial file unless `serial` is empty.
[[nodiscard]] std::map<std::uint16_t, Bytes> files(int product, int profiles,
                                                   const std::string& serial);

}  // namespace cobaltine::corsair::CorsairFactoryFiles
