/*
 * Carries game events to the player's main window and runs work that was put off until a timer
 * came due. Requests about an entity go through worldView() and are dropped when there is no view
 * or they concern a player other than the viewing one. The due flags link the last part:
 * runDueTimers clears them as it acts, and holdsTicks reads the exit flag and the movie state to
 * say whether ticks must wait.
 */
#include "game/gui/WGameMain.h"

#include "common/TriggerActionState.h"
#include "engine/file/LogStream.h"
#include "engine/sound/SoundManager.h"
#include "game/world/CampaignServices.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

/// The interface sounds' class.
constexpr std::int32_t kInterfaceSoundClass = 0;

}  // namespace

void WGameMain::playPlayerSound(Player* player, const String& path) {
    // Another machine's or a computer player's sounds are not heard here.
    if (player == nullptr || !player->isHuman()) return;
    soundManager().play(0, path, false, kInterfaceSoundClass);
}

void WGameMain::openKavdex() { openWindowId = 11; }

void WGameMain::openWindow(std::int32_t id) {
    constexpr std::int32_t kPlayerList = 14;
    // Of the in-game windows only the player list exists as a window yet.
    if (openWindowId == kPlayerList) showPlayerList(false);
    // The new id is stored between hiding the old list and showing the new one, so opening the
    // list while it is open hides it and shows it again.
    openWindowId = id;
    if (id == kPlayerList) showPlayerList(true);
}

void WGameMain::focusEntity(Player* player, EntityHandle entity) {
    const std::shared_ptr<GameWorldView> view = worldView();
    if (view == nullptr) return;
    // A null player stands for whoever is viewing; onMemberAlert, by contrast, drops a null
    // player.
    if (player != nullptr && player != view->viewingPlayer()) return;
    view->centreOnEntity(entity);
}

bool WGameMain::isEntityOnScreen(Player* player, EntityHandle entity) {
    const std::shared_ptr<GameWorldView> view = worldView();
    if (view == nullptr) return false;
    if (player != nullptr && player != view->viewingPlayer()) return false;
    return view->showsEntity(entity);
}

void WGameMain::onMemberAlert(Player* player, EntityHandle target, EntityHandle member) {
    const std::shared_ptr<GameWorldView> view = worldView();
    if (player == nullptr || view == nullptr || player != view->viewingPlayer()) return;
    getLogStream()->printf("Squad member %d:%d has spotted %d:%d\n", member.index, member.serial, target.index,
                           target.serial);
}

void WGameMain::closeGameWindow() {
    // Set before the hook runs, so holdsTicks already answers true inside it.
    closing = true;
    if (closeHook) closeHook();
}

void WGameMain::runDueTimers() {
    if (movieTimerDue) {
        movieTimerDue = false;
        showGameWindow();
        // This ends the wait for movies in holdsTicks, even when the queue is empty.
        moviesPlayed() = true;
        // The movie window comes with the movie player; until then the queue
        // is taken and noted, and nothing here changes the World.
        for (const String& movie : movieQueue()) {
            moviesTaken.push_back(movie);
            getLogStream()->printf("Movie %s queued for the movie window\n", movie.c_str());
        }
        movieQueue().clear();
    }
    if (worldMapExitDue) {
        worldMapExitDue = false;
        CampaignServices::get().exitToWorldMap();
    }
}

bool WGameMain::holdsTicks() {
    // Closing and a due exit hold ticks in multiplayer and replays too; a popup or unplayed movies
    // do so just in a single-player World that is not replaying.
    if (closing || worldMapExitDue) return true;
    if (theWorld == nullptr || theWorld->multiplayer != 0 || theWorld->replaying) return false;
    return textPopupOpen || !moviesPlayed();
}

Player* WGameMain::getViewingPlayer() {
    const std::shared_ptr<GameWorldView> view = worldView();
    return view != nullptr ? view->viewingPlayer() : nullptr;
}
