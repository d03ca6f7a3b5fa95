// The blended and shaded ImageZAR runs (32 payload bytes per step) and the
// 16-bit opaque rows, for one AVX-512 path. No include guard:
// ZarVectorBlend.cpp (byte permutes) and ZarVectorAvx512Bw.cpp (without
// them) each include it once, inside a namespace of their own that holds
// QEL_RUN512 (the target the runs are compiled for), a Table16 (the 16-bit
// lookup on that target), a FieldBlend16<R, G, B> (the unshaded 16-bit blend
// from run.fields) and the names of ZarVectorLanes512.h, after <algorithm>,
// <type_traits>, ImageZAR.h, VectorLaneMasks.h, ZarVectorBlend.h and
// ZarVectorCopy.h. 32-bit colours come from gathers.

template <std::uint32_t R, std::uint32_t G, std::uint32_t B, bool Wide, bool Shaded, ZarVectorKind K>
QEL_RUN512 void vectorRun(const ZarVectorRun& run) {
    constexpr std::size_t kBytes = Wide ? 4 : 2;
    constexpr std::size_t kStride = K == ZarVectorKind::Translucent ? 2 : 1;
    constexpr bool kPerPixelShade = Shaded && K != ZarVectorKind::Shadow;
    constexpr bool kLooksUp = K != ZarVectorKind::Shadow;
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i opacity = _mm512_set1_epi32(static_cast<int>(run.opacity));
    const __m512i full = _mm512_set1_epi32(255);
    // The factor of pixel i is shade + step * i, as the scalar loop's running sum.
    __m512i s0 = _mm512_setzero_si512(), s1 = s0, s2 = s0, step0 = s0, step1 = s0, step2 = s0;
    if constexpr (kPerPixelShade) {
        const auto start = [&](int k) QEL_RUN512 {
            return _mm512_add_epi32(_mm512_set1_epi32(run.shade[k]),
                                    _mm512_mullo_epi32(_mm512_set1_epi32(run.step[k]), lanes));
        };
        const auto sixteen = [&](int k) QEL_RUN512 {
            return _mm512_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(run.step[k]) * 16u));
        };
        s0 = start(0);
        s1 = start(1);
        s2 = start(2);
        step0 = sixteen(0);
        step1 = sixteen(1);
        step2 = sixteen(2);
    }
    const __m512i constantR = _mm512_set1_epi32(static_cast<int>(run.channels[0]));
    const __m512i constantG = _mm512_set1_epi32(static_cast<int>(run.channels[1]));
    const __m512i constantB = _mm512_set1_epi32(static_cast<int>(run.channels[2]));
    // Shadow runs have no table; the 16-bit one is loaded only when looked up.
    using Table = std::conditional_t<Wide || !kLooksUp, Table32, Table16>;
    const Table table(run.table);

    // Sixteen pixels from their colours (table entries) and alphas, each zero-extended to a lane.
    const auto sixteenPixels = [&](std::uint8_t* dst, __mmask16 mask, __m512i c, __m512i alpha) QEL_RUN512 {
        __m512i w = opacity;
        if constexpr (K == ZarVectorKind::Translucent || K == ZarVectorKind::Shadow) {
            w = run.scaleAlpha ? _mm512_srli_epi32(_mm512_mullo_epi32(alpha, opacity), 8) : alpha;
        }
        __m512i r = constantR, g = constantG, b = constantB;
        if constexpr (kLooksUp) {
            if constexpr (Shaded) {
                r = shadedChannelLanes<R>(c, s0);
                g = shadedChannelLanes<G>(c, s1);
                b = shadedChannelLanes<B>(c, s2);
            } else {
                r = masked<R>(c);
                g = masked<G>(c);
                b = masked<B>(c);
            }
        }
        __m512i out;
        if constexpr (K == ZarVectorKind::OpaqueShade && Wide) {
            out = shadeBytes32(c, lowHighFactors<R, B>(s0, s2), s1);
        } else if constexpr (K == ZarVectorKind::OpaqueShade) {
            out = _mm512_or_si512(_mm512_or_si512(masked<R>(r), masked<G>(g)), masked<B>(b));
        } else {
            __m512i d;
            if constexpr (Wide) {
                d = _mm512_maskz_loadu_epi32(mask, dst);
            } else {
                d = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(mask, dst));
            }
            const __m512i inverse = _mm512_sub_epi32(full, w);
            if constexpr (Wide && !Shaded) {
                // c holds the masked channels (a shadow's too): their OR is the colour.
                out = blendBytes32(d, _mm512_or_si512(_mm512_or_si512(r, g), b), w);
            } else {
                out = _mm512_or_si512(
                    _mm512_or_si512(blendChannelLanes<R>(d, r, w, inverse), blendChannelLanes<G>(d, g, w, inverse)),
                    blendChannelLanes<B>(d, b, w, inverse));
            }
        }
        if constexpr (Wide) {
            _mm512_mask_storeu_epi32(dst, mask, out);
        } else {
            _mm256_mask_storeu_epi16(dst, mask, _mm512_cvtepi32_epi16(out));
        }
        if constexpr (kPerPixelShade) {
            s0 = _mm512_add_epi32(s0, step0);
            s1 = _mm512_add_epi32(s1, step1);
            s2 = _mm512_add_epi32(s2, step2);
        }
    };

    const std::uint8_t* p = run.p;
    std::uint8_t* dst = run.dst;
    if constexpr (K == ZarVectorKind::OpaqueShade && !Wide) {
        // The factors fit 16 bits (see shadeField16), so wrapping 16-bit sums give them exactly.
        const __m512i words = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                               13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        const auto start = [&](int k) QEL_RUN512 {
            return _mm512_add_epi16(_mm512_set1_epi16(static_cast<short>(run.shade[k])),
                                    _mm512_mullo_epi16(_mm512_set1_epi16(static_cast<short>(run.step[k])), words));
        };
        const auto thirtyTwo = [&](int k) QEL_RUN512 {
            return _mm512_set1_epi16(static_cast<short>(static_cast<std::uint32_t>(run.step[k]) * 32u));
        };
        __m512i f0 = start(0), f1 = start(1), f2 = start(2);
        const __m512i add0 = thirtyTwo(0), add1 = thirtyTwo(1), add2 = thirtyTwo(2);
        for (std::int32_t i = 0; i < run.n; i += 32) {
            const std::int32_t count = std::min<std::int32_t>(32, run.n - i);
            const __mmask32 mask = vectorlanes::firstLanes32(count);
            const __m512i c = table.lookup(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, p)));
            const __m512i out = _mm512_or_si512(_mm512_or_si512(shadeField16<R>(c, f0), shadeField16<G>(c, f1)),
                                                shadeField16<B>(c, f2));
            _mm512_mask_storeu_epi16(dst, mask, out);
            f0 = _mm512_add_epi16(f0, add0);
            f1 = _mm512_add_epi16(f1, add1);
            f2 = _mm512_add_epi16(f2, add2);
            p += 32;
            dst += 64;
        }
        return;
    }
    for (std::int32_t i = 0; i < run.n; i += 32) {
        const std::int32_t count = std::min<std::int32_t>(32, run.n - i);
        // Each payload word (index, or index and alpha) in a 16-bit lane; masked-off bytes are not read.
        __m512i words;
        if constexpr (kStride == 2) {
            words = _mm512_maskz_loadu_epi8(count >= 32 ? ~__mmask64{0} : (__mmask64{1} << (2 * count)) - 1, p);
        } else {
            words = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(vectorlanes::firstLanes32(count), p));
        }
        const __m512i indices = kStride == 2 ? _mm512_and_si512(words, _mm512_set1_epi16(0xFF)) : words;
        const __m512i alphas = kStride == 2 ? _mm512_srli_epi16(words, 8) : words;
        __m512i colours = _mm512_setzero_si512();
        if constexpr (kLooksUp && !Wide) colours = table.lookup(indices);
        if constexpr (!Wide && !Shaded) {
            // Unshaded 16-bit pixels blend all 32 at once in 16-bit lanes.
            const __mmask32 mask = vectorlanes::firstLanes32(count);
            const __m512i opacity16 = _mm512_set1_epi16(static_cast<short>(run.opacity));
            __m512i w = opacity16;
            if constexpr (K == ZarVectorKind::Translucent || K == ZarVectorKind::Shadow) {
                w = run.scaleAlpha ? _mm512_srli_epi16(_mm512_mullo_epi16(alphas, opacity16), 8) : alphas;
            }
            __m512i c = colours;
            if constexpr (!kLooksUp) {
                c = _mm512_set1_epi16(static_cast<short>(run.channels[0] | run.channels[1] | run.channels[2]));
            }
            const __m512i d = _mm512_maskz_loadu_epi16(mask, dst);
            const __m512i out = blendFields16<R, G, B>(d, c, blendWeights16(w));
            _mm512_mask_storeu_epi16(dst, mask, out);
            p += 32 * kStride;
            dst += 32 * kBytes;
            continue;
        }
        for (int half = 0; half < 2 && 16 * half < count; ++half) {
            const std::int32_t n = std::min<std::int32_t>(16, count - 16 * half);
            const __mmask16 mask = vectorlanes::firstLanes16(n);
            const __m512i index = _mm512_cvtepu16_epi32(half == 0 ? _mm512_castsi512_si256(indices)
                                                                  : _mm512_extracti64x4_epi64(indices, 1));
            const __m512i alpha = _mm512_cvtepu16_epi32(half == 0 ? _mm512_castsi512_si256(alphas)
                                                                  : _mm512_extracti64x4_epi64(alphas, 1));
            __m512i c = _mm512_setzero_si512();
            if constexpr (kLooksUp) {
                if constexpr (Wide) {
                    c = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), mask, index, table.table, 4);
                } else {
                    c = _mm512_cvtepu16_epi32(half == 0 ? _mm512_castsi512_si256(colours)
                                                        : _mm512_extracti64x4_epi64(colours, 1));
                }
            }
            sixteenPixels(dst + static_cast<std::size_t>(16 * half) * kBytes, mask, c, alpha);
        }
        p += 32 * kStride;
        dst += 32 * kBytes;
    }
}

