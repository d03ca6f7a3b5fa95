/*
 * Drives a character's decisions from a repeating think and keeps the brain's state across saves.
 * Each think schedules the next one, refreshes perception, ends turns that have stalled, then
 * relaxes the desires and lets a demeanour act. hasActed, lastActionPoints and stillCount carry
 * progress from one think to the next, while turnsWithoutFoe leads finishTurn to stand the brain
 * down. State is stored in three forms: named fields, a versioned binary record and a tagged
 * record for saved games. Desires are stored by position, so the demeanour table has to be built
 * before they are read.
 */
#include "game/entity/ai/BaseAI.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "common/CommandLine.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/ai/BinaryTransfer.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/ai/GameEvent.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

using aibinary::transferReference;

constexpr std::int32_t kBaseAIBinaryVersion = 1;
// Turns a raw random draw into a time: a draw of 32767 gives about 2.0.
constexpr float kPerceptionScale = 0.000061036f;

using brainsupport::gameTime;
using brainsupport::turnBased;

/// The developer's AI switch holds only in single-player games: every machine
/// of a network game must think alike.
bool aiSwitchedOff() { return startState().turnOffAI && (theWorld == nullptr || theWorld->multiplayer == 0); }

// Folds a missing world, the null entity and a deleted entity into one null result, so callers
// need a single test before they use the pointer.
Entity* live(EntityHandle handle) {
    if (theWorld == nullptr) return nullptr;
    Entity* e = theWorld->lookup(handle);
    return e == theWorld->getNullEntity() || e->deleted ? nullptr : e;
}

using aibinary::transfer;
using aibinary::transferFlag;

}  // namespace

Entity* BaseAI::ClassTypeBaseAI::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String BaseAI::ClassTypeBaseAI::getClassName() { return String("BaseAI"); }
std::int32_t BaseAI::ClassTypeBaseAI::getClassFlags() { return kInline | kBrain; }

BaseAI::ClassTypeBaseAI& BaseAI::classType() {
    static ClassTypeBaseAI type;
    return type;
}

BaseAI* BaseAI::createUnregistered() { return createOfClass<BaseAI>(classType(), false); }

BaseAI* BaseAI::createRegistered() { return createOfClass<BaseAI>(classType(), true); }

// The base defaults go first so the values here win. lastThink starts at the present time; from
// zero, the first think would relax the desires over the whole age of the game.
void BaseAI::initDefaults() {
    Entity::initDefaults();
    lastThink = gameTime();
    currentDemeanour = String();
    nature = String("Default");
    tacticIndex = 0;
    tactic = String("Hold");
    taunts = String("Racial");
    useCover = true;
    useSneak = false;
    sleeping = false;
    itemTag = String();
    pathAttempts = 0;
    highestDesire = 0.5f;
    lastActionPoints = 0.0f;
    hasActed = true;
    demeanourGoal = Vector3();
    wanderTime = -1.0f;
    mayRelocate = true;
    needsNewPosition = true;
    investigating = false;
    stillCount = 0;
    repeatedMoves = 0;
    turnsWithoutFoe = 0;
    lastWeaponCheck = 0.0f;
    suppressed = false;
    attemptSuppressed = false;
    lastAmmo = -1;
    blockObject = EntityHandle();
    thinkRate = 1.5f;
    nextPerceptionTime = 2.0f;
    nextEngineThink = gameTime() + 1.5f;
}

void BaseAI::start() {
    // The order must match the Tactic values the attack demeanour compares with tacticIndex: Hold
    // 0, Advance 1, Retreat 2, Flank 3. A name not in the list leaves the index as it was.
    static const char* const kTactics[] = {"Hold", "Advance", "Retreat", "Flank"};
    for (std::int32_t i = 0; i < 4; ++i) {
        if (tactic == kTactics[i]) tacticIndex = i;
    }
    // A saved game brings its idle-speech time back; drawing again would change the game.
    // A brain made after the load draws as in a game never saved.
    if (theWorld != nullptr && !isBeingRestored()) {
        nextGameThink = theWorld->gameClock + 10000 + theWorld->getRandom().next() % 20000;
    }
}

