// Being hit: friendly fire and explosion adjustments, hit points, falls and
// flinches, blood, death and the killer's bookkeeping, and the injuries and
// incapacitations that critical hits and failures bring. Every draw is one
// step of the World's generator in the order written, so every machine of a
// lockstep game replays the same outcome.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/CommandLine.h"
#include "engine/math/DetMath.h"
#include "engine/math/Saturate.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/GodMode.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/combat/Critical.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/MissionTally.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

// The Perk constants index sheet.current.perks, while the Trait constants are passed to
// optionalTraits.has, so the two kinds cannot be swapped.
constexpr int kFallRecoveryPerk = 63;
constexpr int kStablePerk = 65;
constexpr int kBlastResistPerk = 68;
constexpr int kIronJawPerk = 82;
constexpr int kBetterCriticalsPerk = 19;
constexpr int kViolentDeathsTrait = 8;
constexpr int kBrawlerTrait = 6;
constexpr int kRageTrait = 22;

// These are masks for the critical's hitEffects. takeDamage sets or clears the first and third to
// match whether the actor really fell, and reads the second to choose whether to taunt.
constexpr std::uint16_t kKnockedOverBit = 1u << 2;
constexpr std::uint16_t kInjuryBit = 1u << 3;
constexpr std::uint16_t kKnockedOutBit = 1u << 6;

constexpr std::int32_t kTauntHurt = 4;

/// The stored lists refuse more entries than their readers take, so a save stays readable.
void appendCapped(std::vector<Vector3>& list, const Vector3& position, std::uint32_t most) {
    // Once the list is full the oldest entries stay and new ones are dropped.
    if (list.size() < most) list.push_back(position);
}

// An entity without a player counts as team 0, so two such entities pass for teammates in
// takeDamage.
std::int32_t teamOf(Player* player) { return player != nullptr ? player->info.team : 0; }

float drawRange(float lo, float hi) { return theWorld->getRandom().range(lo, hi); }

// Truncates toward zero, so a draw of 3.9 gives 3.
std::int32_t drawTrunc(float lo, float hi) { return saturateFloatToInt32(drawRange(lo, hi)); }

using actorinternal::controllerOf;

void tauntFor(Actor& actor, std::int32_t kind) {
    if (Entity* controller = controllerOf(&actor)) controller->sayTaunt(actor.getHandle(), kind);
}

/// The angle in degrees between two directions; 0 when the cosine leaves -1..1.
float angleBetween(const Vector3& a, const Vector3& b) {
    const double c = static_cast<double>(a.normalised().dot(b.normalised()));
    // Written as a negated range test so that a NaN cosine also ends here.
    if (!(c >= -1.0 && c <= 1.0)) return 0.0f;
    // The sine comes from the cosine, so perpendicular directions give atan2(1, 0), which is 90
    // degrees.
    const double radians = detmath::atan2(std::sqrt(1.0 - c * c), c);
    return static_cast<float>(radians * (180.0 / 3.14159265358979323846));
}

}  // namespace

// One hook serves all actors. It starts out empty, so callers must test it before calling it.
Actor::CombatEffectHook& Actor::combatEffectHook() {
    static CombatEffectHook hook;
    return hook;
}

// ---- The hit ---------------------------------------------------------------------

