// The software renderer's drawing: tiles (one copy, or four lit quadrants),
// sprite layers, bounding boxes and strings, each through the target context.

#include <algorithm>
#include <array>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/style/Style.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/ZarDrawState.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapProjection.h"
#include "engine/map/TileData.h"
#include "engine/render/RenderOptions.h"
#include "engine/render/TileDrawFields.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/sprite/SpriteAnimation.h"

namespace {

/// A channel as a byte: times 255, truncated, limited to 0..255 (NaN gives 0).
std::uint8_t channelByte(float channel) {
    const float v = channel * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also ends here. The
    // limits come before the cast because converting a float outside the byte's range is
    // undefined. A channel of 0.5 gives 127.5 and so 127.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

/// A 0..1 opacity as the ZAR opacity byte: times 256, truncated, limited to 0..255.
std::uint8_t opacityByte(float opacity) {
    // Half opacity gives exactly 128, and full opacity gives 256, which the upper limit brings
    // back to 255.
    const float v = opacity * 256.0f;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

Color toColor(const ColorVector& c, std::uint8_t alpha = 255) {
    // The channels are passed blue first. Light above 1 is cut to 255 here, so brighter corners
    // lose their excess once they become a Color.
    return Color(channelByte(c.b), channelByte(c.g), channelByte(c.r), alpha);
}

ColorVector average(const ColorVector* c) {
    return ColorVector((c[0].r + c[1].r + c[2].r + c[3].r) * 0.25f, (c[0].g + c[1].g + c[2].g + c[3].g) * 0.25f,
                       (c[0].b + c[1].b + c[2].b + c[3].b) * 0.25f);
}

ColorVector midpoint(const ColorVector& a, const ColorVector& b) {
    return ColorVector((a.r + b.r) * 0.5f, (a.g + b.g) * 0.5f, (a.b + b.b) * 0.5f);
}

bool allEqual(const ColorVector* c) {
    // The comparison is exact, so even a tiny difference between corners counts as uneven light.
    for (int i = 1; i < 4; ++i) {
        if (c[i].r != c[0].r || c[i].g != c[0].g || c[i].b != c[0].b) return false;
    }
    return true;
}

/// The sprite light: the corners' average, each channel at most 2.
ColorVector spriteLight(const ColorVector* corners) {
    const ColorVector l = average(corners);
    // Light may brighten a sprite up to twice: an average of 2.5 becomes 2, while 1.5 passes
    // unchanged.
    return ColorVector(std::min(l.r, 2.0f), std::min(l.g, 2.0f), std::min(l.b, 2.0f));
}

/// Positions add like the original's 32-bit sums: a wrap puts the image off screen, never traps.
std::int32_t add(std::int32_t a, std::int64_t b) {
    // Unsigned addition wraps where signed overflow would be undefined. The second operand is 64
    // bits wide so that callers can sum two offsets without overflowing before they get here.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

/// a modulo n, 0 <= result < n (n > 0).
std::size_t wrapIndex(std::int32_t a, std::size_t n) {
    const std::int64_t m = static_cast<std::int64_t>(n);
    // The remainder of a negative number is negative in C++, hence the second step: -1 with 4
    // frames gives -1, then 3. The 64-bit type keeps the sum from overflowing.
    return static_cast<std::size_t>(((std::int64_t{a} % m) + m) % m);
}

/// The cell of the record, or null when an index is out of range.
const SpriteCell* recordCell(SoftwareSpriteCache* cache, const SpriteDrawRecord& record) {
    if (cache == nullptr) return nullptr;
    SpriteAnimation* animation = cache->getAnimation(record.spriteId, record.animation);
    if (animation == nullptr) return nullptr;
    // Both indexes come from the record and are checked against the loaded animation. The cell
    // belongs to that cached animation, so use it before asking the cache for another one.
    if (record.direction >= animation->directionCount() || record.frame >= animation->frameCount()) return nullptr;
    return animation->cell(record.frame, record.direction);
}

void shadeLayer(Palette& palette, const SpriteDrawRecord& record, int layer, const ColorVector& light) {
    // The palette belongs to a cached image that other sprites draw with too, so the tint and
    // blend of the last draw must be cleared before this record's are set.
    palette.resetShading();
    if (record.tints != nullptr) {
        const TintEntry& tint = record.tints[layer];
        palette.setTint(tint.color, tint.levelA, tint.levelS);
    }
    palette.setColorScale(light);
}

/// Draws the cell's layers at origin plus each part's offset, every palette
/// shaded for the record and, with blendLight, blended with its light colour;
/// the ZAR draw state is reset afterwards.
void drawSpriteLayers(DrawContext& context, const SpriteCell& cell, SpriteDrawRecord& record, Point origin,
                      bool blendLight) {
    if (!RenderOptions::current().aaSprites) {
        ZarDrawState::alphaTest = true;
        ZarDrawState::alphaThreshold = 0;
    }
    // The default is written into the caller's record, not just used here, so the record points at
    // the shared default lights afterwards.
    if (record.cornerLights == nullptr) record.cornerLights = Render::defaultCornerLights();
    const ColorVector light = spriteLight(record.cornerLights);
    for (int k = 0; k < kSpritePartCount; ++k) {
        const SpritePart& part = cell.parts[static_cast<std::size_t>(k)];
        // An absent layer is skipped without moving the others up, so layer k still takes tint k.
        if (!part.image || part.image->palette() == nullptr) continue;
        const Point at(add(record.x, std::int64_t{origin.x} + part.offset.x),
                       add(record.y, std::int64_t{origin.y} + part.offset.y));
        Palette& palette = *part.image->palette();
        shadeLayer(palette, record, k, light);
        // The test matters because of the added 0.15: a strength of 0.2 blends at 0.35, but
        // without the test an unlit sprite would still be blended at 0.15.
        if (blendLight && record.lightStrength > 0.0f)
            palette.setBlendColor(record.lightColour, record.lightStrength + 0.15f);
        context.drawImage(part.image.get(), at, nullptr, nullptr);
    }
    // The draw state is static and shared by ZAR copies, so anything left set would carry over
    // into the next image drawn.
    resetZarDrawState();
}

}  // namespace

// Looks up the frame, prepares its palette and the shared ZAR state, then copies it in one of
// three ways: evenly lit, shaded from four corners, or as four separately shaded quadrants. Every
// early return comes before the state is touched, so the single reset at the end is enough.
void SoftwareRender::drawTile(const TileDrawRecord& record) {
    const TileDrawFields tile = TileDrawFields::of(record);
    DrawContext* context = target();
    if (!tileCache_ || context == nullptr) return;
    TileData* data = tileCache_->getTile(tile.tileId);
    if (data == nullptr || data->frames().empty()) return;
    ImageZAR* image = data->frames()[wrapIndex(tile.frame, data->frames().size())].get();
    Palette* palette = image->palette();
    if (palette == nullptr) return;
    TileFrameOffset offset;
    // Offsets wrap by their own count, which need not equal the number of frames; a tile without
    // any keeps the default offset.
    if (!data->frameOffsets().empty())
        offset = data->frameOffsets()[wrapIndex(tile.frame, data->frameOffsets().size())];

    // The reset must come before the blend colour, or it would wipe it out again.
    palette->resetShading();
    palette->setBlendColor(tile.lightColour, tile.lightStrength);
    ZarDrawState::checker = tile.fade != 0;
    ZarDrawState::checkerPhase = true;
    if (!RenderOptions::current().aaTiles || tile.hardEdge != 0) {
        ZarDrawState::alphaTest = true;
        ZarDrawState::alphaThreshold = 128;
    }
    // Unlike for sprites, the default lights are not written back, since the record is const.
    const ColorVector* c = tile.cornerLights != nullptr ? tile.cornerLights : defaultCornerLights();
    const ColorVector light = average(c);
    const Point p(add(tile.x, std::int64_t{offset.x} + viewOffset().x),
                  add(tile.y, std::int64_t{offset.y} + viewOffset().y));

    // Even light goes in as a palette scale in floating point, so an average of 1.5 stays 1.5. The
    // corner paths below go through bytes, where anything above 1 ends at 255. With smooth shading
    // off, uneven corners are flattened to their average here.
    if (!RenderOptions::current().smoothShade || allEqual(c)) {
        palette->setColorScale(light);
        context->drawImage(image, p, nullptr, nullptr);
    } else if (tile.splitShading == 0) {
        const Color corners[4] = {toColor(c[0]), toColor(c[1]), toColor(c[2]), toColor(c[3])};
        // The shade is part of the ZAR state and has to be set before the copy it applies to.
        setZarShade(corners);
        context->drawImage(image, p, nullptr, nullptr);
    } else {
        const std::int32_t w = image->width();
        const std::int32_t h = image->height();
        // Halves round down and the right and lower quadrants run to the full size, so an odd
        // image loses nothing: a width of 65 splits into 32 and 33.
        const std::int32_t w2 = w / 2;
        const std::int32_t h2 = h / 2;
        const Color c0 = toColor(c[0]);
        const Color c1 = toColor(c[1]);
        const Color c2 = toColor(c[2]);
        const Color c3 = toColor(c[3]);
        // The in-between colours are mixed as floats and turned into bytes last. Channels of 1.5
        // and 0.5 meet at 1.0, which is 255; mixing their bytes, 255 and 127, would give only 191.
        const Color m = toColor(light);
        const Color m30 = toColor(midpoint(c[3], c[0]));
        const Color m01 = toColor(midpoint(c[0], c[1]));
        const Color m12 = toColor(midpoint(c[1], c[2]));
        const Color m23 = toColor(midpoint(c[2], c[3]));
        struct Quadrant {
            Rect source;
            Point at;
            Color corners[4];
        };
        // Corner colours are listed clockwise from each rectangle's upper left. Neighbours name
        // the same two colours along their common edge, so the light runs on across the cut: the
        // first quadrant has c0 and m on its right side, and the second has c0 and m on its left.
        const Quadrant quadrants[4] = {
            {Rect(0, 0, w2, h2), p, {m30, c0, m, c3}},
            {Rect(w2, 0, w, h2), Point(add(p.x, w2), p.y), {c0, m01, c1, m}},
            {Rect(w2, h2, w, h), Point(add(p.x, w2), add(p.y, h2)), {m, c1, m12, c2}},
            {Rect(0, h2, w2, h), Point(p.x, add(p.y, h2)), {c3, m, c2, m23}},
        };
        for (const Quadrant& q : quadrants) {
            // Each quadrant needs its own shade before its copy, because the next call replaces
            // it.
            setZarShade(q.corners);
            context->drawImage(image, q.at, &q.source, nullptr);
        }
    }
    resetZarDrawState();
}

// Sets the state that belongs to the whole sprite, then leaves the layers, and the final reset, to
// drawSpriteLayers. The cell is looked up first so that a missing one leaves no state behind.
void SoftwareRender::drawSprite(SpriteDrawRecord& record) {
    DrawContext* context = target();
    if (context == nullptr) return;
    const SpriteCell* cell = recordCell(spriteCache_.get(), record);
    if (cell == nullptr) return;

    ZarDrawState::checker = record.faint != 0;
    ZarDrawState::checkerPhase = record.faintPhase != 0;
    ZarDrawState::opacity = opacityByte(record.opacity);
    drawSpriteLayers(*context, *cell, record, viewOffset(), true);
}

// Draws into any given context, for instance a picture, instead of the render's target. The
// record's faintness, opacity and light colour are not applied, and the cell's upper left extent
// takes the place of the view offset.
void SoftwareRender::drawSpriteTo(DrawContext* context, SpriteDrawRecord& record) {
    if (context == nullptr) return;
    const SpriteCell* cell = recordCell(spriteCache_.get(), record);
    if (cell == nullptr) return;
    drawSpriteLayers(*context, *cell, record, Point(cell->extents.left, cell->extents.top), false);
}

void SoftwareRender::drawBox3D(MapObjectCore* object, const MapProjection* projection, const ColorVector* colour,
                               bool faces) {
    DrawContext* context = target();
    if (context == nullptr || object == nullptr || projection == nullptr || colour == nullptr) return;
    const ColorVector& k = *colour;
    auto scaledColor = [&](float f, std::uint8_t alpha) {
        return toColor(ColorVector(k.r * f, k.g * f, k.b * f), alpha);
    };
    const Color edge = toColor(k);
    // The edges at the back get 45 percent of the colour and about half alpha, so they read as
    // lying behind the box.
    const Color hidden = scaledColor(0.45f, 128);

    const Integer3& lo = object->position;
    const Integer3& hi = object->farCorner;
    const Point offset = viewOffset();
    // Each corner is projected on its own and then moved by the view offset, with the same
    // wrapping sum the images use.
    auto corner = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
        const Point s = projection->worldToScreenInt(Integer3(x, y, z));
        return Point(add(s.x, offset.x), add(s.y, offset.y));
    };
    // The first four corners lie at the high y and the last four at the low y. Within each four
    // the high z pair comes first, and within each pair the high x.
    const Point a = corner(hi.x, hi.y, hi.z);
    const Point b = corner(lo.x, hi.y, hi.z);
    const Point c = corner(hi.x, hi.y, lo.z);
    const Point d = corner(lo.x, hi.y, lo.z);
    const Point e = corner(hi.x, lo.y, hi.z);
    const Point f = corner(lo.x, lo.y, hi.z);
    const Point g = corner(hi.x, lo.y, lo.z);
    const Point h = corner(lo.x, lo.y, lo.z);

    if (!faces) {
        // The three edges that meet at e, the back corner. Together with the nine below they make
        // the twelve of a box; they are left out when faces are filled.
        context->line(e, a, hidden, nullptr);
        context->line(e, f, hidden, nullptr);
        context->line(e, g, hidden, nullptr);
    } else {
        // One buffer for the program's life: boxes are drawn for every object in debug views.
        static std::vector<Point> quad(4);
        // The shared buffer is overwritten by each call, so a face has to be drawn before the next
        // one is set up. Faces are opaque and differ only in brightness: a full channel gives 229,
        // 178 and 127 for the three shades.
        auto fill = [&](Point p0, Point p1, Point p2, Point p3, float shade) {
            quad[0] = p0;
            quad[1] = p1;
            quad[2] = p2;
            quad[3] = p3;
            context->polygon(quad, scaledColor(shade, 255), nullptr);
        };
        // The three filled faces are those at high y, low x and low z. They meet at d, the corner
        // opposite e, and their points go round the outline so that the polygon does not cross
        // itself.
        fill(a, c, d, b, 0.9f);
        fill(b, d, h, f, 0.7f);
        fill(d, c, g, h, 0.5f);
    }
    // The nine edges that do not touch e. They are drawn last so that the fills cannot cover them.
    const std::array<std::pair<Point, Point>, 9> edges = {
        {{a, b}, {a, c}, {d, b}, {d, c}, {h, d}, {h, f}, {h, g}, {f, b}, {g, c}}};
    for (const auto& [from, to] : edges) context->line(from, to, edge, nullptr);
}

void SoftwareRender::drawString(DrawContext* context, Style* style, const String& text, const Point& at,
                                const ColorVector* colour) {
    if (context == nullptr || style == nullptr) return;
    Font* font = style->font_consoleOutline;
    if (font == nullptr) return;
    // The colour is set on the style's own font object and stays there after the call, so each
    // string sets it anew, with white standing in for a null colour. The text position is used as
    // given, without the view offset.
    font->setColour(colour != nullptr ? *colour : ColorVector::white);
    context->drawText(at, font, text, nullptr);
}
