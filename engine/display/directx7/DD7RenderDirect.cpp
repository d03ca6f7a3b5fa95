// The direct tile path, the region clears, the polygon clipper and the
// arrow cursor of the DirectDraw 7 display's Direct3D drawing.

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/display/directx7/DD7Display.h"
#include "engine/display/directx7/DD7RenderList.h"
#include "engine/display/directx7/DD7VertexFormats.h"
#include "engine/report/ErrorReporter.h"

namespace {

constexpr const char* kRenderDirectSource = "display/directx7/dd7_renderdirect";
namespace g3 = platform::gfx3d;

// Depth given to tiles and the arrow alike; the matching rhw is 1 / 0.01 = 100.
constexpr float kTileDepth = 0.01f;

// What the drawing functions remember between calls. There is a single copy, shared by all
// displays.
struct DrawState {
    // Lets drawTileDirect leave the render mode alone while tile follows tile.
    std::uint32_t lastDrawKind = kDrawNone;
    // Set when kModeGtexGA was refused; drawTileDirect then draws faded tiles another way.
    bool gouraudAlphaFailed = false;
    std::array<TexturedVertex, 5> tileTemplate{};
};

DrawState& drawState() {
    static DrawState s;
    return s;
}

std::uint8_t byteOf(std::uint32_t word, int shift) { return static_cast<std::uint8_t>(word >> shift); }

// Takes blue first, although alpha ends up in the top byte: the word reads as ARGB.
std::uint32_t packBytes(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

/// Per-byte mean, alpha included.
std::uint32_t averageColour(std::uint32_t x, std::uint32_t y) {
    // Works byte by byte so that no carry spills into the next channel. Odd sums round down: 255
    // and 0 give 127.
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= ((byteOf(x, shift) + byteOf(y, shift)) / 2u) << shift;
    return out;
}

// Clamps first, because converting a float outside the byte's range is undefined. The fraction is
// cut off, so 0.5 becomes 127.
std::uint8_t unitByte(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(v * 255.0f);
}

// ---- Clipping ---------------------------------------------------------------------

float axisOf(const auto& v, int axis) { return axis == 0 ? v.x : v.y; }

// Blends each byte with t as a 16-bit fraction: from 0 to 255 at t = 0.5, 255 * 32768 >> 16 gives
// 127.
std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, float t) {
    const auto big = static_cast<std::int32_t>(t * 65536.0f);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::int32_t ca = byteOf(a, shift), cb = byteOf(b, shift);
        const std::int32_t c = ca + (((cb - ca) * big) >> 16);
        out |= static_cast<std::uint32_t>(c & 0xFF) << shift;
    }
    return out;
}

// Makes the corner where the edge from a to b crosses a clip side, blending depth, colour and,
// where present, texture coordinates by the same t.
template <class V>
V edgePoint(const V& a, const V& b, int axis, float plane) {
    const float from = axisOf(a, axis), to = axisOf(b, axis);
    const float delta = to - from;
    float t;
    // Both ends lie at almost the same place on this axis, so the division would blow up; a fixed
    // t stands in.
    if (std::fabs(delta) <= 0.00001f) {
        t = to >= from ? 0.5f : -0.5f;
    } else {
        t = (plane - from) / delta;
    }
    V v = a;
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    // Set exactly, since rounding in the blend could leave the new corner slightly beyond the
    // side.
    if (axis == 0)
        v.x = plane;
    else
        v.y = plane;
    v.z = a.z + (b.z - a.z) * t;
    // Recomputed rather than blended, which keeps rhw equal to 1 / z. The depth must therefore not
    // be 0.
    v.rhw = 1.0f / v.z;
    v.colour = lerpColour(a.colour, b.colour, t);
    // FlatVertex has no texture coordinates; the test lets one template serve both vertex types.
    if constexpr (requires { v.u; }) {
        v.u = a.u + (b.u - a.u) * t;
        v.v = a.v + (b.v - a.v) * t;
    }
    return v;
}

// Clipping a triangle against four sides adds at most one corner per side, 3 + 4 = 7, so triangles
// stay well below this limit.
constexpr std::size_t kMaxEdges = 18;

/// A polygon of at most kMaxEdges corners, kept off the heap: a tile clips
/// several triangles every frame.
template <class V>
struct Polygon {
    std::array<V, kMaxEdges> corners;
    std::size_t size = 0;
};