// Speaks, then sets the next time itself. The remainder adds at most 19999, so the next speech is
// due less than 30000 after this one.
void BaseAI::onTimer() {
    if (theWorld == nullptr) return;
    theWorld->sayRandomSpeech(attached);
    nextGameThink = theWorld->gameClock + 10000 + theWorld->getRandom().next() % 20000;
}

void BaseAI::remove() {
    recentMoves.clear();
    demeanours.clear();
    rankedDemeanours.clear();
    Entity::remove();
}

// True when there is no living target or no living character to fight it; a missing entity counts
// the same as a dead one.
bool BaseAI::isReadyForTurn() {
    Entity* target = live(currentTarget);
    Entity* actor = live(attached);
    return target == nullptr || !target->isAlive() || actor == nullptr || !actor->isAlive();
}

// Tells whether this brain still has a fight on its hands: a living character on the map, a target
// that still exists, and either combat or a move priority of at least 6. finishTurn uses a true
// result to count a turn without a sighting.
bool BaseAI::isTurnFinished() {
    Entity* actor = live(attached);
    if (actor == nullptr || !actor->isAlive() || aiSwitchedOff()) return false;
    // A brain that lost every foe keeps nobody in the fight, whatever it still remembers.
    if (hasStoodDown()) return false;
    if (live(controller) == nullptr || !actor->isOnMap() || live(currentTarget) == nullptr) return false;
    return isInCombat() || controller.resolve()->getMoveTypePriority() >= 6;
}

bool BaseAI::isOnOverwatch() {
    Entity* actor = live(attached);
    return actor != nullptr && actor->isOnOverwatch();
}

EntityHandle BaseAI::getLookTarget() { return isInCombat() ? currentTarget : EntityHandle(); }

// Being revealed interrupts a move only in combat; outside it the character walks on.
void BaseAI::onRevealed() {
    if (!isInCombat()) return;
    if (Entity* actor = live(attached)) actor->stopMoving(true);
}

void BaseAI::stampWanderTime() { setWanderTime(gameTime()); }

void BaseAI::listDesires(std::vector<std::pair<String, float>>& out) {
    out.clear();
    for (const Demeanour& d : demeanours) out.emplace_back(d.name, d.desire);
}

// Returns false when there is no turn to end, as in real time. Callers in think that test the
// result then carry on with the decision instead of returning.
bool BaseAI::finishTurn() {
    Entity* actor = live(attached);
    if (!turnBased() || actor == nullptr || !actor->canActInTurn()) return false;
    // Asked before the turn ends: the last perception of this turn tells whether a foe was in sight.
    if (!visList.empty()) {
        // A sighting starts the count again. Otherwise the count rises only while isTurnFinished
        // is true, and just the turn that brings it to kTurnsToStandDown calls standDown.
        turnsWithoutFoe = 0;
    } else if (isTurnFinished() && ++turnsWithoutFoe == kTurnsToStandDown) {
        standDown();
    }
    hasActed = true;
    if (isInCombat() && actor->getActionPointFraction() > 1.0f) actor->setOverwatch(true);
    actor->endTurn();
    theWorld->endTurn(attached);
    stillCount = 0;
    return true;
}

// Relaxes every demeanour first and only then takes the new maximum; in the other order
// highestDesire would keep the level of the fight. Dropping the target and both suppression flags
// leaves nothing of the old attack to resume.
void BaseAI::standDown() {
    for (Demeanour& d : demeanours) d.relax(0.0f, controller, 0.0f);
    highestDesire = 0.0f;
    for (const Demeanour& d : demeanours) highestDesire = std::max(highestDesire, d.desire);
    // The next decision begins its top demeanour afresh.
    currentDemeanour = String();
    currentTarget = EntityHandle();
    targetRating = 0.0f;
    suppressed = false;
    attemptSuppressed = false;
}

