#include "platform/gfx3d/Rasteriser.h"

// GCC 12 reports the intrinsics' deliberately undefined pass-through
// operands as maybe uninitialized once they are inlined at -O2.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gfx3d/Gfx3d.h"
#include "platform/gfx3d/RasteriserWide.h"

namespace platform::gfx3d::raster {
namespace {

// The per-pixel helpers are small switches on state that is the same for
// every pixel of a draw: inlined, their branches are predicted and cost little.
#define QEL_PIXEL [[gnu::always_inline]] inline

constexpr std::int64_t kHalf = kWeightOne >> 1;
constexpr std::int64_t kSubPixel = std::int64_t{1} << kSubPixelBits;

/// a × b / 255, rounded to nearest: 255 is the identity and 0 the zero.
QEL_PIXEL std::int32_t mul8(std::int32_t a, std::int32_t b) {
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

QEL_PIXEL Colour fromArgb(std::uint32_t v) {
    return {static_cast<std::int32_t>(v >> 24), static_cast<std::int32_t>((v >> 16) & 0xFF),
            static_cast<std::int32_t>((v >> 8) & 0xFF), static_cast<std::int32_t>(v & 0xFF)};
}

QEL_PIXEL std::int32_t address(std::int64_t i, std::int32_t size, std::uint32_t mode) {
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

/// Pixel kinds known when the shading is compiled: Unknown asks the
/// platform's functions at run time (the reference); the others are inlined.
/// Fast also takes the cheaper texture addressing.
template <gfx::PixelKind TargetKind, gfx::PixelKind TextureKind, bool Fast>
struct Kinds {
    static constexpr gfx::PixelKind target = TargetKind;
    static constexpr gfx::PixelKind texture = TextureKind;
    static constexpr bool fast = Fast;
};
using RuntimeKinds = Kinds<gfx::PixelKind::Unknown, gfx::PixelKind::Unknown, false>;

template <gfx::PixelKind K>
inline std::int32_t bytesOf(gfx::PixelKind kind) {
    if constexpr (K == gfx::PixelKind::Argb8888 || K == gfx::PixelKind::Xrgb8888) return 4;
    if constexpr (K == gfx::PixelKind::Rgb565) return 2;
    return gfx::bytesPerPixel(kind);
}

template <gfx::PixelKind K>
inline std::uint32_t loadAs(const std::uint8_t* at, gfx::PixelKind kind) {
    if constexpr (K == gfx::PixelKind::Unknown) {
        return load(at, gfx::bytesPerPixel(kind));
    } else {
        return load(at, bytesOf<K>(kind));
    }
}

/// gfx::unpackPixel and packPixel for the inlined kinds.
template <gfx::PixelKind K>
inline std::uint32_t unpackAs(gfx::PixelKind kind, std::uint32_t p) {
    if constexpr (K == gfx::PixelKind::Argb8888) {
        return p;
    } else if constexpr (K == gfx::PixelKind::Xrgb8888) {
        return 0xFF000000u | (p & 0xFFFFFF);
    } else if constexpr (K == gfx::PixelKind::Rgb565) {
        const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
        return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
    } else {
        return gfx::unpackPixel(kind, p);
    }
}

template <gfx::PixelKind K>
inline std::uint32_t packAs(gfx::PixelKind kind, std::uint32_t argb) {
    if constexpr (K == gfx::PixelKind::Argb8888) {
        return argb;
    } else if constexpr (K == gfx::PixelKind::Xrgb8888) {
        return argb & 0xFFFFFF;
    } else if constexpr (K == gfx::PixelKind::Rgb565) {
        const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    } else {
        return gfx::packPixel(kind, argb);
    }
}

/// address() with a mask in place of the remainder for wrapped power-of-two sizes.
template <bool Fast>
QEL_PIXEL std::int32_t addressOf(std::int64_t i, std::int32_t size, std::uint32_t mode) {
    if constexpr (Fast) {
        if (mode == kAddressClamp) return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 0, size - 1));
        if (mode != kAddressMirror && (size & (size - 1)) == 0) return static_cast<std::int32_t>(i & (size - 1));
    }
    return address(i, size, mode);
}

template <class K>
QEL_PIXEL Colour texel(const Texture& t, std::int32_t x, std::int32_t y) {
    const std::int32_t bytes = bytesOf<K::texture>(t.kind);
    const std::uint8_t* at = t.pixels + static_cast<std::size_t>(y) * t.pitch + static_cast<std::size_t>(x) * bytes;
    return fromArgb(unpackAs<K::texture>(t.kind, loadAs<K::texture>(at, t.kind)));
}

template <class K>
QEL_PIXEL Colour sample(const Stage& stage, bool linear, std::int64_t u, std::int64_t v) {
    const Texture& t = stage.texture;
    const auto address = addressOf<K::fast>;
    const auto texel = [&t](std::int32_t x, std::int32_t y) { return raster::texel<K>(t, x, y); };
    if (!linear) {
        const std::int32_t x = address((u * t.width) >> 16, t.width, stage.addressU);
        const std::int32_t y = address((v * t.height) >> 16, t.height, stage.addressV);
        return texel(x, y);
    }
    // Texel centres sit half a texel in: shift by half before splitting into index and weight.
    const std::int64_t su = u * t.width - 0x8000, sv = v * t.height - 0x8000;
    const std::int64_t iu = su >> 16, iv = sv >> 16;
    const std::int32_t fu = static_cast<std::int32_t>((su >> 8) & 0xFF),
                       fv = static_cast<std::int32_t>((sv >> 8) & 0xFF);
    const std::int32_t x0 = address(iu, t.width, stage.addressU), x1 = address(iu + 1, t.width, stage.addressU);
    const std::int32_t y0 = address(iv, t.height, stage.addressV), y1 = address(iv + 1, t.height, stage.addressV);
    const Colour c00 = texel(x0, y0), c10 = texel(x1, y0), c01 = texel(x0, y1), c11 = texel(x1, y1);
    const std::int32_t w00 = (256 - fu) * (256 - fv), w10 = fu * (256 - fv), w01 = (256 - fu) * fv, w11 = fu * fv;
    auto mix = [&](std::int32_t Colour::*channel) {
        return (c00.*channel * w00 + c10.*channel * w10 + c01.*channel * w01 + c11.*channel * w11 + 32768) >> 16;
    };
    return {mix(&Colour::a), mix(&Colour::r), mix(&Colour::g), mix(&Colour::b)};
}

QEL_PIXEL Colour argument(std::uint32_t arg, const Colour& diffuse, const Colour& current, const Colour& tex,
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

QEL_PIXEL std::int32_t combine(std::uint32_t op, std::int32_t x, std::int32_t y) {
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

QEL_PIXEL bool compare(std::uint32_t func, std::int64_t value, std::int64_t reference) {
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

QEL_PIXEL std::int32_t blendFactor(std::uint32_t factor, std::int32_t srcChannel, std::int32_t srcAlpha,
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
    /// One textured stage multiplying texture and diffuse colour and alpha
    /// (the usual textured draw), which the fast fill shades directly.
    bool modulate = false;
};

bool isTextureAndDiffuse(std::uint32_t arg1, std::uint32_t arg2) {
    return (arg1 == kTaTexture && arg2 == kTaDiffuse) || (arg1 == kTaDiffuse && arg2 == kTaTexture);
}

bool modulatesTextureAndDiffuse(const State& s) {
    if (s.activeStages != 1 || !s.stages[0].hasTexture) return false;
    const Stage& st = s.stages[0];
    return st.colorOp == kTopModulate && st.alphaOp == kTopModulate &&
           isTextureAndDiffuse(st.colorArg1, st.colorArg2) && isTextureAndDiffuse(st.alphaArg1, st.alphaArg2);
}

template <class K = RuntimeKinds>
QEL_PIXEL void shade(const State& s, const Setup& setup, std::int32_t x, std::int32_t y, const Fragment& f) {
    // Texture stages.
    Colour current = f.diffuse;
    const Colour factor = fromArgb(s.textureFactor);
    if (K::fast && setup.modulate) {
        // The product is the same in either argument order.
        const Stage& st = s.stages[0];
        const std::uint32_t set = std::min<std::uint32_t>(st.texCoordIndex, 1);
        const Colour tex = sample<K>(st, setup.linear[0], f.u[set], f.v[set]);
        current = {mul8(tex.a, f.diffuse.a), mul8(tex.r, f.diffuse.r), mul8(tex.g, f.diffuse.g),
                   mul8(tex.b, f.diffuse.b)};
    }
    for (int i = K::fast && setup.modulate ? s.activeStages : 0; i < s.activeStages; ++i) {
        const Stage& st = s.stages[i];
        Colour tex{255, 255, 255, 255};
        if (st.hasTexture) {
            const std::uint32_t set = std::min<std::uint32_t>(st.texCoordIndex, 1);
            tex = sample<K>(st, setup.linear[i], f.u[set], f.v[set]);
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
        z = storedDepth(s.depthKind, z);
        const std::int64_t stored = load(zAt, zBytes) & (s.depthKind == gfx::PixelKind::Z16 ? 0xFFFF : 0xFFFFFF);
        if (!compare(s.zFunc, z, stored)) return;
    }

    const std::int32_t bytes = bytesOf<K::target>(s.targetKind);
    std::uint8_t* at = s.target + static_cast<std::size_t>(y) * s.targetPitch + static_cast<std::size_t>(x) * bytes;
    Colour out = current;
    if (s.blend) {
        const Colour d = fromArgb(unpackAs<K::target>(s.targetKind, loadAs<K::target>(at, s.targetKind)));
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
    store(at, bytes, packAs<K::target>(s.targetKind, argb));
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
        // One filter either way: the areas need not be compared.
        if (st.minFilter == st.magFilter) {
            setup.linear[i] = st.magFilter == kFilterLinear;
            continue;
        }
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

bool fastFill = true;
bool spanEnabled = true;
bool wideEnabled = true;

/// An edge function over the bounding box: its value at the first pixel and its steps.
struct Edge {
    std::int64_t stepX, stepY, atStart;
    bool topLeft;
};

/// A triangle ready to fill: vertices in clockwise order, doubled area, the
/// clipped pixel box and the edge functions (e12 weighs a, e20 b, e01 c).
struct Triangle {
    const Vertex *a, *b, *c;
    std::int64_t area2;
    std::int64_t x0, x1, y0, y1;
    Edge e12, e20, e01;
};

inline bool covers(const Triangle& t, std::int64_t w0, std::int64_t w1, std::int64_t w2) {
    if (w0 < 0 || w1 < 0 || w2 < 0) return false;
    return !((w0 == 0 && !t.e12.topLeft) || (w1 == 0 && !t.e20.topLeft) || (w2 == 0 && !t.e01.topLeft));
}

/// The reference fill: both weights divided out at every pixel.
void fillPlain(const State& s, const Setup& setup, const Triangle& t) {
    const Vertex &a = *t.a, &b = *t.b, &c = *t.c;
    for (std::int64_t y = t.y0; y <= t.y1; ++y) {
        const std::int64_t row = y - t.y0;
        std::int64_t w0 = t.e12.atStart + t.e12.stepY * row, w1 = t.e20.atStart + t.e20.stepY * row,
                     w2 = t.e01.atStart + t.e01.stepY * row;
        for (std::int64_t x = t.x0; x <= t.x1; ++x, w0 += t.e12.stepX, w1 += t.e20.stepX, w2 += t.e01.stepX) {
            if (!covers(t, w0, w1, w2)) continue;
            const std::int64_t k1 = (w1 << kWeightBits) / t.area2, k2 = (w2 << kWeightBits) / t.area2;
            const Fragment f = interpolate(s, a, b, c, a, kWeightOne - k1 - k2, k1, k2);
            shade(s, setup, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), f);
        }
    }
}

/// floor(n / d) and its remainder (0 <= remainder < d) for d > 0.
struct Quotient {
    std::int64_t q, r;
};
inline Quotient floorDivide(std::int64_t n, std::int64_t d) {
    Quotient result{n / d, n % d};
    if (result.r < 0) {
        result.r += d;
        --result.q;
    }
    return result;
}

/// (w << kWeightBits) / area2 along a row without a division per pixel: the
/// quotient and remainder move by the step's own, carrying once when the
/// remainder reaches the divisor. Inside the triangle w >= 0, where the
/// floor is the truncating division of the reference.
struct WeightWalk {
    Quotient at, step;
    std::int64_t divisor;

    /// step is floorDivide(stepX * kWeightOne, area2), the same for every row.
    WeightWalk(std::int64_t w, const Quotient& perPixel, std::int64_t area2)
        : at(floorDivide(w * kWeightOne, area2)), step(perPixel), divisor(area2) {}
    void advance() {
        at.q += step.q;
        at.r += step.r;
        // Carries come irregularly: a select costs less than a mispredicted branch.
        const bool carry = at.r >= divisor;
        at.r -= carry ? divisor : 0;
        at.q += carry ? 1 : 0;
    }
};

/// One attribute over the triangle: a * (1 - k1 - k2) + b * k1 + c * k2,
/// rounded, as mix3 computes it.
struct Plane {
    std::int64_t base = 0, d1 = 0, d2 = 0;
    Plane() = default;
    Plane(std::int64_t a, std::int64_t b, std::int64_t c) : base(a * kWeightOne + kHalf), d1(b - a), d2(c - a) {}
    std::int64_t at(std::int64_t k1, std::int64_t k2) const { return (base + d1 * k1 + d2 * k2) >> kWeightBits; }
};

/// The fill without divisions: the weights walk along each row and every
/// attribute is a plane; the same fragments as fillPlain reach shade.
template <class K>
void fillFast(const State& s, const Setup& plainSetup, const Triangle& t) {
    const Vertex &a = *t.a, &b = *t.b, &c = *t.c;
    Setup setup = plainSetup;
    setup.modulate = modulatesTextureAndDiffuse(s);
    // Only the attributes that shading reads are interpolated.
    const bool needsDepth = s.depth != nullptr && s.zEnable;
    bool needsSet[2] = {false, false};
    for (int i = 0; i < s.activeStages; ++i) {
        if (s.stages[i].hasTexture) needsSet[std::min<std::uint32_t>(s.stages[i].texCoordIndex, 1)] = true;
    }
    // A flat triangle takes its colour from its first vertex.
    const Vertex& cb = s.flat ? a : b;
    const Vertex& cc = s.flat ? a : c;
    const Plane z(a.z, b.z, c.z);
    Plane colour[4], u[2], v[2];
    for (int i = 0; i < 4; ++i) colour[i] = Plane(a.colour[i], cb.colour[i], cc.colour[i]);
    for (int i = 0; i < 2; ++i) {
        u[i] = Plane(a.u[i], b.u[i], c.u[i]);
        v[i] = Plane(a.v[i], b.v[i], c.v[i]);
    }
    const Quotient step1 = floorDivide(t.e20.stepX * kWeightOne, t.area2),
                   step2 = floorDivide(t.e01.stepX * kWeightOne, t.area2);
    for (std::int64_t y = t.y0; y <= t.y1; ++y) {
        const std::int64_t row = y - t.y0;
        std::int64_t w0 = t.e12.atStart + t.e12.stepY * row, w1 = t.e20.atStart + t.e20.stepY * row,
                     w2 = t.e01.atStart + t.e01.stepY * row;
        WeightWalk k1(w1, step1, t.area2), k2(w2, step2, t.area2);
        for (std::int64_t x = t.x0; x <= t.x1;
             ++x, w0 += t.e12.stepX, w1 += t.e20.stepX, w2 += t.e01.stepX, k1.advance(), k2.advance()) {
            if (!covers(t, w0, w1, w2)) continue;
            const std::int64_t q1 = k1.at.q, q2 = k2.at.q;
            Fragment f{};
            if (needsDepth) f.z = z.at(q1, q2);
            f.diffuse = {
                static_cast<std::int32_t>(colour[0].at(q1, q2)), static_cast<std::int32_t>(colour[1].at(q1, q2)),
                static_cast<std::int32_t>(colour[2].at(q1, q2)), static_cast<std::int32_t>(colour[3].at(q1, q2))};
            for (int i = 0; i < 2; ++i) {
                if (!needsSet[i]) continue;
                f.u[i] = u[i].at(q1, q2);
                f.v[i] = v[i].at(q1, q2);
            }
            shade<K>(s, setup, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), f);
        }
    }
}

/// The usual textured draw (one stage of texture × diffuse, opaque or blended
/// by source alpha) from a 32-bit texture into a 32-bit target.
bool spanShadeable(const State& s) {
    return modulatesTextureAndDiffuse(s) &&
           (!s.blend || (s.srcBlend == kBlendSrcAlpha && s.destBlend == kBlendInvSrcAlpha));
}

/// An attribute's plane numerator (before the shift) stepped along a row:
/// wrapping arithmetic, exact wherever the plane's own value fits.
struct PlaneWalk {
    std::uint64_t at = 0, step = 0, d1 = 0, d2 = 0;
    PlaneWalk() = default;
    PlaneWalk(const Plane& p, const Quotient& s1, const Quotient& s2)
        : step(static_cast<std::uint64_t>(p.d1) * static_cast<std::uint64_t>(s1.q) +
               static_cast<std::uint64_t>(p.d2) * static_cast<std::uint64_t>(s2.q)),
          d1(static_cast<std::uint64_t>(p.d1)),
          d2(static_cast<std::uint64_t>(p.d2)) {}
    void start(const Plane& p, std::int64_t q1, std::int64_t q2) {
        at = static_cast<std::uint64_t>(p.base) + d1 * static_cast<std::uint64_t>(q1) +
             d2 * static_cast<std::uint64_t>(q2);
    }
    void advance(std::uint64_t carry1, std::uint64_t carry2) { at += step + (d1 & (0 - carry1)) + (d2 & (0 - carry2)); }
    std::int64_t value() const { return static_cast<std::int64_t>(at) >> kWeightBits; }
};

/// mul8 on eight 16-bit lanes (inputs 0..255).
inline __m128i mul8x8(__m128i a, __m128i b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

/// sample() for a 32-bit ARGB texture as 32-bit lanes (b, g, r, a). The
/// bilinear sums are integers below 2^24, which floats hold exactly.
template <bool Linear, bool WrapPow2>
QEL_PIXEL __m128i sampleLanes(const Stage& stage, std::int64_t u, std::int64_t v) {
    const Texture& t = stage.texture;
    const auto addressOf = [](std::int64_t i, std::int32_t size, [[maybe_unused]] std::uint32_t mode) {
        if constexpr (WrapPow2) {
            return static_cast<std::int32_t>(i & (size - 1));
        } else {
            return raster::addressOf<true>(i, size, mode);
        }
    };
    const auto at = [&t](std::int32_t x, std::int32_t y) {
        std::uint32_t p;
        std::memcpy(&p, t.pixels + static_cast<std::size_t>(y) * t.pitch + static_cast<std::size_t>(x) * 4, 4);
        return p;
    };
    if constexpr (!Linear) {
        const std::int32_t x = addressOf((u * t.width) >> 16, t.width, stage.addressU);
        const std::int32_t y = addressOf((v * t.height) >> 16, t.height, stage.addressV);
        const __m128i zero = _mm_setzero_si128();
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(at(x, y))), zero), zero);
    } else {
        const std::int64_t su = u * t.width - 0x8000, sv = v * t.height - 0x8000;
        const std::int64_t iu = su >> 16, iv = sv >> 16;
        const std::int32_t fu = static_cast<std::int32_t>((su >> 8) & 0xFF),
                           fv = static_cast<std::int32_t>((sv >> 8) & 0xFF);
        const std::int32_t x0 = addressOf(iu, t.width, stage.addressU), x1 = addressOf(iu + 1, t.width, stage.addressU);
        const std::int32_t y0 = addressOf(iv, t.height, stage.addressV),
                           y1 = addressOf(iv + 1, t.height, stage.addressV);
        // Rows first, (256 - fu, fu) pairs through pmaddwd; then the columns in
        // floats, exact as every sum is an integer below 2^24. The total is
        // the reference's four-product sum regrouped.
        const __m128i zero = _mm_setzero_si128();
        const __m128i across = _mm_set1_epi32(
            static_cast<int>((static_cast<std::uint32_t>(fu) << 16) | static_cast<std::uint32_t>(256 - fu)));
        const __m128i top =
            _mm_madd_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(at(x0, y0))),
                                                               _mm_cvtsi32_si128(static_cast<int>(at(x1, y0)))),
                                             zero),
                           across);
        const __m128i bottom =
            _mm_madd_epi16(_mm_unpacklo_epi8(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(at(x0, y1))),
                                                               _mm_cvtsi32_si128(static_cast<int>(at(x1, y1)))),
                                             zero),
                           across);
        const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(top), _mm_set1_ps(static_cast<float>(256 - fv))),
                                      _mm_mul_ps(_mm_cvtepi32_ps(bottom), _mm_set1_ps(static_cast<float>(fv))));
        return _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(sum, _mm_set1_ps(32768.0f))), 16);
    }
}

