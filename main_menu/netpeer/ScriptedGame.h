#pragma once
// The scripted skirmish that netpeer plays: the human side's characters are
// ordered to move and to attack through the client, as a player's clicks
// order them, at fixed ticks. A watch notes where every character stood and
// how hurt it was when the run began, so a run can show that its state
// really changed.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"

class Client;
class World;

namespace netpeer {

/// The characters of the World (every Actor of a player above 0) in table order.
std::vector<EntityHandle> characters(World& world);

/// Gives the scripted orders of the World's current tick.
class ScriptedOrders {
public:
    void operator()(Client& client);
    /// Orders queued so far.
    std::int32_t given() const { return given_; }
    /// Selections and speech partners of the human side handed to the client so far.
    std::int32_t selections() const { return selections_; }

private:
    std::int32_t lastTick_ = -1;
    std::int32_t given_ = 0;
    std::int32_t selections_ = 0;
};

/// A player who fights a game to its end: every 16 ticks each living member
/// of the client's own squad is ordered to attack the nearest living
/// character of another player. In a later game of the session the fight
/// starts 200 ticks after the tick the last game ended at, so that it runs
/// through every tick the last one reached.
class FightToTheEnd {
public:
    void operator()(Client& client);
    /// Attack orders queued so far.
    std::int32_t given() const { return given_; }

private:
    std::int32_t lastTick_ = -1;
    std::int32_t holdUntil_ = 0;
    std::int32_t given_ = 0;
};

/// The interface while a replay plays: it selects and unselects the human
/// side's characters and talks to a raider on fixed ticks, as clicks in the
/// view would.
class PlaybackSelections {
public:
    void operator()(Client& client);
    /// Selection and speech partner changes made in the view.
    std::int32_t changes() const { return changes_; }
    /// Those the client took to send (a replay takes none).
    std::int32_t queued() const { return queued_; }

private:
    std::int32_t lastTick_ = -1;
    std::int32_t changes_ = 0;
    std::int32_t queued_ = 0;
};

/// Whether the mission's "selection roll" and "sighting roll" triggers ever
/// fired ("selection timer set, sighting timer unset"); empty without them.
std::string viewNote(World& world);

/// What became of the characters between the first frame and the end.
class SkirmishWatch {
public:
    /// Notes the characters the first time it is called.
    void operator()(Client& client);
    /// "characters N: moved M, hurt H, dead D".
    std::string summary(World& world) const;
    /// Whether any character moved and any was hurt.
    bool changed(World& world) const;

private:
    struct Start {
        EntityHandle handle;
        Vector3 position;
        std::int32_t hitPoints = 0;
    };
    struct Tally {
        std::int32_t moved = 0;
        std::int32_t hurt = 0;
        std::int32_t dead = 0;
    };
    Tally tally(World& world) const;

    bool noted_ = false;
    std::vector<Start> start_;
};

}  // namespace netpeer

namespace netpeer {

/// Changes the first move order of a frame at or after the tick in the
/// replay file: its destination moves off the scripted way, as a damaged or forged
/// file would carry it. Rewrites the file and answers the altered frame's
/// tick, or -1 when there was no such order or the file could not be read
/// or written.
std::int32_t alterMoveOrder(const char* path, std::int32_t fromTick);

}  // namespace netpeer