template <std::uint32_t R, std::uint32_t G, std::uint32_t B, bool Wide, bool Shaded>
ZarVectorRunFunction ofKind(ZarVectorKind kind) {
    switch (kind) {
        case ZarVectorKind::OpaqueBlend:
            return vectorRun<R, G, B, Wide, Shaded, ZarVectorKind::OpaqueBlend>;
        case ZarVectorKind::OpaqueShade:
            return Shaded ? vectorRun<R, G, B, Wide, Shaded, ZarVectorKind::OpaqueShade> : nullptr;
        case ZarVectorKind::Translucent:
            return vectorRun<R, G, B, Wide, Shaded, ZarVectorKind::Translucent>;
        case ZarVectorKind::Shadow:
            return vectorRun<R, G, B, Wide, Shaded, ZarVectorKind::Shadow>;
    }
    return nullptr;
}

template <std::uint32_t R, std::uint32_t G, std::uint32_t B, bool Wide>
ZarVectorRunFunction ofFormat(ZarVectorKind kind, bool shaded) {
    return shaded ? ofKind<R, G, B, Wide, true>(kind) : ofKind<R, G, B, Wide, false>(kind);
}

/// The run function of a format and kind (null where there is none).
inline ZarVectorRunFunction runFunctionOf(ZarVectorFormat format, ZarVectorKind kind, bool shaded) {
    switch (format) {
        case ZarVectorFormat::Rgb32:
            return ofFormat<0xFF0000, 0x00FF00, 0x0000FF, true>(kind, shaded);
        case ZarVectorFormat::Bgr32:
            return ofFormat<0x0000FF, 0x00FF00, 0xFF0000, true>(kind, shaded);
        case ZarVectorFormat::Rgb565:
            return ofFormat<0xF800, 0x07E0, 0x001F, false>(kind, shaded);
        case ZarVectorFormat::Rgb555:
            return ofFormat<0x7C00, 0x03E0, 0x001F, false>(kind, shaded);
    }
    return nullptr;
}

