/*
 * Models a machine whose hit points rise over game time and whose named action follows them. The
 * fields hitPoints and currentAction carry the state: damage and sabotage end in disable(), a
 * script goes through setActive(), and think() heals a node that is not parked. The animation step
 * in think() leads to onSequenceFinished(), which repeats the repair pose or asks, through
 * parkedNow, to let the node sleep. Both ways of loading pass the numbers through sanitise() and
 * may then call settle() to show the pose.
 */
#include "game/entity/usable/PowerNode.h"

#include <algorithm>
#include <cmath>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/usable/UsableInternal.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"

namespace {

using usableinternal::worldSeconds;
std::int64_t gameClockMs() { return theWorld != nullptr ? theWorld->gameClock : 0; }

}  // namespace

Entity* PowerNode::ClassTypePowerNode::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String PowerNode::ClassTypePowerNode::getClassName() { return String("PowerNode"); }
std::int32_t PowerNode::ClassTypePowerNode::getClassFlags() { return kPlaceable; }

PowerNode::ClassTypePowerNode& PowerNode::classType() {
    static ClassTypePowerNode type;
    return type;
}

PowerNode* PowerNode::createUnregistered() { return createOfClass<PowerNode>(classType(), false); }
PowerNode* PowerNode::createRegistered() { return createOfClass<PowerNode>(classType(), true); }

PowerNode::PowerNode() { className = String("PowerNode"); }

// The base runs first, so the values set here win over its own. A nextEngineThink of zero means
// asleep in this class, hence the small positive start value.
void PowerNode::initDefaults() {
    Usable::initDefaults();
    lastHealTime = 0;
    hitPoints = 100.0f;
    currentAction = String("default");
    maxHitPoints = 100.0f;
    armourClass = 80;
    healRate = 1.0f;
    skillDifficulty = 80;
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
    nextEngineThink = kThinkInterval;
}

void PowerNode::start() {
    Usable::start();
    // A file may have changed maxHitPoints since the defaults were set, so a fresh node is filled
    // up to it; a restored one keeps its damage.
    if (!isBeingRestored()) hitPoints = maxHitPoints;
    if (isAlive() && !(currentAction == "Repair")) playNodeSound(Sound::Hum);
}

void PowerNode::setAction(const String& name) {
    currentAction = name;
    setSequence(name);
}

void PowerNode::playNodeSound(Sound sound) {
    const char* file = "rbtPowerNodesDefault";
    std::int32_t preset = 6;
    switch (sound) {
        case Sound::Hum:
            break;
        case Sound::Repair:
            file = "rbtPowerNodesRepair";
            break;
        case Sound::KnockedOut:
            file = "rbtpowernodesDeath1";
            preset = 4;
            break;
        case Sound::SwitchedOff:
            file = "rbtpowernodesDeath2";
            preset = 4;
            break;
    }
    actorSoundOutput().play3D(entityVoiceKey(ownHandle), String("sound/game/") + file + ".wav", worldPosition(),
                              sound == Sound::Hum, preset);
}

// The repair pose is started again each time it ends, until hitPoints reaches the maximum. "Death"
// has no branch here: that action stays until think() has healed the node above zero.
void PowerNode::onSequenceFinished() {
    if (currentAction == "Repair") {
        if (hitPoints < maxHitPoints) {
            playNodeSound(Sound::Repair);
            setAction(String("Repair"));
        } else {
            playNodeSound(Sound::Hum);
            setAction(String("default"));
        }
    } else if (currentAction == "DeathFinal") {
        // Parked: nothing to do until a script brings it back.
        nextEngineThink = 0.0f;
        // think() sets the next think time after the animation step, so zeroing it here is not
        // enough; this flag makes it keep the node asleep.
        parkedNow = true;
    }
}

void PowerNode::think() {
    parkedNow = false;
    advanceAnimation();
    const std::int64_t now = gameClockMs();
    if (hitPoints < maxHitPoints && !(currentAction == "DeathFinal")) {
        // Milliseconds times points per second times 0.001 gives points: 66 ms at a rate of 1 adds
        // 0.066. From -50, a node at that rate needs just over 50 seconds before "Repair" begins
        // and about 150 to reach 100.
        const double healed = static_cast<double>(now - lastHealTime) * healRate * 0.001;
        // The cap makes a healed node exactly equal to maxHitPoints, which isActive() tests with
        // ==.
        hitPoints = static_cast<float>(std::min<double>(hitPoints + healed, maxHitPoints));
        if (hitPoints > 0.0f && !(currentAction == "Repair")) {
            playNodeSound(Sound::Repair);
            setAction(String("Repair"));
        }
    }
    // Stamped for whole nodes too, so one that is hit after ten quiet minutes heals only for the
    // time since its last think.
    lastHealTime = now;
    // A parked node whose sequence has ended stays asleep.
    if (parkedNow) {
        parkedNow = false;
        nextEngineThink = 0.0f;
        return;
    }
    nextEngineThink = worldSeconds() + kThinkInterval;
}

// Overwrites what the hit left, so a node with 5 points takes equally long to recover from 6
// damage or 500. "Death" rather than "DeathFinal" lets think() go on healing it.
void PowerNode::disable() {
    hitPoints = kKnockedOut;
    setAction(String("Death"));
    playNodeSound(Sound::KnockedOut);
}

