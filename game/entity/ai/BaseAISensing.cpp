// What the brain perceives and chooses: hostiles and corpses around the
// character, the target, the aimed body location, and its answers to doors,
// blocked paths and vehicles.

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/map/MapSearch.h"
#include "engine/report/ErrorReporter.h"
#include "game/core/Appearance.h"
#include "game/core/Tables.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/combat/Attack.h"
#include "game/net/NetCommand.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// Turns what a character hears and sees into a current target and into events for its controller,
// and answers overwatch, waypoint actions, closed doors in its path and approaching vehicles. A
// scan rebuilds visList first; target choice then weighs that list together with the old target
// and the controller's nearest threat, and leaves its result in currentTarget and targetRating.
// The overwatch shot chooses a target itself before it estimates the chance and picks a body
// location. Aimed locations and standing up read currentTarget as they find it, so a target has to
// be chosen before they are asked.
constexpr const char* kSensingSource = "game/entity/ai/base_ai_util";
/// The race that flees a vehicle further and even when large.
constexpr const char* kLivestockRace = "Livestock";

using brainsupport::gameTime;
using brainsupport::gapBetween;
using brainsupport::radiusOf;

/// A draw of the World's generator as a fraction of 1.
float worldDraw() { return static_cast<float>(theWorld->getRandom().next()) / 32768.0f; }

// Four map units make one world unit, and the cast cuts towards zero: 2.6 gives 10.4 and so 10.
// The limits come first because casting a float that does not fit an int32 is undefined.
std::int32_t clampedMapUnits(float v) {
    const float scaled = v * 4.0f;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // and never reaches the cast.
    if (!(scaled > static_cast<float>(INT32_MIN))) return INT32_MIN;
    // INT32_MAX rounds up to 2147483648 as a float, one more than fits, so a value equal to it
    // must be clamped too.
    if (!(scaled < static_cast<float>(INT32_MAX))) return INT32_MAX;
    return static_cast<std::int32_t>(scaled);
}

/// The map objects whose entities stand within the radius of the centre, in search order.
std::vector<Entity*> entitiesAround(const Vector3& centre, float radius) {
    SphereSearch search;
    search.centre = centre;
    search.radius = radius;
    // The 1 added to the upper corner makes up for the fraction the cast drops: 4.1 becomes 16.4,
    // is cut to 16 and raised to 17, so the box still reaches past the sphere.
    search.setBox(Box3(clampedMapUnits(centre.x - radius), clampedMapUnits(centre.y - radius),
                       clampedMapUnits(centre.z - radius), clampedMapUnits(centre.x + radius) + 1,
                       clampedMapUnits(centre.y + radius) + 1, clampedMapUnits(centre.z + radius) + 1));
    theWorld->map.runSearch(search);
    std::vector<Entity*> found;
    for (MapObjectCore* object : search.results) {
        // Map objects without an entity are dropped here, so callers may use each pointer without
        // a null test.
        if (Entity* e = entityOfMapObject(object)) found.push_back(e);
    }
    return found;
}

bool carriesItemTagged(Entity* body, const String& tag) {
    for (EntityHandle item : body->getInventory(false)) {
        if (item.resolve()->getTagName() == tag) return true;
    }
    return false;
}

bool contains(const EntityHandleList& list, EntityHandle handle) {
    return std::find(list.begin(), list.end(), handle) != list.end();
}

// Entry 0 stands for no aimed location; the random pick starts at 1 and so passes it over.
const char* const kBodyLocations[9] = {"",         "Torso", "Head",     "Eyes",     "Right Arm",
                                       "Left Arm", "Groin", "Left Leg", "Right Leg"};

}  // namespace

// ---- Perception ------------------------------------------------------------------------------

