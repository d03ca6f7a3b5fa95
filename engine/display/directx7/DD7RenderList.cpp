// The render list of the DirectDraw 7 display and its items.

#include "engine/display/directx7/DD7RenderList.h"

#include <algorithm>

#include "engine/display/directx7/DD7Display.h"
#include "engine/display/directx7/DD7VertexFormats.h"
#include "engine/font/DD7Font.h"
#include "engine/report/ErrorReporter.h"
#include "platform/os/Os.h"

namespace {

// Draws one frame's worth of sprites, boxes, lines, rectangles and text through a Direct3D 7
// device, in vertices already placed on the screen. A frame starts with beginRegion, which sets
// the depth states and clears the region; addDrawn then executes an item at once, while queue
// holds it back until flush. Each item picks a render mode with fallbacks, builds its vertices and
// issues its own draw calls. Items share the device state and dd7draw::lastDrawKind, so an item
// that changes the mode must also record its kind, or a following string would skip set-up it
// needs.
constexpr const char* kRenderListSource = "display/directx7/dd7_renderlist";
namespace g3 = platform::gfx3d;

constexpr float kFlatDepth = 0.01f, kSpriteDepth = 0.001f, kMaskDepth = 0.005f, kStringDepth = 0.0001f;

/// A 0..1 (or larger) value times 255, truncated into a byte.
std::uint32_t toByte(float v) {
    const float b = v * 255.0f;
    // Written as a negated comparison so that NaN gives 0 too, as zero and negative values do. The
    // cast below then only sees values between 0 and 255: 0.5 becomes 127.5 and then 127.
    if (!(b > 0.0f)) return 0;
    if (b >= 255.0f) return 255;
    return static_cast<std::uint32_t>(b);
}

std::uint32_t argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

/// Tries the modes in order; true when every one failed.
bool selectFirst(RenderStates& states, g3::Device& device, std::initializer_list<std::int32_t> modes) {
    for (const std::int32_t mode : modes) {
        // setRenderMode returns true on failure, so the first false means this mode is now set and
        // the later ones are not tried.
        if (!states.setRenderMode(device, mode)) return false;
    }
    return true;
}

void selectReporting(RenderStates& states, g3::Device& device, std::initializer_list<std::int32_t> modes) {
    // A failure only warns; the caller goes on to draw with whatever state the device has.
    if (selectFirst(states, device, modes)) reportWarning(kRenderListSource, __LINE__, "No render state");
}

TexturedVertex textured(float x, float y, float z, std::uint32_t colour, float u, float v) {
    // z must not be zero. An item gives all its corners the same z and so the same rhw (1000 for
    // 0.001), which keeps the texture mapping linear across the quad.
    return TexturedVertex{x, y, z, 1.0f / z, colour, u, v};
}

}  // namespace

// ---- The list ---------------------------------------------------------------------

void RenderList::beginRegion(DD7Display* display, const Region& region) {
    if (display == nullptr || !display->d3dDevice()) {
        reportFatal(kRenderListSource, __LINE__, "No D3D device");
        return;
    }
    g3::Device& device = *display->d3dDevice();
    if (display->zBuffer()) {
        device.setRenderState(g3::kRsZEnable, 1);
        device.setRenderState(g3::kRsZFunc, g3::kCmpLess);
        // Depth writes stay off for ordinary drawing; depthMaskPass turns them on for its own
        // quads and off again afterwards.
        device.setRenderState(g3::kRsZWriteEnable, 0);
        // 0.999 lies behind every depth used by the items here, so they all pass the test until a
        // mask is written.
        clearRects(*display, 0xFF000000u, 0.999f, region.rects(), g3::kClearTarget | g3::kClearZBuffer);
    } else {
        device.setRenderState(g3::kRsZEnable, 0);
        clearRects(*display, 0xFF000000u, 0.999f, region.rects(), g3::kClearTarget);
    }
    // Forgetting the last kind, together with the mode reset below, makes the first string of the
    // frame select its mode again instead of relying on the previous frame.
    dd7draw::lastDrawKind() = kDrawNone;
    display->renderStates().setRenderMode(device, kModeNone);
}

