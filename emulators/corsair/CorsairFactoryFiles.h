#pragma once
// CorsairFactoryFiles: the on-board files a Corsair device comes with from the factory, written
// byte by byte from the device's file layouts (list, profile, properties, lights, effect, keys,
// assignments, action, key-travel and serial files) and never with the driver's own encoders, so
// that a fault of the driver's codecs is not mirrored in the files it is tested against. Each
// profile has a named profile file, a properties file with DPI stages and stage colours, a lights
// file with one fixed-colour effect, a keys file, an assignments file (v3 on the analog keyboard,
// else v1) with one action file, and on the analog keyboard its key-travel files. The serial file
// 0x0026 names the unit.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "peripherals/Bytes.h"
#include "peripherals/device/LightEffect.h"

namespace cobaltine::corsair::CorsairFactoryFiles {

// Fixed file ids.
inline constexpr std::uint16_t listFile = 0x000F;
inline constexpr std::uint16_t serialID = 0x0026;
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
inline constexpr std::uint16_t secondEffectPart = 8;  // only in `splitLights`
inline constexpr std::uint16_t releasePart = 0xA;
inline constexpr std::uint16_t triggerPart = 0xB;
// The slot the factory assignment remaps, and the travel files' keys.
inline constexpr int assignedSlot = 2;
inline constexpr int travelKeys = 4;

// Profile-file offsets of the part ids before the name; the release and trigger ids follow the
// name (`releaseOffset`, `triggerOffset`).
inline constexpr std::size_t assignmentsOffset = 6;
inline constexpr std::size_t propertiesOffset = 8;
inline constexpr std::size_t lightsOffset = 12;
inline constexpr std::size_t keysOffset = 14;
inline constexpr std::size_t actuationOffset = 24;
[[nodiscard]] std::size_t releaseOffset(const std::string& name);
[[nodiscard]] std::size_t triggerOffset(const std::string& name);

// A profile file naming `name`, with no part files: 30 bytes of part ids, the name's length and
// bytes, the byte after the name, then the release, further, trigger and reserved ids.
[[nodiscard]] Bytes profileFile(const std::string& name);
// `file` with `id` written little-endian at `offset` (which the file holds).
[[nodiscard]] Bytes linking(Bytes file, std::size_t offset, std::uint16_t id);
// The profile list naming `profiles` in order.
[[nodiscard]] Bytes profileList(const std::vector<std::uint16_t>& profiles);
// A properties file holding `values` (property id to value), in id order.
[[nodiscard]] Bytes propertiesFile(const std::map<std::uint16_t, std::uint32_t>& values);
// A lights file naming `effects` in order.
[[nodiscard]] Bytes lightsFile(const std::vector<std::uint16_t>& effects);
// A fixed-colour effect file lighting `leds` with the effect's colours (its kind must be fixed).
[[nodiscard]] Bytes effectFile(const LightEffect& effect, const std::vector<int>& leds = {0, 1, 2});
// The serial file holding `serial` after its three header bytes.
[[nodiscard]] Bytes serialFile(const std::string& serial);

// The factory files of the model with that USB product id (a product this table does not know
// gets a mouse's files): `profiles` profiles (at least one); a serial file unless `serial` is
// empty.
[[nodiscard]] std::map<std::uint16_t, Bytes> files(int product, int profiles,
                                                   const std::string& serial);

// The first profile of `files` stores its stage mask as 0 (all five stages) and a hold stage of
// 200 DPI, switched off, in white.
void storeMaskZero(std::map<std::uint16_t, Bytes>& files);
// The first profile's lights of `files` name two factory effect files: its own effect file
// lighting LEDs 0 and 1, and a second one (`secondEffectPart`) lighting LED 2 in blue.
void splitLights(std::map<std::uint16_t, Bytes>& files);

}  // namespace cobaltine::corsair::CorsairFactoryFiles