void Actor::takeDamage(const CombatMessage& hit) {
    // A popup turret that is not armed ignores the hit entirely, before anything is tallied or
    // stored.
    if (turretArmed == 0 && isPopupTurret()) return;
    if (!isAlive()) return;
    tallyMissionEvent(MissionEvent::Hit);
    // The steps below adjust this copy, and the copy is what gets posted, while hit keeps the
    // values as they came in.
    lastHit = hit;
    // The hit's entities are looked up again after every call that may
    // remove one (effects, drops, death).
    EntityHandle source = hit.attacker;
    // For a vehicle's weapon the vehicle becomes the source. Relations, kill experience and the
    // brain's event go by the source; the killer passed to die and the threat stay with
    // hit.attacker.
    if (Entity* weapon = liveEntity(hit.weapon); weapon != nullptr && weapon->isVehicle()) source = hit.weapon;

    std::int32_t damage = lastHit.damage;
    if (Entity* sourceEntity = liveEntity(source);
        source != ownHandle && sourceEntity != nullptr && sourceEntity->isActor()) {
        auto* attacker = dynamic_cast<Actor*>(sourceEntity);
        // The setting softens only stray hits: an attacker who has this actor as its attack target
        // does full damage even to a friend. At 0.5, a stray hit of 15 becomes 7.
        if (attacker != nullptr && attacker->getAttackTarget() != ownHandle && isFriendlyTo(hit.attacker)) {
            const float f = immuneFriendly != 0 ? 0.0f : theWorld->gameSettings.friendlyFire;
            damage = saturateFloatToInt32(static_cast<float>(damage) * f);
        }
    }
    // Added after the friendly-fire factor, which therefore does not scale it, but before the
    // blast perk, which does.
    damage += restrictToTarget(lastHit.critical, ownHandle, lastHit.bodyLocation);

    {
        Player* attackerPlayer = playerOf(liveEntity(hit.attacker));
        Player* ownPlayer = playerOf(this);
        Player* sourcePlayer = playerOf(liveEntity(source));
        if (attackerPlayer != nullptr && ownPlayer != nullptr && alwaysFriend == 0 && attackerPlayer->isHuman() &&
            ownPlayer->isComputer() && sourcePlayer != nullptr) {
            // A human's hit on a computer player's actor costs one step of relation even if its
            // damage has been reduced to 0.
            theWorld->worsenRelation(sourcePlayer->index, ownPlayer->index, 1);
        }
    }

    Entity* weapon = liveEntity(hit.weapon);
    const String damageType = weapon != nullptr ? weapon->getDamageBaseType() : String();
    if (sheet.current.perks[kBlastResistPerk] != 0 && damageType == "explode") {
        // Truncated, so 30 becomes 22.
        damage = saturateFloatToInt32(static_cast<float>(damage) * 0.75f);
    }
    // Points from the hit's origin to the actor, which is the way a push should carry it.
    const Vector3 direction = (worldPosition() - lastHit.origin).normalised();
    applyDamage(hit.attacker, lastHit.rounds, damage, lastHit.bodyLocation, damageType, &direction);

    // A reference into lastHit, so the changes below reach both lastHit.post() and the taunt test
    // at the end.
    std::uint16_t& effects = lastHit.critical.hitEffects;
    if (isClimbing()) {
        fallOffLadder((worldPosition() - lastHit.aimPoint).normalised());
        effects = static_cast<std::uint16_t>(effects | kKnockedOverBit);
    } else if ((effects & (kKnockedOverBit | kKnockedOutBit)) != 0) {
        const ActionResult r = knockBack(direction, damage, (effects & kKnockedOutBit) != 0, false);
        // knockBack gives code 0 only after a fall. If the actor kept its footing, both bits go,
        // or the posted hit would claim a fall that did not happen.
        if (r.code != 0) effects = static_cast<std::uint16_t>(effects & ~(kKnockedOverBit | kKnockedOutBit));
    } else if (lastHit.rounds > 0 && (damage > sheet.current.derived[Derived::MaxHitPoints] / 10 || isIdle()) &&
               !isKnockedDown() && !isGunTurret() && currentAction != "Stand" && currentAction != "Crouch" &&
               currentAction != "Prone" && currentAction != "Death") {
        // A flinch takes more than a tenth of maximum hit points (at 80, at least 9) unless the
        // actor is idle. The excluded actions keep it from cutting off a posture change or the
        // death that applyDamage may just have started.
        setAction(String("Recoil"));
    }

    // Posted only now, when the effect bits match what happened to the actor.
    lastHit.post();

    if (Player* ownPlayer = playerOf(this);
        ownPlayer != nullptr && ownPlayer->notifiesMemberHurt() && theWorld->handler != nullptr) {
        theWorld->handler->onMemberHurt(ownPlayer, hit.attacker, ownHandle);
    }
    // The actor was alive on entry, so if it is dead here it died during this hit, and the award
    // cannot be repeated by later hits on the body.
    if (Player* sourcePlayer = playerOf(liveEntity(source)); !isAlive() && sourcePlayer != nullptr) {
        sourcePlayer->awardKillExperience(ownHandle);
        appendCapped(sourcePlayer->killPositions, worldPosition(), Player::kMaxListCount);
    }
    Entity* sourceEntity = liveEntity(source);
    // Hits from the same team end here: the brain hears of no event, threat or attack, and no
    // taunt is spoken.
    if (teamOf(playerOf(sourceEntity)) == teamOf(playerOf(this))) return;

    GameEvent event(String("tookDamage"), ownHandle, source,
                    sourceEntity != nullptr ? sourceEntity->worldPosition() : Vector3(), 1.0f);
    deliverToBrainController(ownHandle, event);
    // A squad member's sentry answers fire from whoever hurt it.
    if (Entity* brain = liveEntity(attached)) brain->addThreat(hit.attacker);
    Entity* attackerEntity = liveEntity(hit.attacker);
    // Points from the actor to the attacker, and is then flattened to the ground plane. An
    // attacker that is gone is treated as standing at the world origin.
    attackDirection = attackerEntity != nullptr ? attackerEntity->worldPosition() - worldPosition() : -worldPosition();
    attackDirection.y = 0.0f;
    if (auto* brain = dynamic_cast<BaseAI*>(liveEntity(attached))) brain->lastHurtTick = theWorld->tickCount;
    if (isHostileTo(source)) {
        if (Entity* brain = liveEntity(attached)) brain->onAttacked(source);
        // A hit that carries an injury skips this taunt; injureLocation has taunts of its own for
        // each body location.
        if ((effects & kInjuryBit) == 0 && damage > 0) tauntFor(*this, kTauntHurt);
    }
}

