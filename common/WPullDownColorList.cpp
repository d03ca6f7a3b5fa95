/*
 * A swatch that opens a panel of colour rows and reports the choice. Each row carries the index of
 * its entry; a chosen row hands it back to onItemChosen, which stores it and posts the owner's
 * callback. The panel pointer is the shared state: while it is set, open does nothing, and both
 * handlers clear it.
 */
#include "common/WPullDownColorList.h"

#include "common/WColorItem.h"
#include "common/WImagePullDown.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WindowEvent.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"

WPullDownColorList::WPullDownColorList(WWindow* parent, const Rect& rect, const EventCallback& onChange)
    : WWindow(parent, rect), onChange_(onChange) {
    swatch_ = imageFormatManager().getImage(String("gui/misc/multiplayer_color"), true);
}

WPullDownColorList::~WPullDownColorList() = default;

void WPullDownColorList::draw(DrawContext& context) {
    // The empty check protects the indexing below. With colours present the selection is in range,
    // as each place that sets it resets it to 0 or checks it first.
    if (colors_.empty() || !swatch_) return;
    // The picture is shared through the cache: its shading is set at each draw.
    if (Palette* palette = swatch_->palette()) {
        palette->resetShading();
        palette->setColorScale(colors_[static_cast<std::size_t>(selected_)].color);
    }
    context.drawImage(swatch_.get(), Point(0, 0), nullptr, nullptr);
}

bool WPullDownColorList::onMousePress(const Point&, std::uint8_t, std::uint16_t) {
    if (!enabled) return true;
    controls::playSound(String("sound/game/BUTN_PullDown.wav"));
    open();
    return true;
}

void WPullDownColorList::setColors(const std::vector<ColourEntry>& colors) {
    colors_ = colors;
    // A shorter list could otherwise leave the old index past its end.
    selected_ = 0;
    invalidate();
}

void WPullDownColorList::setSelected(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= colors_.size()) return;
    selected_ = index;
    invalidate();
}

void WPullDownColorList::open() {
    if (dropList_ != nullptr) return;
    WImagePullDown* panel = WImagePullDown::openBelow(this, EventCallback(this, &WPullDownColorList::onDropClosed));
    // The pointer stays null here, so the next press tries again.
    if (panel == nullptr) return;
    dropList_ = panel;
    for (std::size_t i = 0; i < colors_.size(); ++i) {
        auto* row = new WColorItem(Point(0, kRowHeight), EventCallback(),
                                   EventCallback(this, &WPullDownColorList::onItemChosen));
        row->color = colors_[i].color;
        row->index = static_cast<std::int32_t>(i);
        row->inset = true;
        panel->placeItem(row);
    }
    panel->setSize(Point(WImagePullDown::kWidth, WImagePullDown::kHeight));
}

void WPullDownColorList::onItemChosen(WindowEvent* event) {
    const auto* row = event != nullptr ? dynamic_cast<const WColorItem*>(event->window) : nullptr;
    if (row == nullptr) return;
    // A row of an older list of colours may name an entry that is gone.
    if (row->index >= 0 && static_cast<std::size_t>(row->index) < colors_.size()) selected_ = row->index;
    invalidate();
    controls::playSound(String(controls::kTextClickSound));
    // Selection and pointer are settled before the callback is posted, so its handler reads the
    // new index. It is posted even when the same colour is chosen again.
    dropList_ = nullptr;
    postWindowEvent(onChange_);
}

// Without this, a panel closed with no choice would block open from then on.
void WPullDownColorList::onDropClosed(WindowEvent*) { dropList_ = nullptr; }
