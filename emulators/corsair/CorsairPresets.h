#pragma once
// CorsairPresets: Bragi emulator configurations of the known Corsair models, on their cable or
// behind a receiver, as a device of that model answers: vendor 0x1B1C, its product id, a
// firmware version, a battery (charging on the cable), the settings its kind has, and its factory
// files.
#include <cstdint>
#include <string>

#include "emulators/corsair/BragiEmulator.h"

namespace cobaltine::corsair::CorsairPresets {

// The receiver that stands for every wireless model here.
inline constexpr int receiverProduct = 0x2B00;

// Every preset holds this many factory profiles, the first one active. A mouse's serial is
// `factorySerial`; a keyboard has one of its own (`serialOf`), so that the demo's mouse and
// keyboard are two units with originals of their own, as two real devices are.
inline constexpr int factoryProfiles = 3;
inline constexpr const char* factorySerial = "C60F00D1234";
// The serial of the preset of that product: `factorySerial` for a mouse, "K<product>000042"
// for a keyboard.
[[nodiscard]] std::string serialOf(int product);

// The model with that USB product id (0x2B43, 0x2B1C, 0x2B22, 0x2B31 or 0x2B11), on its cable
// or behind receiver 0x2B00; the framing the model speaks ("Bragi 1.0" models: classic).
[[nodiscard]] BragiEmulator::Config model(int product, bool isWired);
// A NIGHTSWORD v2 behind receiver 0x2B00, with its battery.
[[nodiscard]] BragiEmulator::Config receiver();
// A classic-framing mouse on its cable that reports `sleepEnabled` and `sleep` only under host
// control, and keeps its own effect record (breathing, speed 5) in file 0x6D60.
[[nodiscard]] BragiEmulator::Config classic();
// `config` without the live stage properties (stages, hold stage, active stage and mask): the
// device keeps its stages in its profiles only.
[[nodiscard]] BragiEmulator::Config withoutLiveStages(BragiEmulator::Config config);
// A NIGHTSWORD v2 that keeps its stages in its profiles only, whose first profile stores its
// stage mask as 0 (all five stages) with a hold stage of 200 DPI, off; the first stage of every
// profile is active.
[[nodiscard]] BragiEmulator::Config maskZeroStages(bool isWired);
// A NIGHTSWORD v2 whose first profile's lights name two factory effect files: 0x0103 lights LEDs
// 0 and 1 red, 0x0108 LED 2 blue.
[[nodiscard]] BragiEmulator::Config splitLights(bool isWired);

// --- Stages, polling and key travel (CorsairProfilePresets.cpp) ---
// The files of the stored profiles below, by id.
inline constexpr std::uint16_t profileListFile = 0x000F;
inline constexpr std::uint16_t firstProfileFile = 0x0100;
inline constexpr std::uint16_t secondProfileFile = 0x0200;
inline constexpr std::uint16_t firstPropertiesFile = 0x0101;
inline constexpr std::uint16_t secondPropertiesFile = 0x0201;
inline constexpr std::uint16_t actuationFile = 0x0110;
inline constexpr std::uint16_t releaseFile = 0x0111;
inline constexpr std::uint16_t triggerFile = 0x0112;

// A NIGHTSWORD v2 on its cable with live stage properties, lift-off and polling rate 1000 Hz of
// at most 8000 Hz.
[[nodiscard]] BragiEmulator::Config liveStages();
// A NIGHTSWORD v2 on its cable that refuses the stage properties and keeps its stages in two
// stored profiles (the first active, its second stage active): stages 800, 1600, 3200, 6400,
// 12800 with mask bits 0, 1 and 31 (stages one and two, hold stage on), hold stage 400, stage
// colours 0x00FF8000 and 0x000000FF, hold colour 0x00FFFFFF.
[[nodiscard]] BragiEmulator::Config storedStages();
// The receiver of `receiver()` answering its polling rate (1000 Hz) with `maximumPollingRate`
// 8000 Hz, or running at 2000 Hz without a `maximumPollingRate` answer.
[[nodiscard]] BragiEmulator::Config receiverWithMaximum();
[[nodiscard]] BragiEmulator::Config receiverWithoutMaximum();
// A CLIPPER PRO MINI 60 HE on its cable with one stored profile holding an actuation file (keys
// 0x10 and 0x11 at 2.0 mm, key 0x12 not adjustable), a release file and, when asked, a trigger
// file (keys 0x10 and 0x11 on and continuous at 0.5 / 0.7 mm, key 0x12 off).
[[nodiscard]] BragiEmulator::Config clipper(bool hasTrigger = true);

// --- Keyboards with their drawings (CorsairKeyboardPresets.cpp) ---
// A K65 PLUS WIRELESS in its UK layout (layout property 2), on its cable or behind receiver
// 0x2B00: its profiles name no assignments file, so its keys are remapped in software; each keys
// file holds the keys of its drawing.
[[nodiscard]] BragiEmulator::Config k65Plus(bool isWired);
// A CLIPPER PRO MINI 60 HE on its cable with `profiles` factory profiles (profile lighting, v3
// assignments, travel files), each keys file holding every key of its drawing.
[[nodiscard]] BragiEmulator::Config clipperKeyboard(int profiles = factoryProfiles);
// The CLIPPER of `clipperKeyboard()` whose profiles name no assignments file: an assignment
// made on the device adds one.
[[nodiscard]] BragiEmulator::Config unassignedClipper();

}  // namespace cobaltine::corsair::CorsairPresets
