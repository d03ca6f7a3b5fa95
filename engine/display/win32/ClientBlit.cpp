/*
 * Both functions move a source rectangle by `at` and hand it to the primary surface's blit without
 * scaling.
 */
#include "engine/display/win32/ClientBlit.h"

namespace gfx = platform::gfx;

void blitWholeTo(gfx::Surface& primary, gfx::Surface& source, Point at) {
    const gfx::Rect target{at.x, at.y, at.x + source.width(), at.y + source.height()};
    primary.blt(&target, &source, nullptr, gfx::kBltWait);
}

void blitAreaTo(gfx::Surface& primary, gfx::Surface& source, const Rect& area, Point at) {
    // Clipped in source coordinates before the move: area (-5, 0, 20, 10) on a 16x16 source leaves
    // (0, 0, 16, 10).
    const Rect on = area.intersected(Rect(0, 0, source.width(), source.height()));
    if (on.isEmpty()) return;
    const gfx::Rect from{on.left, on.top, on.right, on.bottom};
    const gfx::Rect to{on.left + at.x, on.top + at.y, on.right + at.x, on.bottom + at.y};
    primary.blt(&to, &source, &from, gfx::kBltWait);
}