void BaseAI::scanSurroundings() {
    if (theWorld == nullptr) return;
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    // Copied before the list is emptied, because the loop below compares each foe with those of
    // the last scan.
    const EntityHandleList previous = visList;
    visList.clear();
    Vector3 centre = actor->worldPosition();
    // A sleeping character keeps these 3 units around itself; only an awake one has the centre and
    // radius worked out from its hearing.
    float radius = 3.0f;
    if (!sleeping) computeHearingRange(attached, centre, radius);

    NearbyEntityQuery hostiles(attached, centre, radius, 1, 0);
    const float now = gameTime();
    const float gap = gapBetween(actor, hostiles.nearest.resolve());
    const float gapSquared = gap * gap;
    // The further the nearest hostile, the later the next perception. The limits are squared
    // distances: 100, about 70.7 and 40 units. A gap of 80 gives 6400, which passes 5000 but not
    // 10000, so the wait is 6 seconds. At 40 units or less the time already set stands.
    if (gapSquared > 10000.0f) {
        nextPerceptionTime = now + 10.0f;
    } else if (gapSquared > 5000.0f) {
        nextPerceptionTime = now + 6.0f;
    } else if (gapSquared > 1600.0f) {
        nextPerceptionTime = now + 4.0f;
    }
    for (EntityHandle h : hostiles.results) {
        // Only a rating of exactly 0 rules an entity out. A far hostile can rate below 0 and still
        // be listed when seen, though it cannot become the target.
        if (rateTarget(h) == 0.0f || !actor->canSee(h)) continue;
        visList.push_back(h);
        if (highestDesire >= 6.5f && contains(previous, h)) continue;
        GameEvent seen(String("seeTarget"), attached, h, h.resolve()->worldPosition(), 1.0f);
        boss->onGameEvent(seen);
    }
    // A foe in sight brings a brain that stood down back into the fight.
    if (!visList.empty()) turnsWithoutFoe = 0;
    // Has to follow the loop above, since it rates the entities in the new visList.
    chooseTarget();
    const bool looter = nature == "Looter";
    // In combat the corpses are left alone, except by a looter, who goes on searching and reports
    // only bodies that carry an item with its tag.
    if (isInCombat() && !looter) return;

    NearbyEntityQuery bodies(attached, centre, radius, 0, looter ? 4 : 1);
    for (EntityHandle c : bodies.results) {
        Entity* body = c.resolve();
        if (body->isAlive()) continue;
        if (looter && !carriesItemTagged(body, itemTag)) continue;
        GameEvent seen(String("seeCorpse"), attached, c, body->worldPosition(), 1.0f);
        controller.resolve()->onGameEvent(seen);
    }
}

float BaseAI::proximity(EntityHandle entity) {
    const float d = (attached.resolve()->worldPosition() - entity.resolve()->worldPosition()).length();
    return 1.0f - d / 30.0f;
}

// Adds up hostility, nearness and the controller's threat level. Attitude -4 at 15 units with a
// threat level of 0.3 gives 0.5 + 0.2 + 0.25 + 0.1 = 1.05. Beyond 30 units the nearness term turns
// negative and lowers the sum.
float BaseAI::rateTarget(EntityHandle entity) {
    Entity* actor = attached.resolve();
    Entity* candidate = entity.resolve();
    const std::int32_t attitude = actor->getAttitude(entity);
    if (attitude >= 0 || candidate->isHidden()) return 0.0f;
    Entity* boss = controller.resolve();
    float rating =
        0.5f - 0.05f * static_cast<float>(attitude) + 0.5f * proximity(entity) + boss->getThreatLevel(entity) / 3.0f;
    // The first test keeps an untagged candidate from matching a controller that names no priority
    // tag. The 10 points far outweigh the other terms at ordinary distances.
    if (!candidate->getTagName().empty() && candidate->getTagName() == boss->getPriorityTargetTag()) rating += 10.0f;
    return rating;
}

// Keeps a running best in targetRating, so the caller must set that to 0 before the first
// candidate. A foe out of sight counts a quarter: 1.2 becomes 0.3 and loses to a visible one at
// 0.4. On a tie the candidate considered first stays.
bool BaseAI::considerTarget(EntityHandle entity) {
    Entity* candidate = entity.resolve();
    if (!candidate->isAlive()) return true;
    float rating = rateTarget(entity);
    if (!attached.resolve()->canSee(entity)) rating *= 0.25f;
    if (rating > 0.0f && rating > targetRating) {
        currentTarget = entity;
        targetRating = rating;
    }
    return true;
}

