#pragma once
// A bitmap font: glyph images drawn into a target image, tinted by the
// font's colour. Only declarations live here, so the image classes can draw
// text through any font without depending on the font module.

#include <cstdint>

#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/object/Object.h"
#include "engine/string/String.h"

class DD7Font;
class Image;

class Font : public Object {
public:
    String className() const override { return String("Font"); }

    /// An extra pointer the font carries.
    virtual void* getExtra() const = 0;
    /// Line height in pixels.
    virtual std::int32_t getHeight() const = 0;
    /// (advance, height) of one character; (0, 0) without a glyph.
    virtual Point charSize(char c) const = 0;
    /// (total advance, line height) of a text.
    virtual Point textSize(const String& text) const = 0;
    /// Draws one character at the pen; answers the pen's new x.
    virtual std::int32_t drawChar(Image* target, const Point& pen, char c, const Rect* clip) = 0;
    /// Draws a text on one line; answers the end x.
    virtual std::int32_t drawText(Image* target, const Point& pen, const String& text, const Rect* clip) = 0;
    /// The multiplier of the glyph colours.
    virtual void setColour(const ColorVector& colour) = 0;
    virtual ColorVector getColour() const = 0;
    virtual void beginImage(Image*) {}
    virtual void endImage(Image*) {}
    virtual const String& getName() const = 0;
    /// The image path the font was made from.
    virtual const String& getPath() const = 0;
    /// The texture font of the 3D renderer attached to it (not owned).
    virtual DD7Font* getTextureFont() const { return nullptr; }
    virtual void setTextureFont(DD7Font*) {}
};
