#pragma once
// How assistive technology sees the kit's glyphs: a connection glyph is one element (its parts
// ignored) with a label and a value; a battery glyph is hidden, since the text beside it says the
// same. Installed once, on the first glyph made.
namespace cobaltine {

void installGlyphAccessibility();

}  // namespace cobaltine
