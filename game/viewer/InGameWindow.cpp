/*
 * Sorts window ids into those that leave the game view plain and those that do not, and reports an
 * open text pop-up or unplayed movies.
 */
#include "game/viewer/InGameWindow.h"

#include "common/TriggerActionState.h"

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

bool InGameWindow::waitsOnPlayer() { return !textPopupClosed() || !moviesPlayed(); }
