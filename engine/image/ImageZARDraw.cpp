// ImageZAR::copyTo: clipping, locking and the choice of pixel loop.

#include "engine/image/ImageZAR.h"
#include "engine/image/ZarDrawState.h"
#include "engine/image/ZarPixelLoops.h"
#include "engine/profile/Profile.h"

// Clips the source and destination rectangles, locks both images and passes the runs to one pixel
// loop, chosen by the destination's format and ZarDrawState::shaded. Without a palette, a visible
// area, both locks or a loop for the format, nothing is drawn.
void ImageZAR::copyTo(Image& destination, Point at, const Rect* source, const Rect* clip) {
    static Profile section("ImageZAR::copyTo");
    if (!palette_) return;
    const CopyRects rects = clipCopyRects(destination, at, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty()) return;
    const Rect fullSource = source != nullptr ? *source : Rect(0, 0, width_, height_);

    ImageLock destinationLock(destination);
    if (!destinationLock) return;
    ImageLock ownLock(*this);
    if (!ownLock) return;
    ProfileScope scope(&section);

    const ZarLoopPair loops = selectZarLoops(destination.format());
    if (loops.plain == nullptr) return;
    // The loop receives rowOffsets_, so the table must be filled before the call.
    buildRowTable();
    const ZarPixelLoop loop = ZarDrawState::shaded ? loops.shaded : loops.plain;
    loop(*this, rects.source, fullSource, destination, rects.destination, runData_.data(), rowOffsets_, shadowIndex_);
}