// Takes the hit points, then handles sneaking, death and blood in that order. The body location
// and direction are accepted but not used.
void Actor::applyDamage(EntityHandle attacker, std::int32_t rounds, std::int32_t damage, std::int32_t,
                        const String& type, const Vector3*) {
    // Sounds even when the damage is 0 or the actor is already dead, since the test comes after
    // it.
    playSoundEvent(10);
    if (!isAlive() || damage == 0) return;
    Player* own = playerOf(this);
    const bool human = own != nullptr && own->isHuman();
    status.hitPoints = hitPointsAfterHit(status.hitPoints, damage, human);
    updateSituationalStates();
    // With a Sneak skill of 80, a hit of 9 or more ends sneaking and one of 8 does not.
    if (!sneakLink.isNull() && damage > sheet.current.skills[Skills::Sneak] / 10) setSneaking(false);
    // The test above let only a living actor through, so a later hit on the body does not run die
    // again.
    if (!isAlive()) die(attacker, rounds, damage, type);

    if (itemType == "Dummy" || itemType == "UniqueOther") return;
    const std::int32_t violence = theWorld->gameSettings.violenceLevel;
    if (violence < 1 || damage < 3) return;
    CombatEffectHook& hook = combatEffectHook();
    // Called once with false for the hit itself; the loop below calls it with true for each
    // spatter.
    if (hook) hook(*this, lastHit, false);
    if (isGunTurret()) return;
    // The count grows with the natural logarithm of half the damage: 50 gives ln 25 = 3.2, so 3
    // spatters, or 6 at violence 3 and up. Damage of 3 gives 0, which the clamp raises to 1.
    const double spatters = std::trunc(detmath::log(static_cast<double>(damage) * 0.5));
    std::int32_t n = static_cast<std::int32_t>(std::clamp(spatters, 1.0, 10.0));
    if (violence >= 3) n *= 2;
    for (std::int32_t i = 0; i < n; ++i) {
        if (hook) hook(*this, lastHit, true);
    }
}

