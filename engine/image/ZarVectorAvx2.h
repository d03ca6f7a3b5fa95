#pragma once
// The AVX2 path of the ImageZAR loops: unshaded blends of opaque,
// translucent and shadow runs, shaded opaque runs, and the ready-product
// blends, for machines without the AVX-512 byte permutes (opaque copies keep
// the scalar loop, which beat gathers). Colours come from gathers; a
// 16-bit table is gathered from a copy padded past its last entry (see
// zarAvx2PadTable16). The scalar loops in ZarPixelLoops.cpp are the
// reference: both write the same bytes. Only call these when
// cpuVectorPathSupported(CpuVectorPath::Avx2).

#include <cstddef>
#include <cstdint>

#include "engine/image/ZarVectorBlend.h"
#include "engine/image/ZarVectorCopy.h"

/// Bytes zarAvx2PadTable16 writes.
constexpr std::size_t kZarAvx2PaddedTable16Bytes = 516;
/// Copies a 16-bit table of 256 entries with four zero bytes after it, so a
/// 32-bit gather at any entry stays inside the copy.
void zarAvx2PadTable16(const std::uint8_t* table, std::uint8_t* padded);

/// Unshaded translucent and shadow runs (run.fields holds the padded table
/// in 16 bits); null for other kinds and for shaded ones.
ZarVectorRunFunction zarAvx2RunFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded);
/// Unshaded opaque blends, and opaque runs shaded and not blended, a row at
/// a time; null for anything else.
ZarVectorRowFunction zarAvx2OpaqueRowFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded);
/// Blends count opaque 32-bit pixels, their indices at indices, into dst at
/// the run's table and opacity, as the 32-bit unshaded OpaqueBlend row does
/// for one span of neighbouring runs.
void zarAvx2BlendOpaqueSpan32(const ZarVectorRun& run, const std::uint8_t* indices, std::uint8_t* dst,
                              std::int32_t count);
/// What the AVX2 functions take as run.fields: the padded table in 16 bits, nothing in 32.
void zarAvx2FieldTables(ZarVectorFormat format, const std::uint8_t* table, std::uint8_t* out);
/// The ready-product blend of 565 and 555 pixels (null for 32 bits); the
/// AVX-512 path takes it too.
ZarReadyBlend16Function zarAvx2ReadyBlend16Function(ZarVectorFormat format);
/// As the AVX-512 ready-product blend.
void zarAvx2ReadyBlend(std::uint8_t* dst, const std::uint32_t* outer, const std::uint16_t* middle, std::int32_t count,
                       std::uint32_t opacity);
