/*
 * Shows markup text in a window shrunk to the text's own extent. setText and showWrapped fill the
 * child text list and both end in place, which measures the layout, sizes the two windows and
 * shows the line. Separate timers hide, close and fade it; the fade lowers alpha, which draw
 * passes on to the text list.
 */
#include "game/gui/screens/WPopupLine.h"

#include <cstdio>

#include "engine/gui/ControlSupport.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/style/Style.h"

WPopupLine::WPopupLine(WWindow* parent)
    : WWindow(parent, Rect(0, 0, kTextWidth, 10)),
      text_(nullptr),
      closeTimer_(EventCallback(this, &WWindow::closeCancel)),
      hideTimer_(EventCallback(this, &WPopupLine::onHideTimer)),
      fadeTimer_(EventCallback(this, &WPopupLine::fadeStep)) {
    hide();
    setAttribute(kMouseTransparent, true);
    Font* font = style() != nullptr ? style()->font_consoleOutline : nullptr;
    text_ = new WTextList(this, Rect(0, 0, kTextWidth, 10), font);
    text_->setAttribute(kMouseTransparent, true);
}

WPopupLine::~WPopupLine() {
    // The callbacks point at this object, so they are cleared as well as stopped.
    for (RepeatTimer* timer : {&closeTimer_, &hideTimer_, &fadeTimer_}) {
        controls::stopTimer(*timer);
        timer->callback = EventCallback();
    }
}

void WPopupLine::draw(DrawContext& context) {
    text_->alpha = alpha;
    WWindow::draw(context);
}

void WPopupLine::setText(const String& text, const Point& at, std::uint32_t colour, bool centred) {
    markupSource_ = text;
    colour_ = colour;
    cancelHide();
    char tags[48];
    // The packed colour is written as a signed decimal, so 0xFFFFFFFF becomes <col:-1>.
    std::snprintf(tags, sizeof(tags), "%s<col:%d>", centred ? "<Jc>" : "<Jl>", static_cast<std::int32_t>(colour));
    text_->setText(String(tags) + text, 0);
    place(at, centred);
}

void WPopupLine::place(const Point& at, bool centred) {
    const MarkupLayout& layout = text_->markup();
    const std::int32_t left = layout.minAlignOffset();
    const std::int32_t h = layout.height();
    const std::int32_t w = layout.maxRight() - left + 1;
    text_->setRect(Rect(0, 0, textWidth_, h));
    if (centred) {
        // With a text width of 300, an anchor x of 400 and text spanning 120 to 179, w is 60 and
        // the window covers 370 to 430, centred on 400.
        setRect(Rect(at.x + left - textWidth_ / 2, at.y, at.x + left - textWidth_ / 2 + w, at.y + h));
    } else {
        setRect(Rect(at.x, at.y, at.x + w, at.y + h));
    }
    // Shifts the list left by the alignment offset, so the text begins at the window's edge
    // instead of being cut off.
    text_->moveTo(Point(centred ? -left : 0, 0));
    show();
}

void WPopupLine::showWrapped(const String& text, std::int32_t width, const Point& at) {
    markupSource_ = text;
    textWidth_ = width;
    // The layout wraps at the width it has when the text comes.
    text_->setRect(Rect(0, 0, width, text_->height()));
    // The append mode below would otherwise add to the old text.
    text_->markup().clear();
    text_->setText(text, WTextList::kAppendInPlace);
    place(at, false);
}

void WPopupLine::cancelHide() { controls::stopTimer(hideTimer_); }

void WPopupLine::hideAfter(std::uint32_t ms) {
    // A nonzero period marks a running timer.
    if (hideTimer_.period != 0) return;
    controls::restartTimer(hideTimer_, ms, false);
}

void WPopupLine::closeAfter(std::uint32_t ms) { controls::restartTimer(closeTimer_, ms, false); }

void WPopupLine::fadeOut() {
    controls::restartTimer(fadeTimer_, kFadeStepMs, true);
    // The first step is due at once.
    fadeTimer_.due = 0;
}

void WPopupLine::fadeStep(Event*) {
    if (alpha <= 0.0f) {
        controls::stopTimer(fadeTimer_);
        close(16);
        return;
    }
    alpha -= 0.5f;
    invalidate();
}

void WPopupLine::onHideTimer(Event*) {
    controls::stopTimer(hideTimer_);
    hide();
}
