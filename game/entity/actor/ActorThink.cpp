// An actor's work in every tick: the status clocks of its update, and the
// think that runs when its next engine think time has come.

#include <algorithm>

#include "engine/profile/Profile.h"
#include "engine/sound/SoundManager.h"
#include "game/core/Tables.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/world/World.h"

using namespace actornames;

namespace {

/// The perk whose rank gives a posture an extra animation step per think.
constexpr int kQuickPosturePerk = 75;
/// The radiation glow is looked at this often, in World clock milliseconds.
constexpr std::int64_t kGlowInterval = 10000;
/// A corpse waiting to respawn looks again after this many world seconds.
constexpr float kRespawnCheckInterval = 1.0f;

bool isTurnBased(const World& world) { return world.turnMode == 1 || world.turnMode == 2; }

using actorinternal::isPostureName;

}  // namespace

void Actor::update() {
    Entity::update();
    if (theWorld == nullptr || deleted || status.hitPoints < 1) return;
    const std::int64_t clock = theWorld->gameClock;
    if (status.poisonPoints > 0 && clock > nextPoisonThink) {
        nextPoisonThink = 0;
        poisonTick();
    }
    if (stunned != 0 && clock > stunEndTime) {
        Attributes drunk;
        Tables::makeDrunkModifiers(drunk);
        removeModifiers(drunk, 1.0f);
        stunned = 0;
    }
    if (status.overdosePoints > 0 && clock > nextOverdoseThink) overdoseTick();
    if (clock > nextGlowTime) {
        nextGlowTime = clock + kGlowInterval;
        updateRadiationGlow();
    }
    // The armour of a turn's unspent points lasts until the next turn: outside
    // turn mode there is none (a game saved with one still carries it).
    if (theWorld->turnMode == 0 && sheet.modifiers.traits[Traits::BonusAC] != 0) clearTurnArmourBonus();
}

void Actor::think() {
    if (theWorld == nullptr) return;
    static Profile section("Actor::think");
    ProfileScope scope(&section);
    World& world = *theWorld;

    if (isTurnBased(world) && getActionPoints() < 1.0f && !hasBrain() && world.canActNow(getHandle()) &&
        (isIdle() || isKnockedDown() || currentAction == kClimb) && liveEntity(interactionTarget) == nullptr) {
        world.endTurn(getHandle());
    }
    if (!canActInTurn()) clearQueuedActions(false);
    // The action first: it is read below anyway, while the perks lie far off
    // in the actor and only matter during a posture change.
    if (isPostureName(currentAction) && sheet.current.perks[kQuickPosturePerk] > 0) advanceAnimation();
    if (!(actionHoldUntil > world.nextTickTime)) {
        advanceAnimation();
    } else {
        // Held: the sprite stands still, the actor goes on thinking.
        nextEngineThink = world.nextTickTime + static_cast<float>(sequenceDelay) * 0.001f;
    }
    if (deleted) return;
    if (currentAction == kRun) lastRunTime = world.gameClock;
    thinkMovement();

    if (stateSoundPending != 0) {
        playSoundEvent(isKnockedDown() ? 9 : isAlive() ? 8 : 0);
    }
    if (ricochetDelay > 0) {
        --ricochetDelay;
    } else if (ricochetSounds > 0) {
        playSoundEvent(12);
        --ricochetSounds;
    }
    if (isBrainJar() && isAlive() && !soundManager().isPlaying(entityVoiceKey(getHandle()))) {
        const float at[3] = {worldPosition().x, worldPosition().y, worldPosition().z};
        const float still[3] = {0.0f, 0.0f, 0.0f};
        soundManager().play3D(entityVoiceKey(getHandle()), String("sound/game/BrainDefault.wav"), at, still, 0.0f, 0.0f,
                              true, 6);
    }
    if (nextActionTime > 0.0f && nextActionTime < world.nextTickTime) {
        nextActionTime = 0.0f;
        if (!actionQueue.empty()) startNextAction();
    }
    if (respawnTime >= 0 && !isAlive()) {
        if (world.gameClock > respawnTime) {
            respawn();
        } else if (nextEngineThink == 0.0f) {
            nextEngineThink = world.nextTickTime + kRespawnCheckInterval;
        }
    }
}
