/*
 * Gives the toolkit's slider, check box and edit boxes the game's look. The slider uses its value
 * directly as a pixel position, the check box widens itself to hold a label beside its picture,
 * and the three edit boxes share one drawing function that only reads the box's text, scroll
 * offset, caret and flags.
 */
#include "common/WQELControls.h"

#include <algorithm>

#include "common/WQELText.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"

namespace {

Color withAlpha(const ColorVector& colour, std::uint8_t alpha) {
    Color c = Style::toColor(colour);
    c.a = alpha;
    return c;
}

}  // namespace

// ---- Slider ------------------------------------------------------------------------

WQELSlider::WQELSlider(WWindow* parent, const Point& position, float fraction, const EventCallback& onChange)
    : WHorizontalSlider(parent, position, kLength, 0, onChange) {
    knob_ = imageFormatManager().getImage(String("gui/misc/slider"), true);
    // Held to 0..1 first: a fraction from a settings file may be anything, and
    // converting one out of range to an integer is undefined.
    const float held = fraction >= 0.0f ? std::min(fraction, 1.0f) : 0.0f;
    // NaN fails the comparison above and becomes 0. A fraction of 0.5 gives 52, cut from 52.5.
    setValue(static_cast<std::int32_t>(static_cast<float>(kLength) * held));
    pressSound = "sound/game/BUTN_Slider.wav";
}

WQELSlider::~WQELSlider() = default;

void WQELSlider::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    // The groove starts 2 pixels in, so the 4 wide fallback knob is centred on its ends: value 0
    // spans 0 to 4 around 2, and value 105 spans 105 to 109 around 107.
    style.drawSunkenFrame(context, Rect(2, 3, kLength + 2, 6), false);
    const std::int32_t at = value();
    if (knob_) {
        context.drawImage(knob_.get(), Point(at, 0), nullptr, nullptr);
    } else {
        style.drawRaisedFrame(context, Rect(at, 0, at + 4, 10), true);
    }
}

// ---- Check box ------------------------------------------------------------------------

WQELCheckBox::WQELCheckBox(WWindow* parent, const Point& position, const EventCallback& onChange, const String& label,
                           bool checked)
    : WImageCheckBox(parent, position, onChange, String("gui/btn/check_up"), String("gui/btn/check_dn"), checked) {
    // Read before setSize widens the control; setText needs the bare box width again later. With a
    // box 16 wide and a text of 40 the control becomes 76 wide and the label runs from 26 to 76,
    // which is the text plus 10.
    boxSize_ = Point(width(), height());
    const std::int32_t w = boxSize_.x;
    const std::int32_t h = boxSize_.y;
    const std::int32_t t = labelWidth(label);
    setSize(Point(w + t + 20, h));
    caption_ = new WQELLiteText(this, Rect(w + 10, 0, w + t + 20, h), label, Style::kCentred);
    // The toolkit's box plays one of these as the button goes down.
    checkSound = kSound;
    uncheckSound = kSound;
}

WQELCheckBox::~WQELCheckBox() = default;

std::int32_t WQELCheckBox::labelWidth(const String& text) const {
    Font* font = controls::styleOf(*this).font_lite;
    return font != nullptr ? font->textSize(text).x : 0;
}

// Names WWindow's test outright, so that no narrower test of a class in between applies.
bool WQELCheckBox::contains(const Point& point) const { return WWindow::contains(point); }

void WQELCheckBox::setText(const String& text) {
    caption_->setText(text);
    const std::int32_t t = labelWidth(text);
    // The same sums as in the constructor. The label's left edge depends only on the box, so its
    // width alone changes.
    setWidth(boxSize_.x + t + 20);
    caption_->setWidth(t + 10);
}

// ---- Edit boxes ----------------------------------------------------------------------------

WQELEditBox::~WQELEditBox() = default;
WQELIntBox::~WQELIntBox() = default;
WQELFloatBox::~WQELFloatBox() = default;

// Paints in layers: ground, selection, text, caret. The order matters, as the selection is opaque
// and would hide its characters if drawn after them. Without a font only the ground is painted.
void drawConsoleEditBox(const WEditBox& box, DrawContext& context, bool darkGround) {
    const Style& style = controls::styleOf(box);
    const std::int32_t w = box.width();
    const std::int32_t h = box.height();
    if (darkGround) context.rect(Rect(0, 0, w, h), Color(0, 0, 0, 128), 1, nullptr);
    Font* font = box.font();
    if (font == nullptr) return;
    const String text = box.shownText();
    const auto length = static_cast<std::int32_t>(text.length());
    // Adds up the character widths from the first index up to, not including, the second. Both are
    // held to the text, so an index outside it never reads past the string.
    const auto widthOf = [&](std::int32_t from, std::int32_t to) {
        std::int32_t sum = 0;
        for (std::int32_t i = std::max(from, 0); i < std::min(to, length); ++i)
            sum += font->charSize(text[static_cast<std::uint32_t>(i)]).x;
        return sum;
    };
    const std::int32_t scroll = box.scrollOffset();
    // Equal positions mean no selection; otherwise either one may be the lower, depending on which
    // way it was made.
    if (box.caretPos() != box.anchorPos()) {
        const std::int32_t lo = std::min(box.caretPos(), box.anchorPos());
        const std::int32_t hi = std::max(box.caretPos(), box.anchorPos());
        // With the scroll offset, as the text is drawn: the selection stays on its characters.
        const std::int32_t x0 = scroll + widthOf(0, lo);
        const ColorVector dark(style.color_consoleGreen.r * 0.25f, style.color_consoleGreen.g * 0.25f,
                               style.color_consoleGreen.b * 0.25f);
        context.rect(Rect(x0, 0, x0 + widthOf(lo, hi), h), withAlpha(dark, 255), 1, nullptr);
    }
    // The colour is set on the font object itself, so it has to be set before each drawing.
    font->setColour(style.color_consoleGreen);
    const Rect clip(0, 0, w, h);
    context.drawText(Point(scroll, (h - font->getHeight()) / 2), font, text, &clip);
    if ((box.flags() & WEditBox::kCaretShown) == 0 || !box.hasState(WWindow::kInFocusPath)) return;
    const std::int32_t caret = scroll + widthOf(0, box.caretPos());
    if ((box.flags() & WEditBox::kInsertMode) == 0) {
        // At the end of the text no character lies under the caret, and a space lends the block
        // its width.
        const char under = box.caretPos() < length ? text[static_cast<std::uint32_t>(box.caretPos())] : ' ';
        context.rect(Rect(caret - 1, 0, caret - 1 + font->charSize(under).x, h), Color(0, 255, 0, 128), 1, nullptr);
    } else {
        // The bar is the one pixel left of the caret. At x = 0 that pixel lies outside the box, so
        // the bar reaches one further right to stay visible.
        context.rect(Rect(caret - 1, 0, caret == 0 ? caret + 1 : caret, h), Color(0, 255, 0, 255), 1, nullptr);
    }
}
