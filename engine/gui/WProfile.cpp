/*
 * Shows what share of the measured time each profiler section takes, as list rows with bars and as
 * dots in a graph. collectSections takes the sorted section pointers into sections_ and builds one
 * row for each in the same order, so an index means the same section in the list, in the graph and
 * in rowColor until the next sort. updateGraph has the profiler compute new shares and plots one
 * column from them; the rows pick up the same shares in their tick. A timer calls it every 500 ms,
 * and frame mode adds a call in each tickAll. The window's drawing and graph work is booked on
 * ownSection.
 */
#include "engine/gui/WProfile.h"

#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/GuiColour.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/profile/Profile.h"
#include "engine/style/Style.h"

namespace {

const Color kBlack(0, 0, 0, 255);
const Color kWhite(255, 255, 255, 255);

Rect grown(const Rect& r, std::int32_t by) { return Rect(r.left - by, r.top - by, r.right + by, r.bottom + by); }

}  // namespace

// ---- WProfileItem ----------------------------------------------------------------

WProfileItem::WProfileItem(Profile* profile, const ColorVector& color, const EventCallback& onSelect,
                           const EventCallback& onActivate)
    : WListItem(Point(0, kRowHeight), onSelect, onActivate), profile_(profile), color_(color) {}

WProfileItem::~WProfileItem() = default;

// Adding 0.5 before the cast rounds: a share of 0.126 becomes 13.1 and so 13. A change too small
// to move the whole percent causes no repaint.
void WProfileItem::tick() {
    const auto percent = static_cast<std::int32_t>(profile_->fraction() * 100.0f + 0.5f);
    if (percent == percent_) return;
    percent_ = percent;
    invalidate();
}

void WProfileItem::draw(DrawContext& context) {
    ProfileScope scope(&WProfile::ownSection());
    Style& style = controls::styleOf(*this);
    const std::int32_t w = width();
    const std::int32_t h = height();
    style.fillRect(context, Rect(0, 0, w, h), style.color_windowFill, true);
    ColorVector textColour = style.color_qelText;
    ColorVector barColour = color_;
    const bool selected = isSelected();
    if (selected) {
        style.fillRect(context, Rect(0, 0, w, h), style.color_selectionFill, true);
        textColour = style.color_selectionText;
        barColour = ColorVector(1.0f, 1.0f, 1.0f);
    }
    // A section that spent nothing is drawn dimmer.
    if (profile_->cycles() == 0) textColour = guicolour::scaled(textColour, 0.6f);
    // Multiplied before the division, as percent_ / 100 in integers would be 0 for anything below
    // 100. At 25 percent a row 200 wide has its bar end at 50.
    const std::int32_t barEnd = percent_ * w / 100;
    // A selected row's rest keeps the selection fill painted above, so it is only named here for
    // the text contrast and not filled again.
    const ColorVector restColour = selected ? style.color_selectionFill : guicolour::scaled(barColour, 0.25f);
    style.fillRect(context, Rect(0, 1, barEnd, h - 1), barColour, true);
    if (!selected) style.fillRect(context, Rect(barEnd, 1, w, h - 1), restColour, true);
    // Each text reads on the part of the row under its middle, the bar or the rest of the row.
    const auto readable = [&](std::int32_t left, const String& text) {
        // Without a font the text counts as 0 wide, and the test then falls on its left edge. With
        // a bar ending at 50, a name starting at 38 and 60 wide has its middle at 68 and is
        // matched against the rest colour.
        const std::int32_t wide = style.font_normal != nullptr ? style.font_normal->textSize(text).x : 0;
        return guicolour::readableOn(textColour, barEnd > left + wide / 2 ? barColour : restColour);
    };
    String share;
    share.format("%d%%", static_cast<int>(percent_));
    const Rect shareRect(1, 0, 32, h);
    const std::int32_t shareWide = style.font_normal != nullptr ? style.font_normal->textSize(share).x : 0;
    // The share is right-aligned, so its left edge has to be worked out from its width before
    // readable can find its middle.
    style.drawText(context, style.font_normal, readable(shareRect.right - shareWide, share), shareRect, share,
                   Style::kRight, false);
    const Rect nameRect(38, 0, w - 2, h);
    const String name = controls::fittedText(style.font_normal, profile_->name(), nameRect.right - nameRect.left);
    style.drawText(context, style.font_normal, readable(nameRect.left, name), nameRect, name, Style::kLeft, false);
}

// ---- WProfile --------------------------------------------------------------------

Profile& WProfile::ownSection() {
    // One section serves every open profiling window and its rows; it is built on the first call,
    // which the WProfile constructor makes before it gathers the sections.
    static Profile section("* Profiling Window", true);
    return section;
}

ColorVector WProfile::rowColor(std::size_t index) {
    static const ColorVector kColours[] = {ColorVector(1.0f, 0.0f, 0.0f), ColorVector(1.0f, 1.0f, 0.0f),
                                           ColorVector(0.0f, 1.0f, 0.0f), ColorVector(0.0f, 1.0f, 1.0f),
                                           ColorVector(0.0f, 0.0f, 1.0f)};
    // The 5 matches both the table and WProfile::kGraphed. If kGraphed grows alone, the extra
    // graph lines all come out in the same grey.
    return index < 5 ? kColours[index] : ColorVector(0.5f, 0.5f, 0.5f);
}

