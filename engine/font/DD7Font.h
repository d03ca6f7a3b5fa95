#pragma once
// A font for the Direct3D renderer: the glyphs of one font image packed into
// one texture, with a rectangle per glyph (entry i is character code 32 + i).

#include <vector>

#include "engine/display/directx7/DD7Texture.h"
#include "engine/object/Object.h"
#include "engine/object/Ref.h"

class DD7Display;
class Image;

class DD7Font : public Object {
public:
    String className() const override { return String("DD7Font"); }
    std::size_t memorySize() const override { return 4; }

    /// A font with one reference, or null when the display builds no texture from the image.
    static DD7Font* create(DD7Display* display, Image* image);

    DD7Texture* texture() const { return texture_.get(); }
    void setTexture(Ref<DD7Texture> texture) { texture_ = std::move(texture); }
    const std::vector<GlyphRect>& glyphRects() const { return glyphRects_; }
    Image* image() const { return image_.get(); }

private:
    Ref<DD7Texture> texture_;
    std::vector<GlyphRect> glyphRects_;
    // Kept so the font can be rebuilt from it.
    Ref<Image> image_;
};
