#pragma once
// A unit for the tests of space, sight, spawning and turns: every answer the
// World asks of an actor, a vehicle, a brain or an item is a field the test
// sets, and the turn calls are recorded.

#include <string>
#include <vector>

#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace worldtest {

class TestUnit : public Entity {
public:
    /// A registered unit at a position (world units) with a box of the size
    /// (map units) centred under it; filed in the map when asked.
    /// A test may make one of its own kinds of unit the same way.
    template <class Unit = TestUnit>
    static Unit* create(const Vector3& at = Vector3(), Integer3 size = Integer3(1, 4, 1), bool filed = true) {
        auto* unit = new Unit();
        unit->initDefaults();
        if (!theWorld->registerEntity(unit)) {
            delete unit;
            return nullptr;
        }
        unit->setWorldPosition(at);
        // The box is centred on the position, as a sprite's box is.
        unit->drawingOffset = Vector3(static_cast<float>(size.x) * -0.125f, 0.0f, static_cast<float>(size.z) * -0.125f);
        const Vector3 corner = at + unit->drawingOffset;
        unit->position =
            Integer3(static_cast<std::int32_t>(corner.x * 4.0f), static_cast<std::int32_t>(corner.y * 4.0f),
                     static_cast<std::int32_t>(corner.z * 4.0f));
        unit->farCorner = unit->position + size;
        unit->updateScreenExtents();
        if (filed) unit->updateMapCells();
        return unit;
    }

    bool isActor() override { return actor; }
    // Tests set the flag after registration.
    bool isActorAnswerChangeable() override { return true; }
    bool isVehicle() override { return vehicleKind; }
    bool hasBrain() override { return brain; }
    bool isAlive() override { return alive; }
    bool isDead() override { return !alive; }
    bool isHidden() override { return hiddenNow; }
    bool isCollectable() override { return collectable; }
    bool isVisibleToEnemies() override { return visibleToEnemies; }
    bool isMoving() override { return moving; }
    bool isDoor() override { return door; }
    bool isUsable() override { return door; }
    bool isLocked() override { return locked; }
    bool isVehicleEmpty() override { return driver.isNull(); }
    EntityHandle getDriverHandle() override { return driver; }
    const Attributes& getAttributes() override { return attributes; }
    float getActionPoints() override { return actionPoints; }
    float getActionPointFraction() override { return apFraction; }
    void refillActionPoints(bool) override {
        ++refills;
        actionPoints = static_cast<float>(attributes.derived.values[Derived::kMaxActionPoints]);
        apFraction = 1.0f;
    }
    void setHavingTurn(bool value) override { havingTurn = value; }
    bool isHavingTurn() override { return havingTurn; }
    void setOverwatch(bool value) override { overwatch = value; }
    bool isOnOverwatch() override { return overwatch; }
    void startTurn() override { ++turnStarts; }
    void endTurn() override { ++turnEnds; }
    bool isReadyForTurn() override { return readyForTurn; }
    bool isTurnFinished() override { return wantsCombatTurns; }
    void setSquadPosition(std::int32_t value) override { squadPosition = value; }
    std::int32_t getSquadPosition() override { return squadPosition; }
    bool mergeStack(EntityHandle, std::int32_t) override { return acceptsStacks; }
    void onSpawned() override { ++spawns; }

    void setPerception(std::int32_t p) { attributes.stats[Stats::Perception] = p; }

    bool actor = true;
    bool vehicleKind = false;
    bool brain = false;
    bool alive = true;
    bool hiddenNow = false;
    bool collectable = false;
    bool visibleToEnemies = false;
    bool moving = false;
    bool door = false;
    bool locked = false;
    bool havingTurn = false;
    bool overwatch = false;
    bool readyForTurn = true;
    /// As a brain: alerted with a live foe, it acts in turns.
    bool wantsCombatTurns = false;
    bool acceptsStacks = false;
    EntityHandle driver;
    Attributes attributes;
    float actionPoints = 0.0f;
    float apFraction = 0.0f;
    std::int32_t squadPosition = 0;
    int refills = 0;
    int turnStarts = 0;
    int turnEnds = 0;
    int spawns = 0;
};

/// Players 0 ("Scenery"), 1 and more, the given ones human, the rest computer.
inline void makePlayers(World& world, int count, std::vector<int> humans = {1}) {
    world.resizePlayers(count);
    for (int i = 1; i < count; ++i) world.players[static_cast<std::size_t>(i)].controlType = Player::Computer;
    for (int h : humans) world.players[static_cast<std::size_t>(h)].controlType = Player::Human;
}

/// Gives the unit to the player (owner index and squad list).
inline void give(World& world, TestUnit* unit, int player) {
    unit->playerIndex = player;
    world.players[static_cast<std::size_t>(player)].squad.push_back(unit->getHandle());
}

}  // namespace worldtest
