#include "game/gui/WGameMain.h"

#include "engine/file/LogStream.h"
#include "engine/sound/SoundManager.h"
#include "game/world/Player.h"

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
    openWindowId = id;
    if (id == kPlayerList) showPlayerList(true);
}

void WGameMain::focusEntity(Player* player, EntityHandle entity) {
    const std::shared_ptr<GameWorldView> view = worldView();
    if (view == nullptr) return;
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
