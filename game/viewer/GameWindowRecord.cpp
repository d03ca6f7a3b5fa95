/*
 * Stands in for the in-game window by keeping its state in plain fields and passing requests on.
 * Requests about the map go through a weakly held world view, locked anew in each call, so a
 * closed view makes them do nothing or answer false or null. The arming calls only set flags;
 * runDueTimers has to be called for those flags to take effect.
 */
#include "game/viewer/GameWindowRecord.h"

#include "common/TriggerActionState.h"
#include "engine/file/LogStream.h"
#include "engine/sound/SoundManager.h"
#include "game/world/Player.h"

void GameWindowRecord::openWindow(std::int32_t id) {
    // The old id is dealt with before it is overwritten. Opening 14 while 14 is open therefore
    // calls the player list hook with false, then with true.
    if (windowId == kPlayerList) showPlayerList(false);
    windowId = id;
    if (id == kPlayerList) showPlayerList(true);
}

void GameWindowRecord::startEncounterCheck() {
    // A period other than 0 means the timer was started already; starting it again would restart
    // its second.
    if (encounterTimer.period == 0) encounterTimer.start(1000, true);
}

void GameWindowRecord::focusEntity(Player* player, EntityHandle entity) {
    const std::shared_ptr<GameWorldView> view = worldView();
    if (view == nullptr) return;
    // A null player stands for whoever is viewing, so only a different player is turned away.
    if (player != nullptr && player != view->viewingPlayer()) return;
    view->centreOnEntity(entity);
}

bool GameWindowRecord::isEntityOnScreen(Player* player, EntityHandle entity) {
    const std::shared_ptr<GameWorldView> view = worldView();
    if (view == nullptr) return false;
    if (player != nullptr && player != view->viewingPlayer()) return false;
    return view->showsEntity(entity);
}

Player* GameWindowRecord::getViewingPlayer() {
    const std::shared_ptr<GameWorldView> view = worldView();
    return view != nullptr ? view->viewingPlayer() : nullptr;
}

void GameWindowRecord::playPlayerSound(Player* player, const String& path) {
    // Another machine's or a computer player's sounds are not heard here.
    if (player == nullptr || !player->isHuman()) return;
    constexpr std::int32_t kInterfaceSoundClass = 0;
    soundManager().play(0, path, false, kInterfaceSoundClass);
}

void GameWindowRecord::onMemberAlert(Player* player, EntityHandle target, EntityHandle member) {
    const std::shared_ptr<GameWorldView> view = worldView();
    // Unlike focusEntity, a null player is refused here.
    if (player == nullptr || view == nullptr || player != view->viewingPlayer()) return;
    getLogStream()->printf("Squad member %d:%d has spotted %d:%d\n", member.index, member.serial, target.index,
                           target.serial);
}

void GameWindowRecord::runDueTimers() {
    if (movieTimerDue) {
        movieTimerDue = false;
        showGameWindow();
        moviesPlayed() = true;
        // No movie window here: the queue is taken and noted, and nothing
        // here changes the World.
        for (const String& movie : movieQueue()) {
            moviesTaken.push_back(movie);
            getLogStream()->printf("Movie %s queued for the movie window\n", movie.c_str());
        }
        movieQueue().clear();
    }
    if (worldMapExitDue) {
        // Cleared before the hook runs, so an exit armed from inside the hook stays due for the
        // next call.
        worldMapExitDue = false;
        if (worldMapExitHook) worldMapExitHook();
    }
}
