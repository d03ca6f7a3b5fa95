#include "platform/gfx3d/Rasteriser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx3d/Gfx3d.h"

namespace platform::gfx3d::raster {
namespace {

constexpr std::int64_t kOne = std::int64_t{1} << kWeightBits;
constexpr std::int64_t kHalf = kOne >> 1;
constexpr std::int64_t kSubPixel = std::int64_t{1} << kSubPixelBits;

/// a × b / 255, rounded to nearest: 255 is the identity and 0 the zero.
inline std::int32_t mul8(std::int32_t a, std::int32_t b) {
    const std::int32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

inline std::uint32_t load(const std::uint8_t* at, std::int32_t bytes) {
    std::uint32_t v = 0;
    std::memcpy(&v, at, static_cast<std::size_t>(bytes));
    return v;
}

inline void store(std::uint8_t* at, std::int32_t bytes, std::uint32_t v) {
    std::memcpy(at, &v, static_cast<std::size_t>(bytes));
}

struct Colour {
    std::int32_t a, r, g, b;
};

inline Colour fromArgb(std::uint32_t v) {
    return {static_cast<std::int32_t>(v >> 24), static_cast<std::int32_t>((v >> 16) & 0xFF),
            static_cast<std::int32_t>((v >> 8) & 0xFF), static_cast<std::int32_t>(v & 0xFF)};
}

inline std::int32_t address(std::int64_t i, std::int32_t size, std::uint32_t mode) {
    if (mode == kAddressClamp) return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 0, size - 1));
    if (mode == kAddressMirror) {
        std::int64_t m = i % (2 * std::int64_t{size});
        if (m < 0) m += 2 * std::int64_t{size};
        return static_cast<std::int32_t>(m < size ? m : 2 * std::int64_t{size} - 1 - m);
    }
    std::int64_t m = i % size;
    if (m < 0) m += size;
    return static_cast<std::int32_t>(m);
}

inline Colour texel(const Texture& t, std::int32_t x, std::int32_t y) {
    const std::int32_t bytes = gfx::bytesPerPixel(t.kind);
    const std::uint8_t* at = t.pixels + static_cast<std::size_t>(y) * t.pitch + static_cast<std::size_t>(x) * bytes;
    return fromArgb(gfx::unpackPixel(t.kind, load(at, bytes)));
}

Colour sample(const Stage& stage, bool linear, std::int64_t u, std::int64_t v) {
    const Texture& t = stage.texture;
    if (!linear) {
        const std::int32_t x = address((u * t.width) >> 16, t.width, stage.addressU);
        const std::int32_t y = address((v * t.height) >> 16, t.height, stage.addressV);
        return texel(t, x, y);
    }
    // Texel centres sit half a texel in: shift by half before splitting into index and weight.
    const std::int64_t su = u * t.width - 0x8000, sv = v * t.height - 0x8000;
    const std::int64_t iu = su >> 16, iv = sv >> 16;
    const std::int32_t fu = static_cast<std::int32_t>((su >> 8) & 0xFF),
                       fv = static_cast<std::int32_t>((sv >> 8) & 0xFF);
    const std::int32_t x0 = address(iu, t.width, stage.addressU), x1 = address(iu + 1, t.width, stage.addressU);
    const std::int32_t y0 = address(iv, t.height, stage.addressV), y1 = address(iv + 1, t.height, stage.addressV);
    const Colour c00 = texel(t, x0, y0), c10 = texel(t, x1, y0), c01 = texel(t, x0, y1), c11 = texel(t, x1, y1);
    const std::int32_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
    auto mix = [&](std::int32_t Colour::*channel) {
        return (c00.*channel * w00 + c10.*channel * w10 + c01.*channel * w01 + c11.*channel * w11 + 32768) >> 16;
    };
    return {mix(&Colour::a), mix(&Colour::r), mix(&Colour::g), mix(&Colour::b)};
}

inline Colour argument(std::uint32_t arg, const Colour& diffuse, const Colour& current, const Colour& tex,
                       const Colour& factor) {
    Colour c;
    switch (arg & kTaSelectMask) {
        case kTaDiffuse:
            c = diffuse;
            break;
        case kTaCurrent:
            c = current;
            break;
        case kTaTexture:
            c = tex;
            break;
        default:
            c = factor;
            break;
    }
    if (arg & kTaComplement) c = {255 - c.a, 255 - c.r, 255 - c.g, 255 - c.b};
    if (arg & kTaAlphaReplicate) c.r = c.g = c.b = c.a;
    return c;
}

inline std::int32_t combine(std::uint32_t op, std::int32_t x, std::int32_t y) {
    switch (op) {
        case kTopSelectArg1:
            return x;
        case kTopSelectArg2:
            return y;
        case kTopModulate:
            return mul8(x, y);
        case kTopModulate2x:
            return std::min(255, 2 * mul8(x, y));
        case kTopModulate4x:
            return std::min(255, 4 * mul8(x, y));
        case kTopAdd:
            return std::min(255, x + y);
        case kTopAddSigned:
            return std::clamp(x + y - 128, 0, 255);
        case kTopSubtract:
            return std::max(0, x - y);
        default:
            return x;
    }
}

inline bool compare(std::uint32_t func, std::int64_t value, std::int64_t reference) {
    switch (func) {
        case kCmpNever:
            return false;
        case kCmpLess:
            return value < reference;
        case kCmpEqual:
            return value == reference;
        case kCmpLessEqual:
            return value <= reference;
        case kCmpGreater:
            return value > reference;
        case kCmpNotEqual:
            return value != reference;
        case kCmpGreaterEqual:
            return value >= reference;
        default:
            return true;
    }
}

inline std::int32_t blendFactor(std::uint32_t factor, std::int32_t srcChannel, std::int32_t srcAlpha,
                                std::int32_t destChannel, std::int32_t destAlpha, bool alphaChannel) {
    switch (factor) {
        case kBlendZero:
            return 0;
        case kBlendOne:
            return 255;
        case kBlendSrcColor:
            return srcChannel;
        case kBlendInvSrcColor:
            return 255 - srcChannel;
        case kBlendSrcAlpha:
            return srcAlpha;
        case kBlendInvSrcAlpha:
            return 255 - srcAlpha;
        case kBlendDestAlpha:
            return destAlpha;
        case kBlendInvDestAlpha:
            return 255 - destAlpha;
        case kBlendDestColor:
            return destChannel;
        case kBlendInvDestColor:
            return 255 - destChannel;
        case kBlendSrcAlphaSat:
            return alphaChannel ? 255 : std::min(srcAlpha, 255 - destAlpha);
        default:
            return 255;
    }
}

/// Attributes of one pixel.
struct Fragment {
    std::int64_t z;
    Colour diffuse;
    std::int64_t u[2], v[2];
};

/// Per-primitive choices: the filter each stage uses.
struct Setup {
    bool linear[2] = {false, false};
};

void shade(const State& s, const Setup& setup, std::int32_t x, std::int32_t y, const Fragment& f) {
    // Texture stages.
    Colour current = f.diffuse;
    const Colour factor = fromArgb(s.textureFactor);
    for (int i = 0; i < s.activeStages; ++i) {
        const Stage& st = s.stages[i];
        Colour tex{255, 255, 255, 255};
        if (st.hasTexture) {
            const std::uint32_t set = std::min<std::uint32_t>(st.texCoordIndex, 1);
            tex = sample(st, setup.linear[i], f.u[set], f.v[set]);
        }
        const Colour c1 = argument(st.colorArg1, f.diffuse, current, tex, factor);
        const Colour c2 = argument(st.colorArg2, f.diffuse, current, tex, factor);
        Colour next{current.a, combine(st.colorOp, c1.r, c2.r), combine(st.colorOp, c1.g, c2.g),
                    combine(st.colorOp, c1.b, c2.b)};
        if (st.alphaOp != kTopDisable) {
            const Colour a1 = argument(st.alphaArg1, f.diffuse, current, tex, factor);
            const Colour a2 = argument(st.alphaArg2, f.diffuse, current, tex, factor);
            next.a = combine(st.alphaOp, a1.a, a2.a);
        }
        current = next;
    }
    if (s.alphaTest && !compare(s.alphaFunc, current.a, s.alphaRef)) return;

    std::uint8_t* zAt = nullptr;
    std::int64_t z = f.z;
    if (s.depth != nullptr && s.zEnable) {
        const std::int32_t zBytes = gfx::bytesPerPixel(s.depthKind);
        zAt = s.depth + static_cast<std::size_t>(y) * s.depthPitch + static_cast<std::size_t>(x) * zBytes;
        if (s.depthKind == gfx::PixelKind::Z16) z >>= 8;
        const std::int64_t stored = load(zAt, zBytes) & (s.depthKind == gfx::PixelKind::Z16 ? 0xFFFF : 0xFFFFFF);
        if (!compare(s.zFunc, z, stored)) return;
    }

    const std::int32_t bytes = gfx::bytesPerPixel(s.targetKind);
    std::uint8_t* at = s.target + static_cast<std::size_t>(y) * s.targetPitch + static_cast<std::size_t>(x) * bytes;
    Colour out = current;
    if (s.blend) {
        const Colour d = fromArgb(gfx::unpackPixel(s.targetKind, load(at, bytes)));
        auto mix = [&](std::int32_t src, std::int32_t dst, bool alphaChannel) {
            const std::int32_t sf = blendFactor(s.srcBlend, src, current.a, dst, d.a, alphaChannel);
            const std::int32_t df = blendFactor(s.destBlend, src, current.a, dst, d.a, alphaChannel);
            return std::min(255, mul8(src, sf) + mul8(dst, df));
        };
        out = {mix(current.a, d.a, true), mix(current.r, d.r, false), mix(current.g, d.g, false),
               mix(current.b, d.b, false)};
    }
    const std::uint32_t argb = (static_cast<std::uint32_t>(out.a) << 24) | (static_cast<std::uint32_t>(out.r) << 16) |
                               (static_cast<std::uint32_t>(out.g) << 8) | static_cast<std::uint32_t>(out.b);
    store(at, bytes, gfx::packPixel(s.targetKind, argb));
    if (zAt != nullptr && s.zWrite) store(zAt, gfx::bytesPerPixel(s.depthKind), static_cast<std::uint32_t>(z));
}

inline std::int64_t mix3(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t w0, std::int64_t w1,
                         std::int64_t w2) {
    return (a * w0 + b * w1 + c * w2 + kHalf) >> kWeightBits;
}

Fragment interpolate(const State& s, const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& flatSource,
                     std::int64_t w0, std::int64_t w1, std::int64_t w2) {
    Fragment f;
    f.z = mix3(a.z, b.z, c.z, w0, w1, w2);
    const Vertex& ca = s.flat ? flatSource : a;
    const Vertex& cb = s.flat ? flatSource : b;
    const Vertex& cc = s.flat ? flatSource : c;
    f.diffuse = {static_cast<std::int32_t>(mix3(ca.colour[0], cb.colour[0], cc.colour[0], w0, w1, w2)),
                 static_cast<std::int32_t>(mix3(ca.colour[1], cb.colour[1], cc.colour[1], w0, w1, w2)),
                 static_cast<std::int32_t>(mix3(ca.colour[2], cb.colour[2], cc.colour[2], w0, w1, w2)),
                 static_cast<std::int32_t>(mix3(ca.colour[3], cb.colour[3], cc.colour[3], w0, w1, w2))};
    for (int i = 0; i < 2; ++i) {
        f.u[i] = mix3(a.u[i], b.u[i], c.u[i], w0, w1, w2);
        f.v[i] = mix3(a.v[i], b.v[i], c.v[i], w0, w1, w2);
    }
    return f;
}

/// Minification when a pixel covers more than one texel of the stage's texture.
Setup chooseFilters(const State& s, const Vertex& a, const Vertex& b, const Vertex& c, std::int64_t area2) {
    Setup setup;
    for (int i = 0; i < s.activeStages; ++i) {
        const Stage& st = s.stages[i];
        if (!st.hasTexture) continue;
        const std::uint32_t set = std::min<std::uint32_t>(st.texCoordIndex, 1);
        const double du1 = static_cast<double>(b.u[set] - a.u[set]), dv1 = static_cast<double>(b.v[set] - a.v[set]);
        const double du2 = static_cast<double>(c.u[set] - a.u[set]), dv2 = static_cast<double>(c.v[set] - a.v[set]);
        // Both areas doubled: texels × 2^32 against pixels × 2^(2 × sub-pixel bits).
        const double texels = std::fabs(du1 * dv2 - du2 * dv1) * st.texture.width * st.texture.height;
        const double pixels = static_cast<double>(area2) * 16777216.0;
        const bool minify = texels > pixels;
        setup.linear[i] = (minify ? st.minFilter : st.magFilter) == kFilterLinear;
    }
    return setup;
}

bool isTopLeft(std::int64_t dx, std::int64_t dy) { return dy < 0 || (dy == 0 && dx > 0); }

}  // namespace