bool BaseAI::chooseTarget() {
    if (theWorld == nullptr) return false;
    Entity* boss = controller.resolve();
    // Only the rating is reset. The old currentTarget stays so that it can be rated again first,
    // and it is dropped further down if nobody rates above 0.
    targetRating = 0.0f;
    bool full = true;
    // The order of the tests matters: the generator is drawn from only when a new position is
    // needed, and the controller is asked only when the draw is 0.5 or more. A pass that is not
    // full ends without a target, whatever the visible foes rate.
    if (needsNewPosition && worldDraw() >= 0.5f && !boss->checkReactions()) full = false;
    if (full) {
        considerTarget(currentTarget);
        considerTarget(boss->findNearestThreat(attached, true));
    }
    // A copy: a rating asks the controller, which may reach this brain.
    const EntityHandleList seen = visList;
    for (EntityHandle h : seen) considerTarget(h);
    if (!full || targetRating == 0.0f) {
        currentTarget = EntityHandle();
        return false;
    }
    // A target riding in a live vehicle is replaced by the vehicle, while targetRating keeps the
    // rider's value. The next full pass then starts by rating the vehicle.
    const EntityHandle vehicle = currentTarget.resolve()->vehicle;
    if (liveEntity(vehicle) != nullptr) currentTarget = vehicle;
    return true;
}

// ---- Aimed shots ------------------------------------------------------------------------------

String BaseAI::chooseAimedLocation(std::int32_t chance) {
    if (theWorld == nullptr) return String();
    Entity* actor = attached.resolve();
    Entity* target = currentTarget.resolve();
    const std::int32_t intelligence = actor->getAttributes().stats[Stats::Intelligence];
    // These tests come before the weapon is touched, so a dull character or a poor chance leaves
    // its mode alone.
    if (intelligence < 5 || chance < 50) return String();
    if (actor->rollStat(String("intelligence"), 5)) return String();
    Entity* weapon = actor->getActiveHandItem().resolve();
    // Switched on before the cost is asked, so that the action points are compared with the cost
    // of the weapon in its targeted state.
    if (!weapon->setTargeted(true)) return String();
    if (actor->getActionPoints() < static_cast<float>(weapon->getActionCost(attached))) {
        if (theWorld->turnMode == 1 || theWorld->turnMode == 2) weapon->setTargeted(false);
        return String();
    }
    String choice;
    const float gap = gapBetween(actor, target);
    Entity* targetWeapon = target->getActiveHandItem().resolve();
    // The three rules from here run in rising priority, and a later one overwrites the choice.
    // With intelligence 9, chance 85 and a gap of 20, an arm picked here gives way to the head or
    // eyes, and those to a leg if the target's average damage exceeds the character's hit points.
    if (gap > 15.0f && worldDraw() < 0.3f && weapon->getRange(attached) < targetWeapon->getRange(currentTarget)) {
        choice = String(target->getCurrentHand() == 0 ? "Right Arm" : "Left Arm");
    }
    if ((intelligence > 8 || gap < 2.0f) && chance > 80) choice = String(worldDraw() < 0.5f ? "Eyes" : "Head");
    if (targetWeapon->getAverageDamage() > actor->getHitPoints()) {
        choice = String(worldDraw() < 0.5f ? "Right Leg" : "Left Leg");
    }
    if (choice.empty()) {
        // Cutting a draw from 1 to 9 to a whole number gives 1 to 8. The min catches a draw of
        // exactly 9, which would index past the table's nine entries.
        auto index = static_cast<std::int32_t>(theWorld->getRandom().range(1.0f, 9.0f));
        choice = String(kBodyLocations[std::min(index, 8)]);
    }
    return choice;
}

void BaseAI::reactOnOverwatch() {
    Entity* actor = attached.resolve();
    if (!actor->isOnOverwatch()) return;
    // The watch lasts only while the action points are full; once some are spent it is switched
    // off instead of firing.
    if (actor->getActionPointFraction() < 1.0f) {
        actor->setOverwatch(false);
        return;
    }
    EntityHandle item = actor->getActiveHandItem();
    Entity* weapon = item.resolve();
    // Settled before a target is chosen, so a watcher that cannot fire keeps its current target
    // and rating.
    if (!weapon->isWeapon() || !weapon->canFire() || actor->checkItemAllowed(item, 0).code != 0) return;
    chooseTarget();
    Entity* target = currentTarget.resolve();
    if (!target->isAlive() || !actor->canSee(currentTarget)) return;
    // A watcher knocked down or overloaded takes no shot: its attack would be
    // refused, and the chance rule is not asked about an attacker it refuses.
    if (actor->isImmobile(false)) return;
    const HitChance estimate = estimateHitChance(attached, currentTarget);
    if (estimate.failures != 0) return;
    const String location = chooseAimedLocation(estimate.chance);
    actor->attackEntity(currentTarget, Tables::findBodyLocation(location));
}