bool RenderList::flush(DD7Display* display) {
    if (display == nullptr || !display->d3dDevice()) {
        reportFatal(kRenderListSource, __LINE__, "No 3D device");
        return false;
    }
    // Items drawn by addDrawn are released here, before the early return, so they go even when
    // there is nothing to flush. With no device, the return above leaves both lists as they were.
    drawn_.clear();
    const bool primary = display->device() != nullptr && display->device()->isPrimary;
    // Only the primary device may skip an empty flush. Other devices carry on, because their arrow
    // cursor still has to be drawn; a display whose device() is null counts as one of them.
    if (primary && queued_.empty()) return false;
    // Items may queue further items while they draw: take the list first.
    std::vector<std::unique_ptr<RenderItem>> items = std::move(queued_);
    // Anything queued by an item during the loop below lands in this emptied list and waits for
    // the next flush.
    queued_.clear();
    for (const std::unique_ptr<RenderItem>& item : items) item->execute(*display, *display->d3dDevice());
    items.clear();
    if (!primary) drawArrowCursor(*display);
    // A negative setting turns the pause off; zero still calls sleepMs with 0.
    if (displayFrameSleep() >= 0) platform::sleepMs(static_cast<std::uint32_t>(displayFrameSleep()));
    return true;
}

void RenderList::addDrawn(DD7Display& display, std::unique_ptr<RenderItem> item) {
    if (!item) return;
    // Without a 3D device the item is not drawn, but it is still kept and counted by drawnCount.
    if (display.d3dDevice()) item->execute(display, *display.d3dDevice());
    drawn_.push_back(std::move(item));
}

void RenderList::queue(std::unique_ptr<RenderItem> item) {
    if (item) queued_.push_back(std::move(item));
}

void RenderList::clear() {
    queued_.clear();
    drawn_.clear();
}

// ---- Sprites ----------------------------------------------------------------------

RenderItemSprite::RenderItemSprite(Point at, Ref<Object> keep, const std::array<SpriteLayerDraw, 4>& layers,
                                   const LayerTint* tints, float opacity, bool faint, const ColorVector& light,
                                   const Rect& clip)
    : at_(at), keep_(std::move(keep)), layers_(layers), opacity_(opacity), faint_(faint), light_(light), clip_(clip) {
    // A non-null pointer must lead to four entries. With null the default tints stay, and their
    // strength of 0 leaves the light unchanged.
    if (tints != nullptr) std::copy_n(tints, 4, tints_.begin());
}

// Needs a layer with a texture; both passes skip null ones first. The uncut rectangle is handed
// back as well, because texture coordinates are measured from its corner and not from the clipped
// one.
bool RenderItemSprite::layerRect(const SpriteLayerDraw& layer, Rect& full, Rect& cut) const {
    const DD7Texture* t = layer.texture;
    const std::int32_t x = at_.x + layer.offset.x, y = at_.y + layer.offset.y;
    full = Rect(x, y, x + t->scaledWidth(), y + t->scaledHeight());
    cut = full.intersected(clip_);
    return !cut.isEmpty();
}

void RenderItemSprite::execute(DD7Display& display, g3::Device& device) {
    RenderStates& states = display.renderStates();
    // The mask needs the checker texture, a depth buffer, alpha testing, two texture stages and at
    // least one of the dual alpha modes. If any is missing, the sprite gets its colour pass only.
    const bool maskPath = display.checkerTextureObject() != nullptr && display.zBuffer() && states.alphaTest &&
                          states.dualTexture &&
                          (states.isAllowed(kModeDualAlphaV1) || states.isAllowed(kModeDualAlphaV2) ||
                           states.isAllowed(kModeDualAlphaV3));
    // A faint sprite is drawn only where the mask cannot be used; otherwise nothing is drawn for
    // it here.
    if (!(faint_ && maskPath)) {
        colourPass(display, device);
        if (maskPath) depthMaskPass(display, device);
    }
    // The mask pass leaves the last layer's texture on stage 1; unbinding it keeps it from
    // reaching later draws.
    device.setTexture(1, nullptr);
}

