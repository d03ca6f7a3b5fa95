/*
 * Shows a range of height levels as rows, lets the mouse choose, scroll, zoom and hide them, and
 * reports through one callback. The chosen level is base_ + index_, where base_ is the level of
 * the bottom row and index_ counts rows upward from it; count_ is the number of rows in view.
 * Handlers change these values, and rowStep gives drawing and picking the same spacing, so a press
 * lands on the row drawn there. Whether a level is shown is kept in the world's map, which
 * flipLevel writes and draw reads.
 */
#include "editor/WHeightSlider.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/WindowEvent.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "game/world/World.h"

namespace {

// Entries must rise by firstLevel, since heightBandColor keeps the last one that matches. The
// first entry starts at the lowest 32-bit value, so no level falls outside the table.
struct HeightBand {
    std::int32_t firstLevel;
    std::uint8_t red, green, blue;
};

// Each band from its first level up to the next band's.
constexpr std::array<HeightBand, 13> kHeightBands{{{-2147483647 - 1, 94, 94, 255},
                                                   {63, 94, 255, 94},
                                                   {76, 94, 255, 255},
                                                   {89, 255, 255, 94},
                                                   {102, 94, 175, 255},
                                                   {115, 175, 255, 94},
                                                   {128, 94, 255, 175},
                                                   {141, 255, 175, 94},
                                                   {154, 187, 187, 255},
                                                   {167, 187, 255, 187},
                                                   {180, 187, 255, 255},
                                                   {193, 255, 255, 187},
                                                   {206, 224, 255, 224}}};

std::array<ColorVector, 13> buildBandColours() {
    std::array<ColorVector, 13> colours{};
    for (std::size_t i = 0; i < kHeightBands.size(); ++i) {
        const float r = static_cast<float>(kHeightBands[i].red) / 255.0f;
        const float g = static_cast<float>(kHeightBands[i].green) / 255.0f;
        const float b = static_cast<float>(kHeightBands[i].blue) / 255.0f;
        // Drawing only: the World never sees these.
        const float length = std::sqrt(r * r + g * g + b * b);
        // Scaled to unit length, so the bands differ in hue more than in strength: 94, 94, 255
        // becomes about 0.33, 0.33, 0.89. No entry is black, so the length is never zero.
        colours[i] = ColorVector(r / length, g / length, b / length);
    }
    return colours;
}

/// The slider's band edges, top band first; each band takes its lower edge's colour.
constexpr std::array<std::int32_t, 12> kSliderBandEdges{207, 194, 181, 168, 155, 142, 129, 116, 103, 90, 77, 64};

}  // namespace

// The colours are built once, on the first call. Level 100 passes the starts 63, 76 and 89 but not
// 102, so it takes the band that starts at 89.
ColorVector heightBandColor(std::int32_t level) {
    static const std::array<ColorVector, 13> colours = buildBandColours();
    std::size_t band = 0;
    for (std::size_t i = 1; i < kHeightBands.size(); ++i) {
        if (level >= kHeightBands[i].firstLevel) band = i;
    }
    return colours[band];
}

WHeightSlider::WHeightSlider(WWindow* parent, const Rect& rect, const EventCallback& onChange)
    : WWindow(parent, rect), onChange_(onChange) {
    setAttribute(kConsumesMouse, true);
    // With base_ at 110 this selects row 18.
    setLevel(128);
}

WHeightSlider::~WHeightSlider() = default;

void WHeightSlider::setLevel(std::int32_t level) {
    // The level asked for may not be the one selected: with 80 rows from 110, level 200 gives row
    // 79, which is level 189.
    index_ = std::max(std::min(level - base_, count_ - 1), 0);
    notify();
    invalidate();
}

void WHeightSlider::showLevel(std::int32_t level) {
    if (level < base_ || level >= base_ + count_) {
        // A quarter of the window below it, so what stands on it shows too.
        base_ = std::max(level - count_ / 4, 0);
        // The exact base must follow, or the next scroll drag would jump back to where the last
        // one ended.
        baseExact_ = static_cast<float>(base_);
    }
    setLevel(level);
}

// One step more than there are rows, which keeps the top row's line a step below the upper edge. A
// height of 810 with 80 rows gives 10 pixels.
float WHeightSlider::rowStep() const { return static_cast<float>(height()) / static_cast<float>(count_ + 1); }

