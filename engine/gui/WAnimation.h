#pragma once
// Small display controls: WAnimation shows one engine image at its top-left
// corner, WProgressBar a bar that fills from the left by a fraction.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/object/Ref.h"

class Image;
class ImageZAR;

class WAnimation : public WWindow {
public:
    /// Shows the image file, read directly (not through the image cache).
    WAnimation(WWindow* parent, const Rect& rect, const String& fileName);
    ~WAnimation() override;

    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }

    /// A file that cannot be read keeps the image shown.
    void loadImageFile(const String& fileName);
    /// Encodes a copy of the image; null keeps the image shown.
    void setImageFrom(Image* image);
    /// Shows the image itself (retained); null shows nothing.
    void setAnimation(ImageZAR* image);

    ImageZAR* image() const { return image_.get(); }

private:
    Ref<ImageZAR> image_;
};

class WProgressBar : public WWindow {
public:
    WProgressBar(WWindow* parent, const Rect& rect);
    ~WProgressBar() override;

    void draw(DrawContext& context) override;

    /// Limited to 0..1; repaints only when the filled width changes.
    void setProgress(float fraction);
    std::int32_t fillWidth() const { return fillWidth_; }

private:
    std::int32_t fillWidth_ = 0;
};
