#pragma once
// Copies from a display's back or software surface to its primary surface,
// placed at the window's client origin.

#include "engine/image/Rect.h"
#include "platform/gfx/Gfx.h"

/// The whole source with its top-left corner at `at`.
void blitWholeTo(platform::gfx::Surface& primary, platform::gfx::Surface& source, Point at);
/// The part of `area` that lies on the source, moved by `at`; nothing for an empty part.
void blitAreaTo(platform::gfx::Surface& primary, platform::gfx::Surface& source, const Rect& area, Point at);
