/*
 * Draws the tile preview and turns mouse presses and drags into a new foot position. Both go
 * through moveFoot, which writes to the shared tile, posts a TexChangedEvent to the owner and asks
 * for a redraw. Until setTile supplies both objects, only the background and frame are drawn.
 */
#include "tile/WTileAnimation.h"

#include "engine/display/DrawContext.h"
#include "engine/style/Style.h"
#include "sprite/WSpriteBox.h"

namespace {

constexpr Color kTileOutline{0, 0, 0, 32};
// Color takes blue first, so this is opaque yellow.
constexpr Color kTileFootYellow{0, 255, 255, 255};

}  // namespace

int TexChangedEvent::eventType() {
    // The static makes registration happen once, at the first call.
    static const int index = registerEventType("button press");
    return index;
}

WTileAnimation::WTileAnimation(WWindow* parent, const Rect& rect, const String& imageName,
                               const EventCallback& onTexChanged)
    : WAnimation(parent, rect, imageName), onTexChanged_(onTexChanged) {
    TexChangedEvent::eventType();
}

WTileAnimation::~WTileAnimation() { onTexChanged_ = EventCallback(); }

void WTileAnimation::setTile(Tile* tile, TileData* tileData) {
    tile_ = Ref<Tile>::share(tile);
    tileData_ = Ref<TileData>::share(tileData);
    frame = 0;
    invalidate();
}

void WTileAnimation::draw(DrawContext& context) {
    const Rect whole(0, 0, width(), height());
    context.rect(whole, kBackground, 1, nullptr);
    if (style() != nullptr) style()->drawSunkenFrame(context, whole, false);
    if (!tile_ || !tileData_ || tileData_->frames().empty()) return;

    const auto& frames = tileData_->frames();
    const auto& offsets = tileData_->frameOffsets();
    // The unsigned cast keeps a negative frame number from giving a negative index: with 4 frames,
    // -1 becomes 4294967295 and picks frame 3.
    const std::uint32_t index = static_cast<std::uint32_t>(frame) % static_cast<std::uint32_t>(frames.size());
    if (ImageZAR* image = frames[index].get()) {
        TileFrameOffset offset;
        // Offsets wrap by their own count, so a list shorter than the frames is not overrun.
        if (!offsets.empty()) offset = offsets[static_cast<std::uint32_t>(frame) % offsets.size()];
        context.drawImage(image, Point(offset.x, offset.y), nullptr, nullptr);
        context.rect(Rect(0, 0, tile_->imageSize.x, tile_->imageSize.y), kTileOutline, 0, nullptr);
    }
    const Point foot = tile_->footPosition;
    WSpriteBox::drawBoundingBox(context, foot, tile_->size.x, tile_->size.y, tile_->size.z);
    context.setPixel(foot, kTileFootYellow, nullptr);
    context.ellipse(Rect(foot.x - 4, foot.y - 4, foot.x + 5, foot.y + 5), kTileFootYellow, false, nullptr);
}

void WTileAnimation::moveFoot(const Point& point) {
    // The tile changes before the event goes out, so a handler sees the new position. Without a
    // tile the event is still posted.
    if (tile_) tile_->footPosition = point;
    TexChangedEvent event(this, point.x, point.y);
    onTexChanged_.post(&event);
    invalidate();
}

bool WTileAnimation::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)button;
    (void)modifiers;
    moveFoot(point);
    captureMouse();
    return true;
}

bool WTileAnimation::onMouseMove(const Point& point, std::uint16_t modifiers) {
    (void)modifiers;
    // Movement without a press is left unhandled.
    if (!hasWindowFlag(kCaptured)) return false;
    moveFoot(point);
    return true;
}

bool WTileAnimation::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)point;
    (void)button;
    (void)modifiers;
    releaseMouse();
    return true;
}