std::int64_t depthFromFloat(float z) {
    const double clamped = z >= 0.0f ? std::min(static_cast<double>(z), 1.0) : 0.0;
    return static_cast<std::int64_t>(std::floor(clamped * 16777215.0 + 0.5));
}

void drawTriangle(const State& s, const Vertex& a, const Vertex& b0, const Vertex& c0, bool odd) {
    std::int64_t area2 = (b0.x - a.x) * (c0.y - a.y) - (b0.y - a.y) * (c0.x - a.x);
    if (area2 == 0) return;
    // With y growing downwards a positive area is a clockwise triangle on screen.
    const bool clockwise = (area2 > 0) != odd;
    if ((s.cullMode == kCullCW && clockwise) || (s.cullMode == kCullCCW && !clockwise)) return;
    const Vertex* b = &b0;
    const Vertex* c = &c0;
    if (area2 < 0) {
        std::swap(b, c);
        area2 = -area2;
    }
    const Setup setup = chooseFilters(s, a, *b, *c, area2);

    const std::int64_t minX = std::min({a.x, b->x, c->x}), maxX = std::max({a.x, b->x, c->x});
    const std::int64_t minY = std::min({a.y, b->y, c->y}), maxY = std::max({a.y, b->y, c->y});
    const std::int64_t x0 = std::max<std::int64_t>((minX + 15) >> kSubPixelBits, s.scissor.left);
    const std::int64_t x1 = std::min<std::int64_t>(maxX >> kSubPixelBits, s.scissor.right - 1);
    const std::int64_t y0 = std::max<std::int64_t>((minY + 15) >> kSubPixelBits, s.scissor.top);
    const std::int64_t y1 = std::min<std::int64_t>(maxY >> kSubPixelBits, s.scissor.bottom - 1);
    if (x0 > x1 || y0 > y1) return;

    // Edge functions: e12 weighs a, e20 weighs b, e01 weighs c.
    struct Edge {
        std::int64_t stepX, stepY, atStart;
        bool topLeft;
    };
    auto makeEdge = [&](const Vertex& from, const Vertex& to) {
        const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
        const std::int64_t px = x0 << kSubPixelBits, py = y0 << kSubPixelBits;
        return Edge{-dy * kSubPixel, dx * kSubPixel, dx * (py - from.y) - dy * (px - from.x), isTopLeft(dx, dy)};
    };
    const Edge e12 = makeEdge(*b, *c), e20 = makeEdge(*c, a), e01 = makeEdge(a, *b);
    for (std::int64_t y = y0; y <= y1; ++y) {
        const std::int64_t row = y - y0;
        std::int64_t w0 = e12.atStart + e12.stepY * row, w1 = e20.atStart + e20.stepY * row,
                     w2 = e01.atStart + e01.stepY * row;
        for (std::int64_t x = x0; x <= x1; ++x, w0 += e12.stepX, w1 += e20.stepX, w2 += e01.stepX) {
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !e12.topLeft) || (w1 == 0 && !e20.topLeft) || (w2 == 0 && !e01.topLeft)) continue;
            const std::int64_t k1 = (w1 << kWeightBits) / area2, k2 = (w2 << kWeightBits) / area2;
            const Fragment f = interpolate(s, a, *b, *c, a, kOne - k1 - k2, k1, k2);
            shade(s, setup, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), f);
        }
    }
}

