#pragma once
// CorsairPresets: Bragi emulator configurations of the known Corsair models, on their cable or
// behind a receiver, as a device of that model answers: vendor 0x1B1C, its product id, a
// firmware version, a battery (charging on the cable), the settings its kind has, and its factory
// files.
#include "emulators/corsair/BragiEmulator.h"

namespace cobaltine::corsair::CorsairPresets {

// The receiver that stands for every wireless model here.
inline constexpr int receiverProduct = 0x2B00;

// Every preset holds this many factory profiles, the first one active, and this serial.
inline constexpr int factoryProfiles = 3;
inline constexpr const char* factorySerial = "C60F00D1234";

// The model with that USB product id (0x2B43, 0x2B1C, 0x2B22, 0x2B31 or 0x2B11), on its cable
// or behind receiver 0x2B00; the framing the model speaks ("Bragi 1.0" models: classic).
[[nodiscard]] BragiEmulator::Config model(int product, bool isWired);
// A NIGHTSWORD v2 behind receiver 0x2B00, with its battery.
[[nodiscard]] BragiEmulator::Config receiver();
// A classic-framing mouse on its cable that reports `sleepEnabled` and `sleep`, and opens its
// effect file 0x6D60, only under host control.
[[nodiscard]] BragiEmulator::Config classic();

}  // namespace cobaltine::corsair::CorsairPresets