void RenderItemSprite::colourPass(DD7Display& display, g3::Device& device) {
    RenderStates& states = display.renderStates();
    dd7draw::lastDrawKind() = kDrawSprite;
    const bool additive = states.isAllowed(kModeGtexAdd) || states.isAllowed(kModeGtexAddAlpha);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const SpriteLayerDraw& layer = layers_[i];
        if (layer.texture == nullptr) continue;
        const LayerTint& tint = tints_[i];
        const float tintOf[3] = {tint.tint.r, tint.tint.g, tint.tint.b};
        const float lightOf[3] = {light_.r, light_.g, light_.b};
        float c[3], excess[3] = {0, 0, 0};
        bool anyExcess = false;
        for (int k = 0; k < 3; ++k) {
            // Blends from 1 (no tint) to the full tint by strength: tint 0.5 at strength 0.5 gives
            // 0.75, which turns a light of 2.0 into 1.5.
            const float m = tintOf[k] * tint.strength + 1.0f - tint.strength;
            c[k] = std::max(lightOf[k] * m, 0.0f);
            if (!additive) {
                // With no additive mode there can be no second pass for light above 1, so the
                // range 0..2 is squeezed into 0..1. The 1.5 becomes 0.75, and plain light of 1.0
                // becomes 0.5.
                c[k] = std::min(c[k] / 2.0f, 1.0f);
            } else if (c[k] > 1.0f) {
                // With an additive mode the base draw takes at most 1 and the rest is kept for a
                // second draw: 1.5 splits into 1.0 and 0.5.
                excess[k] = c[k] - 1.0f;
                c[k] = 1.0f;
                anyExcess = true;
            }
        }
        std::uint32_t colour;
        // The mode is chosen again for each layer, because the second draw of the layer before may
        // have left an additive mode set. Where kModeGtexGA is allowed, opacity goes into the
        // vertex alpha, scaled by 0.3 for a faint sprite.
        if (faint_ && states.isAllowed(kModeGtexGA)) {
            if (states.setRenderMode(device, kModeGtexGA))
                reportWarning(kRenderListSource, __LINE__, "No render state");
            colour = argb(toByte(opacity_ * 0.3f), toByte(c[0]), toByte(c[1]), toByte(c[2]));
        } else if (faint_) {
            selectReporting(states, device, {kModeGtexAddAlpha, kModeGtexAdd});
            // The additive fallback dims the colour itself to 0.3 and keeps alpha at 255; opacity
            // plays no part in this branch.
            colour = argb(255, toByte(c[0] * 0.3f), toByte(c[1] * 0.3f), toByte(c[2] * 0.3f));
        } else if (states.isAllowed(kModeGtexGA)) {
            if (states.setRenderMode(device, kModeGtexGA))
                reportWarning(kRenderListSource, __LINE__, "No render state");
            colour = argb(toByte(opacity_), toByte(c[0]), toByte(c[1]), toByte(c[2]));
        } else if (opacity_ < 0.9f) {
            selectReporting(states, device, {kModeGtexAddAlpha, kModeGtexAdd});
            colour = argb(255, toByte(opacity_ * c[0]), toByte(opacity_ * c[1]), toByte(opacity_ * c[2]));
        } else {
            if (states.setRenderMode(device, kModeGtexA)) reportWarning(kRenderListSource, __LINE__, "No render state");
            colour = argb(255, toByte(c[0]), toByte(c[1]), toByte(c[2]));
        }
        Rect full, cut;
        if (!layerRect(layer, full, cut)) continue;
        const DD7Texture& t = *layer.texture;
        const float half = t.halfTexel();
        // Clipping moves the texture window along with the quad: if full.left is 10 and cut.left
        // is 14, u0 starts 4 pixels into the layer, times the texel scale.
        const float u0 = float(cut.left - full.left) * t.texelScaleU(),
                    u1 = float(cut.right - full.left) * t.texelScaleU();
        const float v0 = float(cut.top - full.top) * t.texelScaleV(),
                    v1 = float(cut.bottom - full.top) * t.texelScaleV();
        // Placed as the tiles are (and as the faint path below): on the software render's pixels.
        const float l = float(cut.left) - 0.5f - half, tp = float(cut.top) - 0.5f - half;
        // Direct3D 7 puts pixel centres on whole coordinates, hence the shift by 0.5. The quad
        // also grows by half on each side while u and v stay the same: a cut from 10 to 20 with
        // half at 0.5 spans 9 to 20.
        const float r = float(cut.right) - 0.5f + half, b = float(cut.bottom) - 0.5f + half;
        TexturedVertex quad[4] = {
            textured(l, tp, kSpriteDepth, colour, u0, v0), textured(r, tp, kSpriteDepth, colour, u1, v0),
            textured(l, b, kSpriteDepth, colour, u0, v1), textured(r, b, kSpriteDepth, colour, u1, v1)};
        device.setTexture(0, t.surface);
        device.drawPrimitive(g3::kTriangleStrip, dd7draw::kTexturedFvf, quad, 4, 0);
        if (!faint_ && anyExcess) {
            // If neither additive mode can be set, the layer simply keeps its base draw, without
            // the extra brightness.
            if (selectFirst(states, device, {kModeGtexAddAlpha, kModeGtexAdd})) continue;
            const std::uint32_t extra = argb(255, toByte(std::clamp(excess[0] * opacity_, 0.0f, 1.0f)),
                                             toByte(std::clamp(excess[1] * opacity_, 0.0f, 1.0f)),
                                             toByte(std::clamp(excess[2] * opacity_, 0.0f, 1.0f)));
            // Same corners and same texture, with only the colour changed, so the surplus falls
            // exactly on the base draw. An excess of 0.5 at opacity 1 adds 127 to that channel.
            for (TexturedVertex& v : quad) v.colour = extra;
            device.drawPrimitive(g3::kTriangleStrip, dd7draw::kTexturedFvf, quad, 4, 0);
        }
    }
}