namespace {

bool insideScissor(const State& s, std::int64_t x, std::int64_t y) {
    return x >= s.scissor.left && x < s.scissor.right && y >= s.scissor.top && y < s.scissor.bottom;
}

}  // namespace

void drawLine(const State& s, const Vertex& a, const Vertex& b) {
    const std::int64_t half = std::int64_t{1} << (kSubPixelBits - 1);
    const std::int64_t ax = (a.x + half) >> kSubPixelBits, ay = (a.y + half) >> kSubPixelBits;
    const std::int64_t bx = (b.x + half) >> kSubPixelBits, by = (b.y + half) >> kSubPixelBits;
    const std::int64_t dx = bx - ax, dy = by - ay;
    const std::int64_t steps = std::max(std::abs(dx), std::abs(dy));
    const std::int64_t last = s.lastPixel || steps == 0 ? steps : steps - 1;
    const Setup setup;
    for (std::int64_t i = 0; i <= last; ++i) {
        // Round each position to the nearest pixel on the way (halves away from the start).
        const std::int64_t x = steps == 0 ? ax : ax + (2 * dx * i + (dx >= 0 ? steps : -steps)) / (2 * steps);
        const std::int64_t y = steps == 0 ? ay : ay + (2 * dy * i + (dy >= 0 ? steps : -steps)) / (2 * steps);
        if (!insideScissor(s, x, y)) continue;
        const std::int64_t k = steps == 0 ? 0 : (i << kWeightBits) / steps;
        shade(s, setup, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
              interpolate(s, a, b, b, a, kOne - k, k, 0));
    }
}

