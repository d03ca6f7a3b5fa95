#pragma once
// What the options window and its pages share: their interface texts, and
// the in-game main window when a mission is running.

#include "common/Language.h"
#include "engine/string/String.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"

namespace optionspage {

/// Pages sit below the tab strip of the window.
inline constexpr std::int32_t kPageTop = 57;

inline String text(const char* key) { return Language::interfaceTexts.Find(String(key)); }

/// The game main window of the running mission; null on the title menu and the world map.
inline InGameWindow* runningGameWindow() {
    if (theWorld == nullptr || theWorld->handler == nullptr) return nullptr;
    return theWorld->handler->inGameWindow();
}

/// Repaints the game view so that a render switch shows at once.
void repaintGameWindow();

}  // namespace optionspage
