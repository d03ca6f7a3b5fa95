// The trap's class object, laying, arming, timing and holder tracking.

#include "game/entity/collectable/Trap.h"

#include <cmath>
#include <limits>

#include "engine/map/MapSearch.h"
#include "engine/math/Saturate.h"
#include "game/core/Tables.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/CollectableInternal.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/Zone.h"

namespace {

using collectableinternal::gameClock;

/// a + b without wrapping: a delay too long for the clock means never.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    // The builtin reports an overflow instead of running into undefined signed arithmetic. Two
    // numbers can overflow only when they share a sign, so the sign of b is enough to pick the
    // limit.
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

/// truncate(value) as a 64-bit millisecond count, saturated; value is finite.
std::int64_t truncateMilliseconds(double value) {
    // Slightly below 2^63, about 9.223e18, so the cast at the end sees only values that fit.
    // Casting a larger double would be undefined.
    constexpr double kMost = 9.2e18;
    if (value >= kMost) return std::numeric_limits<std::int64_t>::max();
    if (value <= -kMost) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

using collectableinternal::hasPerk;

ActionResult resultWith(std::int32_t code, EntityHandle subject) {
    ActionResult result;
    result.code = code;
    result.subject = subject;
    return result;
}

// Four map units make one world unit: 1.5 becomes 6.
std::int32_t mapUnit(float worldValue) { return saturateFloatToInt32(worldValue * 4.0f); }

}  // namespace

Entity* Trap::ClassTypeTrap::create(bool registered) { return registered ? createRegistered() : createUnregistered(); }
String Trap::ClassTypeTrap::getClassName() { return String("Trap"); }
std::int32_t Trap::ClassTypeTrap::getClassFlags() { return kPlaceable; }

Trap::ClassTypeTrap& Trap::classType() {
    static ClassTypeTrap type;
    return type;
}

Trap* Trap::createUnregistered() { return createOfClass<Trap>(classType(), false); }
Trap* Trap::createRegistered() { return createOfClass<Trap>(classType(), true); }

Trap::Trap() { className = String("Trap"); }

const std::vector<String>& Trap::trapKinds() {
    // Kinds are compared as text by isKind(), so these spellings must stay equal to the literals
    // used throughout the class. A kind that matches none of them gets the fallback branch of each
    // method.
    static const std::vector<String> kinds{"Pressure Mine", "Timer Mine", "Trigger Mine",
                                           "Item Trap",     "Deadboy",    "Beacon"};
    return kinds;
}

const std::vector<String>& Trap::baseDamageTypes() {
    static const std::vector<String> types{"normal", "energy", "fire", "gas", "explode", "electrical"};
    return types;
}

const std::vector<String>& Trap::specialDamageTypes() {
    static const std::vector<String> types{"normal", "knockover", "stun", "poison", "radiation"};
    return types;
}

void Trap::initDefaults() {
    Collectable::initDefaults();
    itemType = String("Pressure Mine");
    skillRoll = 0;
    owner = EntityHandle();
    holder = EntityHandle();
    activated = false;
    trapHidden = false;
    // Both -1 and the 0 that disarm() leaves mean that nothing is due in onTimer(), but
    // getUseVerb() and getTimeLeft() test for exactly 0.
    detonationTime = -1;
    frequency = 0.0f;
    lastAlertTime = 0.0f;
    exploded = false;
    reusable = false;
    difficulty = 0;
    criticalChance = 3;
    minDamage = 1;
    maxDamage = 1;
    baseDamageType = String("normal");
    specialDamageType = String("normal");
    ammoVariant = String("None");
    damageRadius = 1.5f;
    impactFX = String();
}

float Trap::size() const {
    // The footprint is averaged from width and depth, and height does not count: corners 8 and 4
    // cells apart give 6 x kMapScale. trapNearby() uses the result as its search radius.
    const float width = static_cast<float>(farCorner.x - position.x);
    const float depth = static_cast<float>(farCorner.z - position.z);
    return (width + depth) * kMapScale * 0.5f;
}

void Trap::markChanged() {
    if (theWorld != nullptr) changeStamp = theWorld->nextChangeStamp();
}

// ---- Answers ------------------------------------------------------------------------

String Trap::getUseVerb() {
    if (isKind("Pressure Mine") || isKind("Beacon")) return String("activate");
    if (isKind("Trigger Mine")) return String("setFrequency");
    if (isKind("Item Trap")) return String("useOn");
    if (isKind("Timer Mine") && detonationTime == 0) return String("setTimer");
    return String("activated");
}

bool Trap::canUseSkillOn(const String& skill) {
    return skill == "traps" || (skill == "science" && isKind("Trigger Mine"));
}

std::int32_t Trap::getAmmoValue() {
    // With radius 1.5 and maximum damage 10 this is 1.75 x 10 = 17.5, so 17.
    return saturateFloatToInt32(std::trunc((damageRadius * 0.5f + 1.0f) * static_cast<float>(maxDamage)));
}

std::int32_t Trap::getActionCost(EntityHandle user) { return Tables::getActionCost(String("Set Trap"), user); }

std::int32_t Trap::getFrequency() {
    // Out of range the truncation has no value; commands carry 29 bits, so
    // this one never matches.
    if (!std::isfinite(frequency) || frequency >= 2147483648.0f || frequency < -2147483648.0f) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // The upper test uses 2^31 because a float cannot hold 2^31 - 1, while -2^31 is exact and
    // allowed. 12.9 gives 12 and -12.9 gives -12.
    return static_cast<std::int32_t>(frequency);
}

float Trap::getTimeLeft() {
    // -1 tells the caller there is no countdown to show, as opposed to a delay of 0 that has run
    // out.
    if (detonationTime == 0 || !(isKind("Beacon") || isKind("Timer Mine"))) return -1.0f;
    return detonationDelay();
}

void Trap::addKill(EntityHandle victim) {
    // The owner is looked up by handle at the time of the kill; if it is gone or is not an actor,
    // nobody gets the credit.
    Entity* layer = liveEntity(owner);
    if (layer != nullptr && layer->isActor()) layer->addKill(victim);
}

std::int32_t Trap::getQuantity(const QuantityType& quantity, const Zone& zone) {
    // A single trap counts as 1 or 0. "Anywhere" skips the containment test, so it also holds for
    // a trap that lies in no zone.
    const bool inZone = zone.name == "Anywhere" || zone.containsEntity(ownHandle);
    const String& name = quantity.quantity;
    if (name == "Alive" || name == "IsAlert") return activated && inZone ? 1 : 0;
    if (name == "Standing") return inZone ? 1 : 0;
    print("Unknown quantity type %s", name.c_str());
    return 0;
}

// ---- Laying ------------------------------------------------------------------------

bool Trap::trapNearby(const Vector3& centre) const {
    if (theWorld == nullptr) return false;
    const float s = size();
    SphereSearch search;
    search.centre = centre;
    search.radius = s;
    // The box is the sphere's bounds in map units, with one unit added on the upper side: centre 2
    // and radius 1 give 4 to 13 on that axis.
    search.setBox(Box3(mapUnit(centre.x - s), mapUnit(centre.y - s), mapUnit(centre.z - s), mapUnit(centre.x + s) + 1,
                       mapUnit(centre.y + s) + 1, mapUnit(centre.z + s) + 1));
    theWorld->map.runSearch(search);
    for (MapObjectCore* object : search.results) {
        Entity* entity = entityOfMapObject(object);
        // The trap itself may be among the results and must not block its own laying; an entity
        // already marked deleted does not count either.
        if (entity != nullptr && entity != this && !entity->deleted && entity->isTrap()) return true;
    }
    return false;
}

void Trap::takePlacementOf(Entity& other, bool refile) {
    orientation = other.orientation;
    setWorldPosition(other.worldPosition());
    if (refile) updateMapCells();
}

ActionResult Trap::leave(Entity& actor) {
    auto* character = dynamic_cast<Actor*>(&actor);
    // The use-item action takes an expendable item from the actor before it
    // is used: a trap the actor no longer has has left already.
    if (character == nullptr || !character->hasItem(ownHandle)) return resultWith(0, ownHandle);
    EntityHandle removed;
    // The whole stack is asked for, and the actor's own result is handed back. Callers give up on
    // arming when its code is not 0.
    ActionResult result = character->removeAny(ownHandle, removed, count);
    return result;
}

// Refusals come first, then the skill roll, the distance test, the move to the actor's place, the
// release from the inventory and the arming. A critical failure can set the trap off only after
// all of these.
ActionResult Trap::getDefaultAction(EntityHandle actorHandle, std::int32_t option) {
    ActionResult result = resultWith(0, ownHandle);
    EntityHandle target = optionHandle(option);
    // Using the trap on oneself counts as having no target, which is how the kinds that are laid
    // on the ground are used.
    if (target == actorHandle) target = EntityHandle();
    holder = target;
    owner = actorHandle;
    Entity* targetEntity = liveEntity(target);
    if (targetEntity != nullptr && targetEntity->isAlive()) {
        result.code |= kNotApplicable;
        return result;
    }
    // Comparing the two conditions covers both wrong cases at once: an item trap without a target,
    // and any other kind with one. Past this point a target implies an item trap.
    if ((targetEntity == nullptr) == isKind("Item Trap")) {
        result.code |= kNotApplicable;
        return result;
    }
    // These two are armed by other routes: a timer mine through setTimer(), a dead man's switch
    // through onEquipped().
    if (isKind("Deadboy") || isKind("Timer Mine")) {
        result.code |= kNotApplicable;
        return result;
    }
    // The object already carries a trap, so handling it lets that trap be searched for instead.
    // Nothing is laid, and the code stays 0 whether or not the search finds it.
    if (targetEntity != nullptr && targetEntity->isLinkedToTrap()) {
        Entity* other = liveEntity(targetEntity->trapLink);
        if (other != nullptr && other->detectTrap(actorHandle)) result.reason = String("trapFound");
        return result;
    }
    if (targetEntity != nullptr && !targetEntity->isOnMap()) {
        result.code |= kFailed;
        result.reason = String("trapCannot");
        return result;
    }
    Entity* actor = liveEntity(actorHandle);
    if (actor == nullptr) {
        result.code |= kNotApplicable;
        return result;
    }
    // A skill of 60 against a difficulty of 15 gives a chance of 45.
    const std::int32_t chance = actor->getAttributes().skills.getByName(String("traps")) - difficulty;
    const RollResult roll = rollChanceCheck(actorHandle, chance, 0);
    // The stored value adds to the difficulty in getPowerLevel(). The perk replaces just the
    // margin; success and critical still come from the roll and decide below whether the trap goes
    // off.
    skillRoll = hasPerk(*actor, kSureHandsPerk) ? 100 : roll.margin;
    if (trapNearby(actor->worldPosition())) {
        result.code |= kFailed;
        result.reason = String("trapCannotLay");
        return result;
    }
    takePlacementOf(*actor, true);
    if (theWorld != nullptr && theWorld->handler != nullptr) {
        // Stays null when the actor's index is outside the player list; the handler is called all
        // the same.
        Player* player = nullptr;
        if (actor->playerIndex >= 0 && static_cast<std::size_t>(actor->playerIndex) < theWorld->players.size()) {
            player = &theWorld->players[static_cast<std::size_t>(actor->playerIndex)];
        }
        theWorld->handler->playPlayerSound(player, String("sound/game/minePlace.wav"));
    }
    const ActionResult left = leave(*actor);
    if (left.code != 0) return left;
    arm(owner, target, true);
    // Needs a failure that is also critical: a plain failure still leaves the trap armed, with a
    // poorer skillRoll. Arming comes first because arm() clears exploded and records the owner.
    if (!roll.success() && roll.critical() && !hasPerk(*actor, kSafeFailurePerk) && !isKind("Beacon")) {
        result.code |= kWentOff;
        detonate();
    }
    return result;
}

bool Trap::canBeUsedBy(EntityHandle user, EntityHandle target) {
    Entity* targetEntity = liveEntity(target);
    // An item trap needs something on the map that is not alive. The other kinds accept no target
    // or the user itself, matching how getDefaultAction() reads its option.
    if (isKind("Item Trap")) {
        if (targetEntity == nullptr || targetEntity->isAlive() || !targetEntity->isOnMap()) return false;
    } else if (targetEntity != nullptr && target != user) {
        return false;
    }
    Entity* userEntity = liveEntity(user);
    if (userEntity == nullptr) return false;
    // A pressure mine can be laid straight from the inventory; the other kinds must be in one of
    // the user's two hands.
    if (!isKind("Pressure Mine") && userEntity->getActiveHandItem() != ownHandle &&
        userEntity->getInactiveHandItem() != ownHandle) {
        return false;
    }
    return !trapNearby(userEntity->worldPosition());
}

// ---- Arming ------------------------------------------------------------------------

void Trap::arm(EntityHandle newOwner, EntityHandle target, bool hide) {
    owner = newOwner;
    // The trap takes over its layer's player index; if the layer is gone, the previous index
    // stays.
    if (Entity* layer = liveEntity(owner)) playerIndex = layer->playerIndex;
    // False leaves the flag as it is instead of showing the trap, so start() keeps the stored
    // state.
    if (hide) trapHidden = true;
    activated = true;
    // A reusable trap that went off can go off again once re-armed.
    exploded = false;
    // The World's list is how a TrapTrigger reaches armed mines, so disarm() has to take the
    // handle out again.
    if (isKind("Trigger Mine")) {
        if (theWorld != nullptr) theWorld->addTrapHandle(ownHandle);
    } else if (isKind("Item Trap")) {
        // The link runs both ways: the object points to the trap, and holder points back so that
        // disarm() can find the object and unlink it.
        if (Entity* fixedTo = liveEntity(target)) fixedTo->setTrapLink(ownHandle);
        holder = target;
    }
    // A beacon gets its deadline here and is woken by onTimer(): laid at 100000, it ends at
    // 130000. Other kinds get a first engine scan shortly after the next tick, and a timer mine's
    // deadline is left to setTimer().
    if (isKind("Beacon")) {
        detonationTime = saturatingAdd(gameClock(), kBeaconLife);
        nextGameThink = detonationTime;
    } else if (theWorld != nullptr) {
        nextEngineThink = theWorld->nextTickTime + 0.25f;
    }
    markChanged();
}

void Trap::disarm() {
    if (Entity* fixedTo = liveEntity(holder)) {
        // Only the link to this trap is ours to clear.
        if (fixedTo->trapLink == ownHandle) fixedTo->setTrapLink(EntityHandle());
    }
    // Cleared after the unlinking above, which needs the old holder.
    holder = EntityHandle();
    detonationTime = 0;
    activated = false;
    skillRoll = 0;
    trapHidden = false;
    if (isKind("Trigger Mine") && theWorld != nullptr) theWorld->removeTrapHandle(ownHandle);
    markChanged();
}

void Trap::setActive(bool flag) {
    // An unarmed trap ignores both values. On an armed one, true means going off, not arming.
    if (!activated) return;
    if (flag) {
        detonate();
    } else {
        disarm();
    }
}

// ---- Timer ------------------------------------------------------------------------

bool Trap::heldBy(EntityHandle actorHandle) {
    Entity* actor = liveEntity(actorHandle);
    return actor != nullptr && actor->hasItem(ownHandle);
}

void Trap::setTrapTimer(std::int32_t actor, std::int32_t seconds) {
    // A command reaches only a trap its actor holds.
    if (!heldBy(optionHandle(actor))) return;
    // Passing through float rounds counts above 2^24: 16777217 becomes 16777216.
    setTimer(optionHandle(actor), static_cast<double>(static_cast<float>(seconds)));
}

void Trap::setTimer(EntityHandle actorHandle, double seconds) {
    if (!isKind("Timer Mine")) {
        print("set timer on wrong mine type");
        return;
    }
    if (!std::isfinite(seconds)) return;
    Entity* actor = liveEntity(actorHandle);
    if (actor == nullptr) return;
    // Timing is easier than laying: the skill counts one and a half times, truncated before the
    // difficulty is taken off. Skill 61 and difficulty 15 give 91 - 15 = 76.
    const std::int32_t chance =
        static_cast<std::int32_t>(static_cast<float>(actor->getAttributes().skills.getByName(String("traps"))) * 1.5f) -
        difficulty;
    const RollResult roll = rollChanceCheck(actorHandle, chance, 0);
    const std::int32_t margin = hasPerk(*actor, kSureHandsPerk) ? 100 : roll.margin;
    const bool criticalFailure = !roll.success() && roll.critical();
    // The mine goes off at the actor's position at once, unless the actor cannot let go of it;
    // then it is neither armed nor timed.
    if (criticalFailure && !hasPerk(*actor, kSafeFailurePerk)) {
        takePlacementOf(*actor, true);
        if (leave(*actor).code != 0) return;
        arm(actorHandle, actorHandle, true);
        detonate();
        return;
    }
    double factor = 1.0;
    // A margin above 30, which the perk's 100 guarantees, keeps the time exact. Otherwise a
    // success strays by up to 20 percent and a failure by up to 90: 10 seconds become 8 to 12, or
    // 1 to 19.
    if (margin <= 30) {
        Random& random = theWorld != nullptr ? theWorld->getRandom() : getRandom();
        factor = 1.0 + static_cast<double>(roll.success() ? random.range(-0.2f, 0.2f) : random.range(-0.9f, 0.9f));
    }
    const std::int64_t delay = truncateMilliseconds(factor * seconds * 1000.0);
    detonationTime = saturatingAdd(gameClock(), delay);
    // There is no leave() on this path, so the mine stays with the actor and counts down while
    // carried.
    arm(actorHandle, actorHandle, true);
    nextGameThink = detonationTime;
}

void Trap::onTimer() {
    const std::int64_t now = gameClock();
    // A call at or before the deadline just schedules another: with a deadline of 5000, a call at
    // 5000 waits and one at 5001 goes on.
    if (detonationTime > 0 && detonationTime >= now) {
        nextGameThink = detonationTime;
        return;
    }
    // The schedule is cleared before acting, so a trap that was disarmed meanwhile, with its time
    // at 0, is not called again.
    nextGameThink = 0;
    if (detonationTime <= 0) return;
    if (isKind("Beacon")) {
        // A beacon only times out.
        disarm();
        remove();
        return;
    }
    detonate();
}

void Trap::setTrapCounter(std::int32_t actor, std::int32_t value) {
    if (!heldBy(optionHandle(actor))) return;
    setCounter(value);
}

void Trap::setCounter(std::int32_t value) {
    if (!isKind("Trigger Mine")) {
        print("set counter on wrong mine type");
        return;
    }
    frequency = static_cast<float>(value);
}

// ---- Holder and the dead man's switch ------------------------------------------------

void Trap::onEquipped(EntityHandle character, std::int32_t slot) {
    Collectable::onEquipped(character, slot);
    holder = character;
    // Holding the switch is what arms it, with the character as both owner and holder. The owner
    // is what onUnequipped() checks when it is let go.
    if (isKind("Deadboy")) arm(character, character, true);
}

void Trap::onUnequipped(EntityHandle character) {
    Collectable::onUnequipped(character);
    holder = EntityHandle();
    if (!isKind("Deadboy")) return;
    Entity* layer = liveEntity(owner);
    // Only an owner that still exists and is dead sets it off. A living owner putting it away, or
    // one that is gone, leads to disarm().
    if (layer != nullptr && !layer->isAlive()) {
        // The trap takes the owner's position without being refiled in the map cells, and
        // detonates right after.
        takePlacementOf(*layer, false);
        detonate();
        return;
    }
    disarm();
}

// ---- Start ----------------------------------------------------------------------------

void Trap::start() {
    Collectable::start();
    // A trap without a live holder falls back to the entity it is attached to, so that arm() below
    // can link an item trap to its object.
    if (liveEntity(holder) == nullptr) holder = attached;
    Entity* holding = liveEntity(holder);
    if (!isOnMap() && holding != nullptr && !holding->isActor() && !isKind("Item Trap")) {
        // This only logs; the trap keeps its holder and is still armed below.
        print("Trap type %s should not be placed on %s", itemType.c_str(), holding->getDisplayName().c_str());
    }
    if (!activated) return;
    // A saved game brings the armed trap's schedule back: arming again only
    // registers it, a fresh scan time would change the game.
    const float engineThink = nextEngineThink;
    const std::int64_t gameThink = nextGameThink;
    const std::int64_t detonation = detonationTime;
    arm(owner, holder, false);
    // Without this, a restored beacon with 5 seconds left would get its full 30 again from arm().
    // A trap that starts armed without being restored keeps the fresh times.
    if (isBeingRestored()) {
        nextEngineThink = engineThink;
        nextGameThink = gameThink;
        detonationTime = detonation;
    }
}
