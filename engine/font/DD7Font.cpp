/*
 * Has the display build a texture from a font image and fill the glyph rectangles; without a
 * texture, the new font is dropped.
 */
#include "engine/font/DD7Font.h"

#include "engine/display/directx7/DD7Display.h"

DD7Font* DD7Font::create(DD7Display* display, Image* image) {
    if (display == nullptr || image == nullptr) return nullptr;
    Ref<DD7Font> font = makeRef<DD7Font>();
    font->image_ = Ref<Image>::share(image);
    font->texture_ = display->buildFontTexture(image, font->glyphRects_);
    if (!font->texture_) return nullptr;
    return font.detach();
}
