// Leaving a mission for the world map: the squad and its vehicles go into
// the campaign, what stays behind is saved in the temporary folder, and
// vehicles left in the wild become a site the squad can come back to.

#include <algorithm>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignInternal.h"
#include "common/Language.h"
#include "engine/filemanager/FileManager.h"
#include "engine/report/ErrorReporter.h"
#include "game/entity/Entity.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"

namespace {

using campaigninternal::sameNoCase;
using campaigninternal::temporaryFile;

Entity* liveTransitionEntity(EntityHandle handle) {
    if (theWorld == nullptr || handle.isNull()) return nullptr;
    Entity* entity = handle.resolve();
    return entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted ? nullptr : entity;
}

String transitionEntityName(Entity& entity) {
    return Language::entityName(Language::EntityKeys{entity.getCustomName(), entity.displayName, entity.isActor()});
}

/// The first "vehicleNN.sav" the temporary folder does not hold yet.
String nextVehicleSiteFile() {
    FolderListing listing;
    fileManager().getFolder(String(campaigninternal::kTemporaryFolder), listing);
    for (std::int32_t n = 0;; ++n) {
        String name;
        name.format("vehicle%02d.sav", static_cast<int>(n));
        const bool taken = std::any_of(listing.names.begin(), listing.names.end(),
                                       [&](const String& listed) { return sameNoCase(listed, name); });
        if (!taken) {
            name.format("vehicle%02d", static_cast<int>(n));
            return temporaryFile(name, String("sav"));
        }
    }
}

/// Left vehicles are entered again from the world map: the squad comes back
/// at the old revisit points, everyone else anywhere.
void makeSpawnPointsRevisitable(World& world) {
    for (const EntityTableSlot& slot : world.table()) {
        auto* point = dynamic_cast<SpawnPoint*>(slot.entity);
        if (point == nullptr || point->deleted) continue;
        const bool revisit = point->type == "Revisit";
        point->type = revisit ? "Specific Player" : "Generic";
        point->playerIndex = revisit ? 1 : 0;
        point->desiredTeam = 0;
    }
}

}  // namespace

bool Campaign::leaveMission(Player& player) {
    World& world = *theWorld;
    // The game window takes the World with it when it closes: the date comes back now.
    gameClock = world.gameClock;
    Entity* leader = world.getNullEntity();
    if (world.multiplayer == 0 && world.players.size() > 1 && world.players[1].isHuman()) {
        if (Entity* first = liveTransitionEntity(world.players[1].getActorMemberHandle(0))) leader = first;
    }
    leaderName = leader != nullptr ? transitionEntityName(*leader) : String();

    const std::vector<EntityHandle> members(player.squad.begin(), player.squad.end());
    std::int32_t position = 0;
    for (EntityHandle handle : members) {
        Entity* member = liveTransitionEntity(handle);
        if (member == nullptr || !member->isActor()) continue;
        member->setSquadPosition(++position);
        if (position <= static_cast<std::int32_t>(portraitPaths.size()))
            portraitPaths[static_cast<std::size_t>(position - 1)] = String("gui/char/") + member->displayName;
    }
    storeSquadGroups(player);

    for (EntityHandle handle : members) {
        // Storing a vehicle removes its riders with it: their handles go stale.
        Entity* member = liveTransitionEntity(handle);
        if (member == nullptr || !member->isActor()) continue;
        member->clearQueuedActions(true);
        if (!member->isDead()) {
            if (auto* actor = dynamic_cast<Actor*>(member)) actor->setPosture(String("Stand"));
        }
        Entity* vehicle = liveTransitionEntity(member->vehicle);
        storeCarriedEntity(vehicle != nullptr ? member->vehicle : handle);
    }

    std::vector<EntityHandle> vehicles;
    for (const EntityTableSlot& slot : world.table()) {
        Entity* entity = slot.entity;
        if (entity == nullptr || entity->deleted || entity == world.getNullEntity()) continue;
        if ((entity->isActor() || entity->isCollectable()) && entity->isRemovedOnExit()) {
            entity->remove();
        } else if (entity->isVehicle()) {
            vehicles.push_back(entity->getHandle());
        }
    }

    if (missionKind == MissionKindVehicleSite) {
        for (std::size_t i = 0; i < coreMissions.size(); ++i) {
            if (coreMissions[i].vehicleMission && sameNoCase(coreMissions[i].missionFile, currentMissionFile)) {
                removeCoreMission(i);
                break;
            }
        }
    }
    if (!vehicles.empty() && missionKind != MissionKindCore && missionKind != MissionKindCoreEncounter) {
        currentMissionFile = nextVehicleSiteFile();
        missionKind = MissionKindVehicleSite;
        CoreMission site;
        site.missionFile = currentMissionFile;
        Entity* first = liveTransitionEntity(vehicles.front());
        site.name = first != nullptr ? transitionEntityName(*first) : String();
        site.state = CoreMission::Visited;
        site.radius = 10;
        site.locX = static_cast<std::int32_t>(partyX);
        site.locY = static_cast<std::int32_t>(partyY);
        site.vehicleMission = true;
        coreMissions.push_back(site);
        makeSpawnPointsRevisitable(world);
    }
    // The running trigger may be among them: the trigger manager stops its pass.
    world.triggers.clear();
    return saveCurrentMission(nullptr, nullptr);
}

void Campaign::exitToWorldMap() {
    if (theWorld != nullptr) theWorld->setPaused(true);
    InGameWindow* window =
        theWorld != nullptr && theWorld->handler != nullptr ? theWorld->handler->inGameWindow() : nullptr;
    if (window == nullptr) {
        reportWarning("campaign/campaign", 40, "exit to world map failed - not in game window");
        return;
    }
    // The single-player squad is the World's player 1, the one the game window views.
    if (theWorld->players.size() < 2) return;
    leaveMission(theWorld->players[1]);
    currentMissionFile = String();
    missionKind = MissionKindNone;
    // The closing window holds the ticks, so this tick is the mission's last.
    window->closeGame(InGameWindow::kCloseAll);
}
