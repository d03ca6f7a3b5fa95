/*
 * Moves, paints and flashes the windows that dialogs and panels are built from. A press outside a
 * draggable window calls flash, which a dialog overrides to count down colour changes of its title
 * bar on a timer; a left press inside captures the mouse, and moves then shift the window until
 * the release. A collapsible group keeps a content panel and its title controls as children and
 * switches between two heights by hiding and showing them.
 */
#include "engine/gui/WDialog.h"

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"

// ---- WDraggableWindow ------------------------------------------------------------

WDraggableWindow::WDraggableWindow(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}

WDraggableWindow::~WDraggableWindow() = default;

bool WDraggableWindow::onMousePress(const Point& point, std::uint8_t button, std::uint16_t) {
    if (!contains(point)) {
        flash();
        return true;
    }
    if (button == controls::kLeftButton) {
        captureMouse();
        grabPoint_ = point;
    }
    return true;
}

bool WDraggableWindow::onMouseMove(const Point& point, std::uint16_t) {
    // Both points are relative to the window, so their difference is how far it must move to bring
    // the grabbed spot back under the pointer. Grabbed at (10, 5) with the pointer now at (13, 9),
    // it moves by (3, 4). grabPoint_ stays as it is, because after the move the pointer is over it
    // again.
    if (hasWindowFlag(kCaptured)) moveBy(Point(point.x - grabPoint_.x, point.y - grabPoint_.y));
    return true;
}

bool WDraggableWindow::onMouseRelease(const Point&, std::uint8_t, std::uint16_t) {
    releaseMouse();
    return true;
}

void WDraggableWindow::onParentResized(const Point&) { keepInsideParent(); }

// ---- WBackground -----------------------------------------------------------------

WBackground::WBackground(WWindow* parent, const Rect& rect, Image* image)
    : WWindow(parent, rect), image_(Ref<Image>::share(image)) {
    setAttribute(kMouseTransparent, true);
    setColor(controls::styleOf(*this).color_panelFace);
}

WBackground::WBackground(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}

WBackground::~WBackground() = default;

void WBackground::draw(DrawContext& context) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    // An image with no area cannot be stepped over: the colour stands in for it.
    if (!image_ || image_->width() < 1 || image_->height() < 1) {
        context.rect(Rect(0, 0, w, h), Style::toColor(color()), 1, nullptr);
        return;
    }
    const std::int32_t iw = image_->width();
    const std::int32_t ih = image_->height();
    // The origin is negated so that the tile grid starts at the screen's corner, and neighbouring
    // backgrounds with the same image join without a seam.
    std::int32_t x0 = tileFromWindow ? 0 : -context.origin().x;
    std::int32_t y0 = tileFromWindow ? 0 : -context.origin().y;
    // Whole tiles that lie left of or above the window are skipped at once.
    if (x0 + iw < 0) x0 += (-(x0 + iw) + iw - 1) / iw * iw;
    // The division rounds up to whole tiles. With y0 = -100 and ih = 32 the first tile ends at
    // -68, (68 + 31) / 32 gives 3, and y0 becomes -4, a row that reaches into the window.
    if (y0 + ih < 0) y0 += (-(y0 + ih) + ih - 1) / ih * ih;
    for (std::int32_t y = y0; y <= h; y += ih) {
        for (std::int32_t x = x0; x <= w; x += iw) context.drawImage(image_.get(), Point(x, y), nullptr, nullptr);
    }
}

// ---- WDialog ---------------------------------------------------------------------

WDialog::WDialog(WWindow* parent, const Rect& rect, const String& title)
    : WDraggableWindow(parent, rect), flashTimer_(EventCallback(this, &WDialog::onFlashTimer)) {
    flashTimer_.due = currentTimeMs();
    WWindow::setText(title);
    const Style& style = controls::styleOf(*this);
    titleBar_ = new WBackground(this, Rect(0, 0, 0, 0));
    titleBar_->setColor(style.color_titlebarFill);
    titleText_ = new WText(this, Rect(0, 0, 0, 0), title, Style::kCentred);
    titleText_->setColor(style.color_titlebarText);
    flashCount_ = 0;
    WDialog::layout();
    // A dialog a person opens over a screen takes the keys at once: the
    // screen beneath must not act on the dialog's Escape (leave the game).
    focus();
}

WDialog::~WDialog() {
    // The callback points to this dialog, so the timer is stopped and the callback emptied before
    // the object goes.
    flashTimer_.stop();
    flashTimer_.callback = EventCallback();
}

