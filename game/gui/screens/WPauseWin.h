#pragma once
// The pause window: a picture over the game with "paused" and "press any
// key". It takes the mouse and the keys, so the first click or key press
// closes it and reaches nothing else.

#include "engine/gui/WPicture.h"

class WPauseWin : public WPicture {
public:
    /// On the in-game main window, as large as the picture; it captures the mouse.
    explicit WPauseWin(WWindow* parent);
    ~WPauseWin() override;

    bool onMouseRelease(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;
    /// Gives the mouse back as soon as it closes, before its deletion.
    void onClose() override { releaseMouse(); }

private:
    /// Back to the game view, which closes this window and ends the pause.
    void resume();
};