std::int32_t WHeightSlider::rowAt(std::int32_t y) const {
    const float step = rowStep();
    if (step <= 0.0f) return 0;
    // Row i has its line i + 1 steps above the bottom, and taking off a half gives it half a step
    // on either side. At height 810 and step 10, y 620 gives 19 - 0.5, cut to row 18. The clamp
    // below covers points dragged outside the window.
    const auto row = static_cast<std::int32_t>(static_cast<float>(height() - y) / step - 0.5f);
    return std::max(std::min(row, count_ - 1), 0);
}

// Sent for a newly chosen level and also after visibility flips, which leave getLevel as it was.
void WHeightSlider::notify() {
    WindowEvent event(this);
    onChange_.post(&event);
}

void WHeightSlider::flipLevel(std::int32_t level) {
    if (theWorld == nullptr) return;
    MapManager& map = theWorld->map;
    // Any nonzero value counts as shown and becomes 0. A second flip undoes the first, so a range
    // drag must flip a level only once.
    map.setLevelVisibility(level, map.getLevelVisibility(level) == 0 ? 1 : 0);
    map.setListsChanged(true);
}

bool WHeightSlider::onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)modifiers;
    lastX_ = point.x;
    lastY_ = point.y;
    const bool space = isKeyDown(kSpaceKey);
    if (button == 1) {
        captureMouse();
        // With space held the press only starts a scroll, so the chosen row stays.
        if (!space) {
            index_ = rowAt(point.y);
            notify();
            invalidate();
        }
    } else if (button == 2) {
        // Cleared on each right press, because the release reads it to tell a zoom from a range
        // flip; a zoom must not flip levels from an old anchor.
        zooming_ = false;
        if (space) {
            zooming_ = true;
            captureMouse();
        } else {
            const std::int32_t level = base_ + rowAt(point.y);
            anchorLevel_ = level;
            flipLevel(level);
            notify();
            invalidate();
        }
    }
    return true;
}

bool WHeightSlider::onMouseMove(const Point& point, std::uint16_t modifiers) {
    (void)modifiers;
    // Drags count only while the mouse is captured. Buttons and space are read again on each move,
    // so a left drag can change between choosing and scrolling midway.
    if (!hasWindowFlag(kCaptured)) return true;
    const bool space = isKeyDown(kSpaceKey);
    const float h = static_cast<float>(height());
    if (isKeyDown(kLeftButtonKey) && space) {
        // Dragging over the full height scrolls by count_ levels, and the rows follow the pointer.
        // At height 800 with 80 rows, 5 pixels add 0.5: the first such move from 110 leaves base_
        // at 110, the second makes it 111.
        if (h > 0.0f) baseExact_ += static_cast<float>(point.y - lastY_) * static_cast<float>(count_) / h;
        base_ = static_cast<std::int32_t>(baseExact_);
        if (base_ < 0) {
            base_ = 0;
            baseExact_ = 0.0f;
        }
        invalidate();
    } else if (isKeyDown(kLeftButtonKey)) {
        index_ = rowAt(point.y);
        notify();
        invalidate();
    } else if (isKeyDown(kRightButtonKey) && space) {
        // Moving down shows more rows, moving up fewer. From 80 rows, 10 pixels down give 96 and
        // 10 pixels up give 66. Dividing by the same factor makes an equal move back cancel out,
        // and the divisor is never below 1.
        const std::int32_t d = point.y - lastY_;
        if (d > 0)
            countExact_ *= 1.0f + 0.02f * static_cast<float>(d);
        else
            countExact_ /= 1.0f - 0.02f * static_cast<float>(d);
        // The exact count keeps its fraction, so a slow drag adds up; only a clamp resets it.
        count_ = static_cast<std::int32_t>(countExact_);
        // Leaves roughly three pixels for a row. The minimum is tested last and wins, so a window
        // under 45 pixels high still gets 15 rows.
        const std::int32_t most = height() / 3;
        if (count_ >= most) {
            count_ = most;
            countExact_ = static_cast<float>(count_);
        }
        if (count_ < kMinRows) {
            count_ = kMinRows;
            countExact_ = static_cast<float>(count_);
        }
        invalidate();
    }
    lastX_ = point.x;
    lastY_ = point.y;
    return true;
}

bool WHeightSlider::onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) {
    (void)modifiers;
    releaseMouse();
    if (button != 2 || zooming_) return true;
    // From anchor 130, a release at 133 flips 131 to 133, and one at 127 flips 127 to 129. A
    // release on the anchor's own level flips nothing more.
    const std::int32_t level = base_ + rowAt(point.y);
    // The press flipped the anchor itself: the rest of the range follows once.
    if (level > anchorLevel_) {
        for (std::int32_t l = anchorLevel_ + 1; l <= level; ++l) flipLevel(l);
    } else if (level < anchorLevel_) {
        for (std::int32_t l = level; l <= anchorLevel_ - 1; ++l) flipLevel(l);
    }
    notify();
    invalidate();
    return true;
}