// ---- Death ---------------------------------------------------------------------------

void Actor::die(EntityHandle killer, std::int32_t rounds, std::int32_t damage, const String& type) {
    tallyMissionEvent(MissionEvent::Death);
    Entity* killerEntity = liveEntity(killer);
    const bool violent =
        killerEntity != nullptr && killerEntity->getAttributes().optionalTraits.has(kViolentDeathsTrait);
    // Chosen before the Death action starts, because setAction takes it as an argument.
    deathType = selectDeathType(rounds, damage, type, violent);
    setAction(String("Death"), deathType);
    playSoundEvent(0);
    dropAllOnDeath();
    mapFlags = static_cast<std::uint8_t>(mapFlags & ~MapObject::kMarked);
    tickSelected = false;
    deathTick = theWorld->tickCount + 1;
    // The killer keeps its own tally in addKill; experience for the kill is awarded later, in
    // takeDamage.
    if (killerEntity != nullptr) killerEntity->addKill(ownHandle);
    killerEntity = liveEntity(killer);

    Player* killerPlayer = playerOf(killerEntity);
    Player* own = playerOf(this);
    auto* killerActor = dynamic_cast<Actor*>(killerEntity);
    // Tells a deliberate killing from a stray one, and so sets the size of both penalties below.
    const bool targeted = killerActor != nullptr && killerActor->getAttackTarget() == ownHandle;
    // Entry 1 of players is taken as the main player, so the list must hold at least two entries.
    // Multiplayer games skip the reputation penalty.
    if (theWorld->multiplayer == 0 && theWorld->players.size() > 1) {
        Player& first = theWorld->players[1];
        // The main character answers for its squad's killings.
        Entity* member = first.isHuman() ? liveEntity(firstLivingMember(first)) : nullptr;
        if (member != nullptr && killerPlayer != nullptr && playerOf(member) == killerPlayer && own != nullptr &&
            (own == killerPlayer || theWorld->getRelation(killerPlayer->index, own->index) >= 0)) {
            // Applies when the victim belongs to the killer's own player or to one whose relation
            // is not negative; killing an enemy costs no reputation.
            member->addReputation(targeted ? -100 : -10);
        }
    }
    if (killerPlayer != nullptr && own != nullptr && alwaysFriend == 0 && killerPlayer->isHuman() &&
        own->isComputer()) {
        // Comes on top of the single step takeDamage has already taken for the hit.
        theWorld->worsenRelation(killerPlayer->index, own->index, static_cast<std::int8_t>(targeted ? 4 : 2));
    }
    havingTurn = 0;
    setHavingTurn(false);
    theWorld->leaveTurnOrder(ownHandle);
}

// Death without a killer, as from an overdose: nobody is credited, and no reputation or relation
// changes. A second call on a dead actor does nothing.
void Actor::kill(const String& cause) {
    if (!isAlive()) return;
    tallyMissionEvent(MissionEvent::Death);
    status.hitPoints = 0;
    // Below violence 2 the cause is dropped and the Death action gets an empty type.
    deathType = theWorld->gameSettings.violenceLevel >= 2 ? cause : String();
    setAction(String("Death"), deathType);
    dropAllOnDeath();
}

void Actor::addKill(EntityHandle victim) {
    Entity* entity = liveEntity(victim);
    if (entity == nullptr) return;
    if (entity->isActor()) {
        // Positions and the per-player count are kept for actors only, whereas the race count
        // below takes in other entities too.
        appendCapped(quantityRecords, entity->worldPosition(), kMaxKillPositions);
        Player* victimPlayer = playerOf(entity);
        if (Player* own = playerOf(this); own != nullptr && victimPlayer != nullptr) {
            own->countKill(victimPlayer->index);
        }
    }
    const int race = gameData().findRaceIndex(entity->getRaceType());
    // A race that is not found, or lies beyond the table, is skipped instead of growing the table.
    if (race >= 0 && static_cast<std::size_t>(race) < killCounts.size()) ++killCounts[static_cast<std::size_t>(race)];
    if (sheet.current.optionalTraits.has(kRageTrait)) {
        const float level = static_cast<float>(levelForExperience(entity->getAttributes().traits[Traits::Experience]));
        // A third of the victim's level plus 2, at most 10: level 9 gives 5 points, and level 24
        // or above gives 10.
        addActionPoints(std::min(level * 0.33333334f + 2.0f, 10.0f));
    }
}

