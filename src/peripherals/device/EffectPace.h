#pragma once
// EffectPace: whether an effect's speed choices read as speeds or as durations. It is the Pace of
// EffectOption, kept in a header of its own because EffectSpeed names it too.
namespace cobaltine {

enum class EffectPace { speed, duration };

}  // namespace cobaltine