void RenderItemSprite::depthMaskPass(DD7Display& display, g3::Device& device) {
    RenderStates& states = display.renderStates();
    // Dereferenced without a check: execute must have found the checker texture before calling
    // this.
    const DD7Texture& checker = *display.checkerTextureObject();
    // The alpha reference, depth writes and point filter set here are for this pass alone. They
    // are put back at the end whether or not a dual mode could be set, so this function should not
    // gain an early return.
    device.setRenderState(g3::kRsAlphaRef, 0x81);
    device.setRenderState(g3::kRsZWriteEnable, 1);
    device.setTextureStageState(0, g3::kTssMagFilter, g3::kFilterPoint);
    device.setTexture(0, checker.surface);
    const bool failed = selectFirst(states, device, {kModeDualAlphaV1, kModeDualAlphaV2, kModeDualAlphaV3});
    if (failed) {
        reportWarning(kRenderListSource, __LINE__, "Could not set dual alpha render state\n");
    } else {
        for (const SpriteLayerDraw& layer : layers_) {
            if (layer.texture == nullptr) continue;
            Rect full, cut;
            if (!layerRect(layer, full, cut)) continue;
            const DD7Texture& t = *layer.texture;
            // The checker keeps its phase on the screen.
            const float oddX = (full.left & 1) != 0 ? 1.0f : 0.0f, oddY = (full.top & 1) != 0 ? 1.0f : 0.0f;
            const float cu0 = (float(cut.left - full.left) + oddX) * checker.texelScaleU();
            const float cu1 = (float(cut.right - full.left) + oddX) * checker.texelScaleU();
            const float cv0 = (float(cut.top - full.top) + oddY) * checker.texelScaleV();
            const float cv1 = (float(cut.bottom - full.top) + oddY) * checker.texelScaleV();
            const float u0 = float(cut.left - full.left) * t.texelScaleU(),
                        u1 = float(cut.right - full.left) * t.texelScaleU();
            const float v0 = float(cut.top - full.top) * t.texelScaleV(),
                        v1 = float(cut.bottom - full.top) * t.texelScaleV();
            // These quads are not widened by half a texel as in the colour pass; they cover just
            // the clipped pixels.
            const float l = float(cut.left) - 0.5f, tp = float(cut.top) - 0.5f;
            const float r = float(cut.right) - 0.5f, b = float(cut.bottom) - 0.5f;
            const float rhw = 1.0f / kMaskDepth;
            // The first coordinate pair addresses the checker on stage 0, the second the layer's
            // own image on stage 1.
            const DualVertex quad[4] = {{l, tp, kMaskDepth, rhw, 0xFF000000u, cu0, cv0, u0, v0},
                                        {r, tp, kMaskDepth, rhw, 0xFF000000u, cu1, cv0, u1, v0},
                                        {l, b, kMaskDepth, rhw, 0xFF000000u, cu0, cv1, u0, v1},
                                        {r, b, kMaskDepth, rhw, 0xFF000000u, cu1, cv1, u1, v1}};
            device.setTexture(1, t.surface);
            device.drawPrimitive(g3::kTriangleStrip, dd7draw::kDualFvf, quad, 4, 0);
        }
    }
    // Left at point filtering, later magnified textures would lose their smoothing.
    device.setTextureStageState(0, g3::kTssMagFilter, g3::kFilterLinear);
    device.setTexture(0, nullptr);
    device.setRenderState(g3::kRsZWriteEnable, 0);
    device.setRenderState(g3::kRsAlphaRef, 0);
}

