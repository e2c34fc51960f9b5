#pragma once
// CorsairPropertyStep: a property write that a file transaction journals beside its files. A
// write whose last step is a property (the profile a restore leaves the device running, the stage
// a profile's stages start from) keeps its journal until that step is done, and recovery judges,
// undoes or leaves the property like any file of the transaction. Only the active profile and the
// five profiles' stages are journaled: an entry naming any other property gets no step.
//
// The region is "property." and the property's name ("property.activeProfile"), which no file's
// region takes; its content is the value's one byte.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "corsair_device/BragiLink.h"
#include "corsair_device/protocol/Bragi.h"
#include "peripherals/Bytes.h"
#include "peripherals/files/Step.h"

namespace cobaltine::corsair {

struct CorsairPropertyStep {
    [[nodiscard]] static std::string region(Bragi::Property property);
    // The step that writes `wanted` into the journaled property `region` names, through the
    // transaction's files; none for a region that names no such property, or bytes that are not
    // one value the property takes. The user also picks both with the device's buttons: a value
    // on neither side at recovery is the user's choice, which recovery leaves.
    [[nodiscard]] static std::optional<Step> step(std::string_view region, ByteView wanted,
                                                  BragiLink::Files& files);
    // The list position whose stage `region` names; none for any other region.
    [[nodiscard]] static std::optional<std::size_t> stagePosition(std::string_view region);
};

}  // namespace cobaltine::corsair
