// The fixed-step frame and the tick: real time becomes whole ticks of
// tickLength simulated seconds, each run only once the client has its command
// frame, each seeded from the frame's seed and the tick number.

#include <algorithm>
#include <cmath>

#include "engine/math/Matrix3.h"
#include "engine/profile/Profile.h"
#include "game/core/GameTime.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"
#include "game/world/WorldPauseHolder.h"

namespace {

bool isTurnBased(std::int32_t turnMode) { return turnMode == 1 || turnMode == 2; }

/// 1 dawn, 3 dusk, 4 night, 2 daytime, 0 otherwise, tested in that order.
std::int32_t timeOfDayPeriod(std::int64_t gameClock) {
    GameTime time;
    time.fromMilliseconds(gameClock, true);
    time.toCalendar();
    if (time.isDawn()) return 1;
    if (time.isDusk()) return 3;
    if (time.isNight()) return 4;
    if (time.isDaytime()) return 2;
    return 0;
}

}  // namespace

void World::frame(std::int64_t nowMs, Client& client, Server* server) {
    if (paused != 0 && multiplayer == 0) return;
    if (!map.isReady()) return;
    float dt = static_cast<float>(nowMs - lastFrameTime) * 0.001f;
    if (!(dt < maxFrameTime)) dt = maxFrameTime;
    lastFrameTime = nowMs;
    if (isTurnBased(turnMode) && turnFastForward != 0) dt *= 5.0f;
    if (!client.started) return;
    const bool singleStep = client.singleStep;
    if (server != nullptr) server->tick(dt, singleStep, tickCount);
    // Without the next command frame the world stalls, and this frame's time is dropped.
    if (!client.isTickReady()) return;

    static Profile section("World::frame");
    ProfileScope scope(&section);
    if (client.framesWaiting != 0) dt *= 1.0f + 0.25f * static_cast<float>(client.framesWaiting);
    tickTimeAccumulator += dt;
    losCache.frameRunning = true;
    // Checked before every tick: an action of the last one may have paused the
    // World or asked the game window to hold (a closing window, a pop-up).
    while ((nextTickTime < tickTimeAccumulator || singleStep) && tickCount < kLastTickCount && client.isTickReady() &&
           !holdsTicks()) {
        reseedRandom();
        client.executeFrame();
        tickStep();
        resetNullEntity();
        ++tickCount;
        const float previous = nextTickTime;
        nextTickTime = static_cast<float>(tickCount) * tickLength;
        if (!isTurnBased(turnMode))
            gameClock = GameTime::advanceClock(gameClock, static_cast<std::int64_t>((nextTickTime - previous) * 1000.0f));
        if (InGameWindow* window = handler != nullptr ? handler->inGameWindow() : nullptr) window->afterTick();
        if (singleStep) break;
    }
    losCache.frameRunning = false;
    if (frameCount < kLastTickCount) ++frameCount;
}

bool World::holdsTicks() {
    if (paused != 0 && multiplayer == 0) return true;
    const InGameWindow* window = handler != nullptr ? handler->inGameWindow() : nullptr;
    return window != nullptr && window->holdsTicks(multiplayer == 0 && !replaying);
}

std::int32_t World::setPaused(bool pause) {
    if (pause) {
        if (++pauseCount == 1) paused = 1;
    } else {
        if (--pauseCount == 0) paused = 0;
    }
    return pauseCount;
}

std::uint64_t World::nextPauseEra() {
    static std::uint64_t last = 0;
    return ++last;
}

void WorldPauseHolder::set(bool pause) {
    if (pause) {
        if (heldEra_ != 0 || theWorld == nullptr) return;
        theWorld->setPaused(true);
        heldEra_ = theWorld->pauseEra;
        return;
    }
    if (heldEra_ == 0) return;
    // A World replaced or reset since holds none of our pause.
    if (theWorld != nullptr && theWorld->pauseEra == heldEra_) theWorld->setPaused(false);
    heldEra_ = 0;
}

void World::reseedRandom() {
    random.seed = static_cast<std::uint32_t>(baseSeed) + static_cast<std::uint32_t>(tickCount);
    if (tickCount % 5 == 0) losCache.clear();
}

void World::tickStep() {
    updateTurnFastForward();
    applyPeriodicRecovery();
    periodicUpdate();
    tick();
    updateAmbientSounds();
    worldTriggerHooks().update(triggers);
    relaxRelations(1);
    updateWind();
    if (tickCount % 120 == 0) updateTimeOfDay(gameClock, map);
    updateCountdown();
}

