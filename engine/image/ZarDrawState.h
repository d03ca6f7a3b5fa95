#pragma once
// The global modifiers of ImageZAR draws. Callers set the fields they need
// just before a draw and call resetZarDrawState just after it; every pixel
// loop reads them once at its start.

#include <cstdint>

#include "engine/image/Color.h"

class ZarDrawState {
public:
    ZarDrawState() = delete;

    /// Global opacity of every pixel; below 255 every pixel blends.
    static inline std::uint8_t opacity = 255;
    /// Translucent and shadow pixels are written unblended when their alpha
    /// is above alphaThreshold, else skipped (only at full opacity).
    static inline bool alphaTest = false;
    static inline std::uint8_t alphaThreshold = 0;
    /// Draws only the destination pixels where (x + y) % 2 equals checkerPhase.
    static inline bool checker = false;
    /// Dims every even destination row (blends at opacity * 100 / 256).
    static inline bool scanlines = false;
    static inline bool checkerPhase = false;
    /// Multiplies every colour by the gradient of shadeCorners.
    static inline bool shaded = false;
    /// Top-left, top-right, bottom-right, bottom-left; blue, green and red used.
    static inline Color shadeCorners[4] = {};
};

/// Copies the corners and turns shading on.
void setZarShade(const Color corners[4]);
/// Every field back to its start value except the shade corners.
void resetZarDrawState();
/// The start state, shade corners included.
void resetZarDrawStateForTests();