void drawPoint(const State& s, const Vertex& a) {
    const std::int64_t half = std::int64_t{1} << (kSubPixelBits - 1);
    const std::int64_t x = (a.x + half) >> kSubPixelBits, y = (a.y + half) >> kSubPixelBits;
    if (!insideScissor(s, x, y)) return;
    shade(s, Setup{}, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
          interpolate(s, a, a, a, a, kOne, 0, 0));
}

void clearColour(const State& s, const gfx::Rect& r, std::uint32_t argb) {
    const std::int32_t bytes = gfx::bytesPerPixel(s.targetKind);
    const std::uint32_t value = gfx::packPixel(s.targetKind, argb);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = s.target + static_cast<std::size_t>(y) * s.targetPitch;
        for (std::int32_t x = r.left; x < r.right; ++x) store(row + static_cast<std::size_t>(x) * bytes, bytes, value);
    }
}

void clearDepth(const State& s, const gfx::Rect& r, std::int64_t depth) {
    const std::int32_t bytes = gfx::bytesPerPixel(s.depthKind);
    const std::uint32_t value = static_cast<std::uint32_t>(s.depthKind == gfx::PixelKind::Z16 ? depth >> 8 : depth);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = s.depth + static_cast<std::size_t>(y) * s.depthPitch;
        for (std::int32_t x = r.left; x < r.right; ++x) store(row + static_cast<std::size_t>(x) * bytes, bytes, value);
    }
}

}  // namespace platform::gfx3d::raster
