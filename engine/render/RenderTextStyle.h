#pragma once
// What Render::drawString needs of the drawing window's style: the font it
// labels the map with, set to a colour. The style module supplies it.

#include "engine/image/Color.h"

class Font;

class RenderTextStyle {
public:
    virtual ~RenderTextStyle() = default;
    /// The style's "font_consoleOutline" font coloured for the next string;
    /// null when the style has none.
    virtual Font* consoleOutlineFont(const ColorVector& colour) = 0;
};
