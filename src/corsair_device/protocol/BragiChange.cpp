/*
 * Turns each kind of setting into a property id and a 32-bit number, ready to be written. The
 * constructor is private, so a new Change comes from one of these factories, which pair the case
 * with its matching property. A sender then takes the property, the value bytes and the target
 * from the finished object.
 */
#include "corsair_device/protocol/BragiChange.h"

#include <array>

#include "corsair_device/protocol/Bragi.h"

namespace cobaltine::corsair::Bragi {

Change Change::toggle(Toggle which, bool isOn) {
    // The qualifier is needed because the member function property() hides the free function of
    // that name inside the class.
    return Change(Case::toggle, Bragi::property(which), isOn ? 1 : 0);
}
Change Change::angle(Bounded value) {
    return Change(Case::angle, Property::angle, value.value);
}
Change Change::surface(Bounded value) {
    return Change(Case::surface, Property::surface, value.value);
}
Change Change::savingSleep(std::uint32_t milliseconds) {
    return Change(Case::savingSleep, Property::savingSleep, milliseconds);
}
Change Change::sleep(std::uint32_t milliseconds) {
    return Change(Case::sleep, Property::sleep, milliseconds);
}
Change Change::liftOff(LiftOff height) {
    return Change(Case::liftOff, Property::liftOff, static_cast<std::uint32_t>(height));
}
Change Change::brightness(Brightness level) {
    return Change(Case::brightness, Property::brightness, level.value());
}
Change Change::pollingRate(Rate rate) {
    return Change(Case::pollingRate, Property::pollingRate, static_cast<std::uint32_t>(rate));
}
Change Change::stage(Stage which, Sensitivity sensitivity) {
    // Stage properties are found by adding the stage's number to the first id, so those ids must
    // be consecutive and in the order of the Stage values. The result is dereferenced unchecked,
    // so each sum must be a known property.
    const auto id = static_cast<std::uint16_t>(rawValue(Property::firstStage) +
                                               static_cast<std::uint16_t>(which));
    return Change(Case::stage, *propertyFromRaw(id), sensitivity.dpi);
}
Change Change::enabledStages(StageMask mask) {
    return Change(Case::enabledStages, Property::enabledStages, mask.bits);
}
Change Change::activeStage(Stage which) {
    return Change(Case::activeStage, Property::activeStage, static_cast<std::uint32_t>(which));
}
std::optional<Change> Change::profileStage(int profile, Stage which) {
    static constexpr std::array byProfile{Property::firstProfileStage, Property::secondProfileStage,
                                          Property::thirdProfileStage, Property::fourthProfileStage,
                                          Property::fifthProfileStage};
    // Both bounds are tested while the profile is still signed, since a negative number cast to
    // size_t would become a huge index.
    if (profile < 0 || profile >= static_cast<int>(byProfile.size())) return std::nullopt;
    return Change(Case::profileStage, byProfile[static_cast<std::size_t>(profile)],
                  static_cast<std::uint32_t>(which));
}
Change Change::activeProfile(std::uint32_t number) {
    return Change(Case::activeProfile, Property::activeProfile, number);
}
Change Change::storedSurface() {
    // Carries no input: it always writes 1 to the surface mode, a different property from the one
    // surface() writes.
    return Change(Case::storedSurface, Property::surfaceMode, 1);
}

Bytes Change::value() const {
    // A sensitivity of 800 (0x320) becomes the bytes 20 03 00 00 in hexadecimal.
    return bytes(number_);
}

Target Change::target() const {
    return case_ == Case::pollingRate ? Target::receiver : Target::peripheral;
}

}  // namespace cobaltine::corsair::Bragi
