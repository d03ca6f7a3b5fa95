// The brain's weapon choice: which hand weapon to hold, whether a better one is
// carried or lies close by, and which firing mode spares friends in the blast.

#include <algorithm>
#include <cstdlib>

#include "engine/map/MapSearch.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/ai/CollectEntities.h"
#include "game/entity/combat/Attack.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

using brainsupport::gameTime;

/// A draw of the generator as a fraction of 1.
float drawOf(Random& random) { return static_cast<float>(random.next()) / 32768.0f; }

// A quarter of the box's width plus depth, turned from map units into world units by the second
// 0.25. A box 4 units wide and 4 deep gives 8 * 0.25 * 0.25 = 0.5.
float sizeTermOf(Entity* e) {
    const float w = static_cast<float>(e->farCorner.x - e->position.x);
    const float d = static_cast<float>(e->farCorner.z - e->position.z);
    return (w + d) * 0.25f * 0.25f;
}

std::int32_t uncheckedMapUnits(float v) { return static_cast<std::int32_t>(v * 4.0f); }

/// The entities on the map within the radius, in search order.
std::vector<Entity*> entitiesWithin(const Vector3& centre, float radius) {
    SphereSearch search;
    search.centre = centre;
    search.radius = radius;
    // The box encloses the sphere, with its upper side one unit further out. A centre of 2.0 and a
    // radius of 0.5 give 6 to 11 on that axis.
    search.setBox(Box3(uncheckedMapUnits(centre.x - radius), uncheckedMapUnits(centre.y - radius),
                       uncheckedMapUnits(centre.z - radius), uncheckedMapUnits(centre.x + radius) + 1,
                       uncheckedMapUnits(centre.y + radius) + 1, uncheckedMapUnits(centre.z + radius) + 1));
    theWorld->map.runSearch(search);
    std::vector<Entity*> found;
    for (MapObjectCore* object : search.results) {
        if (Entity* e = entityOfMapObject(object)) found.push_back(e);
    }
    return found;
}

std::int32_t ammoCount(Entity* weapon, const EntityHandleList& items) {
    Entity* ammo = liveEntity(weapon->findAmmo(items));
    return ammo != nullptr ? ammo->getCount() : 0;
}

/// True when the item is in the actor's pack, where equipping takes it from.
bool carries(Entity* actor, EntityHandle item) {
    const EntityHandleList items = actor->getInventory(false);
    return std::find(items.begin(), items.end(), item) != items.end();
}

bool spreadsOverOthers(const String& spread) {
    return spread == "Burst" || spread == "Spray" || spread == "Radial" || spread == "Cone";
}

}  // namespace

// Starts from a default rating, which callers read as unusable, and clears that mark only at the
// end. A weapon gets there if it exists, is allowed to this actor and can fire now or has
// ammunition among the items. The hit chance is for the current target, aimed at the given point.
BaseAI::WeaponRating BaseAI::evaluateWeapon(EntityHandle weapon, const Vector3& aim, const EntityHandleList& items) {
    WeaponRating rating;
    Entity* actor = attached.resolve();
    Entity* w = liveEntity(weapon);
    if (w == nullptr || !w->isWeapon() || actor->checkItemAllowed(weapon, 0).code != 0) return rating;
    if (!w->canFire() && liveEntity(w->findAmmo(items)) == nullptr) return rating;
    rating.hit = computeHitChance(attached, currentTarget, aim, weapon, String());
    rating.unusable = false;
    return rating;
}

// Rates the carried weapons first and then those lying nearby, by hit chance alone. If one on the
// ground wins, its pick-up is started here, so the returned weapon may not be in the pack yet. The
// handle stays null when nothing is usable.
EntityHandle BaseAI::findBestWeapon(const EntityHandleList& items) {
    Entity* actor = attached.resolve();
    const Vector3 aim = currentTarget.resolve()->worldPosition();
    // Starting at 0 with a "less than" test lets a usable weapon with no chance of hitting still
    // be chosen when there is nothing better.
    std::int32_t best = 0;
    EntityHandle choice;
    bool lying = false;
    // At least as good wins, so of equals the later one stays: one on the ground over one carried.
    const auto consider = [&](EntityHandle candidate, bool onGround) {
        const WeaponRating rating = evaluateWeapon(candidate, aim, items);
        if (rating.unusable || rating.hit.chance < best) return;
        best = rating.hit.chance;
        choice = candidate;
        lying = onGround;
    };
    for (EntityHandle item : items) {
        Entity* e = liveEntity(item);
        if (e != nullptr && e->isWeapon()) consider(item, false);
    }
    if (theWorld != nullptr) {
        for (Entity* e : entitiesWithin(actor->worldPosition(), sizeTermOf(actor) + 2.0f)) {
            if (e->isWeapon()) consider(e->getHandle(), true);
        }
    }
    if (lying) {
        Entity* w = liveEntity(choice);
        actor->pickUp(choice, w->getCount());
    }
    return choice;
}

