/*
 * Creates, resets and tears down the World that theWorld points to. endMission releases what
 * belongs to a mission, and reset, recreate and the destructor each call it before going further.
 * reset then puts counters, clocks and leftovers of a saved game back to their starting values,
 * while recreate replaces the whole object and carries a few settings and the renderer across. The
 * comparators at the end order entity handles.
 */
#include "game/world/World.h"

#include <ctime>

#include "common/Language.h"
#include "engine/object/Ref.h"
#include "engine/render/Render.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/MissionFile.h"
#include "game/world/ScoreTable.h"
#include "game/world/WorldEntityHooks.h"
#include "game/world/WorldRecreateHook.h"

World* theWorld = nullptr;

World::World() {
    // Whatever makes a World can create entities and trigger properties by class name.
    const WorldEntityHooks& entityHooks = worldEntityHooks();
    // The entity library's hooks must be installed before the first World is built, as the null
    // entity is made through them.
    if (entityHooks.makePlain == nullptr) {
        reportFatal("game/world/world", __LINE__, "The World needs the entity library's hooks");
        return;
    }
    entityHooks.registerClasses();
    if (const auto registerProperties = worldTriggerHooks().registerProperties) registerProperties();
    // Any seed will do: the frame reseeds the generator before every tick.
    random.seed = static_cast<std::uint32_t>(std::time(nullptr)) * 214013u + 2531011u;
    nullEntity = entityHooks.makePlain();
    inverseTurnDuration = 1.0f / turnDuration;
    // The share of a turn that one recovery interval covers: a turn of 10 with 20 ticks of 0.05
    // gives 0.1 * 1 = 0.1. It uses inverseTurnDuration, so that is set first.
    recoveryFraction = inverseTurnDuration * (static_cast<float>(recoveryInterval) * tickLength);
    gameSettings.setDefaults();
    Language::setMissionTexts(&speechTexts);
    missionHasLightColours = false;
}

World::~World() {
    endMission();
    nullEntity->destroyAndDelete(Entity::kFreeMemory);
    nullEntity = nullptr;
    // The texts are unhooked only if they still point at this World's table; a table set by
    // someone else is left alone.
    if (Language::missionTexts() == &speechTexts) Language::setMissionTexts(nullptr);
}

// Returns a reference so that a caller can assign the hook. It starts empty, which is why recreate
// tests it before the call.
std::function<void()>& beforeWorldRecreate() {
    static std::function<void()> hook;
    return hook;
}

void World::recreate() {
    if (theWorld == nullptr) return;
    if (const std::function<void()>& hook = beforeWorldRecreate()) hook();
    // These values are copied out because the old World is deleted below.
    const std::uint8_t keptPlaying = theWorld->playing;
    const std::uint8_t keptSinglePlayerSetup = theWorld->singlePlayerSetup;
    const std::uint8_t keptStartMode = theWorld->startMode;
    // The level editor recreates the World for every level it opens.
    const std::uint8_t keptEditorOpen = theWorld->editorOpen;
    // The shared reference keeps the renderer alive while the old World and its map are destroyed.
    const Ref<Render> keptRender = Ref<Render>::share(theWorld->map.getRender());
    theWorld->endMission();
    delete theWorld;
    theWorld = new World();
    theWorld->reset();
    // The kept values go back after reset, so that nothing it does can overwrite them.
    theWorld->map.setRender(keptRender.get());
    theWorld->playing = keptPlaying;
    theWorld->singlePlayerSetup = keptSinglePlayerSetup;
    theWorld->startMode = keptStartMode;
    theWorld->editorOpen = keptEditorOpen;
}

void World::endMission() {
    map.setReady(false);
    soundManager().stopAllVoices();
    // Every entity leaves the map before the map's contents go: an entity
    // whose footprint does not change is never relinked.
    destroyAllEntities();
    map.freeContents();
    scoreTable.reset();
    worldTriggerHooks().clear(triggers);
    snapshotFile = Ref<StringFile>();
}

void World::reset() {
    // The mission's entities and map contents are released before the map and the entity table are
    // cleared.
    endMission();
    // A reset World holds no saved game: the flag a loaded game left set must
    // not reach the next game or a mission built in memory.
    saveGameMode = false;
    recordingStopped = false;
    map.clear();
    tally = MissionTally();
    lastFrameTime = currentTimeMs();
    tickTimeAccumulator = 0.0f;
    tickCount = 0;
    baseSeed = 0;
    frameCount = 0;
    nextTickTime = 0.0001f;
    gameClock = 1;
    countdownEnd = 0;
    lastPeriodicUpdate = 0;
    paused = 0;
    pauseCount = 0;
    pauseEra = nextPauseEra();
    multiplayer = 0;
    endTick = -1;
    clearEntityTable();
    windDirection = Vector3(1.0f, 0.0f, 1.0f);
    windSpeed = 1.0f;
    nextWindChange = 0;
    multiplayerTimedOut = 0;
    gamesPlayed = 0;
    battleMusicState = 0;
    battleHoldTime = 0.0f;
    clearMusicState();
    turnFastForward = 0;
    brainExtractionSubject.clear();
    brainExtractionComplete = 0;
    minimapJammed = 0;
    resetRecords();
    resetSpawningAndTurns();
    continuationRestored_ = false;
    resumedFromSave_ = false;
    savedPresence_.clear();
    savedLights_.reset();
    savedTags_.reset();
    savedForcedTriggers_.clear();
    savedTraps_.reset();
    namedFileFaults.clear();
}

void World::loadSelectionSprite() {
    selectionSprite = static_cast<std::int16_t>(map.getSpriteId(String("sprites/misc/circle.spr")));
}

void World::postMessage(const String& text, std::int32_t level) {
    // Without a viewer the message is silently dropped.
    if (handler != nullptr) handler->showMessage(text, level, false, Color::white.word());
}

// A strict less-than, as sorting needs: equal charisma puts neither first. The handles are not
// checked, so both should name real entities.
bool lessByCharisma(EntityHandle a, EntityHandle b) {
    return a.resolve()->getAttributes().stats[Stats::Charisma] < b.resolve()->getAttributes().stats[Stats::Charisma];
}

// Squared lengths give the same order as distances without a square root: 3 and 4 compare as 9 and
// 16.
bool lessByDistanceTo::operator()(EntityHandle a, EntityHandle b) const {
    return (a.resolve()->worldPosition() - point).lengthSquared() <
           (b.resolve()->worldPosition() - point).lengthSquared();
}
