// The key actions' helpers that order the squad: every order goes out as a
// queued command, so a replay and every peer see the same game.
#include "engine/window/KeyState.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/world/World.h"

namespace {

/// Orders of the turn and its combat.
constexpr std::uint8_t kEndCharacterTurnOpcode = 13;
constexpr std::uint8_t kEndTurnBasedOpcode = 30;
constexpr std::uint8_t kStartTurnBasedOpcode = 31;
constexpr std::uint8_t kEndSquadTurnOpcode = 34;

}  // namespace

void WGameMain::endTurn(bool squad) {
    if (theWorld == nullptr) return;
    if (theWorld->turnMode != 0 && !client.isLocalPlayer(theWorld->currentTurnPlayer())) return;
    if (squad) {
        EntityHandle turnEntity;
        client.queueSimpleCommand(theWorld->currentTurnEntity(turnEntity), kEndSquadTurnOpcode);
        return;
    }
    for (Entity* unit : worldView->selectedMembers(true))
        client.queueSimpleCommand(unit->getHandle(), kEndCharacterTurnOpcode);
}

void WGameMain::toggleTurnBased() {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    if (theWorld->turnMode != 0) {
        if (!client.isLocalPlayer(theWorld->currentTurnPlayer())) return;
        EntityHandle turnEntity;
        client.queueSimpleCommand(theWorld->currentTurnEntity(turnEntity), kEndTurnBasedOpcode);
        return;
    }
    Player* viewer = worldView->getPlayer();
    if (viewer == nullptr) return;
    EntityHandle unit = worldView->firstSelectedUnit();
    if (liveEntity(unit) == nullptr) unit = viewer->getMemberHandle(0);
    client.queueSimpleCommand(unit, kStartTurnBasedOpcode);
}

void WGameMain::swapHands() {
    worldView->cancelTargetModes();
    for (Entity* unit : worldView->selectedMembers(false))
        client.queueSetActiveHand(unit->getHandle(), unit->getCurrentHand() == 0 ? 1 : 0);
}

void WGameMain::cycleWeaponModes() {
    worldView->cancelTargetModes();
    const bool backwards = isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift);
    for (Entity* unit : worldView->selectedMembers(false)) {
        Entity* item = WGameWorld::activeItemOf(*unit);
        if (item != nullptr && item->isWeapon())
            client.queueCycleWeaponMode(unit->getHandle(), item->getHandle(), backwards);
    }
}

void WGameMain::reloadWeapons() {
    worldView->cancelTargetModes();
    for (Entity* unit : worldView->selectedMembers(false)) {
        Entity* item = WGameWorld::activeItemOf(*unit);
        if (item != nullptr && item->isWeapon()) client.queueReload(unit->getHandle(), item->getHandle());
    }
}
