// Campaign random encounters: the squad enters at the map's revisitation
// spawn point and each queued group appears around a spawn point 30 to 50
// units away, with a computer player and a team of its own, every side
// hostile to every other.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "common/colours/ColourTables.h"
#include "engine/report/ErrorReporter.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/SpawnPoint.h"
#include "game/world/CampaignServices.h"
#include "game/world/SpawnInternal.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

using spawninternal::kSpawnSource;
using spawninternal::resolvedEntity;

bool isRevisitPoint(Entity* entity) {
    if (entity == nullptr || !entity->isSpawnPoint()) return false;
    SpawnPoint* point = worldEntityHooks().asSpawnPoint(entity);
    return point != nullptr && point->type == String("Revisit");
}

float squaredDistance(const Vector3& a, const Vector3& b) { return (a - b).lengthSquared(); }

/// How near the squad's point a meeting's member may stand: out of reach of
/// a blow or a burst before anyone can act (world units).
constexpr float kClearOfSquad = 20.0f;

/// The point pushed out from the squad's point to the clearance, along the
/// way from it (or from the group's centre when the point is the squad's own).
Vector3 clearOfSquad(const Vector3& point, const Vector3& squadCentre, const Vector3& groupCentre) {
    Vector3 away = point - squadCentre;
    away.y = 0.0f;
    if (away.lengthSquared() >= kClearOfSquad * kClearOfSquad) return point;
    if (away.lengthSquared() < 0.01f) away = Vector3(groupCentre.x - squadCentre.x, 0.0f, groupCentre.z - squadCentre.z);
    if (away.lengthSquared() < 0.01f) away = Vector3(1.0f, 0.0f, 0.0f);
    const float length = std::sqrt(away.lengthSquared());
    return Vector3(squadCentre.x + away.x * (kClearOfSquad / length), point.y,
                   squadCentre.z + away.z * (kClearOfSquad / length));
}

/// The team of an encounter group by its side word; critters take teams 3 to 8 in turn.
std::int32_t teamOfSide(const String& side, std::int32_t& critterTeam) {
    if (side == "good") return 1;
    if (side == "bad") return 2;
    if (side == "critter") {
        const std::int32_t team = critterTeam;
        critterTeam = std::min(critterTeam + 1, 8);
        return team;
    }
    return 0;
}

/// A meeting's member put down at the first of the points that keeps clear of
/// the squad's point and of the exit band, else at the first that fits: one
/// on the band would leave the field at once, one next to the squad would
/// strike before anyone could act.
bool placeMeetingMember(World& world, EntityHandle member, std::initializer_list<Vector3> points,
                        const Vector3& squadCentre) {
    const Vector3* firstFit = nullptr;
    for (const Vector3& point : points) {
        if (!world.placeEntityNear(member, point)) continue;
        if (firstFit == nullptr) firstFit = &point;
        // placeEntityNear may shift a member a little off its point.
        const bool nearSquad = squaredDistance(resolvedEntity(member)->worldPosition(), squadCentre) <
                               kClearOfSquad * kClearOfSquad * 0.81f;
        if (!nearSquad && !world.isEntityObstructed(member)) return true;
    }
    return firstFit != nullptr && world.placeEntityNear(member, *firstFit);
}

}  // namespace