bool WHeightSlider::onMouseWheel(const Point& point, float delta, std::uint16_t modifiers) {
    (void)point, (void)modifiers;
    // The delta counts in levels, and setLevel stops at the first and last row in view, so the
    // wheel does not scroll.
    setLevel(static_cast<std::int32_t>(static_cast<float>(getLevel()) + delta));
    return true;
}

void WHeightSlider::draw(DrawContext& context) {
    Style* drawStyle = style();
    const std::int32_t w = width();
    const std::int32_t h = height();
    const float step = rowStep();
    const auto bandEdge = [&](std::int32_t threshold) {
        // An edge lies on the line of the level below it, the first of its band. At height 810,
        // base 110 and step 10, edge 129 falls at y 620, as does the line of level 128 in row 18.
        return h - static_cast<std::int32_t>(static_cast<float>(threshold - base_) * step);
    };
    if (drawStyle != nullptr) {
        std::int32_t top = 2;
        for (const std::int32_t threshold : kSliderBandEdges) {
            const std::int32_t bottom = bandEdge(threshold);
            drawStyle->fillRect(context, Rect(2, top, w - 2, bottom), heightBandColor(threshold), true);
            top = bottom;
        }
        // What remains below the last edge belongs to the lowest band, which level 0 stands for.
        drawStyle->fillRect(context, Rect(2, top, w - 2, h - 2), heightBandColor(0), true);
    }
    const Color black(0, 0, 0, 255);
    const auto rowY = [&](std::int32_t i) {
        return static_cast<std::int32_t>(static_cast<float>(h) - static_cast<float>(i + 1) * step);
    };
    for (std::int32_t i = 0; i < count_; ++i)
        context.line(Point(2, rowY(i)), Point(i == index_ ? w - 3 : 5, rowY(i)), black, nullptr);
    if (drawStyle != nullptr) {
        // Labels sit on plates of their own, drawn over the bands and the row
        // lines: an edge between two bands or the chosen row's line never runs through their digits.
        for (std::int32_t i = 0; i < count_; ++i) {
            if (theWorld == nullptr || theWorld->map.getLevelVisibility(base_ + i + 1) != 0) continue;
            // This turn marks level base_ + i + 1, whose line is i + 2 steps up. At height 810 and
            // step 10, i = 17 stands for the line at 620, and the mark's middle comes to about
            // 625.
            const auto markY =
                static_cast<std::int32_t>(static_cast<float>(h) - (static_cast<float>(i) + 2.3f) * step - 2.0f);
            drawLabel(context, *drawStyle, String("X"), ColorVector(0.0f, 0.0f, 0.0f), Point(2, markY + 10), false);
        }
        // Zooming in lowers count_ without moving index_, so the chosen row can lie above the rows
        // in view and then gets no label.
        if (index_ >= 0 && index_ < count_) {
            const std::int32_t level = base_ + index_;
            char label[16];
            // The sign is left to the colour: level 120 reads 8 in dark red, level 136 reads 8 in
            // black.
            std::snprintf(label, sizeof label, "%d", std::abs(level - 128));
            const ColorVector colour = level < 128 ? ColorVector(0.75f, 0.0f, 0.0f) : ColorVector(0.0f, 0.0f, 0.0f);
            drawLabel(context, *drawStyle, String(label), colour, Point(w - 2, rowY(index_)), true);
        }
    }
    if (drawStyle != nullptr) drawStyle->drawSunkenFrame(context, Rect(0, 0, w, h), false);
}

void WHeightSlider::drawLabel(DrawContext& context, Style& look, const String& text, const ColorVector& colour,
                              Point at, bool fromTheRight) {
    Font* font = look.font_normal;
    if (font == nullptr) return;
    const Point size = font->textSize(text);
    // A pixel of plate round the text's box, whose middle row is at the point.
    const std::int32_t left = fromTheRight ? at.x - size.x - 2 : at.x;
    // Near the top the plate is pushed down to stay inside the frame; near the bottom it is cut
    // short instead.
    const std::int32_t top = std::max(at.y - size.y / 2 - 1, 2);
    const Rect plate(left, top, left + size.x + 2, std::min(top + size.y + 2, height() - 2));
    context.rect(plate, kLabelPlate, 1, nullptr);
    look.drawText(context, font, colour, Rect(plate.left + 1, plate.top + 1, plate.right - 1, plate.bottom - 1), text,
                  Style::kLeft, false);
}
