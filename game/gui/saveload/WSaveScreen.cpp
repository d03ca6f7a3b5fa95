/*
 * Turns keys, a parent's resize and the cancel button into calls on the window: Enter reaches the
 * virtual onEnter, while Escape and cancel share one tryClose with the cancel result.
 */
#include "game/gui/saveload/WSaveScreen.h"

bool WSaveScreen::onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) {
    (void)character;
    (void)modifiers;
    if (key == kEnterKey) onEnter();
    if (key == kEscapeKey) tryClose(kResultCancel);
    return true;
}

void WSaveScreen::onParentResized(const Point& parentSize) {
    // In a 1024 x 768 parent an 800 x 600 screen lands at (112, 84); a smaller parent gives a
    // negative corner.
    const Point at((parentSize.x - width()) / 2, (parentSize.y - height()) / 2);
    setRect(Rect(at.x, at.y, at.x + width(), at.y + height()));
}

void WSaveScreen::onCancel(Event* event) {
    (void)event;
    tryClose(kResultCancel);
}