/// Sutherland-Hodgman against left, top, right and bottom in that order;
/// an empty result when fewer than three corners are left.
template <class V>
void clipPolygon(const V* vertices, std::size_t count, const Rect& clip, Polygon<V>& result) {
    struct Side {
        int axis;
        float plane;
        bool keepAbove;
    };
    const Side sides[4] = {{0, float(clip.left), true},
                           {1, float(clip.top), true},
                           {0, float(clip.right), false},
                           {1, float(clip.bottom), false}};
    // Corners beyond kMaxEdges are dropped.
    result.size = std::min(count, kMaxEdges);
    std::copy_n(vertices, result.size, result.corners.begin());
    // Every corner inside every side: each pass would give the corners back
    // as they are (most of a tile at the view's edge).
    const bool within = std::all_of(vertices, vertices + result.size, [&](const V& v) {
        return v.x >= sides[0].plane && v.y >= sides[1].plane && v.x <= sides[2].plane && v.y <= sides[3].plane;
    });
    if (within) {
        if (result.size < 3) result.size = 0;
        return;
    }
    // Made only here: its corners are set when made, and most triangles of a
    // tile at the view's edge lie within.
    Polygon<V> other;
    Polygon<V>* polygon = &result;
    Polygon<V>* out = &other;
    for (const Side& side : sides) {
        if (polygon->size < 3) {
            result.size = 0;
            return;
        }
        out->size = 0;
        auto inside = [&](const V& v) {
            // A corner exactly on the side counts as inside, so shapes that only touch the clip
            // edge are left whole.
            return side.keepAbove ? axisOf(v, side.axis) >= side.plane : axisOf(v, side.axis) <= side.plane;
        };
        for (std::size_t i = 0; i < polygon->size && out->size < kMaxEdges; ++i) {
            const V& a = polygon->corners[i];
            const V& b = polygon->corners[(i + 1) % polygon->size];
            const bool ina = inside(a), inb = inside(b);
            // Each step adds its start corner if inside, then the crossing if the edge has one.
            // The end corner is left to the next step, which keeps the order and adds none twice.
            if (ina) out->corners[out->size++] = a;
            if (ina != inb && out->size < kMaxEdges) out->corners[out->size++] = edgePoint(a, b, side.axis, side.plane);
        }
        // The next side reads what this one wrote.
        std::swap(polygon, out);
    }
    // Four sides mean four swaps, which end back at result, so the copy is needed only if the
    // number of sides becomes odd.
    if (polygon != &result) {
        result.size = polygon->size;
        std::copy_n(polygon->corners.begin(), polygon->size, result.corners.begin());
    }
    if (result.size < 3) result.size = 0;
}

// Reads the vertices as a triangle strip: every three neighbours form a triangle, so 5 vertices
// give 3. Each is clipped alone and drawn as a fan, which fits because a clipped triangle stays
// convex.
template <class V>
void clipAndDraw(g3::Device& device, const V* vertices, std::size_t count, const Rect& clip, std::uint32_t fvf) {
    static constexpr std::array<std::uint16_t, kMaxEdges> kIndices = [] {
        std::array<std::uint16_t, kMaxEdges> indices{};
        for (std::size_t i = 0; i < kMaxEdges; ++i) indices[i] = static_cast<std::uint16_t>(i);
        return indices;
    }();
    Polygon<V> piece;
    for (std::size_t k = 0; k + 2 < count; ++k) {
        clipPolygon(vertices + k, 3, clip, piece);
        if (piece.size == 0) continue;
        device.drawIndexedPrimitive(g3::kTriangleFan, fvf, piece.corners.data(), static_cast<std::uint32_t>(piece.size),
                                    kIndices.data(), static_cast<std::uint32_t>(piece.size), 0);
    }
}

}  // namespace

// ---- Shared state -----------------------------------------------------------------

std::uint32_t& dd7draw::lastDrawKind() { return drawState().lastDrawKind; }
bool dd7draw::tileGouraudAlphaFailed() { return drawState().gouraudAlphaFailed; }
std::array<TexturedVertex, 5>& dd7draw::tileTemplate() { return drawState().tileTemplate; }

// Sets the depth and rhw that drawTileDirect relies on but never writes, so it must run before the
// first tile.
void dd7draw::resetTileTemplate() {
    for (TexturedVertex& v : drawState().tileTemplate) {
        v.z = kTileDepth;
        v.rhw = 1.0f / kTileDepth;
    }
    drawState().tileTemplate[0].v = 0.0f;
    drawState().tileTemplate[1].v = 0.0f;
}

// Also forgets the last draw kind, so the next tile sets its render mode again.
void dd7draw::resetForTests() {
    drawState() = DrawState{};
    resetTileTemplate();
}

// Colour parts are clamped to 0..1 and scaled to bytes; alpha is already a byte and passes
// unchanged.
std::uint32_t dd7draw::colourWord(const ColorVector& c, std::uint8_t alpha) {
    return packBytes(unitByte(c.b), unitByte(c.g), unitByte(c.r), alpha);
}