void World::spawnRandomEncounter() {
    // The seed follows the World's own clock, so a replayed start builds the same encounter.
    const auto seconds = static_cast<std::uint32_t>(gameClock / 1000);
    random.seed = seconds * 214013u + 2531011u;
    // Saved with the map, so a continued encounter is still one.
    map.setEncounter(true);
    if (spawnCache.empty()) {
        reportWarning(kSpawnSource, 600, "map has no spawn points");
        return;
    }

    forcedSpawnIndex = -1;
    for (std::size_t i = 0; i < spawnCache.size(); ++i) {
        if (isRevisitPoint(resolvedEntity(spawnCache[i]))) {
            forcedSpawnIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (forcedSpawnIndex < 0) {
        reportWarning(kSpawnSource, 610, "could not find revisitation spawn point for single players squad");
        forcedSpawnIndex = random.next() % static_cast<std::int32_t>(spawnCache.size());
    }
    const std::size_t squadPoint = static_cast<std::size_t>(forcedSpawnIndex);
    const Vector3 squadCentre = spawnCache[squadPoint].resolve()->worldPosition();

    EntityHandleList ring;
    for (std::size_t i = 0; i < spawnCache.size(); ++i) {
        if (i == squadPoint) continue;
        Entity* entity = resolvedEntity(spawnCache[i]);
        if (entity == nullptr) continue;
        const float d2 = squaredDistance(entity->worldPosition(), squadCentre);
        if (d2 > 900.0f && d2 < 2500.0f) ring.push_back(spawnCache[i]);
    }
    if (ring.empty()) {
        for (std::size_t i = 0; i < spawnCache.size(); ++i) {
            if (i != squadPoint && resolvedEntity(spawnCache[i]) != nullptr) ring.push_back(spawnCache[i]);
        }
    }
    if (ring.empty()) {
        reportWarning(kSpawnSource, 620, "not enough spawn points in random encounter");
        return;
    }

    const Vector3 centre = ring[static_cast<std::size_t>(random.next()) % ring.size()].resolve()->worldPosition();
    std::stable_sort(ring.begin(), ring.end(), lessByDistanceTo{centre});

    CampaignServices& campaign = CampaignServices::get();
    const std::vector<String> names = campaign.encounterForces();
    std::int32_t critterTeam = 3;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i >= ring.size()) {
            reportWarning(kSpawnSource, 630, "not enough spawn points for full random encounter");
            break;
        }
        String alignment;
        if (!campaign.forceAlignment(names[i], alignment)) continue;
        const auto playerIndex = static_cast<std::int32_t>(i) + 2;
        while (players.size() <= static_cast<std::size_t>(playerIndex)) {
            Player added;
            added.index = static_cast<std::int32_t>(players.size());
            addPlayer(added);
        }
        Player& player = players[static_cast<std::size_t>(playerIndex)];
        const std::int32_t team = teamOfSide(alignment, critterTeam);
        player.info.team = static_cast<std::uint16_t>(team);

        std::vector<String> templates;
        std::vector<std::int32_t> levels;
        campaign.pickEncounterMembers(names[i], templates, levels, [this] { return random.next(); });
        const TintEntry& groupTint = Tables::encounterColourTable[static_cast<std::size_t>(random.next() % 8)];

        const Vector3 groupCentre = ring[i].resolve()->worldPosition();
        for (std::size_t m = 0; m < templates.size(); ++m) {
            EntityHandle created = worldEntityHooks().createFromFile(templates[m], levels[m]);
            Entity* entity = resolvedEntity(created);
            if (entity == nullptr) continue;
            const std::int32_t r1 = random.next();
            const std::int32_t r2 = random.next();
            const Vector3 target = clearOfSquad(
                groupCentre + Vector3(static_cast<float>(r2 % 20 - 10), 0.0f, static_cast<float>(r1 % 20 - 10)),
                squadCentre, groupCentre);
            // Failing that, the group's centre, then half way from it to the squad.
            const Vector3 halfWay = clearOfSquad((groupCentre + squadCentre) * 0.5f, squadCentre, groupCentre);
            if (!placeMeetingMember(*this, created,
                                    {target, clearOfSquad(groupCentre, squadCentre, groupCentre), halfWay},
                                    squadCentre)) {
                entity->remove();
                continue;
            }
            worldEntityHooks().updateMapCells(*entity);
            const Vector3 facing = entity->worldPosition() - groupCentre;
            if (facing.lengthSquared() > 0.0f) entity->orientation.setLookAlong(facing);
            worldEntityHooks().updateDirectionFrame(*entity);
            campaign.varyEncounterMember(created, groupTint, [this] { return random.next(); });
            entity->playerIndex = playerIndex;
            entity->nextEngineThink = nextTickTime + static_cast<float>(random.next()) / 32768.0f;
        }

        player.setControlType(Player::Computer);
        const bool roams = team < 3 || i % 4 == 0;
        if (Entity* controller = resolvedEntity(player.controller)) controller->setMoveFlags(roams, roams);
    }

    defaultRelations.fill(-10);
    for (std::size_t side = 0; side < 9; ++side) defaultRelations[side * 9 + side] = 1;
    defaultRelations[0] = -10;
    resetRelations();
}