void WDialog::draw(DrawContext& context) {
    controls::styleOf(*this).drawRaisedFrame(context, Rect(0, 0, width(), height()), true);
}

void WDialog::onTextChanged() {
    // titleText_ is null until the constructor has made it, and the constructor sets the window
    // text before that.
    if (titleText_ != nullptr) titleText_->setText(text());
}

void WDialog::layout() {
    const Rect bar(2, 2, width() - 2, 18);
    titleBar_->setRect(bar);
    titleText_->setRect(bar);
}

void WDialog::onExecute() { focus(); }

bool WDialog::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    if (key != controls::kEscapeKey) return WDraggableWindow::onKeyPress(key, character, modifiers);
    onEscape();
    return true;
}

void WDialog::onEscape() { tryClose(16); }

void WDialog::flash() {
    flashCount_ = kFlashChanges;
    flashTimer_.start(kFlashPeriodMs, false);
    invalidate();
}

// Picks the colour by parity: 9 shows the panel face, 8 the title bar fill, and so on down to 0,
// which leaves the normal fill. The tick after that returns at once and does not start the timer
// again.
void WDialog::onFlashTimer(TimerTickEvent*) {
    if (flashCount_ < 1) return;
    --flashCount_;
    flashTimer_.start(kFlashPeriodMs, false);
    const Style& style = controls::styleOf(*this);
    titleBar_->setColor(flashCount_ % 2 != 0 ? style.color_panelFace : style.color_titlebarFill);
}

// ---- WFrameWindow ----------------------------------------------------------------

WFrameWindow::WFrameWindow(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}

WFrameWindow::~WFrameWindow() = default;

void WFrameWindow::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_panelFace, true);
}

// ---- WPopupFrame -----------------------------------------------------------------

WPopupFrame::WPopupFrame(WWindow* parent, const Rect& rect, const String& title, bool fixed)
    : WWindow(parent, rect), savedHeight_(rect.bottom - rect.top), fixed_(fixed) {
    const std::int32_t w = width();
    const std::int32_t h = height();
    contentFrame_ = new WFrameWindow(this, Rect(2, kTitleHeight, w - 2, h - 19));
    // The two buttons cover the same strip with the same title, so at most one of them may be
    // visible. A fixed group starts with both hidden and a plain text in their place.
    collapseButton_ =
        new WButton(this, Rect(0, 0, w, kTitleHeight), EventCallback(this, &WPopupFrame::onCollapse), title);
    expandButton_ = new WButton(this, Rect(0, 0, w, kTitleHeight), EventCallback(this, &WPopupFrame::onExpand), title);
    expandButton_->hide();
    if (fixed_) {
        collapseButton_->hide();
        fixedTitle_ = new WText(this, Rect(18, 0, w - 2, kTitleHeight), "- " + title + " -", Style::kLeft);
        fixedTitle_->setColor(ColorVector(1.0f, 1.0f, 0.0f));
    }
}

WPopupFrame::~WPopupFrame() = default;

void WPopupFrame::draw(DrawContext& context) {
    Style& style = controls::styleOf(*this);
    style.fillRect(context, Rect(0, 0, width(), height()), style.color_panelFace, true);
}

// The early return protects savedHeight_: a second run would store the title height there and lose
// the height to return to. A group 200 high shrinks to 17, and expand brings back 200.
void WPopupFrame::collapse() {
    if (collapsed_) return;
    savedHeight_ = height();
    collapsed_ = true;
    contentFrame_->hide();
    // One title shows at a time: collapsed, a fixed group's title is the button that opens it.
    if (fixedTitle_ != nullptr) fixedTitle_->hide();
    expandButton_->show();
    collapseButton_->hide();
    setSize(Point(width(), kTitleHeight));
}

void WPopupFrame::expand() {
    if (!collapsed_) return;
    collapsed_ = false;
    // A group whose owner gave it no room for content (a bare heading) keeps
    // the frame hidden: it would lie below the title, outside the group.
    if (contentFrame_->rect().bottom <= savedHeight_) contentFrame_->show();
    expandButton_->hide();
    // An expanded fixed group shows its text title, and the collapse button stays hidden.
    if (fixedTitle_ != nullptr) {
        fixedTitle_->show();
    } else {
        collapseButton_->show();
    }
    setSize(Point(width(), savedHeight_));
}