WProfile::WProfile(WWindow* parent)
    : WDialog(parent, Rect(0, 0, 430, 160), String("Profiling Window")),
      updateTimer_(EventCallback(this, &WProfile::onUpdateTimer)) {
    ownSection();
    centreInParent();
    const std::int32_t w = width();
    listBox_ = new WListBox(this, Rect(6, 23, 226, 153));
    graphRect_ = Rect(233, 23, w - 6, 153);
    // The image has exactly the size of graphRect_, so a graph column is also an x offset in that
    // rectangle. For a window 430 wide that is 191 by 130 pixels.
    graphImage_ = makeRef<Image32>(Point(graphRect_.right - graphRect_.left, graphRect_.bottom - graphRect_.top));
    graphImage_->rect(Rect(0, 0, graphImage_->width(), graphImage_->height()), kWhite, true, nullptr);
    new WButton(this, Rect(5, 3, 65, 17), EventCallback(this, &WProfile::onSort), String("Sort"));
    new WButton(this, Rect(70, 3, 130, 17), EventCallback(this, &WProfile::onReset), String("Reset"));
    new WButton(this, Rect(w - 65, 3, w - 5, 17), EventCallback(static_cast<WWindow*>(this), &WWindow::closeCancel),
                String("Close"));
    new WCheckBox(this, Rect(w - 130, 3, w - 70, 17), EventCallback(this, &WProfile::onFrameMode), String("Frame"),
                  false);
    frameMode_ = false;
    graphColumn_ = 0;
    collectSections();
    // Started last, when the list, the image and the sections that its handler works on are in
    // place.
    updateTimer_.start(kUpdatePeriodMs, true);
}

WProfile::~WProfile() {
    // The callback targets this window, so the timer is stopped and the callback emptied before
    // any member is destroyed.
    updateTimer_.stop();
    updateTimer_.callback = EventCallback();
}

void WProfile::collectSections() {
    // The order is a snapshot: shares that change later move the bars and dots, but rows and
    // colours keep their places until the next call. New rows start at 0 percent and get their
    // figure at their next tick.
    Profiler::sortedProfiles(sections_);
    std::vector<WListItem*> rows;
    rows.reserve(sections_.size());
    for (std::size_t i = 0; i < sections_.size(); ++i)
        rows.push_back(new WProfileItem(sections_[i], rowColor(i), EventCallback(), EventCallback()));
    listBox_->setItems(rows);
}

void WProfile::updateGraph() {
    ProfileScope scope(&ownSection());
    // Has to come before the plotting, since the dots below and the rows' tick both read
    // fraction().
    Profiler::computeFractions();
    Image32& graph = *graphImage_;
    const std::int32_t h = graph.height();
    // The column advances at the end of a call and wraps at the start of the next, so between
    // calls graphColumn_ can equal the width: with 191 columns it runs 190, 191, then 0.
    if (graphColumn_ >= graph.width()) graphColumn_ = 0;
    const std::int32_t column = graphColumn_;
    graph.rect(Rect(column, 0, column + 1, h), kBlack, true, nullptr);
    const std::size_t graphed = std::min(kGraphed, sections_.size());
    for (std::size_t i = 0; i < graphed; ++i) {
        // Large shares lie near the top: with h at 130, a share of 0.25 gives 97.5 and so row 97.
        // A share of 0 gives 130, one past the last row, which is why the clipped setter is used.
        const float y = static_cast<float>(h) - sections_[i]->fraction() * static_cast<float>(h);
        graph.setPixelClipped(Point(column, static_cast<std::int32_t>(y)), Style::toColor(rowColor(i)), nullptr);
    }
    // The selected section's dot is drawn after the coloured ones, so it wins where they meet, and
    // it also shows sections beyond the first five.
    const std::int32_t selected = listBox_->getSelectedIndex();
    if (selected >= 0 && static_cast<std::size_t>(selected) < sections_.size()) {
        const float y =
            static_cast<float>(h) - sections_[static_cast<std::size_t>(selected)]->fraction() * static_cast<float>(h);
        graph.setPixelClipped(Point(column, static_cast<std::int32_t>(y)), kWhite, nullptr);
    }
    ++graphColumn_;
    graph.rect(Rect(graphColumn_ + 1, 0, graphColumn_ + 2, h), kWhite, true, nullptr);
    invalidateRect(Rect(graphRect_.left + column, graphRect_.top, graphRect_.left + column + 2, graphRect_.top + h));
}

void WProfile::tickAll() {
    // The graph goes first so that rows ticked in the same frame read fresh shares;
    // Profiler::smooth waits until both have used this frame's figures.
    if (frameMode_) updateGraph();
    WDialog::tickAll();
    if (frameMode_) Profiler::smooth();
}

void WProfile::draw(DrawContext& context) {
    ProfileScope scope(&ownSection());
    WDialog::draw(context);
    Style& style = controls::styleOf(*this);
    style.drawSunkenFrame(context, grown(listBox_->rect(), 2), false);
    style.drawSunkenFrame(context, grown(graphRect_, 2), false);
    context.drawImage(graphImage_.get(), Point(graphRect_.left, graphRect_.top), nullptr, nullptr);
}

void WProfile::onSort(ButtonPressEvent*) { collectSections(); }

// Only the profiler's totals are cleared; the row order and the columns already plotted stay.
void WProfile::onReset(ButtonPressEvent*) { Profiler::resetTotals(); }

void WProfile::onFrameMode(CheckBoxChangeEvent* event) { frameMode_ = event->checked; }

void WProfile::onUpdateTimer(TimerTickEvent*) { updateGraph(); }