// Settles the hands first, then looks for a longer-reaching weapon, then picks the firing mode.
// The full work runs at most once in 2 seconds; in between, the held item is returned untouched.
// The time of the last check is stored with the decision state, so the interval carries over into
// a loaded game.
EntityHandle BaseAI::prepareWeapon() {
    Entity* actor = attached.resolve();
    if (gameTime() - lastWeaponCheck < 2.0f) return actor->getActiveHandItem();
    lastWeaponCheck = gameTime();

    const Vector3 aim = currentTarget.resolve()->worldPosition();
    const EntityHandleList items = actor->getInventory(false);
    EntityHandle h0 = actor->getActiveHandItem();
    EntityHandle h1 = actor->getInactiveHandItem();
    WeaponRating r0 = evaluateWeapon(h0, aim, items);
    WeaponRating r1 = evaluateWeapon(h1, aim, items);
    // A hand weapon that cannot fire is put away; the hand then holds what an empty hand does.
    if (r0.unusable && liveEntity(h0) != nullptr) {
        actor->unequipHand(actor->getCurrentHand());
        h0 = actor->getActiveHandItem();
        r0 = evaluateWeapon(h0, aim, items);
    }
    if (r1.unusable && liveEntity(h1) != nullptr) {
        actor->unequipHand(actor->getCurrentHand() == 0 ? 1 : 0);
        h1 = actor->getInactiveHandItem();
        r1 = evaluateWeapon(h1, aim, items);
    }
    if (r0.unusable && !r1.unusable) {
        actor->swapHands(0);
    } else if (h0.resolve()->getRange(attached) < 5.0f && !r1.unusable) {
        // With the active weapon's range at 2, an inactive one at 8 is swapped in at once, while
        // one at 3 comes in on about three draws in ten. The draw is made only when the range test
        // fails, so reordering the two would shift the World's random sequence.
        if (h1.resolve()->getRange(attached) > 5.0f || drawOf(theWorld->getRandom()) < 0.3f) actor->swapHands(0);
    }

    EntityHandle h = actor->getActiveHandItem();
    EntityHandle better = findBestWeapon(items);
    // Hit chance chose the candidate, but it replaces the held weapon only if its range is longer.
    if (liveEntity(better) != nullptr && h.resolve()->getRange(attached) < better.resolve()->getRange(attached)) {
        // A carried weapon is equipped directly. If it is not carried, or equipping fails, a
        // pick-up is tried, and the second equip waits until the pack really holds the weapon;
        // otherwise the hand keeps what it has.
        const std::int32_t hand = actor->getCurrentHand();
        // A weapon on the ground comes into the hand only once the pick-up has played.
        if ((!carries(actor, better) || actor->equip(better, hand, 0).code != 0) &&
            actor->pickUp(better, 1).code == 0 && carries(actor, better)) {
            actor->equip(better, hand, 0);
        }
        h = actor->getActiveHandItem();
    }
    Entity* weapon = h.resolve();

    if (actor->isCyborg()) {
        // Cyborgs change modes as their ammunition runs, on their own generator.
        const std::int32_t total = weapon->getAmmoCount() + ammoCount(weapon, items);
        // A lastAmmo of -1 means no count has been taken yet, so the present total becomes the
        // baseline.
        if (lastAmmo == -1) {
            lastAmmo = total;
            weapon->setMode(0);
        }
        const std::int32_t k = drawOf(getRandom()) < 0.1f ? 0 : 1;
        const float u = drawOf(getRandom());
        // Squaring u favours small steps: 0.5 adds 0 (3 * 0.25 = 0.75, cut off) and 0.9 adds 2
        // (2.43). With k at 1 the mode changes after 1 or 3 rounds of difference; an n of 0
        // changes it even when no ammunition was spent.
        const std::int32_t n = k + static_cast<std::int32_t>(3.0f * u * u);
        if (std::abs(lastAmmo - total) >= n) {
            weapon->cycleMode(false);
            lastAmmo = total;
            mayRelocate = true;
        }
        return h;
    }

    if (!weapon->selectBestMode()) return h;
    // No spare ammunition counts as none to spare.
    if (ammoCount(weapon, items) < 10) {
        weapon->selectCheapestMode();
        return h;
    }
    if (!weapon->isWeapon()) return h;
    String spread("Radius");
    if (!(weapon->getDamageRadius() > 0.0f)) {
        spread = weapon->getCurrentWeaponMode().spread;
        // Modes that do not spread need no count of bystanders, so the best mode stands.
        if (!spreadsOverOthers(spread)) return h;
    }
    float score = 0.0f;
    for (EntityHandle other : collectEntitiesInRadius(attached, h, aim, spread)) {
        Entity* e = liveEntity(other);
        if (e == nullptr || !e->isAlive() || other == attached) continue;
        const std::int32_t attitude = actor->getAttitude(other);
        if (attitude == 0) continue;
        HitChance estimate;
        if (spread == "Spray") {
            estimate = computeSprayHitChance(attached, aim, other, h);
        } else if (spread == "Radius" || (spread == "Burst" && other == currentTarget)) {
            estimate = computeHitChance(attached, other, aim, h, String());
        } else {
            estimate = computeBystanderHitChance(attached, aim, other, h);
        }
        // Friends pull the score down and foes push it up: attitude 5 at chance 40 gives -20,
        // attitude -5 at chance 60 gives +30, so the sum of +10 keeps the best mode. Only a total
        // below 0 falls back to the cheapest.
        if (estimate.failures == 0) score += -0.1f * static_cast<float>(attitude) * static_cast<float>(estimate.chance);
    }
    if (score < 0.0f) weapon->selectCheapestMode();
    return h;
}