void World::updateTurnFastForward() {
    if (!isTurnBased(turnMode)) return;
    checkTurnGroups();
    checkTurnTimeout();
    EntityHandle current;
    Entity* entity = currentTurnEntity(current).resolve();
    // A computer unit's walk is dull to watch: it runs five times as fast.
    const bool fast = multiplayer == 0 && gameSettings.fastTurnBased && entity->hasBrain() && entity->isMoving();
    turnFastForward = fast ? 1 : 0;
}

void World::applyPeriodicRecovery() {
    if (isTurnBased(turnMode) || tickCount % recoveryInterval != 0) return;
    const float rate = std::clamp(gameSettings.ctbSpeed, 0.1f, 5.0f);
    const float amount = recoveryFraction * rate;
    const std::size_t size = entityTable.size();
    for (std::size_t i = 1; i < size; ++i) {
        // The slot knows its occupant's kind: items and scenery are not read.
        const EntityTableSlot& slot = entityTable[i];
        if (slot.actorKind == EntityTableSlot::kNotActor) continue;
        Entity* entity = slot.entity;
        if (slot.actorKind == EntityTableSlot::kActor || entity->isActor()) entity->applyPeriodicRecovery(amount);
    }
}

void World::periodicUpdate() {
    const std::int64_t period = multiplayer != 0 ? 30000 : 3600000;
    if (gameClock < lastPeriodicUpdate) lastPeriodicUpdate = gameClock - period;
    if (gameClock < lastPeriodicUpdate + period) return;
    const float periods = static_cast<float>(gameClock - lastPeriodicUpdate) / static_cast<float>(period);
    for (std::size_t i = 1; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity != nullEntity && entity->isActor()) entity->healOverTime(periods);
    }
    lastPeriodicUpdate = gameClock;
}

void World::tick() {
    static Profile section("World::tick");
    ProfileScope scope(&section);
    if (sleepIdleEntities) {
        updateAwakeEntities();
    } else {
        updateAllEntities();
    }
    flushDeletedEntities();
}

void World::updateAllEntities() {
    // The size is read at every step: entities registered during the update
    // are updated in the same tick.
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity != nullEntity) entity->update();
    }
}

void World::updateAwakeEntities() {
    // Same order and the same growth rule as updateAllEntities; an entity
    // whose update is the plain one and whose schedule is empty would do
    // nothing, so its slot sleeps until a schedule write wakes it. Slots stay
    // small, so a tick of idle entities reads the table and nothing else.
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        if (entityTable[i].asleep) continue;
        Entity* entity = entityTable[i].entity;
        if (entity == nullEntity) {
            entityTable[i].asleep = true;
            continue;
        }
        entity->update();
        // The update may have grown the table or emptied this slot.
        if (i >= entityTable.size() || entityTable[i].entity != entity) continue;
        // The plain test of a busy entity's schedule first, before the full one.
        if (entity->nextEngineThink == 0.0f && entity->nextGameThink == 0 &&
            worldEntityHooks().isIdleWithPlainUpdate(*entity, *nullEntity)) {
            entityTable[i].asleep = true;
        }
    }
}

void World::updateAmbientSounds() {
    // Ticks run inside a game window that sets the handler; without one there
    // is no listener to play for.
    if (handler == nullptr) return;
    Vector3 listener;
    handler->getListenerPosition(listener);
    listener.y = map.getViewHeight();
    const std::int32_t period = timeOfDayPeriod(gameClock);
    for (AmbientSound& emitter : ambientEmitters) {
        emitter.setTimeOfDay(period);
        emitter.updateZones(listener.x, listener.y, listener.z);
        emitter.update();
        emitter.updateFade();
    }
    updateMusic();
}

void World::updateWind() {
    if (static_cast<float>(nextWindChange) >= nextTickTime) return;
    const float angle = random.range(-30.0f, 30.0f) * 0.017453292f;
    Matrix3 rotation;
    rotation.setRotationY(angle);
    Vector3 direction;
    rotation.transformRowVector(direction, windDirection.normalised());
    windSpeed = std::clamp(windSpeed + random.range(-0.3f, 0.3f), 0.5f, 1.8f);
    windDirection = direction * windSpeed;
    const std::int32_t r = random.next() % 5;
    nextWindChange = static_cast<std::int64_t>(static_cast<float>(r) + nextTickTime);
}
