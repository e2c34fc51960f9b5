#pragma once
// One accent for every control: the palette's selection colour becomes the kit's accent, so that
// sliders, drop-down lists and selected items share the sidebar's accent instead of the style's
// own blue. The highlight is `accentFill` (the same in both schemes) with white text on it, in the
// active and inactive groups; the disabled highlight stays the palette's own unless it was no
// different from the active one (a palette that never greyed it out).
#include <QPalette>

namespace cobaltine {

[[nodiscard]] QPalette withAccentHighlight(QPalette palette);

}  // namespace cobaltine