// ---- Waypoint actions and doors ---------------------------------------------------------------

EntityHandle BaseAI::findDoorNearby() {
    if (theWorld == nullptr) return EntityHandle();
    // Takes the first door in search order, which need not be the nearest one.
    for (Entity* e : entitiesAround(attached.resolve()->worldPosition(), 3.0f)) {
        if (e->isDoor()) return e->getHandle();
    }
    return EntityHandle();
}

void BaseAI::performWaypointAction(bool faceFirst) {
    if (theWorld == nullptr) return;
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    if (faceFirst) {
        // No facing (a node without one) leaves the frame as it is rather than degenerate.
        const Vector3 facing = boss->getUnitDirection(attached);
        if (!(facing == Vector3())) {
            actor->orientation.setLookAlong(facing);
            actor->updateDirectionFrame();
        }
    }
    const String action = boss->getWaypointAction(attached);
    if (action.empty() || !actor->isIdle()) return;
    // Without facing first, the action runs only if the controller says it repeats; with it, the
    // action runs in any case once the character is idle.
    if (!faceFirst && !boss->getRepeatAction(attached)) return;
    auto* walker = dynamic_cast<Actor*>(actor);
    if (action == "Look Around") {
        // Drawn in two statements because C++ leaves the order of evaluating function arguments
        // open, and x must take the first draw.
        const float x = theWorld->getRandom().range(-1.0f, 1.0f);
        const float z = theWorld->getRandom().range(-1.0f, 1.0f);
        const Vector3 look(x, 0.0f, z);
        if (!(look == Vector3())) {
            actor->orientation.setLookAlong(look);
            actor->updateDirectionFrame();
        }
    } else if (action == "Magic Low" || action == "Magic High") {
        const bool low = action == "Magic Low";
        if (walker != nullptr)
            walker->setAction(String(actor->isStanding() ? (low ? "Magiclow" : "Magichigh") : "Magic"));
    } else if (action == "Punch") {
        if (actor->isStanding()) {
            // Replaces the data of any earlier attack, so the punch sequence does not start with
            // it still in place.
            if (walker != nullptr) walker->currentAttack = CombatMessage();
            actor->setSequence(String("StandAttackUnarmedOne"));
        }
    } else if (action == "Open Door" || action == "Close Door") {
        const bool open = action == "Open Door";
        Entity* door = liveEntity(findDoorNearby());
        if (door == nullptr) {
            reportWarning(kSensingSource, open ? 776 : 787,
                          open ? "AI Couldnt find door to open" : "AI Couldnt find door to close");
        } else if (open ? !door->isOpen() && !door->isLocked() : !door->isClosed()) {
            actor->useEntity(EntityHandle(), door->getHandle());
        }
    } else if (!(action == "None")) {
        reportWarning(kSensingSource, 796, "Could not find AI Action: %s", action.c_str());
    }
}

// ---- Squad, burrowing, blocked paths and vehicles ----------------------------------------------

EntityHandle BaseAI::findSquadmateNear(const Vector3& point) {
    if (theWorld == nullptr) return EntityHandle();
    NearbyEntityQuery query(attached, point, 5.0f, 1, 2);
    if (query.results.empty() || query.nearest == attached) return EntityHandle();
    return query.nearest;
}

bool BaseAI::tryBurrow() {
    Entity* actor = attached.resolve();
    if (!(actor->itemType == "RobotScurry") || actor->getFloorType() != 1) return false;
    actor->setBurrowed(true);
    return true;
}

bool BaseAI::standUpIfNeeded(float distance) {
    Entity* actor = attached.resolve();
    if (actor->isStanding() || suppressed) return false;
    Entity* target = currentTarget.resolve();
    const float range = actor->getActiveHandItem().resolve()->getRange(attached);
    bool standUp = false;
    // Any of these makes standing right whatever the move: a short-ranged weapon with at least 80%
    // of the action points, no living target, or a foe within 5 units. Otherwise the distance
    // decides: 8 units stands up, 3 does not, and 0 does so only when the target is out of sight
    // and the action points are full.
    if ((actor->getActionPointFraction() >= 0.8f && range < 5.0f) || !target->isAlive() ||
        gapBetween(actor, target) <= 5.0f) {
        standUp = true;
    } else if (distance > 0.0f) {
        standUp = distance > 5.0f;
    } else {
        standUp = !actor->canSee(currentTarget) && actor->getActionPointFraction() >= 1.0f;
    }
    if (!standUp) return false;
    if (auto* walker = dynamic_cast<Actor*>(actor)) walker->raisePosture(true);
    return true;
}