// Runs one decision, with many early exits. The order matters: the checks on points compare
// against the values of the previous think, and only after them are lastActionPoints and hasActed
// set for this one.
void BaseAI::think() {
    if (theWorld == nullptr) return;
    // 1: the interval follows the combat state of this think, so a change shows from the next one.
    thinkRate = isInCombat() ? 0.5f : 1.5f + theWorld->getRandom().range(0.0f, 1.0f);
    // Scheduled before any of the exits below, so a think that stops early still has a next time.
    nextEngineThink = gameTime() + thinkRate;
    Entity* actor = live(attached);
    // 2: a human player's character has no brain.
    if (actor != nullptr) {
        const std::int32_t index = actor->playerIndex;
        if (index >= 0 && static_cast<std::size_t>(index) < theWorld->players.size() &&
            theWorld->players[static_cast<std::size_t>(index)].isHuman()) {
            // The pair are attached to each other: unlink first, or removing
            // the brain would take the character with it.
            if (actor->attached == ownHandle) actor->attached = EntityHandle();
            attached = EntityHandle();
            remove();
            return;
        }
    }
    // A character that is dead or has no controller makes no decision, but finishTurn still hands
    // on a turn it may be holding, so the others need not wait for it.
    if (actor == nullptr || !actor->isAlive() || aiSwitchedOff() || live(controller) == nullptr) {
        finishTurn();
        return;
    }
    // In its own turn the character scans at every think; otherwise the next scan comes 2 to 3.5
    // later.
    if (nextPerceptionTime < gameTime() || (turnBased() && actor->canActInTurn())) {
        nextPerceptionTime = gameTime() + 2.0f + theWorld->getRandom().range(0.0f, 1.5f);
        scanSurroundings();
    }
    // Zeroing the remembered points keeps the first think of the next turn from taking an equal
    // number of points for a stall.
    if (!actor->canActInTurn()) {
        lastActionPoints = 0.0f;
        reactOnOverwatch();
        return;
    }
    actor->setOverwatch(false);
    if (actor->isGunTurret() && !actor->isActive()) {
        finishTurn();
        return;
    }
    const float points = actor->getActionPoints();
    // In real time finishTurn returns false, so a character with less than one point goes on from
    // here.
    if (points < 1.0f && finishTurn()) return;
    // Unchanged points after a think that did nothing end the turn at once. If the last think did
    // act, perhaps with a free action or one still running, the turn ends only when more than
    // kStallThinks such thinks follow each other.
    if (points == lastActionPoints) {
        if (!hasActed) {
            if (finishTurn()) return;
        } else if (++stillCount > kStallThinks && finishTurn()) {
            return;
        }
    } else {
        stillCount = 0;
    }
    if (!actor->isOnMap()) {
        finishTurn();
        return;
    }
    lastActionPoints = points;
    // Cleared before the decision; whatever does something in this think must set it again, as the
    // reload in actAttack does.
    hasActed = false;
    // Out of combat, a move priority below 6 is not worth holding the turn for. In real time the
    // decision continues.
    if (!isInCombat() && controller.resolve()->getMoveTypePriority() < 6 && finishTurn()) return;
    // Combat wakes the sleeper, but waking costs it this turn. Without combat it sleeps on and
    // decides nothing.
    if (sleeping) {
        if (isInCombat()) {
            sleeping = false;
            finishTurn();
        }
        return;
    }
    // Marked as acted so that the next think counts this as a possible stall instead of ending the
    // turn immediately.
    if (!actor->canMove()) {
        hasActed = true;
        return;
    }
    if (demeanours.empty() && !demeanourTableTried) {
        // An unknown nature says so once and leaves the brain without demeanours.
        demeanourTableTried = true;
        buildDemeanourTable();
    }
    // The elapsed time must be used before lastThink moves forward; the other way round the
    // desires would relax by nothing.
    relaxDesires(gameTime() - lastThink);
    lastThink = gameTime();
    chooseDemeanour();
    // The decision may have ended the character.
    actor = liveEntity(attached);
    if (actor == nullptr) return;
    // 18: a roaming stranger that wandered onto an exit grid leaves the map.
    if (Entity* commander = live(controller); commander != nullptr && commander->isRandMove() &&
                                              currentDemeanour != "Attack" && theWorld->isEntityObstructed(attached)) {
        actor->removeDeferred();
    }
    // A character under way or in the middle of an action counts as having acted, so a long walk
    // is not cut off as idle. needsNewPosition also makes the next failed shot go through
    // reactToFire.
    if (actor->hasPath() || !actor->isIdle()) {
        if (actor->isMoving() && actor->hasPath()) actor->onSequenceFinished();
        hasActed = true;
        needsNewPosition = true;
    }
    // Replaces the time set at the top. In turn-based play an idle think is followed at once by
    // another, which can see the unchanged points and end the turn; after an action there is a
    // pause of 0.33.
    if (turnBased()) {
        nextEngineThink = hasActed ? gameTime() + 0.33f : gameTime();
    } else {
        nextEngineThink = gameTime() + thinkRate;
    }
    if (actor->isMoving()) blockObject = EntityHandle();
}

