#pragma once
// What an image needs of a font to draw text into itself. The display
// subsystem supplies the real fonts; each draws a character's glyph image
// with the glyph's copyTo, tinted to the font's colour.

#include <cstdint>

#include "engine/image/Rect.h"

class Image;
class String;

class Font {
public:
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font() = default;

    /// Draws the text into the image with its top-left at the position,
    /// clipped to the image and to the clip rectangle when one is given;
    /// answers the x position after the last character.
    virtual std::int32_t drawString(Image& image, Point position, const String& text, const Rect* clip) = 0;
};