ActionResult PowerNode::getDefaultAction(EntityHandle user, std::int32_t) {
    ActionResult result;
    result.code = kDone;
    if (!isAlive()) {
        result.code = kNothingToDo;
        return result;
    }
    Entity* saboteur = liveEntity(user);
    const std::int32_t science = saboteur != nullptr ? saboteur->getAttributes().skills[Skills::Science] : 0;
    // Subtracted in 64 bits so that extreme values cannot wrap before the clamp: science 100
    // against difficulty 80 gives 20, science 50 gives -30.
    const std::int64_t chance = std::int64_t{science} - skillDifficulty;
    const RollResult roll =
        rollChanceCheck(user, static_cast<std::int32_t>(std::clamp<std::int64_t>(chance, INT32_MIN, INT32_MAX)), 0);
    if (!roll.success()) {
        result.reason = String("scienceFailed");
        result.code = kRefused;
        return result;
    }
    disable();
    // The award's bounds are the usable family's: max(15, min(difficulty, 150)).
    awardExperience(result, skillDifficulty);
    result.reason = String("powerNodeDisabled");
    return result;
}

// canUseSkillOn() wants both science and a live node, so a live node that gets past the first line
// was offered another skill.
ActionResult PowerNode::applySkill(EntityHandle user, const String& skill, std::int32_t option) {
    if (canUseSkillOn(skill)) return getDefaultAction(user, option);
    ActionResult result = freshResult();
    if (isAlive()) {
        result.reason = String("thingNeedsScience");
        result.code = kRefused;
    } else {
        result.code = kNothingToDo;
    }
    return result;
}

void PowerNode::takeDamage(const CombatMessage& hit) {
    if (!isAlive()) return;
    hitPoints -= static_cast<float>(hit.damage);
    // Exactly zero already counts as down: 30 points less 30 damage goes through disable() and
    // ends at -50. A node already down returns above and posts nothing.
    if (!isAlive()) disable();
    CombatMessage posted = hit;
    posted.post();
}

// Parked and knocked-out nodes both start from -50; the action tells them apart, and "DeathFinal"
// is the one think() does not heal.
void PowerNode::setActive(bool value) {
    if (!value) {
        hitPoints = kKnockedOut;
        playNodeSound(Sound::SwitchedOff);
        setAction(String("DeathFinal"));
        return;
    }
    hitPoints = maxHitPoints;
    playNodeSound(Sound::Hum);
    setAction(String("default"));
    // A sprite without the sequence would leave a parked node asleep for good.
    if (static_cast<float>(nextEngineThink) == 0.0f) nextEngineThink = worldSeconds() + kThinkInterval;
}

void PowerNode::sanitise() {
    // The maximum comes first because hitPoints falls back to it. With NaN hit points the
    // comparisons in think() and isAlive() would fail, leaving the node down without healing.
    if (!std::isfinite(maxHitPoints)) maxHitPoints = 100.0f;
    if (!std::isfinite(healRate)) healRate = 1.0f;
    if (!std::isfinite(hitPoints)) hitPoints = maxHitPoints;
}

void PowerNode::settle() {
    if (isAlive() && !(currentAction == "Repair")) setAction(String("default"));
}

void PowerNode::serialise(EntityBinaryStream& pair) {
    if (streamVersion(pair, kBinaryVersion)) {
        Usable::serialise(pair);
        if (pair.input != nullptr) {
            BIStream& in = *pair.input;
            if (in.failed()) return;
            float most = 0.0f, rate = 0.0f, points = 0.0f;
            std::int32_t armour = 0, difficulty = 0;
            std::int64_t healed = 0;
            String action;
            // The read order mirrors the writes below, so a change on one side needs the same
            // change on the other.
            in.readFloat(most);
            in.readInt(armour);
            in.readFloat(rate);
            in.readInt(difficulty);
            in.readInt64(healed);
            in.readFloat(points);
            in.readString(action);
            // A record cut short leaves the node as it was.
            if (in.failed()) return;
            maxHitPoints = most;
            armourClass = armour;
            healRate = rate;
            skillDifficulty = difficulty;
            lastHealTime = healed;
            hitPoints = points;
            currentAction = action;
            sanitise();
        } else if (pair.output != nullptr) {
            BOStream& out = *pair.output;
            out.writeFloat(maxHitPoints);
            out.writeInt(armourClass);
            out.writeFloat(healRate);
            out.writeInt(skillDifficulty);
            out.writeInt64(lastHealTime);
            out.writeFloat(hitPoints);
            out.writeString(currentAction);
        }
    }
    if (entityfiles::rebuildsShownState(pair.input != nullptr)) settle();
}

void PowerNode::describeFields(EntityStream& s) {
    s.transferFloat("Max Hit Points", maxHitPoints, 100.0f, KindFloat, 3);
    s.transferInt("Armour Class", armourClass, 80, KindInt, 3);
    s.transferFloat("Heal Rate", healRate, 1.0f, KindFloat, 3);
    s.transferInt("SkillDifficulty", skillDifficulty, 80, KindInt, 3);
    s.transferInt64("lastHealTime", lastHealTime, 0);
    // Its default is maxHitPoints, so the maximum has to be transferred first.
    s.transferFloat("hitPoints", hitPoints, maxHitPoints, KindFloat, 0);
    s.transferText("currentAction", currentAction, "", 0);
    if (entityfiles::fillsFields(s)) sanitise();
    Usable::describeFields(s);
    // A saved game brings back the pose and the think time it held.
    if (entityfiles::rebuildsShownState(entityfiles::fillsFields(s))) {
        settle();
        nextEngineThink = worldSeconds() + kThinkInterval;
    }
}