// ---- Clears -----------------------------------------------------------------------

void clearRects(DD7Display& display, std::uint32_t colour, float z, const std::vector<Rect>& rects,
                std::uint32_t flags) {
    // An empty list must not reach the device, because Direct3D takes a clear without rectangles
    // as one of the whole viewport.
    if (!display.d3dDevice() || rects.empty()) return;
    std::vector<platform::gfx::Rect> list;
    list.reserve(rects.size());
    for (const Rect& r : rects) list.push_back({r.left, r.top, r.right, r.bottom});
    display.d3dDevice()->clear(static_cast<std::uint32_t>(list.size()), list.data(), flags, colour, z, 0);
}

void clipAndDrawFlat(g3::Device& device, const FlatVertex* vertices, std::size_t count, const Rect& clip) {
    clipAndDraw(device, vertices, count, clip, dd7draw::kFlatFvf);
}

void clipAndDrawTextured(g3::Device& device, const TexturedVertex* vertices, std::size_t count, const Rect& clip) {
    clipAndDraw(device, vertices, count, clip, dd7draw::kTexturedFvf);
}

// Returns the clipped piece as a copy, its corners in fan order: 3 to 7 of them, or none when
// nothing is left.
std::vector<TexturedVertex> clipTriangle(const TexturedVertex& a, const TexturedVertex& b, const TexturedVertex& c,
                                         const Rect& clip) {
    const TexturedVertex corners[3] = {a, b, c};
    Polygon<TexturedVertex> piece;
    clipPolygon(corners, 3, clip, piece);
    return std::vector<TexturedVertex>(piece.corners.begin(),
                                       piece.corners.begin() + static_cast<std::ptrdiff_t>(piece.size));
}

// ---- Tiles ------------------------------------------------------------------------

