#pragma once
// The DirectDraw 7 display's own mouse cursor: before a frame is blitted to
// the screen it saves the back-buffer area under the pointer and draws the
// pointer onto the screen image; afterwards the saved area goes back.

#include <memory>

#include "engine/display/Cursor.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"
#include "platform/gfx/Gfx.h"

class DD7Display;

class DD7Cursor {
public:
    DD7Cursor(DD7Display* display, bool pageFlipping) : display_(display), pageFlipping_(pageFlipping) {}
    virtual ~DD7Cursor() = default;

    /// Saves the area under the picture and draws it at mouse - hotspot.
    virtual void draw(Point mouse);
    /// Puts the saved area back into the back buffer.
    virtual void restore();
    /// Takes the cursor's picture and hotspot (null: none); the saved area is made anew.
    virtual void setCursor(Cursor* cursor);

    Image* picture() const { return image_.get(); }
    Point hotspot() const { return hotspot_; }

private:
    struct Saved {
        Point position;
        Ref<Image> saveImage;
        std::shared_ptr<platform::gfx::Surface> saveSurface;
    };
    /// The picture's rectangle at the saved position, clipped to the screen image.
    Rect clippedArea() const;

    Saved front_;
    Saved back_;
    Ref<Image> image_;
    Point hotspot_;
    DD7Display* display_;
    bool pageFlipping_;
};
