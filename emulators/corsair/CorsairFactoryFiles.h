#pragma once
// CorsairFactoryFiles: the on-board files a Corsair device comes with from the factory, built
// with the driver's file writers so that the emulator presets hold files the driver reads like a
// device's own: the profile list, named profile files, properties with stages and colours, and
// the serial file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"

namespace cobaltine::corsair::CorsairFactoryFiles {

// Profile files are numbered from here, one per profile; their part files follow each profile.
inline constexpr std::uint16_t firstProfileFile = 0x0100;
inline constexpr std::uint16_t filesPerProfile = 0x10;

// A profile file naming `name`, with no part files.
[[nodiscard]] Bytes profileFile(const std::string& name);
// A properties file holding `values` (property id to value), in id order.
[[nodiscard]] Bytes propertiesFile(const std::map<std::uint16_t, std::uint32_t>& values);
// The serial file holding `serial` after its three header bytes.
[[nodiscard]] Bytes serialFile(const std::string& serial);

// The factory files of the model with that USB product id: `profiles` profiles (at least one),
// the serial `serial`.
[[nodiscard]] std::map<std::uint16_t, Bytes> files(int product, int profiles,
                                                   const std::string& serial);

}  // namespace cobaltine::corsair::CorsairFactoryFiles
