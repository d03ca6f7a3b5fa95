/*
 * Limits how deep explosions may nest and delivers each blast's damage. A source enters through
 * explodeNested, which runs its callback at once or queues it. Inside that callback, strike finds
 * entities in the sphere, drops those without a clear line and hands each remaining one's filled
 * message to takeDamage. A victim that explodes in turn comes back through explodeNested, one
 * level deeper. The nesting count, its peak and the queue are shared by all callers.
 */
#include "game/entity/EntityBlast.h"

#include <cmath>
#include <deque>
#include <utility>
#include <vector>

#include "engine/map/MapSearch.h"
#include "engine/math/Saturate.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/combat/AttackGeometry.h"
#include "game/entity/combat/Messages.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace blast {

namespace {

std::int32_t nesting = 0;
std::int32_t deepest = 0;
std::deque<std::pair<EntityHandle, void (*)(Entity&)>> waiting;

/// World units to map units, truncated; values beyond int range are clamped.
std::int32_t mapUnit(float v) { return saturateFloatToInt32(v * 4.0f); }

// All the early returns come before the count is raised, so a source that has vanished leaves the
// depth and the peak unchanged.
void runOne(EntityHandle source, void (*explosion)(Entity&)) {
    if (theWorld == nullptr) return;
    Entity* entity = theWorld->lookup(source);
    if (entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted) return;
    ++nesting;
    if (nesting > deepest) deepest = nesting;
    explosion(*entity);
    --nesting;
}

}  // namespace

void explodeNested(EntityHandle source, void (*explosion)(Entity&)) {
    // With a limit of 16, the sixteenth explosion enters at nesting 15 and runs; one it sets off
    // finds nesting 16 and is queued.
    if (nesting >= kMaxDepth) {
        waiting.emplace_back(source, explosion);
        return;
    }
    runOne(source, explosion);
    // Only the frame just below the limit drains: everything queued came
    // from the frame above it, and what the queued ones queue joins the end.
    if (nesting == kMaxDepth - 1 || nesting == 0) {
        // Each queued explosion starts from nesting 15 and runs at 16, so whatever it sets off is
        // appended here instead of recursing.
        while (!waiting.empty()) {
            // Copied before the pop, which destroys the element; the run may then append to the
            // queue freely.
            const auto next = waiting.front();
            waiting.pop_front();
            runOne(next.first, next.second);
        }
    }
}

std::int32_t depth() { return nesting; }
std::int32_t deepestReached() { return deepest; }
void resetDeepest() { deepest = 0; }

bool lineClear(const Vector3& centre, Entity& victim) {
    if (theWorld == nullptr) return false;
    // The corners are in map units, hence the quarter. A victim 8 map units tall gives 2.0 world
    // units, aimed at 1.8; from y 0 that becomes map unit 7.
    const float height = static_cast<float>(victim.farCorner.y - victim.position.y) * 0.25f * 0.9f;
    const Integer3 a(mapUnit(centre.x), mapUnit(centre.y), mapUnit(centre.z));
    const Integer3 b(mapUnit(victim.worldPosition().x), mapUnit(victim.worldPosition().y + height),
                     mapUnit(victim.worldPosition().z));
    BlockSearch search;
    search.setSegment(orderedSegment(a, b));
    search.includeEthereal = 0;
    search.includeTrellis = 0;
    // Must precede the search: the shared stamp is what keeps the victim from blocking its own
    // line.
    victim.searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return search.done == 0;
}

void strike(const Vector3& centre, float radius, const Filler& fill) {
    if (theWorld == nullptr || !std::isfinite(radius) || radius <= 0.0f) return;
    SphereSearch search;
    search.centre = centre;
    search.radius = radius;
    // The upper corner gets one extra unit because mapUnit truncates: an edge at 3.1 becomes 12.4,
    // then 12, and 13 covers the lost fraction.
    search.setBox(Box3(mapUnit(centre.x - radius), mapUnit(centre.y - radius), mapUnit(centre.z - radius),
                       mapUnit(centre.x + radius) + 1, mapUnit(centre.y + radius) + 1, mapUnit(centre.z + radius) + 1));
    theWorld->map.runSearch(search);
    std::vector<EntityHandle> victims;
    victims.reserve(search.results.size());
    for (MapObjectCore* object : search.results) {
        Entity* entity = entityOfMapObject(object);
        if (entity != nullptr) victims.push_back(entity->getHandle());
    }
    for (const EntityHandle handle : victims) {
        Entity* victim = theWorld->lookup(handle);
        if (victim == nullptr || victim == theWorld->getNullEntity() || victim->deleted) continue;
        // Tested before the filler runs, so no message is built for a shielded victim.
        if (!lineClear(centre, *victim)) continue;
        CombatMessage message;
        if (!fill(message, *victim)) continue;
        victim->takeDamage(message);
    }
}

// Each step truncates to a whole number. Roll 50, multipliers 1.5 and 0.5, threshold 10 and
// resistance 40 give 75, then 70, then 70 - 14 = 56.
std::int32_t blastDamage(std::int32_t roll, float damageMultiplier, float armourMultiplier, std::int32_t threshold,
                         std::int32_t resistance) {
    const float d1 = static_cast<float>(saturateFloatToInt32(static_cast<float>(roll) * damageMultiplier));
    const float d2 = static_cast<float>(saturateFloatToInt32(d1 - static_cast<float>(threshold) * armourMultiplier));
    const std::int32_t d3 = saturateFloatToInt32(d2 - d2 * static_cast<float>(resistance) * armourMultiplier * 0.01f);
    return d3 < 0 ? 0 : d3;
}

void flash(const Vector3& at, EntityHandle follow) {
    Entity* light = liveEntity(createEntityFromFile(String(kFlashTemplate), -1));
    if (light == nullptr) return;
    light->setWorldPosition(at);
    light->updateMapCells();
    if (liveEntity(follow) != nullptr) light->setAttached(follow);
}

}  // namespace blast