void BaseAI::rollPerceptionTime(bool reading) {
    // Writing (a save, a checksum) must not change the game, and a saved game
    // brings its own time back: only other reads and edits draw a new one.
    if (!reading || entityfiles::savedGameStreaming()) return;
    if (theWorld != nullptr) nextPerceptionTime = static_cast<float>(theWorld->getRandom().next()) * kPerceptionScale;
}

// One routine serves all stream modes, so a field is named once for both reading and writing. The
// key texts identify the values in stored data, and a changed key would no longer find what was
// written under the old one.
void BaseAI::describeFields(EntityStream& stream) {
    // This order is only a list of choices and differs from the one in start. The tactic is stored
    // by name, so tacticIndex must not be taken from a position here.
    static const std::vector<String> kTactics{String("Advance"), String("Hold"), String("Retreat"), String("Flank")};
    static const std::vector<String> kTaunts{String("Racial"), String("None")};
    stream.beginSection("BaseAI");
    stream.transferText("Item Type", itemType, "None", 0);
    stream.transferInt("Player Index", playerIndex, 0, KindInt, 0);
    // The stream works on a float, so the time passes through a local copy and is put back after
    // the call.
    float think = static_cast<float>(nextEngineThink);
    stream.transferFloat("nextEngineThink", think, 1.0f, KindFloat, 0);
    nextEngineThink = think;
    stream.transferEntity("Attached", attached, false);
    std::vector<String> natures;
    // The list of natures is filled only for the two modes named here; reading and writing pass it
    // empty.
    if (stream.mode == EntityStream::Describe || stream.mode == EntityStream::Apply) natures = gameData().natures;
    stream.transferChoice("Nature", nature, "Default", natures, 0, 3);
    stream.transferChoice("Tactic", tactic, "Hold", kTactics, 0, 3);
    stream.transferBool("Use Cover", useCover, true, KindBool, 3);
    stream.transferBool("Use Sneak", useSneak, false, KindBool, 3);
    stream.transferBool("Sleeping", sleeping, false, KindBool, 3);
    stream.transferText("Item Tag", itemTag, "", 1);
    stream.transferChoice("Taunts", taunts, "Racial", kTaunts, 0, 3);
    stream.transferEntity("Current Target", currentTarget, false);
    stream.transferFloat("Target Rating", targetRating, 0.0f, KindFloat, 0);
    stream.transferEntity("Controller", controller, false);
    stream.transferFloat("Think Rate", thinkRate, 1.5f, KindFloat, 0);
    stream.transferFloat("Highest Desire", highestDesire, 0.5f, KindFloat, 0);
    stream.transferInt("Path Attempts", pathAttempts, 0, KindInt, 0);
    stream.transferFloat("Last Think", lastThink, 0.0f, KindFloat, 0);
    stream.transferBool("Supressed", suppressed, false, KindBool, 0);
    stream.transferBool("AttemptSupressed", attemptSuppressed, false, KindBool, 0);
    stream.transferInt("lastAmmo", lastAmmo, -1, KindInt, 0);
    stream.transferEntity("blockobj", blockObject, false);
    // The visible entities are stored as a count and then Link_0, Link_1 and so on. A count of
    // zero or less reads as an empty list, since the loop does not run.
    if (stream.mode == EntityStream::Read || stream.mode == EntityStream::Write) {
        std::int32_t count = static_cast<std::int32_t>(visList.size());
        stream.transferInt("VisListSz", count, 0, KindInt, 0);
        if (stream.mode == EntityStream::Read) {
            visList.clear();
            // Each entry is a record of its own: more entries than records cannot be real.
            const std::int32_t cap = static_cast<std::int32_t>(std::min<std::size_t>(stream.keys.size(), kMaxVisList));
            if (count > cap) count = cap;
        }
        char key[32];
        for (std::int32_t i = 0; i < count; ++i) {
            std::snprintf(key, sizeof key, "Link_%d", i);
            if (stream.mode == EntityStream::Read) {
                EntityHandle link;
                stream.transferEntity(key, link, false);
                visList.push_back(link);
            } else {
                stream.transferEntity(key, visList[static_cast<std::size_t>(i)], false);
            }
        }
    }
    rollPerceptionTime(stream.mode == EntityStream::Read);
}