std::int32_t Actor::getKillCounts(std::vector<std::int32_t>& out) {
    // Replaces whatever the caller's list held; the return value is the number of races, not of
    // kills.
    out = killCounts;
    return static_cast<std::int32_t>(out.size());
}

// Gathers everything into the actor's own inventory: first what both hand slots hold, then the
// contents of the corpse item, which is removed once emptied.
void Actor::dropAllOnDeath() {
    setSneaking(false);
    // Whole stacks move: a unit left behind would vanish with its holder.
    for (std::int32_t slot = 0; slot < 2; ++slot) {
        EntityHandle removed;
        const ActionResult taken = removeFromSlot(slot, removed);
        if (Entity* held = liveEntity(removed); taken.code == 0 && held != nullptr) {
            // An item reporting a count of 0 still moves as one unit.
            addToInventory(removed, std::max(held->getCount(), 1), 0);
        }
    }
    if (Entity* corpse = liveEntity(corpseItem)) {
        for (EntityHandle item : corpse->getInventory(true)) {
            Entity* held = liveEntity(item);
            if (held == nullptr) continue;
            const std::int32_t units = std::max(held->getCount(), 1);
            const ActionResult taken = corpse->removeFromInventory(item, units, 0);
            // Removal may hand back another entity than the one asked for, so its subject is
            // followed when it is live, and the original handle otherwise.
            const EntityHandle moved = taken.code == 0 && liveEntity(taken.subject) != nullptr ? taken.subject : item;
            if (addToInventory(moved, units, 0).code != 0) {
                // An item the inventory refuses is removed, since the corpse that held it is about
                // to go as well.
                if (Entity* refused = liveEntity(moved)) refused->remove();
            }
        }
        corpse->remove();
    }
    corpseItem = EntityHandle();
    corpseSettled = 1;
}

// Flattens the body's box to one unit of height so that it takes up less of the map. Large bodies
// keep their box, except for the Hollox type.
void Actor::makeCorpse() {
    corpseSettled = 0;
    const bool large = getSizeClass() == "large";
    if (!large || itemType == "Hollox") {
        const Integer3 size = farCorner - position;
        // Shifts the drawing by an eighth of the box size on each ground axis: a box 4 wide moves
        // by -0.5.
        drawingOffset =
            Vector3(-0.5f * static_cast<float>(size.x) * 0.25f, 0.0f, -0.5f * static_cast<float>(size.z) * 0.25f);
        farCorner.y = position.y + 1;
        // Must follow the change of farCorner, so that the map cells are worked out from the
        // flattened box.
        if (!footprint.isZero()) updateMapCells();
        changeStamp = theWorld->nextChangeStamp();
    }
    Player* own = playerOf(this);
    if (own == nullptr) return;
    appendCapped(own->deathPositions, worldPosition(), Player::kMaxListCount);
}

// ---- Falls and knock-outs ------------------------------------------------------------

