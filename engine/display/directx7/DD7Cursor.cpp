/*
 * Paints a mouse cursor into the back buffer and takes it away again by putting back the pixels it
 * covered. draw saves the covered area into a surface of its own, then copies the cursor image
 * over it; restore blits the saved area back. Both work out the area from front_.position, so
 * restore has to run before the next draw moves it and before setCursor discards the saved pixels.
 */
#include "engine/display/directx7/DD7Cursor.h"

#include "engine/display/SurfaceImage.h"
#include "engine/display/directx7/DD7Display.h"

namespace gfx = platform::gfx;

void DD7Cursor::setCursor(Cursor* cursor) {
    image_.reset();
    if (cursor != nullptr && cursor->image() != nullptr) {
        hotspot_ = cursor->hotSpot();
        image_ = Ref<Image>::share(cursor->image());
    }
    // The save surface has the old image's size; the next draw makes a new one.
    front_.saveImage.reset();
    front_.saveSurface.reset();
    back_ = Saved();
}

Rect DD7Cursor::clippedArea() const {
    Image* screen = display_->getScreenImage();
    if (!image_ || screen == nullptr) return Rect();
    const Rect area(front_.position.x, front_.position.y, front_.position.x + image_->width(),
                    front_.position.y + image_->height());
    return area.intersected(screen->bounds());
}

void DD7Cursor::draw(Point mouse) {
    if (!image_) return;
    Image* screen = display_->getScreenImage();
    if (screen == nullptr || !display_->back()) return;
    if (!front_.saveImage || front_.saveImage->width() != image_->width() ||
        front_.saveImage->height() != image_->height()) {
        front_.saveImage.reset();
        gfx::SurfaceDesc desc;
        desc.flags = gfx::kSdCaps | gfx::kSdWidth | gfx::kSdHeight;
        desc.width = image_->width();
        desc.height = image_->height();
        desc.caps = gfx::kCapsOffscreenPlain;
        front_.saveSurface = display_->createSurface(desc, 1);
        if (!front_.saveSurface) return;
        front_.saveImage = makeSurfaceImage(front_.saveSurface, SurfaceGeneration::DirectDraw7);
    }
    front_.position = Point(mouse.x - hotspot_.x, mouse.y - hotspot_.y);
    const Rect area = clippedArea();
    if (area.isEmpty()) return;
    const gfx::Rect from{area.left, area.top, area.right, area.bottom};
    // With a 32 x 32 image at (-4, 10) the area is (0,10)-(28,42), kept at (4,0)-(32,32) of the
    // save surface.
    const gfx::Rect to{area.left - front_.position.x, area.top - front_.position.y, area.right - front_.position.x,
                       area.bottom - front_.position.y};
    // Saved before the cursor is copied, otherwise restore would put the cursor itself back.
    front_.saveSurface->blt(&to, display_->back().get(), &from, gfx::kBltWait);
    image_->copyTo(*screen, front_.position, nullptr, nullptr);
}

// Does nothing until a draw has made the save surface.
void DD7Cursor::restore() {
    if (!front_.saveImage || !front_.saveSurface || !display_->back()) return;
    const Rect area = clippedArea();
    if (area.isEmpty()) return;
    const gfx::Rect to{area.left, area.top, area.right, area.bottom};
    const gfx::Rect from{area.left - front_.position.x, area.top - front_.position.y, area.right - front_.position.x,
                         area.bottom - front_.position.y};
    display_->back()->blt(&to, front_.saveSurface.get(), &from, gfx::kBltWait);
}