// The fields stand in the order in which readTagged takes them, and each version adds its part at
// the end. A new field therefore goes last, under a higher version, or older records would be read
// out of step.
void BaseAI::writeTagged(BOStream& out) {
    if (!entityfiles::savedGameStreaming()) return;
    StreamHeader(String(kTaggedTag), 3).write(out);
    out.writeUInt(static_cast<std::uint32_t>(demeanours.size()));
    for (const Demeanour& d : demeanours) out.writeFloat(d.desire);
    // Version 1: the perception time, which a continued game needs.
    out.writeFloat(nextPerceptionTime);
    // Version 2: the state of the decisions.
    writeDecisionState(out);
    // Version 3: the turns held without a foe in sight.
    out.writeInt(turnsWithoutFoe);
}

// Returns true when the stream is still in step, even if no desire was applied. With 5 demeanours,
// a stored 3 fills the first three and leaves the rest; a stored 7 is skipped whole and changes
// nothing.
bool BaseAI::readDesires(BIStream& in) {
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed()) return false;
    if (count > demeanours.size()) {
        print("Error reading in AI reaction table");
        // Past a count that cannot fit nothing more can be read; one that
        // fits is skipped, so the rest of the record still reads.
        if (count > kMaxStoredDesires || !streamlimits::countFits(in, count, 4, kMaxStoredDesires)) {
            in.setState(Stream::kFail);
            return false;
        }
        float skipped = 0.0f;
        for (std::uint32_t i = 0; i < count; ++i) in.readFloat(skipped);
        return !in.failed();
    }
    // Read into a temporary list first, so a record that breaks off halfway leaves the present
    // desires untouched.
    std::vector<float> read(count);
    for (float& v : read) in.readFloat(v);
    if (in.failed()) return false;
    for (std::uint32_t i = 0; i < count; ++i) demeanours[i].desire = read[i];
    return true;
}