/// Two planes stepped side by side in 64-bit lanes (wrapping like PlaneWalk).
struct PlanePair {
    __m128i at, step, d1, d2;
    PlanePair(const PlaneWalk& low, const PlaneWalk& high)
        : at(_mm_setzero_si128()),
          step(_mm_set_epi64x(static_cast<long long>(high.step), static_cast<long long>(low.step))),
          d1(_mm_set_epi64x(static_cast<long long>(high.d1), static_cast<long long>(low.d1))),
          d2(_mm_set_epi64x(static_cast<long long>(high.d2), static_cast<long long>(low.d2))) {}
    void start(const PlaneWalk& low, const PlaneWalk& high) {
        at = _mm_set_epi64x(static_cast<long long>(high.at), static_cast<long long>(low.at));
    }
    QEL_PIXEL void advance(__m128i carry1, __m128i carry2) {
        at =
            _mm_add_epi64(_mm_add_epi64(at, step), _mm_add_epi64(_mm_and_si128(d1, carry1), _mm_and_si128(d2, carry2)));
    }
    /// Both values in 32-bit lanes 0 and 2: the low bits of the shifted
    /// numerator are those of the arithmetic shift, and the values fit.
    QEL_PIXEL __m128i values() const { return _mm_srli_epi64(at, kWeightBits); }
};

