#pragma once
// Pictures: WPicture (one image centred in the window, optionally tinted; the
// base of most full-screen and panel windows) and the tiled frames that fill
// their area from one image: WTileWindow repeats it, WHorizTileWindow and
// WVertTileWindow stretch a bar out of two caps and a repeated middle.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Image;

class WPicture : public WWindow {
public:
    /// The image by name through the image cache; a picture takes every mouse event.
    WPicture(WWindow* parent, const Rect& rect, const String& imageName);
    /// At the position, as large as the image (0 x 0 without one).
    WPicture(WWindow* parent, const Point& position, const String& imageName);
    ~WPicture() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return transparent; }

    /// Replaces the image; with resize the window takes its size.
    void setImage(const String& imageName, bool resize);
    Image* image() const { return image_.get(); }

    /// Drawn in a colour between white and the console green.
    bool tinted = false;
    /// Lets the windows below show when painting.
    bool transparent = false;

protected:
    /// Where the image's corner lies in the window: centred in it.
    virtual Point imageOrigin() const;

    Ref<Image> image_;
};

class WTileWindow : public WPicture {
public:
    WTileWindow(WWindow* parent, const Rect& rect, const String& imageName);
    WTileWindow(WWindow* parent, const Point& position, const String& imageName);
    ~WTileWindow() override;

    void draw(DrawContext& context) override;
};

class WHorizTileWindow : public WTileWindow {
public:
    /// width pixels wide and as tall as the image.
    WHorizTileWindow(WWindow* parent, const Point& position, std::int32_t width, std::int32_t capWidth,
                     const String& imageName);
    ~WHorizTileWindow() override;

    void draw(DrawContext& context) override;
    std::int32_t capWidth() const { return capWidth_; }

private:
    std::int32_t capWidth_;
};

class WVertTileWindow : public WTileWindow {
public:
    /// As wide as the image and height pixels tall.
    WVertTileWindow(WWindow* parent, const Point& position, std::int32_t height, std::int32_t capHeight,
                    const String& imageName);
    ~WVertTileWindow() override;

    void draw(DrawContext& context) override;
    std::int32_t capHeight() const { return capHeight_; }

private:
    std::int32_t capHeight_;
};