// The table is built even when no tagged record follows, because the desires need their base
// values and readDesires measures the stored count against its size.
void BaseAI::readTagged(BIStream& in) {
    if (demeanours.empty()) buildDemeanourTable();
    if (!entityfiles::savedGameStreaming() || in.peek() < 0) return;
    const std::int32_t mark = in.tell();
    StreamHeader head;
    head.read(in);
    if (in.failed() || !(head.tag == kTaggedTag)) {
        // A record of someone else, or none: the desires keep their base values.
        in.clearState();
        in.seek(mark);
        return;
    }
    if (!readDesires(in) || head.version < 1) return;
    float perception = nextPerceptionTime;
    in.readFloat(perception);
    if (!in.failed()) nextPerceptionTime = perception;
    // Each later part is read only if the version has it and everything before it succeeded;
    // otherwise the fields not reached keep their present values.
    if (in.failed() || head.version < 2 || !readDecisionState(in) || head.version < 3) return;
    std::int32_t withoutFoe = 0;
    in.readInt(withoutFoe);
    // Held between 0 and kTurnsToStandDown, so a stored number out of range cannot start the count
    // beyond its limit.
    if (!in.failed()) turnsWithoutFoe = std::clamp(withoutFoe, 0, kTurnsToStandDown);
}

// Reads or writes the same fields through one sequence of calls. That sequence is the format:
// moving, adding or removing a call changes the layout, and the version written first is what
// tells records apart.
void BaseAI::serialise(EntityBinaryStream& pair) {
    if (pair.input == nullptr && pair.output == nullptr) return;
    if (pair.input != nullptr) {
        if (pair.input->failed() || !entityfiles::readBinaryVersion(*pair.input, kBaseAIBinaryVersion)) return;
    } else {
        pair.output->writeInt(kBaseAIBinaryVersion);
    }
    transfer(pair, itemType);
    transfer(pair, playerIndex);
    float think = static_cast<float>(nextEngineThink);
    transfer(pair, think);
    // After a failed read the old think time is kept.
    if (pair.input == nullptr || !pair.input->failed()) nextEngineThink = think;
    transferReference(pair, attached, ownHandle, true);
    transfer(pair, nature);
    transfer(pair, tactic);
    transferFlag(pair, useCover);
    transferFlag(pair, useSneak);
    transferFlag(pair, sleeping);
    transfer(pair, itemTag);
    transfer(pair, taunts);
    transferReference(pair, currentTarget, ownHandle, false);
    transfer(pair, targetRating);
    transferReference(pair, controller, ownHandle, false);
    transfer(pair, thinkRate);
    transfer(pair, highestDesire);
    transfer(pair, pathAttempts);
    transfer(pair, lastThink);
    transferFlag(pair, suppressed);
    transferFlag(pair, attemptSuppressed);
    transfer(pair, lastAmmo);
    transferReference(pair, blockObject, ownHandle, false);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        std::uint32_t n = 0;
        in.readUInt(n);
        // Checked before the list is sized, so a damaged count cannot ask for a huge allocation:
        // each entry needs at least one byte of input left, and kMaxVisList is the ceiling.
        if (in.failed() || n == 0xFFFFFFFFu || !streamlimits::countFits(in, n, 1, kMaxVisList)) {
            in.setState(Stream::kFail);
            return;
        }
        visList.assign(n, EntityHandle());
    } else {
        pair.output->writeUInt(static_cast<std::uint32_t>(visList.size()));
    }
    // When reading, the list already holds n empty handles that are filled in place. A failure
    // stops the whole record, and the entries not reached stay empty.
    for (EntityHandle& link : visList) {
        streamOwnedEntity(pair, link);
        if (pair.input != nullptr && pair.input->failed()) return;
    }
    rollPerceptionTime(pair.input != nullptr);
    // Needed in both directions: the size of the table is the count written, and the limit for the
    // count read.
    if (demeanours.empty()) buildDemeanourTable();
    if (pair.input != nullptr) {
        readDesires(*pair.input);
    } else {
        pair.output->writeUInt(static_cast<std::uint32_t>(demeanours.size()));
        for (const Demeanour& d : demeanours) pair.output->writeFloat(d.desire);
    }
}