/// The alpha test's answer for every alpha.
void alphaTable(const State& s, bool* passes) {
    const std::int64_t ref = s.alphaRef;
    const std::uint32_t func = s.alphaTest ? s.alphaFunc : kCmpAlways;
    // One loop per function: each is a plain comparison the compiler vectorises.
    switch (func) {
        case kCmpNever:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = false;
            break;
        case kCmpLess:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = i < ref;
            break;
        case kCmpEqual:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = i == ref;
            break;
        case kCmpLessEqual:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = i <= ref;
            break;
        case kCmpGreater:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = i > ref;
            break;
        case kCmpNotEqual:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = i != ref;
            break;
        case kCmpGreaterEqual:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = i >= ref;
            break;
        default:
            for (std::int32_t i = 0; i < 256; ++i) passes[i] = true;
            break;
    }
}

/// fillFast for spanShadeable states: attributes stepped without
/// multiplications and the colour work in SSE2 lanes; the same bytes as shade().
/// Tile: blended and without depth (the map's tiles), known when compiled.
template <class K, bool Linear, bool WrapPow2, bool Tile>
void fillSpans(const State& s, const Triangle& triangle) {
    static_assert(K::texture == gfx::PixelKind::Argb8888);
    // Local copies: the stores through the target's byte pointer could alias
    // the caller's structures, which would be read again at every pixel.
    const Triangle t = triangle;
    const Stage stage = s.stages[0];
    const bool blend = Tile || s.blend, zWrite = s.zWrite;
    const std::uint32_t zFunc = s.zFunc;
    const gfx::PixelKind targetKind = s.targetKind;
    const Vertex &a = *t.a, &b = *t.b, &c = *t.c;
    const std::uint32_t set = std::min<std::uint32_t>(stage.texCoordIndex, 1);
    const bool depth = !Tile && s.depth != nullptr && s.zEnable;
    const Vertex& cb = s.flat ? a : b;
    const Vertex& cc = s.flat ? a : c;
    const Quotient step1 = floorDivide(t.e20.stepX * kWeightOne, t.area2),
                   step2 = floorDivide(t.e01.stepX * kWeightOne, t.area2);
    // b, g, r, a (vertex colours are a, r, g, b), u, v, z.
    const Plane planes[7] = {Plane(a.colour[3], cb.colour[3], cc.colour[3]),
                             Plane(a.colour[2], cb.colour[2], cc.colour[2]),
                             Plane(a.colour[1], cb.colour[1], cc.colour[1]),
                             Plane(a.colour[0], cb.colour[0], cc.colour[0]),
                             Plane(a.u[set], b.u[set], c.u[set]),
                             Plane(a.v[set], b.v[set], c.v[set]),
                             Plane(a.z, b.z, c.z)};
    PlaneWalk walks[7];
    for (int i = 0; i < 7; ++i) walks[i] = PlaneWalk(planes[i], step1, step2);
    PlanePair bg(walks[0], walks[1]), ra(walks[2], walks[3]), uv(walks[4], walks[5]);
    PlaneWalk& zWalk = walks[6];
    // The alpha test as a table over the 256 alphas.
    bool passes[256];
    alphaTable(s, passes);
    const std::int32_t zBytes = depth ? gfx::bytesPerPixel(s.depthKind) : 0;
    const bool z16 = s.depthKind == gfx::PixelKind::Z16;
    const std::uint32_t zMask = z16 ? 0xFFFF : 0xFFFFFF;
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const std::int64_t area2 = t.area2, r1 = step1.r, r2 = step2.r;
    for (std::int64_t y = t.y0; y <= t.y1; ++y) {
        const std::int64_t row = y - t.y0;
        std::int64_t w0 = t.e12.atStart + t.e12.stepY * row, w1 = t.e20.atStart + t.e20.stepY * row,
                     w2 = t.e01.atStart + t.e01.stepY * row;
        // A row's covered pixels are contiguous: skip to the first, step through them.
        std::int64_t x = t.x0;
        while (x <= t.x1 && !covers(t, w0, w1, w2)) {
            ++x;
            w0 += t.e12.stepX;
            w1 += t.e20.stepX;
            w2 += t.e01.stepX;
        }
        if (x > t.x1) continue;
        Quotient k1 = floorDivide(w1 * kWeightOne, area2), k2 = floorDivide(w2 * kWeightOne, area2);
        for (int i = 0; i < 7; ++i) walks[i].start(planes[i], k1.q, k2.q);
        bg.start(walks[0], walks[1]);
        ra.start(walks[2], walks[3]);
        uv.start(walks[4], walks[5]);
        std::uint8_t* at = s.target + static_cast<std::size_t>(y) * s.targetPitch + static_cast<std::size_t>(x) * 4;
        std::uint8_t* zAt = depth ? s.depth + static_cast<std::size_t>(y) * s.depthPitch +
                                        static_cast<std::size_t>(x) * static_cast<std::size_t>(zBytes)
                                  : nullptr;
        // The run ends where the first edge falling along the row would leave
        // the triangle: covered needs w >= 1, or w >= 0 on a top-left edge.
        std::int64_t last = t.x1;
        const auto limit = [&last, x](std::int64_t w, const Edge& e) {
            if (e.stepX >= 0) return;
            const std::int64_t least = e.topLeft ? 0 : 1;
            last = std::min(last, x + (w - least) / -e.stepX);
        };
        limit(w0, t.e12);
        limit(w1, t.e20);
        limit(w2, t.e01);
        for (; x <= last; ++x) {
            const __m128i texCoords = uv.values();
            const __m128i tex = sampleLanes<Linear, WrapPow2>(stage, _mm_cvtsi128_si32(texCoords),
                                                              _mm_cvtsi128_si32(_mm_shuffle_epi32(texCoords, 2)));
            const __m128i low = _mm_shuffle_epi32(bg.values(), _MM_SHUFFLE(2, 0, 2, 0)),
                          high = _mm_shuffle_epi32(ra.values(), _MM_SHUFFLE(2, 0, 2, 0));
            const __m128i diffuse = _mm_packs_epi32(_mm_unpacklo_epi64(low, high), zero);
            const __m128i current = mul8x8(_mm_packs_epi32(tex, zero), diffuse);
            bool draw = passes[_mm_extract_epi16(current, 3)];
            std::int64_t z = 0;
            if (draw && depth) {
                z = zWalk.value();
                if (z16) z >>= 8;
                draw = compare(zFunc, z, load(zAt, zBytes) & zMask);
            }
            if (draw) {
                __m128i out = current;
                if (blend) {
                    const std::uint32_t d = unpackAs<K::target>(targetKind, load(at, 4));
                    const __m128i dest = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(d)), zero);
                    const __m128i alpha = _mm_shufflelo_epi16(current, _MM_SHUFFLE(3, 3, 3, 3));
                    out = _mm_add_epi16(mul8x8(current, alpha), mul8x8(dest, _mm_sub_epi16(full, alpha)));
                }
                const std::uint32_t argb = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(out, zero)));
                store(at, 4, packAs<K::target>(targetKind, argb));
                if (depth && zWrite) store(zAt, zBytes, static_cast<std::uint32_t>(z));
            }
            at += 4;
            zAt += zBytes;
            k1.r += r1;
            const bool carry1 = k1.r >= area2;
            k1.r -= carry1 ? area2 : 0;
            k2.r += r2;
            const bool carry2 = k2.r >= area2;
            k2.r -= carry2 ? area2 : 0;
            const __m128i m1 = _mm_set1_epi64x(carry1 ? -1 : 0), m2 = _mm_set1_epi64x(carry2 ? -1 : 0);
            bg.advance(m1, m2);
            ra.advance(m1, m2);
            uv.advance(m1, m2);
            if (depth) zWalk.advance(carry1 ? 1 : 0, carry2 ? 1 : 0);
        }
    }
}

