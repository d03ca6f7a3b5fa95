#pragma once
// What follows a game started from the front end: a saved game chosen in it,
// the death, failure or victory screen with its music, or the menu the game
// was started from. The end screen stays until its music ends (or a while
// when no music plays) or a key or mouse press comes (after a short delay),
// then opens that menu. It hides the pointer while it shows.

#include <cstdint>

#include "engine/gui/WWindow.h"
#include "engine/image/Image.h"
#include "engine/object/Ref.h"
#include "engine/time/TimeManager.h"

class WEndScreen : public WWindow {
public:
    static constexpr std::int32_t kWidth = 800;
    static constexpr std::int32_t kHeight = 600;
    /// Input is ignored this long after the first draw.
    static constexpr std::uint32_t kInputDelayMs = 250;
    /// From a press (or the music's end) to the close.
    static constexpr std::uint32_t kCloseDelayMs = 10;
    /// How long the screen stays in a window when its music never plays (no
    /// sound); without a window it closes at once.
    static constexpr std::uint32_t kSilentShowMs = 8000;

    /// 800 x 600 on the GUI root, with the picture; hides the cursor.
    WEndScreen(WWindow* parent, const String& picture, bool fromSingle, bool fromTutorial);
    ~WEndScreen() override;

    void draw(DrawContext& context) override;
    /// Fades the music, shows the pointer again and opens the menu to return
    /// to; the result is ignored.
    void tryClose(std::int32_t result) override;
    /// Closes once the music has ended.
    void tick() override;
    bool onMousePress(const Point& point, std::uint8_t button, std::uint16_t modifiers) override;
    bool onKeyPress(std::uint8_t key, std::uint8_t character, std::uint16_t modifiers) override;

    void enableInput(Event* event);
    void onCloseTimer(Event* event);

    Image* picture() const { return picture_.get(); }
    bool inputEnabled() const { return inputEnabled_; }

private:
    /// A press after the delay arms the close timer (again).
    void armClose();

    Ref<Image> picture_;
    bool returnToTutorial_;
    bool returnToSingle_;
    RepeatTimer inputDelay_;
    RepeatTimer closeTimer_;
    bool inputEnabled_ = false;
    bool waitingForMusic_ = true;
    bool musicHeard_ = false;
    bool firstDrawn_ = false;
};

/// The screen after a game: starts a pending load (when no message came),
/// else the end screen of the outcome flags (death, then failure, then a
/// victory outside a campaign), else the menu; then shows the message in the
/// error box over it.
void returnFromGame(WWindow* parent, const String& message, bool fromSingle, bool fromTutorial);

/// The music and picture of the end screen the outcome flags ask for; false
/// when none does (no flag, or a victory while a campaign runs).
bool endScreenFor(String& music, String& picture);
