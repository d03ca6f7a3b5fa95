#pragma once
// The computer player's controller: the entity that commands a computer
// player's units. What lives here so far is what the players need of it:
// taking the squad as units, adding and dropping units, and the move flags;
// the movement types and reactions come with the AI itself.

#include <cstdint>

#include "game/entity/Entity.h"
#include "game/entity/ai/GameEvent.h"

class Controller : public Entity {
public:
    class ClassTypeController : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeController& classType();
    static Controller* createUnregistered();
    /// A Controller registered in the World's entity table; null on failure.
    static Controller* createRegistered();

    void initDefaults() override;
    ClassType& getClassType() override { return classType(); }
    bool isController() override { return true; }
    /// Adds every squad member of the owning player as a unit.
    void initController() override;
    /// Registers the unit once; false for a stale handle.
    bool addUnit(EntityHandle unit) override;
    bool removeUnit(EntityHandle unit) override;
    /// Stores the flags and thinks at once.
    void setMoveFlags(bool groupMove, bool randMove) override;
    bool isRandMove() override { return randMove; }

    // Game events and taunts
    /// Remembers the event; the reactions come with the AI.
    void onGameEvent(GameEvent& event) override;
    /// Says the taunt of a kind for one of the units. Until the taunt texts
    /// exist only the last one is remembered.
    void sayTaunt(EntityHandle unit, std::int32_t kind) override;
    /// The last event received and taunt said; kept for the AI, not stored.
    std::int32_t eventsReceived = 0;
    String lastEventName;
    EntityHandle lastEventReporter;
    EntityHandle lastEventSource;
    std::int32_t tauntsSaid = 0;
    EntityHandle lastTauntUnit;
    std::int32_t lastTauntKind = 0;

    EntityHandleList units;
    bool groupMove = false;
    bool randMove = false;
};