/// Wrapped addressing on power-of-two sizes along both axes.
bool wrapsPowerOfTwo(const Stage& st) {
    const std::int32_t w = st.texture.width, h = st.texture.height;
    return st.addressU == kAddressWrap && st.addressV == kAddressWrap && w > 0 && h > 0 && (w & (w - 1)) == 0 &&
           (h & (h - 1)) == 0;
}

bool fitsInt32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

/// The wide loops' target, depth and alpha tests and blend from the state,
/// set field by field: a fill's description is made for every draw.
void setFillOutput(const State& s, bool depth, wide::FillOutput& out) {
    out.target = s.target;
    out.targetPitch = s.targetPitch;
    out.targetAlpha = s.targetKind == gfx::PixelKind::Argb8888;
    out.depth = depth ? s.depth : nullptr;
    out.depthPitch = s.depthPitch;
    out.zWrite = s.zWrite;
    out.zFunc = s.zFunc;
    out.alphaFunc = s.alphaTest ? s.alphaFunc : kCmpAlways;
    out.alphaRef = s.alphaRef;
    out.blend = s.blend;
}

/// The eight-pixel loop's description of a span-shadeable triangle, when
/// its 32-bit lanes hold every value: false leaves it to the one-pixel loop.
bool describeWide(const State& s, const Setup& setup, const Triangle& t, wide::Fill& f) {
    const Stage& stage = s.stages[0];
    const Texture& tex = stage.texture;
    if (tex.width <= 0 || tex.height <= 0 || tex.pitch <= 0 || tex.pitch % 4 != 0 ||
        std::int64_t{tex.pitch / 4} * tex.height > INT32_MAX)
        return false;
    // Clamped or wrapped; mirrors take the other loop.
    if (stage.addressU == kAddressMirror || stage.addressV == kAddressMirror) return false;
    f.wrapU = stage.addressU != kAddressClamp;
    f.wrapV = stage.addressV != kAddressClamp;
    const bool depth = s.depth != nullptr && s.zEnable;
    if (depth && s.depthKind != gfx::PixelKind::Z24) return false;
    const Vertex &a = *t.a, &b = *t.b, &c = *t.c;
    const std::uint32_t set = std::min<std::uint32_t>(stage.texCoordIndex, 1);
    const Vertex& cb = s.flat ? a : b;
    const Vertex& cc = s.flat ? a : c;
    for (const Vertex* v : {&a, &cb, &cc}) {
        for (const std::int64_t channel : v->colour) {
            if (channel < 0 || channel > 255) return false;
        }
    }
    for (const Vertex* v : {&a, &b, &c}) {
        if (v->z < 0 || v->z > 0xFFFFFF) return false;
    }
    // Coordinates times the texture's size, and half a texel off, in 32 bits.
    const auto reach = [](std::int64_t p, std::int64_t q, std::int64_t r, std::int32_t size) {
        constexpr std::int64_t kFar = std::int64_t{1} << 40;
        for (const std::int64_t c : {p, q, r}) {
            if (c <= -kFar || c >= kFar) return false;
        }
        const std::int64_t most = std::max({std::abs(p), std::abs(q), std::abs(r)}) + 1;
        return most * size + 0x10000 <= INT32_MAX;
    };
    if (!reach(a.u[set], b.u[set], c.u[set], tex.width) || !reach(a.v[set], b.v[set], c.v[set], tex.height))
        return false;
    const Plane planes[7] = {Plane(a.colour[3], cb.colour[3], cc.colour[3]),
                             Plane(a.colour[2], cb.colour[2], cc.colour[2]),
                             Plane(a.colour[1], cb.colour[1], cc.colour[1]),
                             Plane(a.colour[0], cb.colour[0], cc.colour[0]),
                             Plane(a.u[set], b.u[set], c.u[set]),
                             Plane(a.v[set], b.v[set], c.v[set]),
                             Plane(a.z, b.z, c.z)};
    for (int i = 0; i < 7; ++i) {
        if (!fitsInt32(planes[i].d1) || !fitsInt32(planes[i].d2)) return false;
        f.planes[i] = {planes[i].base, static_cast<std::int32_t>(planes[i].d1),
                       static_cast<std::int32_t>(planes[i].d2)};
    }
    setFillOutput(s, depth, f);
    f.texels = tex.pixels;
    f.texelPitch = tex.pitch / 4;
    f.width = tex.width;
    f.height = tex.height;
    f.linear = setup.linear[0];
    f.area2 = t.area2;
    f.x0 = t.x0;
    f.x1 = t.x1;
    f.y0 = t.y0;
    f.y1 = t.y1;
    f.e12 = {t.e12.stepX, t.e12.stepY, t.e12.atStart, t.e12.topLeft};
    f.e20 = {t.e20.stepX, t.e20.stepY, t.e20.atStart, t.e20.topLeft};
    f.e01 = {t.e01.stepX, t.e01.stepY, t.e01.atStart, t.e01.topLeft};
    return true;
}

