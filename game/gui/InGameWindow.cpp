/*
 * Tells whether the current window is one of six that count as plain game view.
 */
#include "game/gui/InGameWindow.h"

bool InGameWindow::isPlainGameView() const {
    switch (currentWindowId()) {
        case kGameView:
        case kSquadEquip:
        case kGameMenu:
        case kSkillChooser:
        case kPause:
        case kPlayerList:
            return true;
        default:
            return false;
    }
}
