#pragma once
// The in-game main window as far as the triggers ask it: it is the World's
// game window (so it exists exactly when the World has a handler), it says
// whether the player is reading a dialogue or a text pop-up, and it owns the
// exit-check timer that the trigger manager starts once every trigger has
// finished. The screens themselves come with the in-game interface.

#include "engine/time/TimeManager.h"
#include "game/gui/WorldHandler.h"

class WGameMain : public WorldHandler {
public:
    /// The dialogue (speech) window is open.
    bool speechWindowOpen = false;
    /// A text pop-up is open.
    bool textPopupOpen = false;
    /// Once a second while it runs (period 0 while it does not).
    RepeatTimer exitCheckTimer;
};