ActionResult Actor::knockBack(const Vector3& direction, std::int32_t amount, bool knockOut, bool unresistable) {
    ActionResult result;
    if (isGunTurret()) return result;
    if (!unresistable && sheet.current.perks[kStablePerk] != 0) {
        // The perk keeps the actor on its feet for draws above 0.5, unless it is unconscious. The
        // draw comes first in the test, so the generator advances by the same step either way.
        if (drawRange(0.0f, 1.0f) > 0.5f && !isUnconscious()) return result;
    }
    stopMoving(false);
    // The body falls the way it is pushed. Pushed against its facing, it turns towards the push
    // and falls on its back; otherwise it turns along the push and falls on its face.
    if (angleBetween(orientation.row(2), direction) > 90.0f) {
        orientation.setLookAlong(-direction);
        setAction(String("Fallback"));
    } else {
        orientation.setLookAlong(direction);
        setAction(String("Fallforward"));
    }
    updateDirectionFrame();
    playSoundEvent(7);
    applyPostureBox(true);
    if (knockOut) {
        unconscious = 1;
        // Adds to the time already running, so a knock-out hit of 12 on an actor with 25 left
        // makes 37.
        unconsciousTime += static_cast<float>(amount);
    } else if (unconscious == 0) {
        // Clears what wakeUp may have left for an actor who is awake. An unconscious one keeps its
        // time through a plain fall.
        unconsciousTime = 0.0f;
    }
    // Halves the whole time, including any part left from an earlier knock-out.
    if (!unresistable && sheet.current.perks[kFallRecoveryPerk] != 0) unconsciousTime *= 0.5f;
    result.code = 0;
    return result;
}

// Puts the actor out without laying it down; the fall itself is knockBack's work.
ActionResult Actor::knockOut(bool unresistable, bool indefinitely) {
    ActionResult result;
    const std::int32_t rank = sheet.current.perks[kIronJawPerk];
    // Rank 1 resists draws above 0.5 and rank 2 those above 0.25. The rank is tested first, which
    // avoids dividing by zero and makes no draw for actors without the perk.
    if (!unresistable && rank > 0 && drawRange(0.0f, 1.0f) > 0.5f / static_cast<float>(rank)) return result;
    unconscious = 1;
    status.actionPoints = 0.0f;
    // Replaces the running time instead of adding to it; -1 stands for no set end.
    unconsciousTime = indefinitely ? -1.0f : 25.0f;
    result.code = 0;
    return result;
}

ActionResult Actor::knockOut(std::int32_t&) { return knockOut(false, false); }

void Actor::wakeUp() {
    // Also keeps an actor who is awake from using up a random draw.
    if (unconscious == 0) return;
    unconscious = 0;
    unconsciousTime = drawRange(0.0f, 4.0f);
    // Lying down, the next resting action is getting up.
    if (currentAction == "Fallenforward") {
        setAction(String("Getupforward"));
    } else if (currentAction == "Fallenback") {
        setAction(String("Getupback"));
    }
}

void Actor::stun(float seconds) {
    if (!isAlive()) return;
    // The modifiers go on with the first stun only. Another stun while this flag is set just
    // extends the time, so the penalties do not stack.
    if (stunned == 0) {
        stunned = 1;
        Attributes set;
        Tables::makeDrunkModifiers(set);
        addModifiers(set, 1.0f);
    }
    // Counts from the later of the two times, in milliseconds: with the clock at 10000, the end at
    // 12000 and 3 seconds more, the stun ends at 15000.
    const std::int64_t from = std::max(stunEndTime, theWorld->gameClock);
    stunEndTime = from + static_cast<std::int64_t>(seconds * 1000.0f);
}

// ---- Injuries and hand items -----------------------------------------------------------

ActionResult Actor::injureLocation(std::int32_t location, std::int32_t&) {
    ActionResult result;
    result.code = 1;
    // The location indexes both injured and kTaunts, whose entry 0 is therefore never used.
    if (location < 1 || location > 8) {
        result.reason = "badLocation";
        return result;
    }
    auto& flag = injured[static_cast<std::size_t>(location)];
    // Actors that cannot be injured at all give the same answer as a location that is already
    // injured.
    if (flag != 0 || isIronMarshal() || isGunTurret()) {
        result.reason = "alreadyDone";
        return result;
    }
    // These are the two locations isWinded reads. A body that is not organic cannot take them, and
    // answers with code 32.
    if ((location == 1 || location == 6) && !isOrganic()) {
        result.code = 32;
        return result;
    }
    flag = 1;
    // Indexed by location: both arms (4 and 5) share a taunt, and so do both legs (7 and 8).
    static constexpr std::int32_t kTaunts[9] = {0, 5, 6, 7, 8, 8, 9, 10, 10};
    tauntFor(*this, kTaunts[location]);
    if (location == 2) addConcussion();
    if (location == 3) addBlindness();
    result.code = 0;
    return result;
}

