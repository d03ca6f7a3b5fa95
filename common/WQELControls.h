#pragma once
// The game's look for the toolkit's slider, check box and edit boxes: their
// own pictures and sounds, a label in the game's font, and edit boxes drawn
// as green console text without a frame. Input handling stays the toolkit's.

#include <cstdint>

#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WEditBox.h"
#include "engine/object/Ref.h"

class Image;
class WQELLiteText;

class WQELSlider : public WHorizontalSlider {
public:
    static constexpr std::int32_t kLength = 105;

    /// Starts at kLength times the fraction (held to 0..1), truncated.
    WQELSlider(WWindow* parent, const Point& position, float fraction, const EventCallback& onChange);
    ~WQELSlider() override;

    /// The sunken groove and the knob picture (a raised frame without it).
    void draw(DrawContext& context) override;

private:
    Ref<Image> knob_;
};

class WQELCheckBox : public WImageCheckBox {
public:
    static constexpr const char* kSound = "sound/game/BUTN_CheckBox.wav";

    WQELCheckBox(WWindow* parent, const Point& position, const EventCallback& onChange, const String& label,
                 bool checked);
    ~WQELCheckBox() override;

    /// The whole rectangle, label included: clicking the label toggles the box.
    bool contains(const Point& point) const override;
    /// The label's text; the box and the label take the new text's width.
    void setText(const String& text) override;

    WQELLiteText* caption() const { return caption_; }

private:
    /// Width of the text in "font_lite".
    std::int32_t labelWidth(const String& text) const;

    Point boxSize_;
    WQELLiteText* caption_ = nullptr;
};

/// Draws an edit box in the console look: no frame, no text margin, the
/// selection in dark green and the caret as a green block (overwrite) or bar
/// (insert); with darkGround the box is first filled half-transparent black.
void drawConsoleEditBox(const WEditBox& box, DrawContext& context, bool darkGround);

class WQELEditBox : public WEditBox {
public:
    using WEditBox::WEditBox;
    ~WQELEditBox() override;

    void draw(DrawContext& context) override { drawConsoleEditBox(*this, context, false); }
    bool isTransparent() const override { return true; }
};

class WQELIntBox : public WIntBox {
public:
    using WIntBox::WIntBox;
    ~WQELIntBox() override;

    void draw(DrawContext& context) override { drawConsoleEditBox(*this, context, true); }
    bool isTransparent() const override { return true; }
};

class WQELFloatBox : public WFloatBox {
public:
    using WFloatBox::WFloatBox;
    ~WQELFloatBox() override;

    void draw(DrawContext& context) override { drawConsoleEditBox(*this, context, true); }
    bool isTransparent() const override { return true; }
};
