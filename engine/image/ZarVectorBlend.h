#pragma once
// The blended and shaded ImageZAR runs on the vector path cpuVectorPath()
// chooses: 32 pixels at a time with AVX-512 (with the byte permutes, or
// without them, see ZarVectorAvx512Bw.h), or the unshaded ones with AVX2
// (see ZarVectorAvx2.h). The scalar loops in
// ZarPixelLoops.cpp are the reference: every path writes the same bytes.

#include <cstdint>

struct ZarRowCursor;

/// One run (no checkerboard) of one destination format.
struct ZarVectorRun {
    const std::uint8_t* table = nullptr;  // 256 entries of the destination's size
    /// What zarVectorFieldTables made of the table, for the opaque row functions (and the AVX2 translucent runs).
    const std::uint8_t* fields = nullptr;
    const std::uint8_t* p = nullptr;  // the run's payload from its first drawn pixel
    std::uint8_t* dst = nullptr;      // its first drawn pixel
    std::int32_t n = 0;               // pixels to draw
    /// Weight of opaque pixels; with scaleAlpha, alpha becomes (alpha * opacity) >> 8.
    std::uint32_t opacity = 255;
    bool scaleAlpha = false;
    /// Shadow runs: the channel values they blend with (masked, or shaded once per run).
    std::uint32_t channels[3] = {0, 0, 0};
    /// Shaded runs: per channel (red, green, blue) the factor at the first pixel and its step.
    std::int32_t shade[3] = {0, 0, 0};
    std::int32_t step[3] = {0, 0, 0};
};

/// Opaque runs blended at opacity, opaque runs shaded (not blended), translucent runs, shadow runs.
enum class ZarVectorKind { OpaqueBlend, OpaqueShade, Translucent, Shadow };
/// 32 bits with red high or low, 16 bits 565 or 555.
enum class ZarVectorFormat { Rgb32, Bgr32, Rgb565, Rgb555 };

using ZarVectorRunFunction = void (*)(const ZarVectorRun& run);

/// The vector run of one kind on the current path; null where it does not
/// apply (an unshaded OpaqueShade), where the path has none, or on the plain path.
ZarVectorRunFunction zarVectorRunFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded);

/// From an opaque current run on, draws every opaque run of the row up to
/// its end (left becomes 0) or up to a run of another kind, which becomes the
/// current run, as copyOpaqueRuns16Vbmi does. The run's table, opacity and
/// shade (the factors at the cursor's pixel and their steps) apply; its p,
/// dst and n do not. Neighbouring runs cost no call each and no shade set-up.
using ZarVectorRowFunction = void (*)(const ZarVectorRun& run, ZarRowCursor& cursor);

/// The row function of a format's opaque runs, blended (OpaqueBlend; in 32
/// bits unshaded only) or shaded (OpaqueShade); null for other kinds, an
/// unshaded OpaqueShade, a shaded 32-bit OpaqueBlend, or where the current
/// path has none.
ZarVectorRowFunction zarVectorOpaqueRowFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded);

/// Blends count opaque 32-bit pixels whose colours are ready products at
/// opacity (ZarReadyPixels::outerAt and middleAt) into dst, as an unshaded
/// OpaqueBlend does; either byte order, as the blend treats every byte alike.
using ZarReadyBlendFunction = void (*)(std::uint8_t* dst, const std::uint32_t* outer, const std::uint16_t* middle,
                                       std::int32_t count, std::uint32_t opacity);
/// Null on the plain path.
ZarReadyBlendFunction zarVectorReadyBlendFunction();

/// Blends count opaque 16-bit pixels whose colours are ready products at
/// opacity (ZarReadyPixels::fieldAt: red, green and blue) into dst, as an
/// unshaded OpaqueBlend does.
using ZarReadyBlend16Function = void (*)(std::uint8_t* dst, const std::uint16_t* red, const std::uint16_t* green,
                                         const std::uint16_t* blue, std::int32_t count, std::uint32_t opacity);
/// The function of a 565 or 555 format; null on the plain path and for 32 bits.
ZarReadyBlend16Function zarVectorReadyBlend16Function(ZarVectorFormat format);

/// Fills out (768 bytes) for the opaque row functions: from a 16-bit table
/// (unshaded blends) each entry's red, green and blue field value, shifted
/// down, at i, 256 + i and 512 + i; from a 32-bit one its bytes 0, 1 and 2
/// there; on the AVX2 and AVX-512 BW paths, the 16-bit table padded (see
/// zarAvx2PadTable16) and nothing from a 32-bit one. Leaves it alone on the plain path.
void zarVectorFieldTables(ZarVectorFormat format, const std::uint8_t* table, std::uint8_t* out);
