// The ImageZAR pixel loops. Everything that does not depend on the pixel
// (format, shading, mode, checkerboard) is a template parameter, so each
// combination gets its own inner loop; runs are dispatched a run at a time.

#include "engine/image/ZarPixelLoops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "engine/image/CpuVectorSupport.h"
#include "engine/image/Image.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/image/ZarReadyPixels.h"
#include "engine/image/ZarVectorAvx2.h"
#include "engine/image/ZarVectorBlend.h"
#include "engine/image/ZarVectorCopy.h"
#include "engine/profile/Profile.h"

namespace {

enum class Mode { Plain, AlphaTest, Blend };

/// Shorter runs cost less in the scalar loop than the vector run's set-up.
constexpr std::int32_t kShortestVectorRun = 8;

template <typename W, std::uint32_t RedMask, std::uint32_t GreenMask, std::uint32_t BlueMask>
struct Format {
    using Word = W;
    static constexpr std::size_t kBytes = sizeof(W);
    static constexpr std::uint32_t kRed = RedMask;
    static constexpr std::uint32_t kGreen = GreenMask;
    static constexpr std::uint32_t kBlue = BlueMask;
};
using Format32 = Format<std::uint32_t, 0xFF0000, 0x00FF00, 0x0000FF>;
// A 32-bit image that keeps blue in the high byte and red in the low one.
using Format32Swapped = Format<std::uint32_t, 0x0000FF, 0x00FF00, 0xFF0000>;
using Format565 = Format<std::uint16_t, 0xF800, 0x07E0, 0x001F>;
using Format555 = Format<std::uint16_t, 0x7C00, 0x03E0, 0x001F>;

template <class F>
constexpr ZarVectorFormat vectorFormatOf() {
    if constexpr (std::is_same_v<F, Format32>) return ZarVectorFormat::Rgb32;
    if constexpr (std::is_same_v<F, Format32Swapped>) return ZarVectorFormat::Bgr32;
    if constexpr (std::is_same_v<F, Format565>) return ZarVectorFormat::Rgb565;
    return ZarVectorFormat::Rgb555;
}

template <class F>
inline std::uint32_t load(const std::uint8_t* at) {
    typename F::Word w;
    std::memcpy(&w, at, F::kBytes);
    return w;
}

template <class F>
inline void store(std::uint8_t* at, std::uint32_t value) {
    const auto w = static_cast<typename F::Word>(value);
    std::memcpy(at, &w, F::kBytes);
}

/// The channel values a colour blends with: (c & mask) for a table colour,
/// the shaded product (not masked) for a shaded one.
struct Channels {
    std::uint32_t r;
    std::uint32_t g;
    std::uint32_t b;
};

template <class F>
inline Channels plainChannels(std::uint32_t c) {
    return {c & F::kRed, c & F::kGreen, c & F::kBlue};
}

/// ((c & m) * S) >> 16 for one channel, S being at most 65280. Only a channel
/// in bits 16-23 would overflow 32 bits; its low 16 bits are 0, so (its byte
/// * S) is the same value.
template <std::uint32_t M>
inline std::uint32_t shadedChannel(std::uint32_t c, std::int32_t s) {
    const auto factor = static_cast<std::uint32_t>(s);
    if constexpr (M == 0xFF0000u) {
        return ((c >> 16) & 0xFFu) * factor;
    } else {
        return ((c & M) * factor) >> 16;
    }
}

template <class F>
inline Channels shadedChannels(std::uint32_t c, const std::int32_t s[3]) {
    return {shadedChannel<F::kRed>(c, s[0]), shadedChannel<F::kGreen>(c, s[1]), shadedChannel<F::kBlue>(c, s[2])};
}

template <class F>
inline std::uint32_t combine(const Channels& c) {
    return (c.r & F::kRed) | (c.g & F::kGreen) | (c.b & F::kBlue);
}

// The largest sum here is 0xFF0000 * 255, which still fits 32 bits.
inline std::uint32_t blendChannel(std::uint32_t d, std::uint32_t c, std::uint32_t w, std::uint32_t m) {
    return (((d & m) * (255 - w) + c * w) >> 8) & m;
}

/// Bits outside the three masks (a 32-bit alpha byte) become 0.
template <class F>
inline std::uint32_t blend(std::uint32_t d, const Channels& c, std::uint32_t w) {
    return blendChannel(d, c.r, w, F::kRed) | blendChannel(d, c.g, w, F::kGreen) | blendChannel(d, c.b, w, F::kBlue);
}

/// blend of an unshaded colour: in 32 bits red and blue (bytes 0 and 2, in
/// either order) share one multiply, the low sum (at most 255 * 255) never
/// reaching the high byte.
template <class F>
inline std::uint32_t blendPlain(std::uint32_t d, std::uint32_t c, std::uint32_t w) {
    if constexpr (F::kBytes == 4) {
        const std::uint32_t redBlue = (((d & 0xFF00FFu) * (255 - w) + (c & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
        return redBlue | blendChannel(d, c & 0xFF00u, w, 0xFF00u);
    } else {
        return blend<F>(d, plainChannels<F>(c), w);
    }
}

struct Setup {
    const std::uint8_t* table = nullptr;  // 256 entries
    std::uint32_t shadow = 0;
    const std::uint8_t* runData = nullptr;
    const std::vector<std::int32_t>* rowOffsets = nullptr;
    Rect source;
    Rect full;
    Rect destination;
    std::uint8_t* destinationPixels = nullptr;
    std::ptrdiff_t pitch = 0;
    std::uint32_t opacity = 255;
    std::uint32_t threshold = 0;
    bool scanlines = false;
    /// The vector copy of plain opaque runs (see ZarVectorCopy.h); its copy is null where the scalar one draws.
    ZarCopyPath copyPath;
    /// The vector runs of this draw (see ZarVectorBlend.h); null where the scalar loop draws.
    ZarVectorRunFunction vectorOpaque = nullptr;
    ZarVectorRunFunction vectorTranslucent = nullptr;
    ZarVectorRunFunction vectorShadow = nullptr;
    /// Opaque runs, blended or shaded, a row at a time.
    ZarVectorRowFunction vectorOpaqueRow = nullptr;
    /// Unshaded blends: the image's colours as ready products at opacity
    /// (rows dimmed by scan lines keep the row function above), and their
    /// blend into 32 or 16 bits.
    const ZarReadyPixels* ready = nullptr;
    ZarReadyBlendFunction readyBlend = nullptr;
    ZarReadyBlend16Function readyBlend16 = nullptr;
    /// The table's field tables (16 bits, unshaded) or byte planes (32 bits), for that row function.
    alignas(64) std::uint8_t fieldTables[768] = {};
    static_assert(sizeof(fieldTables) >= kZarAvx2PaddedTable16Bytes);
    std::int32_t phase = 0;
    // Corner values per channel (red, green, blue): top-left, top-right, bottom-right, bottom-left.
    std::int32_t corners[3][4] = {};
};

/// The shade of one row: value at the clipped left column and step per pixel.
struct RowShade {
    std::int32_t value[3] = {0, 0, 0};
    std::int32_t step[3] = {0, 0, 0};

    void at(std::int32_t i, std::int32_t out[3]) const {
        for (int k = 0; k < 3; ++k) out[k] = value[k] + step[k] * i;
    }
    /// Moves a value taken with at() on by n pixels.
    void add(std::int32_t n, std::int32_t out[3]) const {
        for (int k = 0; k < 3; ++k) out[k] += step[k] * n;
    }
};

/// A vector run from the run's first pixel, along pixels into the row.
/// The factors are worked out here from the row's, which were stored long
/// before: copying a row shade that was just moved on, a word at a time,
/// stalled every run on the wider load that copies it.
ZarVectorRun makeVectorRun(const std::uint8_t* p, std::uint8_t* dst, std::int32_t n, std::uint32_t opacity,
                           bool scaleAlpha, const RowShade& shade, std::int32_t along) {
    // Every member named: zeroing the struct first took a string store per run.
    return ZarVectorRun{.table = nullptr,
                        .fields = nullptr,
                        .p = p,
                        .dst = dst,
                        .n = n,
                        .opacity = opacity,
                        .scaleAlpha = scaleAlpha,
                        .channels = {0, 0, 0},
                        .shade = {shade.value[0] + shade.step[0] * along, shade.value[1] + shade.step[1] * along,
                                  shade.value[2] + shade.step[2] * along},
                        .step = {shade.step[0], shade.step[1], shade.step[2]}};
}

RowShade rowShade(const Setup& s, std::int32_t sourceY) {
    RowShade shade;
    const std::int64_t w = s.full.width();
    const std::int64_t h = s.full.height();
    const std::int64_t dy = std::int64_t{sourceY} - s.full.top;
    const std::int64_t dx = std::int64_t{s.source.left} - s.full.left;
    for (int k = 0; k < 3; ++k) {
        const std::int64_t tl = s.corners[k][0];
        const std::int64_t tr = s.corners[k][1];
        const std::int64_t br = s.corners[k][2];
        const std::int64_t bl = s.corners[k][3];
        const std::int64_t left = tl + ((bl - tl) * dy) / h;
        const std::int64_t right = tr + ((br - tr) * dy) / h;
        const std::int64_t step = (right * 256 - left * 256) / w;
        // Within the full rectangle the value stays between left and right * 256.
        shade.value[k] = static_cast<std::int32_t>(left * 256 + step * dx);
        shade.step[k] = static_cast<std::int32_t>(step);
    }
    return shade;
}

inline std::uint64_t entry16(const std::uint8_t* table, std::size_t index) {
    std::uint16_t w;
    std::memcpy(&w, table + index * 2, 2);
    return w;
}

/// The scalar 16-bit opaque copy: eight table loads gathered into two 64-bit stores
/// per step, pairs into one 32-bit store at the end of the run. Index bytes
/// are loaded one by one: a byte load is cheaper here than shifting indices
/// out of a wide word. The pointers never overlap (see copyEntries).
inline void copyEntries16(const std::uint8_t* __restrict table, const std::uint8_t* __restrict p,
                          std::uint8_t* __restrict dst, std::int32_t n) {
    static_assert(std::endian::native == std::endian::little, "pixels are gathered little-endian");
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint8_t* q = p + i;
        const std::uint64_t low =
            entry16(table, q[0]) | entry16(table, q[1]) << 16 | entry16(table, q[2]) << 32 | entry16(table, q[3]) << 48;
        const std::uint64_t high =
            entry16(table, q[4]) | entry16(table, q[5]) << 16 | entry16(table, q[6]) << 32 | entry16(table, q[7]) << 48;
        std::memcpy(dst + static_cast<std::size_t>(i) * 2, &low, 8);
        std::memcpy(dst + static_cast<std::size_t>(i) * 2 + 8, &high, 8);
    }
    for (; i + 2 <= n; i += 2) {
        const auto pair = static_cast<std::uint32_t>(entry16(table, p[i]) | entry16(table, p[i + 1]) << 16);
        std::memcpy(dst + static_cast<std::size_t>(i) * 2, &pair, 4);
    }
    if (i < n) std::memcpy(dst + static_cast<std::size_t>(i) * 2, table + std::size_t{p[i]} * 2, 2);
}

/// The 32-bit opaque copy that most pixels take: d[i] = t[p[i]], unrolled by
/// eight so the loads of several pixels are in flight at once. The pointers
/// never overlap: the table and run data belong to the palette and the
/// image, dst to the destination.
inline void copyEntries32(const std::uint8_t* __restrict table, const std::uint8_t* __restrict p,
                          std::uint8_t* __restrict dst, std::int32_t n) {
    const auto entry = [table](std::uint8_t index) {
        std::uint32_t w;
        std::memcpy(&w, table + std::size_t{index} * 4, 4);
        return w;
    };
    const auto put = [dst](std::int32_t i, std::uint32_t v) {
        std::memcpy(dst + static_cast<std::size_t>(i) * 4, &v, 4);
    };
    std::int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint32_t v0 = entry(p[i]);
        const std::uint32_t v1 = entry(p[i + 1]);
        const std::uint32_t v2 = entry(p[i + 2]);
        const std::uint32_t v3 = entry(p[i + 3]);
        const std::uint32_t v4 = entry(p[i + 4]);
        const std::uint32_t v5 = entry(p[i + 5]);
        const std::uint32_t v6 = entry(p[i + 6]);
        const std::uint32_t v7 = entry(p[i + 7]);
        put(i, v0);
        put(i + 1, v1);
        put(i + 2, v2);
        put(i + 3, v3);
        put(i + 4, v4);
        put(i + 5, v5);
        put(i + 6, v6);
        put(i + 7, v7);
    }
    for (; i < n; ++i) {
        put(i, entry(p[i]));
    }
}

template <class F, bool Shaded, Mode M, bool Checker>
struct Runs {
    static constexpr std::int32_t kStride = Checker ? 2 : 1;
    static constexpr std::size_t kBytes = F::kBytes;
    /// Opaque runs are plain table copies that the byte-permute paths may take.
    static constexpr bool kPlainOpaque = !Shaded && !Checker && M != Mode::Blend;
    /// Blended or shaded opaque runs the vector row function may take.
    static constexpr bool kOpaqueRows = !Checker && (Shaded || M == Mode::Blend);
    /// Unshaded blends of opaque runs may take the ready products.
    static constexpr bool kReadyRows = !Checker && !Shaded && M == Mode::Blend;

    static void opaque(const Setup& s, const std::uint8_t* p, std::uint8_t* dst, std::int32_t first, std::int32_t n,
                       std::uint32_t opacity, const RowShade& shade, std::int32_t along) {
        const std::uint8_t* table = s.table;
        if constexpr (!Shaded && !Checker && M != Mode::Blend) {
            (void)first;
            (void)opacity;
            (void)shade;
            (void)along;
            if constexpr (F::kBytes == 2) {
                copyEntries16(table, p, dst, n);
            } else {
                copyEntries32(table, p, dst, n);
            }
            return;
        }
        if constexpr (!Checker) {
            if (s.vectorOpaque != nullptr && n >= kShortestVectorRun) {
                ZarVectorRun run = makeVectorRun(p, dst, n, opacity, M == Mode::Blend, shade, along);
                run.table = table;
                s.vectorOpaque(run);
                return;
            }
        }
        std::int32_t sv[3] = {0, 0, 0};
        if constexpr (Shaded) shade.at(along + first, sv);
        for (std::int32_t i = first; i < n; i += kStride) {
            const std::uint32_t c = load<F>(table + p[i] * kBytes);
            std::uint8_t* at = dst + static_cast<std::size_t>(i) * kBytes;
            if constexpr (Shaded) {
                const Channels ch = shadedChannels<F>(c, sv);
                shade.add(kStride, sv);
                if constexpr (M == Mode::Blend) {
                    store<F>(at, blend<F>(load<F>(at), ch, opacity));
                } else {
                    store<F>(at, combine<F>(ch));
                }
            } else if constexpr (M == Mode::Blend) {
                store<F>(at, blendPlain<F>(load<F>(at), c, opacity));
            } else {
                store<F>(at, c);
            }
        }
    }

    static void translucent(const Setup& s, const std::uint8_t* p, std::uint8_t* dst, std::int32_t first,
                            std::int32_t n, std::uint32_t opacity, const RowShade& shade, std::int32_t along) {
        if constexpr (!Checker) {
            if (s.vectorTranslucent != nullptr && n >= kShortestVectorRun) {
                ZarVectorRun run = makeVectorRun(p, dst, n, opacity, M == Mode::Blend, shade, along);
                run.table = s.table;
                run.fields = s.fieldTables;
                s.vectorTranslucent(run);
                return;
            }
        }
        std::int32_t sv[3] = {0, 0, 0};
        if constexpr (Shaded) shade.at(along + first, sv);
        for (std::int32_t i = first; i < n; i += kStride) {
            const std::uint32_t c = load<F>(s.table + p[2 * i] * kBytes);
            const std::uint32_t a = p[2 * i + 1];
            std::uint8_t* at = dst + static_cast<std::size_t>(i) * kBytes;
            const std::uint32_t w = M == Mode::Blend ? (a * opacity) >> 8 : a;
            if constexpr (Shaded) {
                const Channels ch = shadedChannels<F>(c, sv);
                shade.add(kStride, sv);
                if constexpr (M == Mode::AlphaTest) {
                    if (a > s.threshold) store<F>(at, combine<F>(ch));
                } else {
                    store<F>(at, blend<F>(load<F>(at), ch, w));
                }
            } else if constexpr (M == Mode::AlphaTest) {
                if (a > s.threshold) store<F>(at, c);
            } else {
                store<F>(at, blendPlain<F>(load<F>(at), c, w));
            }
        }
    }

    /// afterRun: pixels from the first one drawn to the first one after the
    /// stored run (not the part of it left by clipping), within the full source.
    static void shadow(const Setup& s, const std::uint8_t* p, std::uint8_t* dst, std::int32_t first, std::int32_t n,
                       std::uint32_t opacity, const RowShade& shade, std::int32_t along, std::int32_t afterRun) {
        Channels ch = plainChannels<F>(s.shadow);
        if constexpr (Shaded && M != Mode::AlphaTest) {
            // Once per run. Taking the stored run's end keeps a clipped draw
            // equal to the same part of the unclipped one.
            std::int32_t sv[3];
            shade.at(along + afterRun, sv);
            ch = shadedChannels<F>(s.shadow, sv);
        } else {
            (void)shade;
            (void)along;
            (void)afterRun;
        }
        if constexpr (!Checker) {
            if (s.vectorShadow != nullptr && n >= kShortestVectorRun) {
                ZarVectorRun run = makeVectorRun(p, dst, n, opacity, M == Mode::Blend, shade, along);
                run.channels[0] = ch.r;
                run.channels[1] = ch.g;
                run.channels[2] = ch.b;
                s.vectorShadow(run);
                return;
            }
        }
        for (std::int32_t i = first; i < n; i += kStride) {
            const std::uint32_t a = p[i];
            std::uint8_t* at = dst + static_cast<std::size_t>(i) * kBytes;
            const std::uint32_t w = M == Mode::Blend ? (a * opacity) >> 8 : a;
            if constexpr (M == Mode::AlphaTest) {
                if (a > s.threshold) store<F>(at, s.shadow);
            } else if constexpr (Shaded) {
                store<F>(at, blend<F>(load<F>(at), ch, w));
            } else {
                store<F>(at, blendPlain<F>(load<F>(at), s.shadow, w));
            }
        }
    }

    static void draw(const Setup& s) {
        // The table as the vector copy reads it (see ZarVectorCopy.h).
        alignas(64) std::uint8_t planes[kPlainOpaque ? kZarCopyPlaneBytes : 1];
        bool planesReady = false;
        (void)planes;
        (void)planesReady;
        const std::int32_t width = s.source.right - s.source.left;
        const std::int32_t height = s.source.bottom - s.source.top;
        for (std::int32_t row = 0; row < height; ++row) {
            const std::int32_t sourceY = s.source.top + row;
            const std::int32_t destinationY = s.destination.top + row;
            const std::size_t rowIndex = static_cast<std::size_t>(sourceY);
            if (rowIndex >= s.rowOffsets->size()) continue;
            const std::int32_t offset = (*s.rowOffsets)[rowIndex];
            if (offset == ImageZAR::kNoRow) continue;

            std::uint32_t opacity = s.opacity;
            if (M == Mode::Blend && s.scanlines && (destinationY & 1) == 0) opacity = (opacity * 100) >> 8;
            RowShade shade;
            if constexpr (Shaded) shade = rowShade(s, sourceY);

            std::uint8_t* dst = s.destinationPixels + static_cast<std::ptrdiff_t>(destinationY) * s.pitch +
                                static_cast<std::ptrdiff_t>(s.destination.left) * static_cast<std::ptrdiff_t>(kBytes);
            std::int32_t x = s.destination.left;
            ZarRunKind kind;
            std::int32_t n;
            const std::uint8_t* p = ImageZAR::seekRun(s.runData + offset, s.source.left, kind, n);
            std::int32_t left = width;
            // Takes the row up where a vector loop stopped; false when it finished the row.
            const auto resumeAt = [&](const ZarRowCursor& cursor) {
                if (cursor.left == 0) return false;
                p = cursor.p;
                dst = cursor.dst;
                n = cursor.n;
                left = cursor.left;
                kind = static_cast<ZarRunKind>(cursor.kind);
                x = s.destination.left + (width - left);
                return true;
            };
            for (;;) {
                if constexpr (kPlainOpaque) {
                    if (kind == ZarRunKind::Opaque && s.copyPath.copy != nullptr && n >= s.copyPath.shortestRun) {
                        ZarRowCursor cursor{p, dst, n, left, static_cast<std::uint8_t>(kind)};
                        const std::uint8_t* table = s.table;
                        if (s.copyPath.prepare != nullptr) {
                            // Once per draw, and only for a draw that has opaque runs.
                            if (!planesReady) s.copyPath.prepare(s.table, planes);
                            planesReady = true;
                            table = planes;
                        }
                        s.copyPath.copy(table, cursor);
                        if (!resumeAt(cursor)) break;
                    }
                }
                if constexpr (kReadyRows) {
                    // The whole stretch of neighbouring opaque runs in one go,
                    // and on to the run after it without reading their control bytes.
                    if (kind == ZarRunKind::Opaque && s.ready != nullptr && opacity == s.opacity) {
                        const std::int32_t sourceX = s.source.left + (width - left);
                        if (const ZarReadyPixels::Stretch* stretch = s.ready->stretchAt(sourceY, sourceX)) {
                            const std::int32_t count = std::min(stretch->end - sourceX, left);
                            if constexpr (F::kBytes == 4) {
                                s.readyBlend(dst, s.ready->outerAt(sourceY, sourceX),
                                             s.ready->middleAt(sourceY, sourceX), count, opacity);
                            } else {
                                s.readyBlend16(dst, s.ready->fieldAt(0, sourceY, sourceX),
                                               s.ready->fieldAt(1, sourceY, sourceX),
                                               s.ready->fieldAt(2, sourceY, sourceX), count, opacity);
                            }
                            left -= count;
                            if (left == 0) break;
                            dst += static_cast<std::size_t>(count) * kBytes;
                            x += count;
                            const std::uint8_t control = s.runData[stretch->next];
                            p = s.runData + stretch->next + 1;
                            kind = static_cast<ZarRunKind>(control & 3);
                            n = control >> 2;
                            continue;
                        }
                    }
                }
                if constexpr (kOpaqueRows) {
                    if (kind == ZarRunKind::Opaque && s.vectorOpaqueRow != nullptr) {
                        ZarRowCursor cursor{p, dst, n, left, static_cast<std::uint8_t>(kind)};
                        ZarVectorRun run = makeVectorRun(p, dst, n, opacity, M == Mode::Blend, shade, width - left);
                        run.table = s.table;
                        run.fields = s.fieldTables;
                        s.vectorOpaqueRow(run, cursor);
                        if (!resumeAt(cursor)) break;
                    }
                }
                const std::int32_t along = width - left;
                const std::int32_t take = std::min(n, left);
                const std::int32_t first = Checker ? ((x + destinationY + s.phase) & 1) : 0;
                switch (kind) {
                    case ZarRunKind::Transparent:
                        break;
                    case ZarRunKind::Opaque:
                        opaque(s, p, dst, first, take, opacity, shade, along);
                        p += take;
                        break;
                    case ZarRunKind::Translucent:
                        translucent(s, p, dst, first, take, opacity, shade, along);
                        p += 2 * static_cast<std::size_t>(take);
                        break;
                    case ZarRunKind::Shadow:
                        shadow(s, p, dst, first, take, opacity, shade, along,
                               static_cast<std::int32_t>(std::min<std::int64_t>(
                                   n, std::int64_t{s.full.right} - (s.source.left + (width - left)))));
                        p += take;
                        break;
                }
                left -= take;
                if (left == 0) break;
                dst += static_cast<std::size_t>(take) * kBytes;
                x += take;
                const std::uint8_t control = *p++;
                kind = static_cast<ZarRunKind>(control & 3);
                n = control >> 2;
            }
        }
    }
};

template <class F, bool Shaded>
void drawInMode(const Setup& s, Mode mode, bool checker) {
    switch (mode) {
        case Mode::Plain:
            return checker ? Runs<F, Shaded, Mode::Plain, true>::draw(s) : Runs<F, Shaded, Mode::Plain, false>::draw(s);
        case Mode::AlphaTest:
            return checker ? Runs<F, Shaded, Mode::AlphaTest, true>::draw(s)
                           : Runs<F, Shaded, Mode::AlphaTest, false>::draw(s);
        case Mode::Blend:
            return checker ? Runs<F, Shaded, Mode::Blend, true>::draw(s) : Runs<F, Shaded, Mode::Blend, false>::draw(s);
    }
}

bool nonEmptyInsideImage(const Rect& r, const Image& image) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= image.width() &&
           r.bottom <= image.height();
}

template <class F, bool Shaded>
void runLoop(Profile& section, const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,
             const Rect& destinationRect, const std::uint8_t* runData, const std::vector<std::int32_t>& rowOffsets,
             std::uint8_t shadowIndex) {
    ProfileScope scope(&section);
    Palette* palette = image.palette();
    if (palette == nullptr || runData == nullptr || destination.pixels() == nullptr) return;
    // A caller's mistake must not turn into writes outside either image.
    if (!nonEmptyInsideImage(source, image) || !nonEmptyInsideImage(destinationRect, destination) ||
        source.width() != destinationRect.width() || source.height() != destinationRect.height() ||
        fullSource.isEmpty()) {
        return;
    }

    palette->selectShade(destination.format());
    const PaletteShade* shade = palette->currentShade();
    if (shade == nullptr || shade->pixelTable.empty()) return;
    // Any byte of the run data indexes the table; shade tables are padded
    // with zeros to 256 entries, so a short palette draws zeros past its end.
    if (shade->pixelTable.size() < PaletteShade::kMinEntries * F::kBytes) return;
    const std::uint8_t* table = shade->pixelTable.data();

    Setup s;
    s.table = table;
    s.shadow = load<F>(table + shadowIndex * F::kBytes);
    s.runData = runData;
    s.rowOffsets = &rowOffsets;
    s.source = source;
    s.full = fullSource;
    s.destination = destinationRect;
    s.destinationPixels = destination.pixels();
    s.pitch = destination.pitch();
    s.opacity = ZarDrawState::opacity;
    s.threshold = ZarDrawState::alphaThreshold;
    s.scanlines = ZarDrawState::scanlines;
    s.copyPath = zarCopyPath(F::kBytes == 4);
    s.phase = ZarDrawState::checkerPhase ? 1 : 0;
    for (int corner = 0; corner < 4; ++corner) {
        const Color& c = ZarDrawState::shadeCorners[corner];
        s.corners[0][corner] = c.r;
        s.corners[1][corner] = c.g;
        s.corners[2][corner] = c.b;
    }

    Mode mode = Mode::Plain;
    if (ZarDrawState::opacity != 255 || ZarDrawState::scanlines) {
        mode = Mode::Blend;
    } else if (ZarDrawState::alphaTest) {
        mode = Mode::AlphaTest;
    }
    // The alpha test and the checkerboard keep the scalar loops: they write
    // few pixels and no blends.
    if (cpuVectorPath() != CpuVectorPath::Plain && mode != Mode::AlphaTest && !ZarDrawState::checker) {
        constexpr ZarVectorFormat format = vectorFormatOf<F>();
        if (Shaded || mode == Mode::Blend) {
            s.vectorOpaque = zarVectorRunFunction(
                format, mode == Mode::Blend ? ZarVectorKind::OpaqueBlend : ZarVectorKind::OpaqueShade, Shaded);
        }
        s.vectorTranslucent = zarVectorRunFunction(format, ZarVectorKind::Translucent, Shaded);
        s.vectorShadow = zarVectorRunFunction(format, ZarVectorKind::Shadow, Shaded);
        if (Shaded || mode == Mode::Blend) {
            s.vectorOpaqueRow = zarVectorOpaqueRowFunction(
                format, mode == Mode::Blend ? ZarVectorKind::OpaqueBlend : ZarVectorKind::OpaqueShade, Shaded);
            if (!Shaded && mode == Mode::Blend && s.vectorOpaqueRow != nullptr) {
                if constexpr (F::kBytes == 4) {
                    s.readyBlend = zarVectorReadyBlendFunction();
                    if (s.readyBlend != nullptr) s.ready = image.readyPixels(ZarReadyForm::Bytes32, table, s.opacity);
                } else {
                    s.readyBlend16 = zarVectorReadyBlend16Function(format);
                    const ZarReadyForm form =
                        format == ZarVectorFormat::Rgb565 ? ZarReadyForm::Rgb565 : ZarReadyForm::Rgb555;
                    if (s.readyBlend16 != nullptr) s.ready = image.readyPixels(form, table, s.opacity);
                }
            }
        }
        // What the row and run functions read beside the table: field tables
        // or byte planes (32-bit rows take them shaded or not) or a padded copy.
        if (s.vectorOpaqueRow != nullptr || s.vectorTranslucent != nullptr) {
            zarVectorFieldTables(format, table, s.fieldTables);
        }
    }
    drawInMode<F, Shaded>(s, mode, ZarDrawState::checker);
}

bool hasSwappedChannels(const PixelFormat& format) {
    return format.bitsPerPixel == 32 && format.redMask == Format32Swapped::kRed &&
           format.greenMask == Format32Swapped::kGreen && format.blueMask == Format32Swapped::kBlue;
}

}  // namespace

