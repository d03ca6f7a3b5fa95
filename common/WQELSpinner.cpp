/*
 * Draws a fixed-width number from a strip of glyph cells and can make its changing digits roll
 * briefly. Two strings carry the state: one is what draw paints, the other is what the display
 * settles to. A direct set writes both, while a roll puts markers in the painted one and lets the
 * timer callback copy the settled one over it.
 */
#include "common/WQELSpinner.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"

namespace {

/// Makes the first setValue take effect whatever it shows.
constexpr std::int32_t kNoValue = -764999;
/// The most digits a spinner pads to; a wider request would only make a huge window.
constexpr std::int32_t kMaxDigits = 32;
constexpr std::int32_t kRollFirstCell = 10;
constexpr std::int32_t kMinusCell = 13;

/// Shared by every spinner, so neighbouring rolling digits show different frames.
std::uint32_t rollFrameCounter = 0;

}  // namespace

// The placeholder value lets the closing setValue(0) get past its equality test. Each digit takes
// a cell plus 2 pixels: a 140-pixel strip has 10-pixel cells, so three digits are 36 wide.
WQELSpinner::WQELSpinner(WWindow* parent, const Point& position, std::int32_t digits, const String& glyphStrip)
    : WWindow(parent, Rect()),
      value_(kNoValue),
      rollTimer_(EventCallback(this, &WQELSpinner::onRoll)),
      digits_(digits < 0            ? 0
              : digits > kMaxDigits ? kMaxDigits
                                    : digits) {
    glyphs_ = imageFormatManager().getImage(glyphStrip, true);
    moveTo(position);
    if (glyphs_) setSize(Point((glyphs_->width() / kCells + 2) * digits_, glyphs_->height()));
    setColor(ColorVector(1.0f, 1.0f, 1.0f));
    setValue(0);
}

WQELSpinner::~WQELSpinner() { controls::stopTimer(rollTimer_); }

// Zero-pads to the digit count, the minus sign included: with 3 digits, 7 gives "007" and -5 gives
// "-05". A longer number is not cut.
String WQELSpinner::format(std::int32_t value) const {
    String text;
    text.format("%0*d", static_cast<int>(digits_), static_cast<int>(value));
    return text;
}

void WQELSpinner::setValue(std::int32_t value) {
    if (value == value_ && !dashes_) return;
    value_ = value;
    dashes_ = false;
    shownText_ = format(value);
    valueText_ = shownText_;
    invalidate();
}

void WQELSpinner::rollTo(std::int32_t value) {
    if (value == value_) {
        if (dashes_) setValue(value);
        return;
    }
    // Start from the settled text, not the painted one, which may still hold markers from an
    // unfinished roll. This must precede the new format below.
    shownText_ = valueText_;
    value_ = value;
    dashes_ = false;
    valueText_ = format(value);
    std::int32_t oldAt = static_cast<std::int32_t>(shownText_.length()) - 1;
    std::int32_t newAt = static_cast<std::int32_t>(valueText_.length()) - 1;
    // Compared from the right so that units meet units even when the lengths differ. 099 to 100
    // paints "<>>"; equal digits stay as they are.
    for (; oldAt >= 0 && newAt >= 0; --oldAt, --newAt) {
        const char before = shownText_[static_cast<std::uint32_t>(oldAt)];
        const char after = valueText_[static_cast<std::uint32_t>(newAt)];
        if (after < before) {
            shownText_[static_cast<std::uint32_t>(oldAt)] = '>';
        } else if (after > before) {
            shownText_[static_cast<std::uint32_t>(oldAt)] = '<';
        }
    }
    controls::restartTimer(rollTimer_, kRollMs, false);
    invalidate();
}

void WQELSpinner::showDashes() {
    String dashes;
    for (std::int32_t i = 0; i < digits_; ++i) dashes += "-";
    if (shownText_ == dashes) return;
    shownText_ = dashes;
    // The settled text gets the dashes too, or a roll still pending would bring the number back.
    valueText_ = dashes;
    dashes_ = true;
    invalidate();
}

void WQELSpinner::onRoll(TimerTickEvent*) {
    shownText_ = valueText_;
    invalidate();
}

void WQELSpinner::draw(DrawContext& context) {
    if (!glyphs_) return;
    const std::int32_t cellWidth = glyphs_->width() / kCells;
    if (Palette* palette = glyphs_->palette()) {
        palette->resetShading();
        palette->setColorScale(color());
    }
    const auto count = static_cast<std::int32_t>(shownText_.length());
    for (std::int32_t k = 0; k < count; ++k) {
        const char c = shownText_[static_cast<std::uint32_t>(count - 1 - k)];
        std::int32_t cell = -1;
        if (c >= '0' && c <= '9') {
            cell = c - '0';
        } else if (c == '-') {
            cell = kMinusCell;
        } else if (c == '<' || c == '>') {
            cell = kRollFirstCell + static_cast<std::int32_t>(rollFrameCounter++ % 3);
        }
        if (cell < 0) continue;
        const Rect source(cell * cellWidth, 0, cell * cellWidth + cellWidth, glyphs_->height());
        // Placed from the right edge: with 10-pixel cells and a width of 36, the digits start at
        // 26, 14 and 2.
        context.drawImage(glyphs_.get(), Point(width() - cellWidth - k * (cellWidth + 2), 0), &source, nullptr);
    }
}
