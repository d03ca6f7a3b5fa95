/*
 * Builds the game's drop-down list out of the toolkit's: a picture panel, its text rows and the
 * box that opens them. Opening the list creates a panel on the list's parent, records it as the
 * drop window and fills it with one row per entry. The rows and the panel report back through the
 * base list's onMenuChoice and onDropClosed.
 */
#include "common/WImagePullDown.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"

// ---- WImagePullDown --------------------------------------------------------------

WImagePullDown::WImagePullDown(WWindow* parent, const Rect& rect, const EventCallback& onClose)
    : WPullDown(parent, rect, onClose) {
    background_ = imageFormatManager().getImage(String("gui/misc/drop_down"), true);
    setPlacementStart(Point(kPlacementStart, kPlacementStart));
}

WImagePullDown::~WImagePullDown() = default;

void WImagePullDown::draw(DrawContext& context) {
    if (background_) context.drawImage(background_.get(), Point(0, 0), nullptr, nullptr);
}

WImagePullDown* WImagePullDown::openBelow(WWindow* list, const EventCallback& onClose) {
    if (list == nullptr || list->parent() == nullptr) return nullptr;
    // The list's rectangle is used as it stands, because the panel shares its parent. A list at
    // (20, 30, 160, 46) opens a panel at (20, 50, 160, 350).
    const Rect& box = list->rect();
    const std::int32_t top = box.bottom + kGap;
    return new WImagePullDown(list->parent(), Rect(box.left, top, box.left + kWidth, top + kHeight), onClose);
}

// ---- WQELPullDownItem ------------------------------------------------------------

WQELPullDownItem::WQELPullDownItem(const String& text, const EventCallback& onActivate)
    : WPullDownItem(Point(0, kRowHeight), nullptr, text, EventCallback(), onActivate, false) {}

WQELPullDownItem::~WQELPullDownItem() = default;

void WQELPullDownItem::draw(DrawContext& context) {
    // The colour is looked up at each draw, so the row keeps no hover state of its own.
    Style& style = controls::styleOf(*this);
    const ColorVector& colour = hasState(kHovered) ? style.color_consoleSelect : style.color_consoleGreen;
    style.drawText(context, style.font_normal, colour, Rect(8, 1, width(), height() - 1), itemText(), 0, false);
}

// ---- WQELPullDownList ------------------------------------------------------------

WQELPullDownList::WQELPullDownList(WWindow* parent, const Rect& rect, const EventCallback& onChange, bool background)
    : WPullDownList(parent, rect, onChange), background_(background) {
    removeButton();
    label()->setColor(controls::styleOf(*this).color_consoleGreen);
}

WQELPullDownList::~WQELPullDownList() = default;

void WQELPullDownList::draw(DrawContext& context) {
    if (background_) context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 128), 1, nullptr);
}

void WQELPullDownList::open() {
    // The recorded drop window is the guard against a second panel over the first.
    if (dropWindow() != nullptr) return;
    WImagePullDown* panel = WImagePullDown::openBelow(this, EventCallback(this, &WPullDownList::onDropClosed));
    // A list without a parent gets no panel, and nothing is recorded.
    if (panel == nullptr) return;
    setDropWindow(panel);
    for (const String& entry : entries())
        panel->placeItem(new WQELPullDownItem(entry, EventCallback(this, &WPullDownList::onMenuChoice)));
    // Set after the rows are placed, so the panel ends at its fixed size whatever the number of
    // entries.
    panel->setSize(Point(WImagePullDown::kWidth, WImagePullDown::kHeight));
}
