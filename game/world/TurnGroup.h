#pragma once
// One group of units that act together in turn-based combat: a human
// player's squad, or a single unit. Groups act in descending order of their
// key; the saved form is the "CT" record.

#include <cstdint>

#include "engine/map/EntityHandle.h"

class BIStream;
class BOStream;
class Player;
class String;

class TurnGroup {
public:
    static constexpr std::int32_t kVersion = 1;

    TurnGroup() = default;
    /// The squad group of a human player (its non-vehicle members).
    TurnGroup(std::int32_t playerIndex, EntityHandle initiator);
    /// The group of one unit.
    TurnGroup(EntityHandle unit, EntityHandle initiator);

    /// Appends the handle when it names an actor or a vehicle.
    void addMember(EntityHandle handle);
    /// The mean over the members of action point fraction times perception; 0 when empty.
    void computeKey();
    void startTurn(float now);
    void endMemberTurn(EntityHandle unit, bool skipEndTurn);
    void endAllTurns(bool skipEndTurn);
    /// Drops dead members, refills action points and computes the key again.
    void beginCycle();
    bool canAct();
    bool hasLivingMember();
    /// A living member holds its side in the fight: a unit without a brain
    /// (a player's own) always, a computer unit while its brain wants combat
    /// turns (it is alerted and has a live foe, or its orders act in turns).
    /// One that never found its foe, or lost it, holds nobody in turns.
    bool hasFightingMember();
    /// The one member's share of hasFightingMember.
    bool isFightingMember(EntityHandle unit);
    bool isCurrentMember(EntityHandle unit);
    EntityHandle currentEntity();
    Player* getPlayer();
    /// Every living member's brain is ready for the turn to end.
    bool brainsDone();
    void resumeRealTime();
    float remainingActionPoints();
    float maxActionPoints();
    /// Posts the reason's text key once per member (only those having their
    /// turn when asked), each member being the reason's focus.
    void reportToMembers(const String& reasonKey, bool onlyHavingTurn);

    /// "CT" version 1.
    bool write(BOStream& out) const;
    /// Another version leaves the group as it was.
    bool read(BIStream& in);

    EntityHandleList members;
    float key = 0.0f;
    float turnStartTime = 0.0f;

private:
    /// Selects the member and, in a single-player game, moves the view to it.
    void selectAndFocus(EntityHandle member, bool select);
};
