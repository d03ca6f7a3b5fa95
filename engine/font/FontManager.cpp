#include "engine/font/FontManager.h"

#include "engine/display/directx7/DD7Display.h"
#include "engine/font/DD7Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kSource = "font/font_manager";

/// The image's 8-bit paletted copy and its alpha plane. A ZAR image (what
/// the image cache holds) gives its own indices and alphas, so a glyph keeps
/// its palette and a translucent marker keeps its colour; any other image is
/// palettized and its alpha taken.
void splitColoursAndAlpha(Image& image, Ref<Image8Pal>& paletted, Ref<Image8Gray>& alpha) {
    if (auto* zar = dynamic_cast<ImageZAR*>(&image)) {
        zar->splitPaletteAndAlpha(image.bounds(), paletted, alpha);
        return;
    }
    paletted = image.createPaletted(true);
    alpha = image.createAlpha();
}

}  // namespace

AntiFont* FontManager::getFont(const String& name, std::int32_t spacing, const String& path) {
    for (const Ref<AntiFont>& font : fonts_) {
        if (font->getName() == name) return font.get();
    }
    Ref<AntiFont> font;
    if (Ref<Image> image = imageFormatManager().getImage(path, true)) {
        Ref<Image8Pal> paletted;
        Ref<Image8Gray> alpha;
        splitColoursAndAlpha(*image, paletted, alpha);
        if (paletted && alpha) font = AntiFont::create(name, path, spacing, *paletted, *alpha, 0);
    }
    if (!font) {
        // The file is what a player can put right.
        if (path.empty()) {
            reportFatal(kSource, __LINE__, "failed creation of font: %s: the style names no picture for it",
                        name.c_str());
        } else {
            reportFatal(kSource, __LINE__, "failed creation of font: %s: its picture %s could not be read",
                        name.c_str(), path.c_str());
        }
        return nullptr;
    }
    fonts_.push_back(font);
    return font.get();
}

Font* FontManager::findFont(const String& name) const {
    for (const Ref<AntiFont>& font : fonts_) {
        if (font->getName() == name) return font.get();
    }
    return nullptr;
}

void FontManager::removeFont(const String& name) {
    // The entry always goes with the manager's reference: a listed font the
    // manager no longer holds would outlive its last holder here.
    for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
        if ((*it)->getName() == name) {
            fonts_.erase(it);
            return;
        }
    }
}

void FontManager::releaseFontTextures() {
    for (const Ref<AntiFont>& font : fonts_) {
        DD7Font* textureFont = font->getTextureFont();
        if (textureFont != nullptr && textureFont->texture() != nullptr) textureFont->texture()->surface.reset();
    }
}

void FontManager::recreateFontTextures(DD7Display& display) {
    for (const Ref<AntiFont>& font : fonts_) {
        DD7Font* textureFont = font->getTextureFont();
        if (textureFont != nullptr && textureFont->texture() != nullptr)
            textureFont->setTexture(display.reloadTexture(textureFont->texture()));
    }
}

FontManager& fontManager() {
    static FontManager manager;
    return manager;
}
