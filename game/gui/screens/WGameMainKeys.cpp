// The key actions' helpers that order the squad: every order goes out as a
// queued command, so a replay and every peer see the same game.
#include <string>

#include "common/CommandLine.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/window/KeyState.h"
#include "game/core/GameTime.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WLoot.h"
#include "game/gui/screens/WTutor.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

/// Orders of the turn and its combat.
constexpr std::uint8_t kEndCharacterTurnOpcode = 13;
constexpr std::uint8_t kEndTurnBasedOpcode = 30;
constexpr std::uint8_t kStartTurnBasedOpcode = 31;
constexpr std::uint8_t kEndSquadTurnOpcode = 34;
/// The optional trait of a character that never takes aimed shots.
constexpr int kNoAimedShotsTrait = 7;
/// A help page is a page: anything larger is not one.
constexpr std::int32_t kHelpFileLimit = 256 * 1024;

}  // namespace

// While turnMode is not 0 the order is dropped unless the current turn belongs to a local player;
// at turnMode 0 it passes for anyone. Ending the squad's turn takes one command in the name of the
// entity whose turn it is, while ending characters' turns takes one command for each unit that
// selectedMembers(true) gives.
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

// One key serves both ways: a turnMode other than 0 queues the end, turnMode 0 queues the start.
// Multiplayer games are refused before either, and the end is accepted only in a local player's
// turn.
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
    // With no live unit selected, the first squad slot stands in, so the command still names a
    // member of the viewing player's squad.
    if (liveEntity(unit) == nullptr) unit = viewer->getMemberHandle(0);
    client.queueSimpleCommand(unit, kStartTurnBasedOpcode);
}

void WGameMain::swapHands() {
    worldView->cancelTargetModes();
    // Each unit flips from its own current hand, so a mixed selection stays mixed: hands 0 and 1
    // become 1 and 0.
    for (Entity* unit : worldView->selectedMembers(false))
        client.queueSetActiveHand(unit->getHandle(), unit->getCurrentHand() == 0 ? 1 : 0);
}

void WGameMain::cycleWeaponModes() {
    worldView->cancelTargetModes();
    // Either Shift key reverses the cycle for the whole selection; it is read once, before the
    // loop, so no two units can turn different ways.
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

// Moves the selection on to the next squad member and glides the view to it. It does nothing in
// turnMode 1, and in turnMode 2 it works only during a local player's turn.
void WGameMain::cycleMembers() {
    if (theWorld == nullptr) return;
    if (theWorld->turnMode == 1) return;
    if (theWorld->turnMode == 2 && !client.isLocalPlayer(theWorld->currentTurnPlayer())) return;
    Player* viewer = worldView->getPlayer();
    if (viewer == nullptr || viewer->squad.empty()) return;
    const std::int32_t count = static_cast<std::int32_t>(viewer->squad.size());
    // Ends as the highest marked slot, or stays -1 when nobody is marked, which makes the search
    // below begin at slot 0.
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        Entity* member = liveEntity(viewer->getMemberHandle(i));
        if (member != nullptr && (member->mapFlags & MapObject::kMarked) != 0) last = i;
    }
    // Tries each slot once, wrapping past the end. With 4 members and slot 2 the last marked, the
    // order is 3, 0, 1, 2, so the marked member itself comes last and is taken again if no other
    // qualifies. Dead handles and vehicles are passed over.
    for (std::int32_t step = 0; step < count; ++step) {
        const EntityHandle handle = viewer->getMemberHandle((last + 1 + step) % count);
        Entity* member = liveEntity(handle);
        if (member == nullptr || member->isVehicle()) continue;
        worldView->toggleSelected(handle, true);
        worldView->glideToEntity(handle);
        return;
    }
}

void WGameMain::toggleGodMode() {
    StartState& state = startState();
    state.protectHumanUnits = !state.protectHumanUnits;
    state.oneHitKills = !state.oneHitKills;
    showBarText(String(state.protectHumanUnits ? "** God Mode Enabled **" : "** God Mode Disabled **"));
    // The damage rules now differ from the recorded game's: a replay would go another way.
    if (client.recordingStopped || client.replayMode) return;
    client.recording.clear();
    client.recordingStopped = true;
    if (theWorld != nullptr) theWorld->recordingStopped = true;
    worldLog("Replay ended: the developer switched god mode");
}

void WGameMain::toggleInventory(EntityHandle unit) {
    if (unit.isNull()) unit = memberForScreen();
    // The screen opens only for the first selected unit; a request for another squad member is
    // ignored.
    if (unit.isNull() || unit != worldView->firstSelectedUnit()) return;
    Entity* member = liveEntity(unit);
    if (member == nullptr) return;
    // A unit riding in a live vehicle gets the loot window on that vehicle instead of its own
    // equipment, and a second press returns to the game view.
    if (Entity* vehicle = liveEntity(member->vehicle)) {
        if (windowId == kLoot) {
            openWindow(kGameView);
            return;
        }
        openWindow(kLoot);
        // The target is set after openWindow and behind a null check, as the loot window may not
        // exist before it has been opened.
        if (loot != nullptr) loot->target = vehicle->getHandle();
        return;
    }
    toggleWindow(kSquadEquip);
}

void WGameMain::printDate() {
    if (theWorld == nullptr) return;
    GameTime time;
    // The clock has to be loaded and then turned into calendar form before formatDate can print
    // it.
    time.fromMilliseconds(theWorld->gameClock, true);
    time.toCalendar();
    theWorld->postMessage(time.formatDate(), 0);
}

void WGameMain::toggleTargetedShot() {
    worldView->cancelTargetModes();
    for (Entity* unit : worldView->selectedMembers(false)) {
        if (unit->getAttributes().optionalTraits.has(kNoAimedShotsTrait)) continue;
        Entity* item = WGameWorld::activeItemOf(*unit);
        // Only a weapon already in a targeted mode is switched. The present state is asked for
        // each unit and weapon pair, so every unit flips from its own setting.
        if (item == nullptr || !item->isWeapon() || !item->isTargetedMode()) continue;
        client.queueSetTargetedShot(unit->getHandle(), item->getHandle(),
                                    item->isTargetedShot(unit->getHandle()) ? 0 : 1);
    }
}

void WGameMain::showHelp() {
    const String path("locale/gui/help.txt");
    Ref<File> file = fileManager().openRef(path, 1);
    if (!file) return;
    const std::int32_t size = file->size();
    // A size of exactly 262144 bytes still passes. The test comes before the buffer is made, so
    // neither a negative nor a huge size reaches the allocation.
    if (size < 0 || size > kHelpFileLimit) {
        reportWarning("game/gui/screens/help", 1, "The help file %s is larger than %d bytes: not shown", path.c_str(),
                      kHelpFileLimit);
        return;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::int32_t filled = 0;
    // A read may deliver less than was asked, so the loop goes on from where the last one stopped.
    // An end or error before the full size leaves the loop, and the resize below cuts off the
    // unfilled zero bytes.
    while (filled < size) {
        const std::int32_t got = file->read(bytes.data() + filled, size - filled);
        if (got <= 0) break;
        filled += got;
    }
    bytes.resize(static_cast<std::size_t>(filled));
    openWindow(kGameView);
    const String page(bytes.c_str(), static_cast<std::uint32_t>(bytes.size()));
    // The page already in front of the player is not queued a second time.
    if (WTutor* shown = WTutor::openTutor(); shown != nullptr && shown->text() == page) return;
    WTutor::open(this, page);
}
