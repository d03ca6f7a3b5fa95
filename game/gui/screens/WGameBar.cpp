#include "game/gui/screens/WGameBar.h"

#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/Style.h"

namespace {

constexpr const char* kGameBarBackground = "gui/back/game_bar_long";

/// The message list's place in the bar.
Rect messageListRect(const Point& size) { return Rect(size.x / 2 - 200, 8, size.x / 2 + 200, size.y - 8); }

}  // namespace

WGameBar::WGameBar(WWindow* parent, Client&, const Rect& rect) : WWindow(parent, rect) {
    background_ = imageFormatManager().getImage(String(kGameBarBackground), false);
    Font* font = style() != nullptr ? style()->font_console : nullptr;
    messages_ = new WTextList(this, messageListRect(Point(width(), height())), font);
}

WGameBar::~WGameBar() = default;

void WGameBar::draw(DrawContext& context) {
    const Rect all(0, 0, width(), height());
    if (background_ != nullptr)
        context.tile(background_.get(), all);
    else
        context.rect(all, Color(24, 32, 40, 255), 1, nullptr);
}

void WGameBar::onResized(const Point& size) {
    if (messages_ != nullptr) messages_->setRect(messageListRect(size));
    invalidate();
}

void WGameBar::toggleMapText() {
    minimapShown_ = !minimapShown_;
    soundManager().play(-1, String(minimapShown_ ? "sound/game/BUTN_InGameMap.wav" : "sound/game/BUTN_TextLog.wav"),
                        false, 0);
    if (messages_ == nullptr) return;
    if (minimapShown_) {
        messages_->hide();
    } else {
        messages_->show();
    }
}
