#pragma once
// A status icon over the game view: the warning-box picture with a label on
// it, clicked like any button.

#include "engine/gui/WButton.h"
#include "engine/object/Ref.h"

class Image;

class WEffectButton : public WButton {
public:
    /// Unframed, in the style's console font, the label centred in the colour.
    WEffectButton(WWindow* parent, const EventCallback& onPress, const ColorVector& textColor);
    ~WEffectButton() override;

    /// The picture, then the label over it.
    void draw(DrawContext& context) override;
    bool isTransparent() const override { return true; }
    /// Takes the picture by name; the icon takes its size when it loads.
    void setImage(const String& imageName);
    Image* image() const { return image_.get(); }

private:
    Ref<Image> image_;
};
