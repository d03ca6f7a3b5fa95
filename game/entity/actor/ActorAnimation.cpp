// Which sprite sequence an actor plays: the name is composed from the
// posture, the action, the item in the active hand and its firing mode, with
// fallbacks; the end of each sequence chains what the body does next.

#include "game/core/Appearance.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/unusable/CombatFX.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"

using namespace actornames;

namespace {

/// Sequence ends that start another sequence which ends at once nest; past
/// this depth the chain stops until the next think.
constexpr std::int32_t kMaxSequenceEndDepth = 8;

/// The frame-list events actions wait for.
constexpr std::int32_t kImpactEvent = -42;
constexpr std::int32_t kImpactWithDataEvent = -43;
constexpr std::int32_t kPickUpEvent = -45;

/// Tippable creatures share one sprite whatever their race.
const String kTippableSprite("sprites/critters/HolloxTippable.spr");

using actorinternal::isPostureName;
using actorinternal::worldSeconds;

bool isFalling(const String& action) { return action == kFallback || action == kFallforward; }
bool isLying(const String& action) { return action == kFallenback || action == kFallenforward; }

using actorinternal::isWreck;

/// Height of the entity's box in map units.
std::int32_t boxHeight(const Entity& entity) { return entity.farCorner.y - entity.position.y; }

/// A manipulation aimed low: at a body, a wreck, something at most 4 map
/// units high, or with a trap.
bool manipulatesLow(const Actor& actor) {
    Entity* target = liveEntity(actor.pendingUseTarget);
    if (target != nullptr && isWreck(*target)) return true;
    if (target != nullptr && boxHeight(*target) <= 4) return true;
    Entity* picked = liveEntity(actor.pendingPickUpTarget);
    if (picked != nullptr && boxHeight(*picked) <= 4) return true;
    Entity* item = liveEntity(actor.pendingUseItem);
    return item != nullptr && item->isTrap();
}

using actorinternal::stanceOf;

}  // namespace

bool Actor::isIdle() {
    return currentAction.empty() || currentAction == kFidget || currentAction == kArmed || currentAction == kBreathe ||
           currentAction == kBurrowed;
}

bool Actor::isMoving() {
    return currentAction == kWalk || currentAction == kRun || currentAction == kClimbup || currentAction == kClimbdown;
}

bool Actor::isClimbing() { return currentAction == kClimbup || currentAction == kClimbdown || currentAction == kClimb; }

bool Actor::isKnockedDown() {
    return isFalling(currentAction) || isLying(currentAction) || currentAction == kGetupback ||
           currentAction == kGetupforward;
}

bool Actor::isIdleOrMoving() { return isIdle() || currentAction == kWalk || currentAction == kRun; }

bool Actor::isReadyForAction() {
    if (currentAction == kAttack || currentAction == kDeath || posture == kDeath || isLying(currentAction) ||
        isImmobile(false)) {
        return false;
    }
    return isIdle() || isMoving() || currentAction == kClimb;
}

bool Actor::canRun() {
    return !isRightLegCrippled(false) && !isLeftLegCrippled(false) && !isWinded(false) && !isOverloaded();
}

void Actor::setAction(const String& action, const String& variant) {
    if (posture == kDeath) return;
    currentAction = action;
    actionHoldUntil = 0.0f;
    if (action == kDeath) {
        posture = kDeath;
        currentAction = variant;
    }
    if (action == kRun && (posture == kCrouch || posture == kProne)) {
        currentAction = kWalk;
        running = 0;
    }
    if (action == kMagic && posture == kStand) currentAction = manipulatesLow(*this) ? kMagiclow : kMagichigh;

    // An empty hand answers with the natural weapon.
    String item;
    String mode;
    const EntityHandle hand = getActiveHandSlot();
    if (Entity* held = liveEntity(hand)) {
        item = held->itemType;
        mode = held->getCurrentWeaponMode().animationName;
    }
    if (!setSequenceVariant(posture, currentAction, item, mode)) {
        currentAction = isGunTurret() && isAlive() ? kArmed : String();
        setSequenceVariant(posture, currentAction, item, mode);
    }
    if (currentAction == kMagichigh || currentAction == kMagiclow) currentAction = kMagic;
    if (isPostureName(action)) posture = action;
}