void drawTileDirect(DD7Display& display, DD7Texture* texture, Point at, const ColorVector& lightColour,
                    float lightStrength, const ColorVector* cornerLights, bool fade, const Rect& clip) {
    const std::shared_ptr<g3::Device>& device = display.d3dDevice();
    if (!device) return;
    // Moves each channel from 1 towards the light's colour by the strength: red 0.4 at strength
    // 0.5 gives 1 + 0.5 * (0.4 - 1) = 0.7.
    const float m[3] = {1.0f + lightStrength * (lightColour.r - 1.0f), 1.0f + lightStrength * (lightColour.g - 1.0f),
                        1.0f + lightStrength * (lightColour.b - 1.0f)};
    // The order is top, right, bottom, left. These are the points of the diamond inside the tile's
    // rectangle, not the rectangle's corners.
    std::uint32_t corner[4];
    for (int i = 0; i < 4; ++i) {
        const ColorVector light = cornerLights != nullptr ? cornerLights[i] : ColorVector::white;
        corner[i] = packBytes(unitByte(light.b * m[2]), unitByte(light.g * m[1]), unitByte(light.r * m[0]), 255);
    }
    if (texture == nullptr) return;
    if (fade) {
        // Unfaded tiles keep alpha 255, so the test against 220 below picks out just the faded
        // ones. The alpha drawn is set per vertex further down.
        for (std::uint32_t& c : corner) c = (c & 0x00FFFFFFu) | (96u << 24);
    }

    RenderStates& states = display.renderStates();
    if (dd7draw::lastDrawKind() != kDrawTile) {
        // setRenderMode returns true on failure, so the warning comes only when the fallback is
        // refused too.
        drawState().gouraudAlphaFailed = states.setRenderMode(*device, kModeGtexGA);
        if (drawState().gouraudAlphaFailed && states.setRenderMode(*device, kModeGtexA))
            reportWarning(kRenderDirectSource, __LINE__, "No render state");
        dd7draw::lastDrawKind() = kDrawTile;
    }
    if (byteOf(corner[0], 24) < 220 && drawState().gouraudAlphaFailed) {
        if (states.setRenderMode(*device, kModeGtexAddAlpha) && states.setRenderMode(*device, kModeGtexAdd))
            reportWarning(kRenderDirectSource, __LINE__, "No render state");
        // Multiplies the alpha into the colour for the adding modes: at alpha 96 a byte of 255
        // becomes 255 * 96 / 256 = 95.
        for (std::uint32_t& c : corner) {
            const std::uint32_t a = byteOf(c, 24);
            c = packBytes(byteOf(c, 0) * a / 256, byteOf(c, 8) * a / 256, byteOf(c, 16) * a / 256, 255);
        }
    }

    const float half = texture->halfTexel();
    // Half a pixel up and left: the device samples at whole-pixel centres, so
    // the tile's texels land on the pixels the software render gives them.
    const float x0 = float(at.x) - 0.5f - half, y0 = float(at.y) - 0.5f - half;
    const float w = float(texture->scaledWidth()) + half, h = float(texture->scaledHeight()) + half;
    const float xc = x0 + w / 2, yc = y0 + h / 2, x1 = x0 + w, y1 = y0 + h;
    // The picture may fill only part of its surface, so its far edges lie at these coordinates
    // rather than at 1.
    const float umax = texture->usedU(), vmax = texture->usedV();
    const std::uint32_t top = corner[0], right = corner[1], bottom = corner[2], left = corner[3];
    // A tile that ends exactly on the right or bottom edge also takes the clipping path, which
    // leaves it whole.
    const bool inside = clip.left <= x0 && x1 < clip.right && clip.top <= y0 && y1 < clip.bottom;
    const auto [cx, cy] = display.drawOffset();

    std::array<TexturedVertex, 5>& v = dd7draw::tileTemplate();
    // Draws the tile as two upright halves, each a strip of five vertices: outer edge at top,
    // middle and bottom, and the centre line at top and bottom. This way all four lights sit on a
    // vertex of their own.
    for (int halfIndex = 0; halfIndex < 2; ++halfIndex) {
        const bool leftHalf = halfIndex == 0;
        const float edge = leftHalf ? x0 : x1;
        const float uedge = leftHalf ? 0.0f : umax;
        const std::uint32_t side = leftHalf ? left : right;
        // The rectangle's corner has no light itself and takes the mean of the two diamond points
        // beside it.
        v[0].x = edge, v[0].y = y0, v[0].u = uedge, v[0].v = 0, v[0].colour = averageColour(top, side);
        v[1].x = xc, v[1].y = y0, v[1].u = umax / 2, v[1].v = 0, v[1].colour = top;
        v[2].x = edge, v[2].y = yc, v[2].u = uedge, v[2].v = vmax / 2, v[2].colour = side;
        v[3].x = xc, v[3].y = y1, v[3].u = umax / 2, v[3].v = vmax, v[3].colour = bottom;
        v[4].x = edge, v[4].y = y1, v[4].u = uedge, v[4].v = vmax, v[4].colour = averageColour(bottom, side);
        if (fade) {
            for (TexturedVertex& p : v) {
                const float dx = p.x - cx, dy = p.y - cy;
                // Alpha grows with the squared distance from the draw offset: 0 at that point,
                // about 51 at 40 pixels, and full from a squared distance of 8000, about 89
                // pixels.
                const float far = (dx * dx + dy * dy) * 0.031875f;
                // Compared before the conversion, so a distant vertex stays at 255 instead of
                // wrapping round in the alpha byte.
                const auto alpha = far >= 255.0f ? 255u : static_cast<std::uint32_t>(far);
                p.colour = (p.colour & 0x00FFFFFFu) | (alpha << 24);
            }
        }
        device->setTexture(0, texture->surface);
        if (inside) {
            device->drawPrimitive(g3::kTriangleStrip, dd7draw::kTexturedFvf, v.data(), 5, 0);
        } else {
            clipAndDrawTextured(*device, v.data(), v.size(), clip);
        }
    }
}

// ---- The arrow cursor -------------------------------------------------------------

void drawArrowCursor(DD7Display& display) {
    const std::shared_ptr<g3::Device>& device = display.d3dDevice();
    if (!device) {
        reportFatal(kRenderDirectSource, __LINE__, "No 3D device");
        return;
    }
    const Point c = display.cursorPosition();
    FlatVertex v[3];
    // The tip is the cursor position itself; the other two corners lie at (+12, +8) and (+8, +12).
    const float xs[3] = {float(c.x), float(c.x) + 12, float(c.x) + 8};
    const float ys[3] = {float(c.y), float(c.y) + 8, float(c.y) + 12};
    for (int i = 0; i < 3; ++i) v[i] = FlatVertex{xs[i], ys[i], kTileDepth, 1.0f / kTileDepth, 0xFFFFFFFFu};
    if (display.renderStates().setRenderMode(*device, kModeShade))
        reportWarning(kRenderDirectSource, __LINE__, "No render state");
    device->setTexture(0, nullptr);
    // Lets the arrow cover whatever depth is already there. The end of the function sets kCmpLess,
    // not the value found here, so later drawing starts from that.
    device->setRenderState(g3::kRsZFunc, g3::kCmpAlways);
    const Image* screen = display.getScreenImage();
    // Without a screen image the clip has no area, and no visible part of the arrow is left.
    const Rect clip(0, 0, screen != nullptr ? screen->width() : 0, screen != nullptr ? screen->height() : 0);
    clipAndDrawFlat(*device, v, 3, clip);
    device->setRenderState(g3::kRsZFunc, g3::kCmpLess);
}
