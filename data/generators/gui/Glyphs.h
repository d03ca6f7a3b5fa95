#pragma once
// The starter interface font: the program's own 5 x 7 glyphs (the fatal box
// draws with them too). Lower-case letters have none: the strip fonts draw
// them as capitals.

#include "platform/window/Glyphs.h"

namespace starter {

using platform::Glyph;
using platform::kGlyphs;

}  // namespace starter