ActionResult Actor::dropHandItem(std::int32_t slot, std::int32_t&) {
    ActionResult result;
    // Stands as the answer for each early return that finds nothing to drop.
    result.code = 4;
    if (slot < 0 || slot >= kSlotCount) return result;
    const EntityHandle handle = equipment[static_cast<std::size_t>(slot)];
    Entity* item = liveEntity(handle);
    if (item == nullptr || !item->isWeapon() || item->isUnarmedWeapon() || !item->canBeRemoved()) return result;
    EntityHandle removed;
    ActionResult taken = removeFromSlot(slot, removed);
    taken.subject = removed;
    // A refused removal passes on its own code and reason in place of the general 4.
    if (taken.code != 0) return taken;
    // The item is looked up again because the removal may have ended it, and then there is nothing
    // to put on the ground.
    if (liveEntity(handle) == nullptr) return result;
    theWorld->dropItemAt(handle, 1, worldPosition());
    result.code = 0;
    return result;
}

ActionResult Actor::damageHandItem(std::int32_t slot) {
    ActionResult result;
    result.code = 4;
    Entity* item = liveEntity(getHandItem(slot));
    if (item == nullptr || !item->isWeapon() || item->isUnarmedWeapon()) return result;
    // A false return is reported as a weapon that is already broken.
    if (!item->breakItem()) {
        result.code = 1;
        result.reason = "alreadyDone";
        return result;
    }
    item->onUnequipped(ownHandle);
    result.code = 0;
    return result;
}

ActionResult Actor::hitSelf(std::int32_t& extra) { return woundSelf(extra, false); }

ActionResult Actor::criticalSelf(std::int32_t& extra) { return woundSelf(extra, true); }

