#pragma once
// The font cut from one image: glyphs side by side in a single row,
// separated by marker pixels (magenta) in the image's first row. Each glyph
// becomes an anti-aliased ImageZAR (colours plus an alpha plane); glyph i is
// the character with code 32 + i.

#include <cstdint>
#include <vector>

#include "engine/font/Font.h"
#include "engine/image/ImageZAR.h"
#include "engine/object/Ref.h"

class AntiFont : public Font {
public:
    /// Cuts the paletted image and its alpha plane into glyphs; flags go to
    /// each glyph's ImageZAR. Images that do not fit (not 8-bit, other
    /// sizes, no palette) give a font named "failed" with no glyphs.
    static Ref<AntiFont> create(const String& name, const String& path, std::int32_t spacing, Image& paletted,
                                Image& alpha, std::int32_t flags);

    String className() const override { return String("AntiFont"); }

    void* getExtra() const override { return extra_; }
    std::int32_t getHeight() const override { return height_; }
    Point charSize(char c) const override;
    Point textSize(const String& text) const override;
    std::int32_t drawChar(Image* target, const Point& pen, char c, const Rect* clip) override;
    std::int32_t drawText(Image* target, const Point& pen, const String& text, const Rect* clip) override;
    void setColour(const ColorVector& colour) override { colour_ = colour; }
    ColorVector getColour() const override { return colour_; }
    const String& getName() const override { return name_; }
    const String& getPath() const override { return path_; }
    DD7Font* getTextureFont() const override { return textureFont_; }
    void setTextureFont(DD7Font* font) override { textureFont_ = font; }

    std::int32_t spacing() const { return spacing_; }
    std::size_t glyphCount() const { return glyphs_.size(); }
    /// The glyph of the character (the other letter case when it has none); null when none.
    ImageZAR* glyphFor(char c) const;

    /// The columns where glyphs start, and the width at the end: 0, every
    /// marker column + 1 from column 1 on, and the width when it differs
    /// from the last of them.
    static std::vector<std::int32_t> columnBoundaries(const Image& paletted, std::uint8_t marker);

private:
    explicit AntiFont(std::int32_t spacing) : spacing_(spacing) {}
    void cut(const String& name, const String& path, Image& paletted, Image& alpha, std::int32_t flags);
    ImageZAR* glyphAt(int index) const;

    std::vector<Ref<ImageZAR>> glyphs_;
    void* extra_ = nullptr;
    std::int32_t height_ = 0;
    ColorVector colour_ = ColorVector(1.0f, 1.0f, 1.0f);
    std::int32_t spacing_;
    String name_ = "failed";
    String path_ = "failed";
    DD7Font* textureFont_ = nullptr;
};