bool BaseAI::canRun() {
    Entity* actor = attached.resolve();
    if (!actor->isSneaking()) return true;
    constexpr std::size_t kSneakRunning = 13;
    return actor->getAttributes().perks.ranks[kSneakRunning] != 0;
}

bool BaseAI::trySneak() {
    if (!useSneak) return false;
    Entity* actor = attached.resolve();
    if (actor->isHidden()) return true;
    const int sneak = Skills::findIndex(String("sneak"));
    // An unknown skill must stop here, since a negative index would become a huge number in the
    // unsigned cast below.
    if (sneak < 0) return false;
    NetCommand command;
    command.opcode = NetCommand::UseSkillOn;
    command.actor = attached.index;
    command.target = attached;
    command.setFlagsValue(static_cast<std::uint32_t>(sneak));
    actor->executeCommand(command);
    // Asks the character afterwards, because giving the command does not prove that it is now
    // hidden.
    return actor->isHidden();
}

bool BaseAI::onPathBlocked(MapObjectCore* object) {
    if (object == nullptr) return false;
    Entity* blocker = entityOfMapObject(object);
    // Recorded before the tests below, so blockObject names the latest obstacle even when the
    // block is not handled, and no entity when the obstacle has none.
    blockObject = blocker != nullptr ? blocker->getHandle() : EntityHandle();
    if (blocker == nullptr || !blocker->isDoor() || !blocker->isClosed() || blocker->isLocked()) return false;
    Entity* actor = attached.resolve();
    if (gapBetween(actor, blocker) > 1.0f || !appearanceSupportsPosture(actor->getRaceType(), String("Magic")))
        return false;
    // The walk is stopped only when using the door succeeded. True is returned either way: it says
    // that the door was tried, not that it opened.
    if (actor->useEntity(EntityHandle(), blocker->getHandle()).code == 0) actor->stopMoving(true);
    return true;
}

void BaseAI::onVehicleApproach(EntityHandle vehicle) {
    if (theWorld == nullptr || nature == "Dummy") return;
    Entity* actor = attached.resolve();
    Entity* car = vehicle.resolve();
    const bool livestock = actor->getRaceType() == kLivestockRace;
    // Only a moving character can already be on its way out, so one standing still skips the test.
    // With the car at the origin and the character at z 5, facing +z gives a cosine of 1 and it
    // walks on; facing -z gives -1 and it reacts.
    if (actor->hasPath() || actor->isMoving()) {
        const Vector3 facing = actor->orientation.row(2);
        const Vector3 away = actor->worldPosition() - car->worldPosition();
        // Less than a right angle from the car: the cosine alone tells, with no acos to
        // differ between machines. No direction (a zero length) counts as going away.
        const float cosine = facing.dot(away) / (facing.length() * away.length());
        if (!(cosine <= 0.0f)) return;
    }
    if (!actor->canSee(vehicle) || (!livestock && actor->getSizeClass() == "large")) return;
    // Rising takes up this whole call; stepping aside has to wait for a later one that finds the
    // character upright.
    if (!actor->isStanding()) {
        if (auto* walker = dynamic_cast<Actor*>(actor)) walker->raisePosture(true);
        return;
    }
    // Picks the reaction: 2 to 4 go to one side of the car, 5 to 7 to the other, and 0 or 1 leave
    // the direction at zero, so the destination is the character's own position. The second draw
    // for livestock adds 1 to 8, and a sum above 7 gives no order: 5 + 4 = 9 stays put.
    std::int32_t e = theWorld->getRandom().next() % 8;
    if (livestock) e += theWorld->getRandom().next() % 8 + 1;
    if (e > 7) return;
    Vector3 direction;
    if (e >= 2 && e <= 4) direction = car->orientation.row(0);
    if (e >= 5) direction = -car->orientation.row(0);
    const Vector3 destination = actor->worldPosition() + direction * 20.0f;
    if (controller.resolve()->isPositionAllowed(attached, destination, true)) orderMove(destination, true, 10.0f, 1.5f);
}