// ---- Kept samples -----------------------------------------------------------------

bool sampleCacheEnabled = true;

/// What a triangle's texture samples depend on: its corners from the first
/// pixel of its whole box (whole pixels move nothing but the box), their
/// texture coordinates, the texture's content, size and addressing, the
/// filter. All 64-bit, without padding, so that bytes compare as fields.
struct SampleKey {
    std::int64_t x[3], y[3], u[3], v[3];
    std::int64_t stamp, width, height, pitch, addressU, addressV, linear;

    /// Each word times its own odd constant, summed: the products do not
    /// wait for each other as a chained hash's steps do.
    std::uint64_t hash() const {
        std::uint64_t words[sizeof(SampleKey) / 8];
        std::memcpy(words, this, sizeof words);
        std::uint64_t h = 0, k = 0x9E3779B97F4A7C15ull;
        for (const std::uint64_t w : words) {
            h += w * k;
            k += 0x632BE59BD9B4E019ull;
        }
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 29);
    }
};
static_assert(sizeof(SampleKey) == 19 * 8);

/// The key's words against a block's first words, without a library call.
inline bool sameKey(const std::int32_t* data, const SampleKey& key) {
    std::int32_t words[sizeof(SampleKey) / 4];
    std::memcpy(words, &key, sizeof key);
    std::int32_t differ = 0;
    for (std::size_t i = 0; i < sizeof(SampleKey) / 4; ++i) differ |= data[i] ^ words[i];
    return differ == 0;
}

/// Everything kept for one key in one block, so that a lookup reaches the
/// key, the rows and the samples together: the key's words, the row and
/// sample counts, whether weights follow, three numbers per row (first and
/// last column from the box's first, last < first for none, and where the
/// row's samples start), the argb samples, then each sample's weights k1
/// and k2 once a triangle of varying colour needed them.
namespace block {
constexpr std::size_t kKeyWords = sizeof(SampleKey) / 4;
constexpr std::size_t kRowCount = kKeyWords, kSampleCount = kKeyWords + 1, kHasWeights = kKeyWords + 2,
                      kRows = kKeyWords + 3;
inline std::size_t samplesAt(const std::int32_t* b) { return kRows + 3 * static_cast<std::size_t>(b[kRowCount]); }
}  // namespace block

/// Boxes up to this many pixels are kept; all are dropped past the total.
constexpr std::int64_t kMostSampledPixels = 64 * 64;
constexpr std::size_t kMostKeptWords = std::size_t{1} << 23;

/// Blocks kept by key, the key's words first in each block. Open
/// addressing over a power-of-two table of hashes and blocks: a lookup
/// costs no division and one block.
template <typename Key, bool (*Same)(const std::int32_t*, const Key&)>
class KeptBlocks {
public:
    /// The block kept for the key, or null.
    const std::int32_t* find(const Key& key, std::uint64_t hash) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = hash & mask(); slots_[i].data != nullptr; i = (i + 1) & mask()) {
            if (slots_[i].hash == hash && Same(slots_[i].data, key)) return slots_[i].data;
        }
        return nullptr;
    }

    /// True once a key's hash has come twice in a row at its place: samples
    /// are taken only for shapes drawn again, not for the one-off pieces a
    /// clip makes along a moving view's edges.
    bool seenBefore(std::uint64_t hash) {
        std::uint64_t& seen = seen_[hash & (kSeen - 1)];
        if (seen == hash) return true;
        seen = hash;
        return false;
    }

    /// Keeps the block, in place of the one with the same key if there is one.
    const std::int32_t* keep(std::vector<std::int32_t> block, const Key& key, std::uint64_t hash) {
        for (std::size_t i = hash & mask(); !slots_.empty() && slots_[i].data != nullptr; i = (i + 1) & mask()) {
            if (slots_[i].hash == hash && Same(slots_[i].data, key)) {
                std::vector<std::int32_t>& kept = blocks_[slots_[i].number];
                kept_ += block.size() - std::min(block.size(), kept.size());
                kept = std::move(block);
                slots_[i].data = kept.data();
                return kept.data();
            }
        }
        if (kept_ + block.size() > kMostKeptWords) clear();
        kept_ += block.size();
        blocks_.push_back(std::move(block));
        if (2 * blocks_.size() > slots_.size()) {
            // Rebuilt at twice the size: at most half the slots in use.
            std::vector<Slot> old = std::move(slots_);
            slots_.assign(std::max<std::size_t>(64, 2 * old.size()), Slot{});
            for (const Slot& slot : old) {
                if (slot.data != nullptr) place(slot);
            }
        }
        place({hash, blocks_.back().data(), blocks_.size() - 1});
        return blocks_.back().data();
    }

    void clear() {
        slots_.clear();
        blocks_.clear();
        kept_ = 0;
    }

    /// Forgets the blocks and the shapes seen.
    void reset() {
        clear();
        std::fill(seen_.begin(), seen_.end(), 0);
    }

private:
    /// The block's words are reached from the slot: its key first.
    struct Slot {
        std::uint64_t hash = 0;
        const std::int32_t* data = nullptr;
        std::size_t number = 0;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    void place(const Slot& slot) {
        std::size_t i = slot.hash & mask();
        while (slots_[i].data != nullptr) i = (i + 1) & mask();
        slots_[i] = slot;
    }

    static constexpr std::size_t kSeen = 4096;
    std::vector<std::uint64_t> seen_ = std::vector<std::uint64_t>(kSeen, 0);
    std::vector<Slot> slots_;
    /// Moving a vector keeps its words where they are.
    std::vector<std::vector<std::int32_t>> blocks_;
    std::size_t kept_ = 0;
};

using SampleCache = KeptBlocks<SampleKey, sameKey>;

SampleCache& sampleCache() {
    static SampleCache cache;
    return cache;
}

/// The block for the key: the reference's texture sample at every covered
/// pixel of the box from (left, top) to (right, bottom), and their weights
/// when asked.
std::vector<std::int32_t> takeSamples(const SampleKey& key, const Stage& stage, bool linear, const Vertex& a,
                                      const Vertex& b, const Vertex& c, std::int64_t area2, std::int64_t left,
                                      std::int64_t top, std::int64_t right, std::int64_t bottom, bool weights) {
    using K = Kinds<gfx::PixelKind::Argb8888, gfx::PixelKind::Argb8888, true>;
    auto makeEdge = [&](const Vertex& from, const Vertex& to) {
        const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
        const std::int64_t px = left << kSubPixelBits, py = top << kSubPixelBits;
        return Edge{-dy * kSubPixel, dx * kSubPixel, dx * (py - from.y) - dy * (px - from.x), isTopLeft(dx, dy)};
    };
    const Triangle t{&a, &b, &c, area2, left, right, top, bottom, makeEdge(b, c), makeEdge(c, a), makeEdge(a, b)};
    const std::uint32_t set = std::min<std::uint32_t>(stage.texCoordIndex, 1);
    const Plane u(a.u[set], b.u[set], c.u[set]), v(a.v[set], b.v[set], c.v[set]);
    std::vector<std::int32_t> rows, texels, k1s, k2s;
    for (std::int64_t y = top; y <= bottom; ++y) {
        const std::int64_t row = y - top;
        std::int64_t w0 = t.e12.atStart + t.e12.stepY * row, w1 = t.e20.atStart + t.e20.stepY * row,
                     w2 = t.e01.atStart + t.e01.stepY * row;
        std::int32_t first = 0, last = -1;
        const auto offset = static_cast<std::int32_t>(texels.size());
        for (std::int64_t x = left; x <= right; ++x, w0 += t.e12.stepX, w1 += t.e20.stepX, w2 += t.e01.stepX) {
            if (!covers(t, w0, w1, w2)) continue;
            // A row's covered pixels are contiguous.
            if (last < first) first = static_cast<std::int32_t>(x - left);
            last = static_cast<std::int32_t>(x - left);
            const std::int64_t k1 = (w1 << kWeightBits) / area2, k2 = (w2 << kWeightBits) / area2;
            if (weights) {
                k1s.push_back(static_cast<std::int32_t>(k1));
                k2s.push_back(static_cast<std::int32_t>(k2));
            }
            const Colour texel = sample<K>(stage, linear, u.at(k1, k2), v.at(k1, k2));
            texels.push_back(static_cast<std::int32_t>(
                (static_cast<std::uint32_t>(texel.a) << 24) | (static_cast<std::uint32_t>(texel.r) << 16) |
                (static_cast<std::uint32_t>(texel.g) << 8) | static_cast<std::uint32_t>(texel.b)));
        }
        rows.insert(rows.end(), {first, last, offset});
    }
    std::vector<std::int32_t> out(block::kRows);
    std::memcpy(out.data(), &key, sizeof key);
    out[block::kRowCount] = static_cast<std::int32_t>(rows.size() / 3);
    out[block::kSampleCount] = static_cast<std::int32_t>(texels.size());
    out[block::kHasWeights] = weights ? 1 : 0;
    out.reserve(out.size() + rows.size() + (weights ? 3 : 1) * texels.size());
    out.insert(out.end(), rows.begin(), rows.end());
    out.insert(out.end(), texels.begin(), texels.end());
    out.insert(out.end(), k1s.begin(), k1s.end());
    out.insert(out.end(), k2s.begin(), k2s.end());
    return out;
}

