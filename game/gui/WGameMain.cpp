#include "game/gui/WGameMain.h"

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