// Either the active weapon goes off at its own holder, through the whole of takeDamage, or nothing
// is fired and only extra grows for the caller to use.
ActionResult Actor::woundSelf(std::int32_t& extra, bool critical) {
    ActionResult result;
    result.code = 0;
    const EntityHandle weaponHandle = getActiveHandItem();
    Entity* weapon = liveEntity(weaponHandle);
    const std::int32_t lo = weapon != nullptr ? weapon->getMinDamage(ownHandle) : 0;
    const std::int32_t hi = weapon != nullptr ? weapon->getMaxDamage(ownHandle) : 0;
    const std::int32_t loaded = weapon != nullptr ? weapon->getAmmoCount() : 0;
    // Drawn even without a weapon, where the range shrinks to 1..1, so the generator advances in
    // every case.
    const std::int32_t n = drawTrunc(1.0f, static_cast<float>(std::max(loaded, 1)));
    // consumeAmmo comes last because it spends ammunition, which must not happen when an earlier
    // test fails.
    if (weapon != nullptr && lo != 0 && hi != 0 && weapon->isWeapon() && weapon->consumeAmmo()) {
        const Vector3 facing = orientation.row(2).normalised();
        CombatMessage shot;
        shot.attacker = ownHandle;
        shot.target = ownHandle;
        shot.weapon = weaponHandle;
        // Two units ahead of the actor, so the direction worked out in takeDamage runs against its
        // facing and a knock-down throws it on its back.
        shot.origin = worldPosition() + facing * 2.0f;
        shot.aimPoint = worldPosition() + facing;
        // One draw serves all rounds: 7.5 with 3 rounds gives 22.
        shot.damage =
            saturateFloatToInt32(drawRange(static_cast<float>(lo), static_cast<float>(hi)) * static_cast<float>(n));
        shot.bodyLocation = 0;
        shot.rounds = n;
        if (critical) {
            const std::int32_t margin = drawTrunc(1.0f, 100.0f);
            const Attributes& a = sheet.current;
            // The first part is bounded by the margin: with a margin of 40 it lies in 1..41, so
            // 20.5 plus a second draw of 30.2 makes a roll of 50.
            const float first = drawRange(1.0f, static_cast<float>(margin) + 1.0f);
            const float second = drawRange(0.0f, 100.0f);
            std::int32_t roll = saturateFloatToInt32(first + second);
            // The perk raises a roll of 50 to 60. The trait below then draws anew between 1 and
            // that roll, so it can only keep or lower it.
            if (a.perks[kBetterCriticalsPerk] != 0) roll = saturateFloatToInt32(static_cast<float>(roll) * 1.2f);
            if (a.optionalTraits.has(kBrawlerTrait)) roll = drawTrunc(1.0f, static_cast<float>(roll));
            // Has to run before the multiplier is computed, which reads the critical filled in
            // here. The clamp holds the boosted roll to 100.
            rollCriticalEffectLevel(shot.critical, 0, std::clamp(roll, 1, 100));
            // Multiplied in 64 bits and then saturated, so a large product cannot wrap round.
            shot.damage = saturateToInt32(static_cast<std::int64_t>(shot.damage) *
                                          computeCriticalDamageMultiplier(shot.critical, ownHandle));
        }
        takeDamage(shot);
        return result;
    }
    // No hit points are taken here. An extra of 10 with a draw of 4.7 becomes 14.
    extra =
        saturateFloatToInt32(static_cast<float>(extra) + (critical ? drawRange(6.0f, 15.0f) : drawRange(3.0f, 10.0f)));
    return result;
}

// ---- State queries ----------------------------------------------------------------------

bool Actor::injuryShown(std::int32_t location, bool raw) {
    // The trait hides injuries without healing them; raw reads the stored flag. The location is
    // not range-checked, so callers must pass 1 to 8.
    if (!raw && sheet.current.optionalTraits.has(kRageTrait)) return false;
    return injured[static_cast<std::size_t>(location)] != 0;
}

// The numbers here and below must match those injureLocation stores under.
bool Actor::isRightLegCrippled(bool raw) { return injuryShown(8, raw); }
bool Actor::isLeftLegCrippled(bool raw) { return injuryShown(7, raw); }
bool Actor::isRightArmCrippled(bool raw) { return injuryShown(4, raw); }
bool Actor::isLeftArmCrippled(bool raw) { return injuryShown(5, raw); }
bool Actor::isBlinded(bool raw) { return injuryShown(3, raw); }
bool Actor::isConcussed(bool raw) { return injuryShown(2, raw); }
// Either of the two locations is enough.
bool Actor::isWinded(bool raw) { return injuryShown(1, raw) || injuryShown(6, raw); }

bool Actor::isStunned(bool raw) {
    if (!raw && sheet.current.optionalTraits.has(kRageTrait)) return false;
    return stunned != 0;
}

bool Actor::isImmobile(bool) {
    if (!isAlive() || isKnockedDown()) return true;
    // The actor can carry a quarter over its limit: with a maximum of 200 it is immobile only
    // above 250.
    return getWeight() > 1.25f * static_cast<float>(sheet.current.derived[Derived::MaxCarryWeight]);
}

String Actor::getStatusText() {
    const std::int32_t most = sheet.current.derived[Derived::MaxHitPoints];
    // Guards the division; an actor without maximum hit points gets the text for a fraction of 0.
    const float fraction = most > 0 ? static_cast<float>(status.hitPoints) / static_cast<float>(most) : 0.0f;
    const String key = Tables::getHealthStatusKey(fraction);
    // Bodies that are not organic use the same keys with "robot" in front, so each key needs both
    // forms.
    return isOrganic() ? key : String("robot") + key;
}