/// Draws a spanShadeable triangle of one depth from its kept samples,
/// taking them first when they are not kept and the shape was seen before;
/// false leaves it to the other loops.
bool fillFromSamples(const State& s, const Setup& setup, const Triangle& t) {
    if (!sampleCacheEnabled || !wide::available()) return false;
    const Stage& stage = s.stages[0];
    const Texture& tex = stage.texture;
    if (tex.stamp == 0 || tex.kind != gfx::PixelKind::Argb8888 || tex.width <= 0 || tex.height <= 0) return false;
    const Vertex &a = *t.a, &b = *t.b, &c = *t.c;
    const Vertex& cb = s.flat ? a : b;
    const Vertex& cc = s.flat ? a : c;
    bool shaded = false;
    for (const Vertex* v : {&a, &cb, &cc}) {
        for (int i = 0; i < 4; ++i) {
            if (v->colour[i] < 0 || v->colour[i] > 255) return false;
            shaded = shaded || v->colour[i] != a.colour[i];
        }
    }
    const bool depth = s.depth != nullptr && s.zEnable;
    if (depth && (s.depthKind != gfx::PixelKind::Z24 || a.z != b.z || a.z != c.z || a.z < 0 || a.z > 0xFFFFFF))
        return false;
    const std::int64_t minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const std::int64_t minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    const std::int64_t left = (minX + 15) >> kSubPixelBits, right = maxX >> kSubPixelBits;
    const std::int64_t top = (minY + 15) >> kSubPixelBits, bottom = maxY >> kSubPixelBits;
    if ((right - left + 1) * (bottom - top + 1) > kMostSampledPixels) return false;

    const std::uint32_t set = std::min<std::uint32_t>(stage.texCoordIndex, 1);
    SampleKey key;
    const Vertex* corners[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        key.x[i] = corners[i]->x - (left << kSubPixelBits);
        key.y[i] = corners[i]->y - (top << kSubPixelBits);
        key.u[i] = corners[i]->u[set];
        key.v[i] = corners[i]->v[set];
    }
    key.stamp = static_cast<std::int64_t>(tex.stamp);
    key.width = tex.width;
    key.height = tex.height;
    key.pitch = tex.pitch;
    key.addressU = stage.addressU;
    key.addressV = stage.addressV;
    key.linear = setup.linear[0] ? 1 : 0;
    SampleCache& cache = sampleCache();
    const std::uint64_t hash = key.hash();
    const std::int32_t* kept = cache.find(key, hash);
    if (kept == nullptr && !cache.seenBefore(hash)) return false;
    if (kept == nullptr || (shaded && kept[block::kHasWeights] == 0)) {
        kept = cache.keep(takeSamples(key, stage, setup.linear[0], a, b, c, t.area2, left, top, right, bottom, shaded),
                          key, hash);
    }
    const std::size_t samplesAt = block::samplesAt(kept), count = static_cast<std::size_t>(kept[block::kSampleCount]);
    wide::SampledFill f;
    setFillOutput(s, depth, f);
    f.z = static_cast<std::uint32_t>(a.z);
    f.diffuse = (static_cast<std::uint32_t>(a.colour[0]) << 24) | (static_cast<std::uint32_t>(a.colour[1]) << 16) |
                (static_cast<std::uint32_t>(a.colour[2]) << 8) | static_cast<std::uint32_t>(a.colour[3]);
    f.shaded = shaded;
    if (shaded) {
        // b, g, r, a (vertex colours are a, r, g, b).
        for (int i = 0; i < 4; ++i) {
            const Plane p(a.colour[3 - i], cb.colour[3 - i], cc.colour[3 - i]);
            f.colour[i] = {p.base, static_cast<std::int32_t>(p.d1), static_cast<std::int32_t>(p.d2)};
        }
        f.k1 = kept + samplesAt + count;
        f.k2 = kept + samplesAt + 2 * count;
    }
    f.rows = kept + block::kRows;
    f.samples = reinterpret_cast<const std::uint32_t*>(kept + samplesAt);
    f.x0 = t.x0;
    f.x1 = t.x1;
    f.y0 = t.y0;
    f.y1 = t.y1;
    f.originX = left;
    f.originY = top;
    wide::fillSampled(f);
    return true;
}

template <class K>
void fillSpansFor(const State& s, const Setup& setup, const Triangle& t) {
    if (wideEnabled && wide::available()) {
        if (fillFromSamples(s, setup, t)) return;
        wide::Fill fill;
        if (describeWide(s, setup, t, fill)) return wide::fill(fill);
    }
    const bool wrap = wrapsPowerOfTwo(s.stages[0]);
    const bool depth = s.depth != nullptr && s.zEnable;
    if (s.blend && !depth) {
        if (setup.linear[0]) return wrap ? fillSpans<K, true, true, true>(s, t) : fillSpans<K, true, false, true>(s, t);
        return wrap ? fillSpans<K, false, true, true>(s, t) : fillSpans<K, false, false, true>(s, t);
    }
    if (setup.linear[0]) return wrap ? fillSpans<K, true, true, false>(s, t) : fillSpans<K, true, false, false>(s, t);
    return wrap ? fillSpans<K, false, true, false>(s, t) : fillSpans<K, false, false, false>(s, t);
}

/// The texture kind every textured stage shares, else Unknown.
gfx::PixelKind sharedTextureKind(const State& s) {
    gfx::PixelKind kind = gfx::PixelKind::Unknown;
    for (int i = 0; i < s.activeStages; ++i) {
        if (!s.stages[i].hasTexture) continue;
        if (kind != gfx::PixelKind::Unknown && kind != s.stages[i].texture.kind) return gfx::PixelKind::Unknown;
        kind = s.stages[i].texture.kind;
    }
    return kind;
}

template <gfx::PixelKind Target>
void fillFastForTarget(const State& s, const Setup& setup, const Triangle& t) {
    if constexpr (Target == gfx::PixelKind::Xrgb8888 || Target == gfx::PixelKind::Argb8888) {
        if (spanEnabled && sharedTextureKind(s) == gfx::PixelKind::Argb8888 && spanShadeable(s)) {
            using K = Kinds<Target, gfx::PixelKind::Argb8888, true>;
            return fillSpansFor<K>(s, setup, t);
        }
    }
    switch (sharedTextureKind(s)) {
        case gfx::PixelKind::Argb8888:
            return fillFast<Kinds<Target, gfx::PixelKind::Argb8888, true>>(s, setup, t);
        case gfx::PixelKind::Xrgb8888:
            return fillFast<Kinds<Target, gfx::PixelKind::Xrgb8888, true>>(s, setup, t);
        case gfx::PixelKind::Rgb565:
            return fillFast<Kinds<Target, gfx::PixelKind::Rgb565, true>>(s, setup, t);
        default:
            return fillFast<Kinds<Target, gfx::PixelKind::Unknown, true>>(s, setup, t);
    }
}

/// The fast fill compiled for the common target and texture kinds.
void fillFastForKinds(const State& s, const Setup& setup, const Triangle& t) {
    switch (s.targetKind) {
        case gfx::PixelKind::Xrgb8888:
            return fillFastForTarget<gfx::PixelKind::Xrgb8888>(s, setup, t);
        case gfx::PixelKind::Argb8888:
            return fillFastForTarget<gfx::PixelKind::Argb8888>(s, setup, t);
        case gfx::PixelKind::Rgb565:
            return fillFastForTarget<gfx::PixelKind::Rgb565>(s, setup, t);
        default:
            return fillFast<Kinds<gfx::PixelKind::Unknown, gfx::PixelKind::Unknown, true>>(s, setup, t);
    }
}

// ---- Kept samples of a whole primitive --------------------------------------------

