#pragma once
// The opaque runs of the 16-bit and 32-bit ImageZAR loops copied with byte
// permutes (AVX-512 VBMI), or the 16-bit ones with word permutes (AVX-512
// BW), when cpuVectorPath() chooses it; the AVX2 path keeps the scalar copy.
// The scalar copies in ZarPixelLoops.cpp are the reference: every path
// writes the same bytes.

#include <cstddef>
#include <cstdint>

/// A place in one row of run data while drawing it.
struct ZarRowCursor {
    const std::uint8_t* p;  // the current run's payload
    std::uint8_t* dst;      // the current run's first pixel
    std::int32_t n;         // pixels in the current run
    std::int32_t left;      // pixels left to draw in the row, the current run's included
    std::uint8_t kind;      // the current run's ZarRunKind
};

/// From an opaque current run on, writes the 16-bit table entries of every
/// opaque run up to the row's end (left becomes 0) or up to a run of another
/// kind, which becomes the current run. Only call it on the AVX-512 VBMI path.
void copyOpaqueRuns16Vbmi(const std::uint8_t* table, ZarRowCursor& cursor);

/// As copyOpaqueRuns16Vbmi with word permutes. Only call it on the AVX-512 BW path or above.
void copyOpaqueRuns16Bw(const std::uint8_t* table, ZarRowCursor& cursor);

/// The table bytes copyOpaqueRuns32Vbmi looks up.
constexpr std::size_t kZarCopyPlaneBytes = 1024;

/// Splits a 32-bit table of 256 entries into four byte planes: byte k of
/// entry i at 256 * k + i (planes holds kZarCopyPlaneBytes). Only call it
/// on the AVX-512 VBMI path.
void zarCopyPlanes32(const std::uint8_t* table, std::uint8_t* planes);

/// As copyOpaqueRuns16Vbmi for a 32-bit table given as its byte planes
/// (see zarCopyPlanes32). Only call it on the AVX-512 VBMI path.
void copyOpaqueRuns32Vbmi(const std::uint8_t* planes, ZarRowCursor& cursor);

/// The opaque copy of one pixel size on one path.
struct ZarCopyPath {
    /// Turns the table into what copy reads (kZarCopyPlaneBytes at most); null where copy reads the table itself.
    void (*prepare)(const std::uint8_t* table, std::uint8_t* prepared) = nullptr;
    /// Null where the scalar copy draws.
    void (*copy)(const std::uint8_t* table, ZarRowCursor& cursor) = nullptr;
    /// Runs shorter than this keep the scalar copy: the vector one's set-up costs more.
    std::int32_t shortestRun = 0;
};

/// The copy of 16-bit (wide false) or 32-bit pixels on cpuVectorPath().
ZarCopyPath zarCopyPath(bool wide);