#define QEL_ZAR_LOOP(name, format, shaded)                                                                             \
    void name(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,                   \
              const Rect& destinationRect, const std::uint8_t* runData, const std::vector<std::int32_t>& rowOffsets,   \
              std::uint8_t shadowIndex) {                                                                              \
        static Profile section(#name);                                                                                 \
        runLoop<format, shaded>(section, image, source, fullSource, destination, destinationRect, runData, rowOffsets, \
                                shadowIndex);                                                                          \
    }

/// The 32-bit members serve both byte orders of the three channels under one section.
#define QEL_ZAR_LOOP32(name, shaded)                                                                                 \
    void name(const ImageZAR& image, const Rect& source, const Rect& fullSource, Image& destination,                 \
              const Rect& destinationRect, const std::uint8_t* runData, const std::vector<std::int32_t>& rowOffsets, \
              std::uint8_t shadowIndex) {                                                                            \
        static Profile section(#name);                                                                               \
        if (hasSwappedChannels(destination.format())) {                                                              \
            runLoop<Format32Swapped, shaded>(section, image, source, fullSource, destination, destinationRect,       \
                                             runData, rowOffsets, shadowIndex);                                      \
        } else {                                                                                                     \
            runLoop<Format32, shaded>(section, image, source, fullSource, destination, destinationRect, runData,     \
                                      rowOffsets, shadowIndex);                                                      \
        }                                                                                                            \
    }

QEL_ZAR_LOOP32(ImageZARPixelLoop32, false)
QEL_ZAR_LOOP32(ImageZARPixelLoop32Shade, true)
QEL_ZAR_LOOP(ImageZARPixelLoop16_555, Format555, false)
QEL_ZAR_LOOP(ImageZARPixelLoop16Shade_555, Format555, true)
QEL_ZAR_LOOP(ImageZARPixelLoop16_565, Format565, false)
QEL_ZAR_LOOP(ImageZARPixelLoop16Shade_565, Format565, true)

#undef QEL_ZAR_LOOP
#undef QEL_ZAR_LOOP32

ZarLoopPair selectZarLoops(const PixelFormat& format) {
    // 32 bits: the standard channels (or no masks, which store the colour
    // word as it is) or the swapped ones. Other masks have no loop.
    if (format.bitsPerPixel == 32 && (format.redMask == 0 || format.isStandard32() || hasSwappedChannels(format))) {
        return {ImageZARPixelLoop32, ImageZARPixelLoop32Shade};
    }
    if (format.bitsPerPixel == 16 && format.redMask == 0x7C00 && format.greenMask == 0x03E0 &&
        format.blueMask == 0x001F) {
        return {ImageZARPixelLoop16_555, ImageZARPixelLoop16Shade_555};
    }
    if (format.bitsPerPixel == 16 && format.redMask == 0xF800 && format.greenMask == 0x07E0 &&
        format.blueMask == 0x001F) {
        return {ImageZARPixelLoop16_565, ImageZARPixelLoop16Shade_565};
    }
    return {};
}
