#pragma once
// A text cut to a width: a name a player or a peer typed may be far longer
// than the row or column it is shown in.

#include <cstdint>

#include "engine/string/String.h"

class Font;

/// The text as far as it fits the width in the font, cut with "..." where it
/// would run past it; the text itself without a font.
String fittedText(Font* font, const String& text, std::int32_t width);