void Actor::updateIdleAction() {
    if (theWorld == nullptr) return;
    ActionResult result;
    nextEngineThink = worldSeconds() + 0.25f;
    if (isGunTurret()) {
        setAction(turretArmed != 0 ? kArmed : kUnarmed);
        return;
    }
    const float points = getActionPoints();
    if (currentAction.empty()) {
        setAction(kBreathe);
        // A tired actor breathes slower.
        sequenceDelay =
            static_cast<std::uint16_t>(static_cast<std::int32_t>(static_cast<float>(sequenceDelay) + 2.0f * points));
    } else if (currentAction == kMagic) {
        if (liveEntity(pendingPickUpTarget) != nullptr) {
            // The completion schedules the next think and replays or ends the manipulation itself.
            result = completeSkillUse();
            if (!result.isNothing() || !result.reason.empty()) result.report(getHandle());
            return;
        } else if (Entity* target = liveEntity(pendingUseTarget)) {
            lastSoundName = target->getSoundMaterial();
            playSoundEvent(11);
            result = useEntity(pendingUseItem, pendingUseTarget);
            pendingUseTarget = pendingUseItem = EntityHandle();
        }
        if (isIdle() || currentAction == kMagic) {
            setAction(String());
            actionHoldUntil = worldSeconds() + points * 0.2f;
        }
    } else if (isFalling(currentAction)) {
        const bool back = currentAction == kFallback;
        if (!mustStayDown() && payActionCost(String("getup"), EntityHandle())) {
            playSoundEvent(6);
            setAction(back ? kGetupback : kGetupforward);
            applyPostureBox(false);
        } else {
            setAction(back ? kFallenback : kFallenforward);
        }
    } else if (isLying(currentAction)) {
        // Down until something wakes it.
        if (unconsciousTime == -1.0f) return;
        const bool back = currentAction == kFallenback;
        if (!isHoldingStill() && !mustStayDown() && payActionCost(String("getup"), EntityHandle())) {
            playSoundEvent(6);
            unconscious = 0;
            unconsciousTime = 0.0f;
            setAction(back ? kGetupback : kGetupforward);
            applyPostureBox(false);
        }
    } else if (currentAction == kBurrowed) {
        return;
    } else {
        setAction(String());
        actionHoldUntil = worldSeconds() + points * 0.2f;
    }
    if (!result.isNothing() || !result.reason.empty()) result.report(getHandle());
}

