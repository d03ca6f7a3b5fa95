// The save header of a running mission: a picture of what the viewing team
// sees, its squad's portraits, the leader, the place and the game date.

#include <vector>

#include "campaign/Campaign.h"
#include "common/Language.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/image/Image32.h"
#include "game/core/GameTime.h"
#include "game/entity/Entity.h"
#include "game/gui/map/WMapWindow.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

String savedEntityName(Entity& entity) {
    return Language::entityName(Language::EntityKeys{entity.getCustomName(), entity.displayName, entity.isActor()});
}

// The steps build on one another: the clock value is loaded, turned into calendar fields, and then
// formatted from those.
String savedDateText(std::int64_t clock) {
    GameTime time;
    time.fromMilliseconds(clock, true);
    time.toCalendar();
    return time.formatDate();
}

}  // namespace

void SaveHeader::buildFromWorld(WMapWindow* view) {
    if (theWorld == nullptr || view == nullptr) return;
    World& world = *theWorld;
    Player* player = view->getPlayer();
    std::vector<Entity*> sources;
    if (player != nullptr) world.collectTeamSightSources(player, sources);
    std::vector<EntityHandle> seeing;
    seeing.reserve(sources.size());
    for (Entity* source : sources) seeing.push_back(source->getHandle());
    // When no picture comes back, the thumbnails the header already has are kept.
    if (const Ref<Image32> picture = world.map.renderThumbnail(Point(800, 472), &world, seeing))
        setThumbnails(*picture);

    if (player != nullptr) {
        std::size_t slot = 0;
        for (EntityHandle handle : player->squad) {
            if (slot >= kPortraits) break;
            Entity* member = handle.resolve();
            // A handle that no longer resolves still uses up its slot, through the null entity, so
            // the members after it keep their positions. Slots past the end of the squad are not
            // written.
            if (member == nullptr) member = world.getNullEntity();
            setPortrait(slot, String("gui/char/") + member->displayName);
            portraitValues[slot] = static_cast<float>(member->getHitPoints());
            ++slot;
        }
    }

    description = String();
    Entity* leader = world.getNullEntity();
    // The leader comes from the player at index 1, hence the check for at least two players. In
    // multiplayer the null entity's name is used.
    if (world.multiplayer == 0 && world.players.size() >= 2 && world.players[1].isHuman()) {
        if (Entity* first = world.players[1].getActorMemberHandle(0).resolve()) leader = first;
    }
    leaderName = leader != nullptr ? savedEntityName(*leader) : String();

    if (theCampaign != nullptr && theCampaign->missionKind == MissionKindCore) {
        for (const CoreMission& mission : theCampaign->coreMissions) {
            if (mission.missionFile != theCampaign->currentMissionFile) continue;
            // The table is loaded once a mission's file equals the current one; its name is then
            // the key of the place text.
            Dictionary table;
            table.Load(String("locale/game/generic_mission.txt"));
            location = table.Find(mission.name);
        }
    } else {
        location = Language::interfaceTexts.Find(String("saveLoad_nonCoreLocation"));
    }
    dateText = savedDateText(world.gameClock);
    sizeText = String();
}