/// A strip's or fan's triangles are kept as one shape: a map tile's half is
/// looked up once and filled with its rows whole, not triangle by triangle.
constexpr std::size_t kMostShapeTriangles = 6;

/// A triangle of a shape as drawTriangle prepares it: clockwise, neither
/// culled nor empty; its filter is chosen when its samples are taken.
struct ShapeTriangle {
    const Vertex *a, *b, *c;
    std::int64_t area2;
    bool linear;
};

/// What a shape's samples depend on, in 32-bit words: the texture's
/// content, size and addressing, the filters (which of them a triangle
/// takes follows from the rest), the triangle count, each triangle's
/// corners as numbers of its distinct vertices, then every vertex's
/// place from the box's first pixel and its texture coordinates. Places
/// within a kept box and clamped coordinates fit the words.
struct ShapeKey {
    static constexpr std::size_t kMost = 10 + kMostShapeTriangles * (1 + 3 * 4);
    std::int32_t words[kMost];
    std::size_t size = 0;
    void push(std::int64_t word) { words[size++] = static_cast<std::int32_t>(word); }
};

/// Kept shapes by key. A block holds the key's length and words, then
/// whether the shape can be drawn from its samples (no pixel covered twice,
/// every row's pixels in one run), the row and sample counts, three numbers
/// per row as the triangles' blocks have them, and the argb samples.
namespace shape {
constexpr std::size_t kUsable = 0, kRowCount = 1, kSampleCount = 2, kRows = 3;
inline std::size_t headerAt(const std::int32_t* b) { return 1 + static_cast<std::size_t>(b[0]); }
}  // namespace shape

/// Two words from the first as one 64-bit word.
inline std::uint64_t pairAt(const std::int32_t* words) {
    std::uint64_t pair;
    std::memcpy(&pair, words, sizeof pair);
    return pair;
}

/// A shape block's key length and words against the key, two words at a time.
inline bool sameShape(const std::int32_t* data, const ShapeKey& key) {
    if (static_cast<std::size_t>(data[0]) != key.size) return false;
    std::uint64_t differ = 0;
    std::size_t i = 0;
    for (; i + 2 <= key.size; i += 2) differ |= pairAt(data + 1 + i) ^ pairAt(key.words + i);
    if (i < key.size) differ |= static_cast<std::uint32_t>(data[1 + i] ^ key.words[i]);
    return differ == 0;
}

using ShapeCache = KeptBlocks<ShapeKey, sameShape>;

ShapeCache& shapeCache() {
    static ShapeCache cache;
    return cache;
}

/// Two words to a product: a shape's key is hashed at every draw.
std::uint64_t hashWords(const ShapeKey& key) {
    std::uint64_t h = key.size, k = 0x9E3779B97F4A7C15ull;
    std::size_t i = 0;
    for (; i + 2 <= key.size; i += 2) {
        h += pairAt(key.words + i) * k;
        k += 0x632BE59BD9B4E019ull;
    }
    if (i < key.size) h += static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.words[i])) * k;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

/// The block for a shape: every triangle's reference samples over the box
/// from (left, top), in the triangles' order, then the rows.
std::vector<std::int32_t> takeShapeSamples(const ShapeKey& key, const Stage& stage, const ShapeTriangle* triangles,
                                           std::size_t count, std::int64_t left, std::int64_t top, std::int64_t right,
                                           std::int64_t bottom) {
    using K = Kinds<gfx::PixelKind::Argb8888, gfx::PixelKind::Argb8888, true>;
    const std::int64_t width = right - left + 1, height = bottom - top + 1;
    const auto pixels = static_cast<std::size_t>(width * height);
    std::vector<std::int8_t> owner(pixels, -1);
    std::vector<std::uint32_t> texels(pixels);
    const std::uint32_t set = std::min<std::uint32_t>(stage.texCoordIndex, 1);
    bool usable = true;
    for (std::size_t i = 0; i < count; ++i) {
        const ShapeTriangle& p = triangles[i];
        const Vertex &a = *p.a, &b = *p.b, &c = *p.c;
        auto makeEdge = [&](const Vertex& from, const Vertex& to) {
            const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
            const std::int64_t px = left << kSubPixelBits, py = top << kSubPixelBits;
            return Edge{-dy * kSubPixel, dx * kSubPixel, dx * (py - from.y) - dy * (px - from.x), isTopLeft(dx, dy)};
        };
        const Triangle t{&a, &b, &c, p.area2, left, right, top, bottom, makeEdge(b, c), makeEdge(c, a), makeEdge(a, b)};
        const Plane u(a.u[set], b.u[set], c.u[set]), v(a.v[set], b.v[set], c.v[set]);
        for (std::int64_t row = 0; row < height; ++row) {
            std::int64_t w0 = t.e12.atStart + t.e12.stepY * row, w1 = t.e20.atStart + t.e20.stepY * row,
                         w2 = t.e01.atStart + t.e01.stepY * row;
            for (std::int64_t x = 0; x < width; ++x, w0 += t.e12.stepX, w1 += t.e20.stepX, w2 += t.e01.stepX) {
                if (!covers(t, w0, w1, w2)) continue;
                const auto at = static_cast<std::size_t>(row * width + x);
                // A pixel drawn twice would show both draws, not one sample.
                if (owner[at] >= 0) usable = false;
                owner[at] = static_cast<std::int8_t>(i);
                const std::int64_t k1 = (w1 << kWeightBits) / p.area2, k2 = (w2 << kWeightBits) / p.area2;
                const Colour texel = sample<K>(stage, p.linear, u.at(k1, k2), v.at(k1, k2));
                texels[at] = (static_cast<std::uint32_t>(texel.a) << 24) | (static_cast<std::uint32_t>(texel.r) << 16) |
                             (static_cast<std::uint32_t>(texel.g) << 8) | static_cast<std::uint32_t>(texel.b);
            }
        }
    }
    std::vector<std::int32_t> rows, samples;
    for (std::int64_t row = 0; row < height && usable; ++row) {
        std::int32_t first = 0, last = -1;
        const auto offset = static_cast<std::int32_t>(samples.size());
        for (std::int64_t x = 0; x < width; ++x) {
            const auto at = static_cast<std::size_t>(row * width + x);
            if (owner[at] < 0) continue;
            // The fill draws one run per row: a gap would be drawn over.
            if (last >= first && last != x - 1) usable = false;
            if (last < first) first = static_cast<std::int32_t>(x);
            last = static_cast<std::int32_t>(x);
            samples.push_back(static_cast<std::int32_t>(texels[at]));
        }
        rows.insert(rows.end(), {first, last, offset});
    }
    std::vector<std::int32_t> out;
    out.reserve(1 + key.size + shape::kRows + (usable ? rows.size() + samples.size() : 0));
    out.push_back(static_cast<std::int32_t>(key.size));
    out.insert(out.end(), key.words, key.words + key.size);
    out.insert(out.end(), {usable ? 1 : 0, usable ? static_cast<std::int32_t>(rows.size() / 3) : 0,
                           usable ? static_cast<std::int32_t>(samples.size()) : 0});
    if (usable) {
        out.insert(out.end(), rows.begin(), rows.end());
        out.insert(out.end(), samples.begin(), samples.end());
    }
    return out;
}

/// The four channels compared in place: std::equal on them was a library call per vertex.
inline bool sameColour(const Vertex& p, const Vertex& q) {
    return ((p.colour[0] ^ q.colour[0]) | (p.colour[1] ^ q.colour[1]) | (p.colour[2] ^ q.colour[2]) |
            (p.colour[3] ^ q.colour[3])) == 0;
}