// ---- Boxes ------------------------------------------------------------------------

RenderItemBox3D::RenderItemBox3D(const std::array<Point, 8>& corners, std::uint32_t colour, const Rect& clip)
    : corners_(corners), colour_(colour), clip_(clip) {}

void RenderItemBox3D::execute(DD7Display& display, g3::Device& device) {
    dd7draw::lastDrawKind() = kDrawBox;
    // The caller's alpha is replaced by 0x80, so 0xFF00FF00 is drawn as 0x8000FF00.
    const std::uint32_t colour = (colour_ & 0x00FFFFFFu) | 0x80000000u;
    FlatVertex v[8];
    for (std::size_t i = 0; i < 8; ++i) {
        v[i] = FlatVertex{float(corners_[i].x), float(corners_[i].y), kFlatDepth, 1.0f / kFlatDepth, colour};
    }
    selectReporting(display.renderStates(), device, {kModeShadeFAlpha, kModeShadeVAlpha, kModeShade});
    device.setTexture(0, nullptr);
    // Pairs of corner indices: four edges of the y0 face, four of the y1 face, then the four
    // joining them. They depend on the corner order described at the class.
    static constexpr std::uint16_t kEdges[24] = {0, 1, 2, 3, 0, 2, 1, 3, 4, 5, 6, 7,
                                                 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
    device.drawIndexedPrimitive(g3::kLineList, dd7draw::kFlatFvf, v, 8, kEdges, 24, 0);
}

// ---- Strings ----------------------------------------------------------------------

RenderItemString::RenderItemString(const DD7Font* font, Point at, std::uint32_t colour, const String& text,
                                   const Rect& clip)
    : font_(font), at_(at), colour_(colour), text_(text), clip_(clip) {}

std::vector<TexturedVertex> RenderItemString::buildVertices() const {
    std::vector<TexturedVertex> out;
    if (font_ == nullptr || font_->texture() == nullptr || font_->glyphRects().empty() || text_.length() == 0)
        return out;
    const DD7Texture& t = *font_->texture();
    const std::vector<GlyphRect>& glyphs = font_->glyphRects();
    const float glyphHeight = glyphs[0].y1 - glyphs[0].y0;
    // The first glyph's height stands for the whole line, so text entirely above or below the clip
    // is dropped before any character is looked at.
    if (at_.y > clip_.bottom || float(at_.y) + glyphHeight < float(clip_.top)) return out;
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(text_.length()), kMaxCharacters);
    const float half = t.halfTexel();
    float pen = float(at_.x);
    const float y = float(at_.y);
    out.reserve(count * 6);
    for (std::size_t i = 0; i < count; ++i) {
        // Glyph 0 is the space, so 'A' (65) is glyph 33. Bytes from 0x80 up are negative as signed
        // char and, like control characters, end up below 0: they draw nothing and move the pen by
        // 8.
        const int index = static_cast<int>(static_cast<signed char>(text_.c_str()[i])) - 32;
        if (index < 0 || static_cast<std::size_t>(index) >= glyphs.size()) {
            pen += 8.0f;
            continue;
        }
        const GlyphRect& g = glyphs[static_cast<std::size_t>(index)];
        const float advance = g.x1 - g.x0;
        // Glyphs are kept or dropped whole: one that straddles the clip edge is drawn in full, not
        // cut.
        if (pen <= float(clip_.right) && pen + advance >= float(clip_.left)) {
            const float l = pen - 0.5f - half, tp = y - 0.5f - half;
            const float r = pen + advance - 0.5f + half, b = y + (g.y1 - g.y0) - 0.5f + half;
            const float u0 = g.x0 * t.texelScaleU(), u1 = g.x1 * t.texelScaleU();
            const float v0 = g.y0 * t.texelScaleV(), v1 = g.y1 * t.texelScaleV();
            const TexturedVertex lt = textured(l, tp, kStringDepth, colour_, u0, v0);
            const TexturedVertex rt = textured(r, tp, kStringDepth, colour_, u1, v0);
            const TexturedVertex lb = textured(l, b, kStringDepth, colour_, u0, v1);
            const TexturedVertex rb = textured(r, b, kStringDepth, colour_, u1, v1);
            // Two triangles sharing the diagonal from top right to bottom left, both wound the
            // same way.
            out.insert(out.end(), {lt, rt, lb, rt, rb, lb});
        }
        // Glyphs outside the clip move the pen too, otherwise the visible ones would shift to the
        // left.
        pen += advance;
    }
    return out;
}