void Actor::onSequenceFinished() {
    if (theWorld == nullptr) return;
    if (sequenceEndDepth >= kMaxSequenceEndDepth) {
        // Sequences that end as soon as they start would chain without end:
        // try again at the next think.
        nextEngineThink = worldSeconds() + static_cast<float>(sequenceDelay) * 0.001f;
        return;
    }
    ++sequenceEndDepth;
    struct DepthRelease {
        std::int32_t& depth;
        ~DepthRelease() { --depth; }
    } release{sequenceEndDepth};

    if (corpseSettled != 0) makeCorpse();
    if (posture == kDeath) {
        // Every later think of the corpse ends the finished sequence again:
        // one body leaves one pool.
        if (sequenceDone == 0) {
            if (deathType.empty() && itemType != kDummy && theWorld->handler != nullptr && !savedGameLoading() &&
                theWorld->gameSettings.violenceLevel > 0) {
                if (CombatFX* pool = CombatFX::createRegistered()) pool->spawnBloodPool(getHandle());
            }
            if (theWorld->brainExtractionSubject == getHandle()) theWorld->brainExtractionComplete = 1;
        }
        makeDead = 1;
        sequenceDone = 1;
        nextEngineThink = 0.0f;
        return;
    }
    if (completeUnsignalledAction()) return;
    actionHoldUntil = 0.0f;
    if (isPostureName(currentAction)) {
        if (currentAction == kCrouch && (wantedStance == 0 || wantedStance == 2)) {
            const std::uint32_t generation = sequenceGeneration;
            const String before = posture;
            if (wantedStance == 0) {
                raisePosture(false);
            } else {
                lowerPosture(false);
            }
            // A next step with no room to take leaves the actor crouched, and
            // it must go on thinking rather than wait on an ended step.
            if (posture != before || sequenceGeneration != generation) return;
        }
        currentAction = String();
    } else if (isClimbing()) {
        setAction(kClimb);
        return;
    } else if (isGunTurret()) {
        setAction(turretArmed != 0 ? kArmed : kUnarmed);
        return;
    }
    if (currentAction == kRecoil) currentAction = String();
    const std::int32_t code = stanceOf(posture);
    if (!actionQueue.empty() && nextActionTime <= 0.0f && !hasPath() && !pathPlanner) {
        nextActionTime = 0.0f;
        startNextAction();
        return;
    }
    if (selectedStance != code && actionQueue.empty() && isIdle() && canActInTurn() && !pathPlanner) {
        NetCommand command;
        command.opcode = selectedStance == 2   ? NetCommand::GoProne
                         : selectedStance == 1 ? NetCommand::Crouch
                                               : NetCommand::Stand;
        queueAction(command);
        startNextAction();
        return;
    }
    if (currentAction == kBurrowIn) {
        setAction(kBurrowed);
        return;
    }
    updateIdleAction();
}

bool Actor::completeUnsignalledAction() {
    // A sprite whose sequence lacks the event its action waits for must not
    // leave the action silently undone: it happens as the sequence ends.
    const std::uint32_t generation = sequenceGeneration;
    if (currentAction == kPickup && !sequenceHoldsEvent(kPickUpEvent)) {
        completePickUp();
    } else if (currentAction == kAttack && !sequenceHoldsEvent(kImpactEvent) &&
               !sequenceHoldsEvent(kImpactWithDataEvent)) {
        onSequenceEvent(Integer3());
    }
    return sequenceGeneration != generation || deleted;
}

String Actor::selectDeathType(std::int32_t rounds, std::int32_t damage, const String& damageType, bool killerViolent) {
    const World* world = theWorld;
    const std::int32_t violence = world != nullptr ? world->gameSettings.violenceLevel : 0;
    if (violence < 2) {
        if (world != nullptr && world->multiplayer != 0) return String();
        if (!isRobotRaceIndex(sheet.current.traits[Traits::Race])) return String();
    }
    if (damage < 20 && rounds < 4 && !killerViolent) return String();
    if (damageType == "explode") return kExplode;
    if (damageType == "electrical") return kElectrify;
    if (damageType == "fire") return kFire;
    if (damageType == "energy") {
        float range = 0.0f;
        if (Entity* weapon = liveEntity(lastHit.weapon)) range = weapon->getCurrentWeaponMode().maximumRange;
        return range >= 5.0f && rounds <= 3 ? kMelt : kCutinhalf;
    }
    return rounds <= 3 ? kBighole : kRiddled;
}

String Actor::bodySpritePath() {
    if (isTippable != 0) return kTippableSprite;
    String armour;
    if (Entity* worn = liveEntity(equipment[2])) armour = worn->itemType;
    return buildCharacterSpritePath(getSexName(), itemType, armour);
}

bool Actor::setSprite(const String& path) {
    String chosen = path.empty() ? bodySpritePath() : path;
    if (isTippable != 0) chosen = kTippableSprite;
    const String previous = spritePath;
    if (!Entity::setSprite(chosen)) {
        if (!(chosen == previous)) {
            appendDebugText("The sprite selected for %s is not set by race: %s", displayName.c_str(), chosen.c_str());
        }
        return Entity::setSprite(previous);
    }
    standHeight = farCorner.y - position.y;
    if (isKnockedDown()) {
        applySize(getProneSize());
    } else {
        applyPostureBox(false);
    }
    return true;
}