/// Draws the triangles (at least two) of one colour and depth as one shape
/// from kept samples, taking them when the shape was seen before; false
/// leaves them to drawTriangle one by one.
bool fillShapeFromSamples(const State& s, const ShapeTriangle* triangles, std::size_t count) {
    if (!fastFill || !spanEnabled || !wideEnabled || !sampleCacheEnabled || !wide::available()) return false;
    if (s.targetKind != gfx::PixelKind::Xrgb8888 && s.targetKind != gfx::PixelKind::Argb8888) return false;
    if (sharedTextureKind(s) != gfx::PixelKind::Argb8888 || !spanShadeable(s)) return false;
    const Stage& stage = s.stages[0];
    const Texture& tex = stage.texture;
    if (tex.stamp == 0 || tex.width <= 0 || tex.height <= 0) return false;
    const Vertex& first = *triangles[0].a;
    for (const std::int64_t channel : first.colour) {
        if (channel < 0 || channel > 255) return false;
    }
    const bool depth = s.depth != nullptr && s.zEnable;
    if (depth && (s.depthKind != gfx::PixelKind::Z24 || first.z < 0 || first.z > 0xFFFFFF)) return false;
    std::int64_t minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (std::size_t i = 0; i < count; ++i) {
        for (const Vertex* v : {triangles[i].a, triangles[i].b, triangles[i].c}) {
            if (!sameColour(*v, first)) return false;
            if (depth && v->z != first.z) return false;
            if (!fitsInt32(v->u[std::min<std::uint32_t>(stage.texCoordIndex, 1)]) ||
                !fitsInt32(v->v[std::min<std::uint32_t>(stage.texCoordIndex, 1)]))
                return false;
            minX = std::min(minX, v->x);
            maxX = std::max(maxX, v->x);
            minY = std::min(minY, v->y);
            maxY = std::max(maxY, v->y);
        }
    }
    const std::int64_t left = (minX + 15) >> kSubPixelBits, right = maxX >> kSubPixelBits;
    const std::int64_t top = (minY + 15) >> kSubPixelBits, bottom = maxY >> kSubPixelBits;
    if (left > right || top > bottom || (right - left + 1) * (bottom - top + 1) > kMostSampledPixels) return false;

    const std::uint32_t set = std::min<std::uint32_t>(stage.texCoordIndex, 1);
    ShapeKey key;
    key.push(static_cast<std::int64_t>(tex.stamp & 0xFFFFFFFFu));
    key.push(static_cast<std::int64_t>(tex.stamp >> 32));
    key.push(tex.width);
    key.push(tex.height);
    key.push(tex.pitch);
    key.push(stage.addressU);
    key.push(stage.addressV);
    key.push(stage.minFilter);
    key.push(stage.magFilter);
    key.push(static_cast<std::int64_t>(count));
    // Strips and fans share most vertices: each is named once.
    const Vertex* vertices[3 * kMostShapeTriangles];
    std::size_t distinct = 0;
    const auto number = [&](const Vertex* v) {
        // From the newest: a strip's or fan's next triangle shares its last corners.
        std::size_t i = distinct;
        while (i > 0 && vertices[i - 1] != v) --i;
        if (i == 0) {
            vertices[distinct++] = v;
            return static_cast<std::int64_t>(distinct - 1);
        }
        return static_cast<std::int64_t>(i - 1);
    };
    for (std::size_t i = 0; i < count; ++i) {
        key.push(number(triangles[i].a) | (number(triangles[i].b) << 5) | (number(triangles[i].c) << 10));
    }
    for (std::size_t i = 0; i < distinct; ++i) {
        key.push(vertices[i]->x - (left << kSubPixelBits));
        key.push(vertices[i]->y - (top << kSubPixelBits));
        key.push(vertices[i]->u[set]);
        key.push(vertices[i]->v[set]);
    }
    ShapeCache& cache = shapeCache();
    const std::uint64_t hash = hashWords(key);
    const std::int32_t* kept = cache.find(key, hash);
    if (kept == nullptr) {
        if (!cache.seenBefore(hash)) return false;
        ShapeTriangle filtered[kMostShapeTriangles];
        for (std::size_t i = 0; i < count; ++i) {
            const ShapeTriangle& t = triangles[i];
            filtered[i] = t;
            filtered[i].linear = chooseFilters(s, *t.a, *t.b, *t.c, t.area2).linear[0];
        }
        kept = cache.keep(takeShapeSamples(key, stage, filtered, count, left, top, right, bottom), key, hash);
    }
    const std::int32_t* header = kept + shape::headerAt(kept);
    if (header[shape::kUsable] == 0) return false;
    const std::int64_t x0 = std::max<std::int64_t>(left, s.scissor.left);
    const std::int64_t x1 = std::min<std::int64_t>(right, s.scissor.right - 1);
    const std::int64_t y0 = std::max<std::int64_t>(top, s.scissor.top);
    const std::int64_t y1 = std::min<std::int64_t>(bottom, s.scissor.bottom - 1);
    if (x0 > x1 || y0 > y1) return true;
    wide::SampledFill f;
    setFillOutput(s, depth, f);
    f.z = static_cast<std::uint32_t>(first.z);
    f.diffuse = (static_cast<std::uint32_t>(first.colour[0]) << 24) |
                (static_cast<std::uint32_t>(first.colour[1]) << 16) |
                (static_cast<std::uint32_t>(first.colour[2]) << 8) | static_cast<std::uint32_t>(first.colour[3]);
    f.shaded = false;
    f.rows = header + shape::kRows;
    f.samples = reinterpret_cast<const std::uint32_t*>(header + shape::kRows + 3 * header[shape::kRowCount]);
    f.x0 = x0;
    f.x1 = x1;
    f.y0 = y0;
    f.y1 = y1;
    f.originX = left;
    f.originY = top;
    wide::fillSampled(f);
    return true;
}

}  // namespace

void setFastFill(bool on) { fastFill = on; }

bool fastFillEnabled() { return fastFill; }

void setSpanFill(bool on) { spanEnabled = on; }

void setWideFill(bool on) { wideEnabled = on; }

bool wideFillAvailable() { return wide::available(); }

void setWidestFill(bool on) { wide::setWidest(on); }

void setSampleCache(bool on) { sampleCacheEnabled = on; }

void clearSampleCache() {
    sampleCache().reset();
    shapeCache().reset();
}

bool widestFillAvailable() { return wide::available() && wide::widestAvailable(); }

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
    auto makeEdge = [&](const Vertex& from, const Vertex& to) {
        const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
        const std::int64_t px = x0 << kSubPixelBits, py = y0 << kSubPixelBits;
        return Edge{-dy * kSubPixel, dx * kSubPixel, dx * (py - from.y) - dy * (px - from.x), isTopLeft(dx, dy)};
    };
    const Triangle t{&a, b, c, area2, x0, x1, y0, y1, makeEdge(*b, *c), makeEdge(*c, a), makeEdge(a, *b)};
    if (fastFill) {
        fillFastForKinds(s, setup, t);
    } else {
        fillPlain(s, setup, t);
    }
}

void drawTriangles(const State& s, const TriangleCorners* triangles, std::size_t count) {
    ShapeTriangle shape[kMostShapeTriangles];
    std::size_t drawn = 0;
    const bool whole = count <= kMostShapeTriangles && s.activeStages == 1;
    for (std::size_t i = 0; i < count && whole; ++i) {
        // As drawTriangle prepares them: empty and culled ones draw nothing.
        const Vertex& a = *triangles[i].a;
        const Vertex* b = triangles[i].b;
        const Vertex* c = triangles[i].c;
        std::int64_t area2 = (b->x - a.x) * (c->y - a.y) - (b->y - a.y) * (c->x - a.x);
        if (area2 == 0) continue;
        const bool clockwise = (area2 > 0) != triangles[i].odd;
        if ((s.cullMode == kCullCW && clockwise) || (s.cullMode == kCullCCW && !clockwise)) continue;
        if (area2 < 0) {
            std::swap(b, c);
            area2 = -area2;
        }
        shape[drawn++] = {&a, b, c, area2, false};
    }
    if (whole && drawn >= 2 && fillShapeFromSamples(s, shape, drawn)) return;
    for (std::size_t i = 0; i < count; ++i) {
        drawTriangle(s, *triangles[i].a, *triangles[i].b, *triangles[i].c, triangles[i].odd);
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
              interpolate(s, a, b, b, a, kWeightOne - k, k, 0));
    }
}

void drawPoint(const State& s, const Vertex& a) {
    const std::int64_t half = std::int64_t{1} << (kSubPixelBits - 1);
    const std::int64_t x = (a.x + half) >> kSubPixelBits, y = (a.y + half) >> kSubPixelBits;
    if (!insideScissor(s, x, y)) return;
    shade(s, Setup{}, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
          interpolate(s, a, a, a, a, kWeightOne, 0, 0));
}

namespace {

/// Fills a rectangle with one pixel value: one row is built, then copied to
/// every row (a pixel-sized store per pixel cost a library call each).
void fillRect(std::uint8_t* base, std::int32_t pitch, const gfx::Rect& r, std::int32_t bytes, std::uint32_t value) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    const std::size_t width = static_cast<std::size_t>(r.right - r.left);
    std::vector<std::uint8_t> line(width * static_cast<std::size_t>(bytes));
    for (std::size_t x = 0; x < width; ++x) store(line.data() + x * static_cast<std::size_t>(bytes), bytes, value);
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = base + static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(r.left) * bytes;
        std::memcpy(row, line.data(), line.size());
    }
}

}  // namespace

void clearColour(const State& s, const gfx::Rect& r, std::uint32_t argb) {
    fillRect(s.target, s.targetPitch, r, gfx::bytesPerPixel(s.targetKind), gfx::packPixel(s.targetKind, argb));
}

}  // namespace platform::gfx3d::raster

#undef QEL_PIXEL

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
