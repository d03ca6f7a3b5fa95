#include "common/WCDScreen.h"

#include "common/WQELMessageBox.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"

WCDScreen::WCDScreen(WWindow* parent, const String& pictureName)
    : WWindow(parent, Rect(0, 0, DiscPrompt::kScreenWidth, DiscPrompt::kScreenHeight)) {
    picture_ = imageFormatManager().getImage(pictureName, false);
    centre();
}

WCDScreen::~WCDScreen() = default;

void WCDScreen::centre() {
    if (const WWindow* owner = parent()) {
        moveTo(Point(DiscPrompt::centred(owner->width(), width()), DiscPrompt::centred(owner->height(), height())));
    }
}

void WCDScreen::onParentResized(const Point&) { centre(); }

void WCDScreen::draw(DrawContext& context) {
    // The screen stands for the whole view: the menu it was asked from does
    // not show around a picture smaller than it, nor where there is none.
    context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 255), 1, nullptr);
    if (picture_) context.drawImage(picture_.get(), Point(0, 0), nullptr, nullptr);
}

std::int32_t GameDiscPrompt::ask(WWindow* parent, std::int32_t disc, const String& message) {
    if (parent == nullptr) return kCancel;
    auto* screen = new WCDScreen(parent, picturePath(disc));
    const std::int32_t answer = qelMessageBox(screen, message, qelbox::kOk | qelbox::kCancel, Point(kBoxX, kBoxY));
    screen->close(kCancel);
    return answer;
}

GameDiscPrompt& gameDiscPrompt() {
    static GameDiscPrompt prompt;
    return prompt;
}