void RenderItemString::execute(DD7Display& display, g3::Device& device) {
    const std::vector<TexturedVertex> vertices = buildVertices();
    // Returning before any state is touched leaves lastDrawKind true to what was really drawn
    // last. Past this point font_ and its texture are known to exist, since buildVertices gives
    // nothing without them.
    if (vertices.empty()) return;
    // A run of strings selects the mode once. The texture is still set for each one, as fonts may
    // differ.
    if (dd7draw::lastDrawKind() != kDrawString) {
        display.renderStates().setRenderMode(device, kModeGtexA);
        dd7draw::lastDrawKind() = kDrawString;
    }
    device.setTexture(0, font_->texture()->surface);
    device.drawPrimitive(g3::kTriangleList, dd7draw::kTexturedFvf, vertices.data(),
                         static_cast<std::uint32_t>(vertices.size()), 0);
}

// ---- Flat lines and rectangles ----------------------------------------------------

RenderItemFlatLine::RenderItemFlatLine(Point from, Point to, std::uint32_t colour, const Rect& clip)
    : from_(from), to_(to), colour_(colour), clip_(clip) {}

void RenderItemFlatLine::execute(DD7Display& display, g3::Device& device) {
    dd7draw::lastDrawKind() = kDrawLine;
    if (display.renderStates().setRenderMode(device, kModeShade))
        reportWarning(kRenderListSource, __LINE__, "No render state");
    device.setTexture(0, nullptr);
    const FlatVertex v[2] = {{float(from_.x), float(from_.y), kFlatDepth, 1.0f / kFlatDepth, colour_},
                             {float(to_.x), float(to_.y), kFlatDepth, 1.0f / kFlatDepth, colour_}};
    device.drawPrimitive(g3::kLineList, dd7draw::kFlatFvf, v, 2, 0);
}

RenderItemFlatRect::RenderItemFlatRect(const Rect& rect, std::uint32_t colour, std::uint32_t flags, const Rect& clip)
    : rect_(rect), colour_(colour), flags_(flags), clip_(clip) {}

void RenderItemFlatRect::execute(DD7Display& display, g3::Device& device) {
    // Recorded even when the clip leaves nothing to draw; the only cost is that a following string
    // selects its mode again.
    dd7draw::lastDrawKind() = kDrawFlatRect;
    const Rect r = rect_.intersected(clip_);
    if (r.isEmpty()) return;
    RenderStates& states = display.renderStates();
    std::uint32_t colour = colour_;
    // The additive flag is tested first and wins when both bits are set.
    if ((flags_ & 2) != 0) {
        if (states.setRenderMode(device, kModeShadeAdd)) {
            if (!states.setRenderMode(device, kModeShadeFAlpha)) {
                // When kModeShadeAdd fails, blending stands in for it at half the alpha: 0xFF
                // becomes 0x7F and 0x80 becomes 0x40. The last fallback, kModeShadeVAlpha, keeps
                // the alpha as given.
                colour = (colour & 0x00FFFFFFu) | ((colour >> 25) << 24);
            } else if (states.setRenderMode(device, kModeShadeVAlpha)) {
                reportWarning(kRenderListSource, __LINE__, "No render state");
            }
        }
    } else if ((flags_ & 1) != 0) {
        selectReporting(states, device, {kModeShadeVAlpha, kModeShadeFAlpha, kModeShade});
    } else {
        selectReporting(states, device, {kModeShade});
    }
    device.setTexture(0, nullptr);
    const float z = kFlatDepth, rhw = 1.0f / kFlatDepth;
    // Corners go left to right, top row before bottom, as a strip of two triangles needs; another
    // order would fold the rectangle.
    const FlatVertex v[4] = {{float(r.left), float(r.top), z, rhw, colour},
                             {float(r.right), float(r.top), z, rhw, colour},
                             {float(r.left), float(r.bottom), z, rhw, colour},
                             {float(r.right), float(r.bottom), z, rhw, colour}};
    device.drawPrimitive(g3::kTriangleStrip, dd7draw::kFlatFvf, v, 4, 0);
}
