#pragma once
// The opaque runs of the 16-bit and 32-bit ImageZAR loops copied with byte
// permutes (AVX-512 VBMI), chosen at run time on machines that have them.
// The scalar copies in ZarPixelLoops.cpp are the reference: both write the
// same bytes.

#include <cstddef>
#include <cstdint>

/// True when this machine can run the byte-permute copies.
bool zarByteShuffleSupported();

/// True while the 16-bit and 32-bit loops take the byte-permute copies: by
/// default when the machine has them. Tests switch it off to compare with the scalar copy.
bool zarByteShuffleEnabled();
/// Turning it on has no effect on a machine without the instructions.
void setZarByteShuffle(bool on);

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
/// kind, which becomes the current run. Only call it when
/// zarByteShuffleSupported().
void copyOpaqueRuns16Vbmi(const std::uint8_t* table, ZarRowCursor& cursor);

/// The table bytes copyOpaqueRuns32Vbmi looks up.
constexpr std::size_t kZarCopyPlaneBytes = 1024;

/// Splits a 32-bit table of 256 entries into four byte planes: byte k of
/// entry i at 256 * k + i (planes holds kZarCopyPlaneBytes). Only call it
/// when zarByteShuffleSupported().
void zarCopyPlanes32(const std::uint8_t* table, std::uint8_t* planes);

/// As copyOpaqueRuns16Vbmi for a 32-bit table given as its byte planes
/// (see zarCopyPlanes32). Only call it when zarByteShuffleSupported().
void copyOpaqueRuns32Vbmi(const std::uint8_t* planes, ZarRowCursor& cursor);
