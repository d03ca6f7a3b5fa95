#pragma once
// The ImageZAR runs on the AVX-512 path without byte permutes (F, BW and
// VL): translucent, shadow, blended and shaded runs as on the VBMI path, the
// 16-bit entries looked up by word permutes, and so the 16-bit opaque rows.
// Its 32-bit opaque rows are the AVX2 ones (the VBMI ones are built on byte
// planes), its 32-bit ready-product blend the VBMI path's, which needs no
// byte permutes either. The scalar
// loops in ZarPixelLoops.cpp are the reference: every path writes the same
// bytes. Only call it when cpuVectorPathSupported(CpuVectorPath::Avx512Bw).

#include "engine/image/ZarVectorBlend.h"

/// The run of one kind (null where there is none: an unshaded OpaqueShade).
ZarVectorRunFunction zarAvx512BwRunFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded);
/// Opaque rows as zarVectorOpaqueRowFunction (32-bit ones: the AVX2 rows).
ZarVectorRowFunction zarAvx512BwOpaqueRowFunction(ZarVectorFormat format, ZarVectorKind kind, bool shaded);