/// Opaque 16-bit runs a row at a time, 32 pixels per step in 16-bit lanes.
/// A run of 32 pixels or more takes whole unmasked steps, the last one
/// ending at the run's end and overlapping the step before it (its
/// destination read before that step writes): a masked store followed by a
/// load of the next run's pixels in the same bytes waits for the store to
/// reach the cache, which cost more than the blend itself.
template <std::uint32_t R, std::uint32_t G, std::uint32_t B, bool Shaded, bool Blend>
QEL_RUN512 void opaqueRow16(const ZarVectorRun& run, ZarRowCursor& cursor) {
    // Unshaded blends look up the colour's fields, shaded runs the whole entry.
    using Lookup = std::conditional_t<Shaded, Table16, FieldBlend16<R, G, B>>;
    const Lookup table(Shaded ? run.table : run.fields);
    const __m512i w = _mm512_set1_epi16(static_cast<short>(run.opacity));
    const __m512i inverse = _mm512_set1_epi16(static_cast<short>(255 - run.opacity));
    const __m512i weights = blendWeights16(w);
    const __m512i words = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                                           12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const auto laneSteps = [&](int k) QEL_RUN512 {
        return _mm512_mullo_epi16(_mm512_set1_epi16(static_cast<short>(run.step[k])), words);
    };
    const __m512i steps0 = laneSteps(0), steps1 = laneSteps(1), steps2 = laneSteps(2);
    // The factor at a pixel is shade + step * at, wrapped to 16 bits like the other 16-bit runs.
    const auto factor = [&](int k, const __m512i& steps, std::uint32_t at) QEL_RUN512 {
        const std::uint32_t start =
            static_cast<std::uint32_t>(run.shade[k]) + static_cast<std::uint32_t>(run.step[k]) * at;
        return _mm512_add_epi16(_mm512_set1_epi16(static_cast<short>(start)), steps);
    };
    // 32 pixels from their indices (zero-extended to words), the destination
    // pixels they cover and the place of the first one in the row's span.
    const auto pixels = [&](__m512i indices, __m512i d, std::uint32_t at) QEL_RUN512 {
        if constexpr (!Shaded) {
            (void)at;
            return table.blend(indices, d, weights);
        } else {
            const __m512i c = table.lookup(indices);
            const __m512i f0 = factor(0, steps0, at);
            const __m512i f1 = factor(1, steps1, at);
            const __m512i f2 = factor(2, steps2, at);
            if constexpr (!Blend) {
                (void)d;
                return _mm512_or_si512(_mm512_or_si512(shadeField16<R>(c, f0), shadeField16<G>(c, f1)),
                                       shadeField16<B>(c, f2));
            } else {
                return _mm512_or_si512(_mm512_or_si512(blendShadedField16<R>(d, shadedValue16<R>(c, f0), w, inverse),
                                                       blendShadedField16<G>(d, shadedValue16<G>(c, f1), w, inverse)),
                                       blendShadedField16<B>(d, shadedValue16<B>(c, f2), w, inverse));
            }
        }
    };
    const auto indicesAt = [&](const std::uint8_t* p) QEL_RUN512 {
        return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    };
    const auto destinationAt = [&](const std::uint8_t* dst)
                                   QEL_RUN512 { return Blend ? _mm512_loadu_si512(dst) : _mm512_setzero_si512(); };

    const std::uint8_t* p = cursor.p;
    std::uint8_t* dst = cursor.dst;
    std::int32_t n = cursor.n;
    std::int32_t left = cursor.left;
    std::uint8_t kind = cursor.kind;
    std::uint32_t at = 0;
    for (;;) {
        const std::int32_t take = std::min(n, left);
        left -= take;
        if (take >= 32) {
            const std::int32_t last = take - 32;
            const bool overlaps = take % 32 != 0;
            __m512i lastOut = _mm512_setzero_si512();
            if (overlaps) lastOut = pixels(indicesAt(p + last), destinationAt(dst + 2 * last), at + last);
            for (std::int32_t i = 0; i + 32 <= take; i += 32) {
                const __m512i out = pixels(indicesAt(p + i), destinationAt(dst + 2 * i), at + i);
                _mm512_storeu_si512(dst + 2 * i, out);
            }
            if (overlaps) _mm512_storeu_si512(dst + 2 * last, lastOut);
        } else if (take > 0) {
            // Masked-off bytes are neither read nor faulted on.
            const __mmask32 mask = vectorlanes::firstLanes32(take);
            const __m512i d = Blend ? _mm512_maskz_loadu_epi16(mask, dst) : _mm512_setzero_si512();
            const __m512i out = pixels(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(mask, p)), d, at);
            _mm512_mask_storeu_epi16(dst, mask, out);
        }
        p += take;
        dst += 2 * static_cast<std::size_t>(take);
        at += static_cast<std::uint32_t>(take);
        if (left == 0) break;
        const std::uint8_t control = *p++;
        kind = control & 3;
        n = control >> 2;
        if (kind != static_cast<std::uint8_t>(ZarRunKind::Opaque)) break;
    }
    cursor = {p, dst, n, left, kind};
}

template <std::uint32_t R, std::uint32_t G, std::uint32_t B>
ZarVectorRowFunction opaqueRowOf(ZarVectorKind kind, bool shaded) {
    if (kind == ZarVectorKind::OpaqueBlend) {
        return shaded ? opaqueRow16<R, G, B, true, true> : opaqueRow16<R, G, B, false, true>;
    }
    if (kind == ZarVectorKind::OpaqueShade && shaded) return opaqueRow16<R, G, B, true, false>;
    return nullptr;
}
