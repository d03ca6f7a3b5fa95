#pragma once
// The game's own mouse cursors (use, attack, move, run, talk, climb, the
// eight map-scroll directions, ...), read once at start-up from
// "gui/cursors.cfg" and released at shutdown. A null slot means the game has
// no cursor of that kind; windows pass it on and show the style's normal one.

#include <cstddef>

#include "engine/display/Cursor.h"
#include "engine/object/Ref.h"

class GameCursors {
public:
    static constexpr const char* kFile = "gui/cursors.cfg";
    static constexpr std::size_t kScrollCursors = 8;

    /// Reads every slot from the file; a slot whose key is missing, whose
    /// text does not parse or whose picture is missing becomes null.
    void load();
    /// Releases every cursor; every slot is null afterwards.
    void release();

    /// The scroll cursor for the directions the map scrolls in (up tested
    /// before down, left before right); null when it does not scroll.
    Cursor* scrollCursor(bool up, bool down, bool left, bool right) const;

    Ref<Cursor> hand;
    Ref<Cursor> skill;
    Ref<Cursor> use;
    Ref<Cursor> attack;
    Ref<Cursor> attackFriendly;
    Ref<Cursor> move;
    Ref<Cursor> moveFormation;
    Ref<Cursor> run;
    Ref<Cursor> moveBad;
    Ref<Cursor> cancelUse;
    Ref<Cursor> select;
    Ref<Cursor> speech;
    Ref<Cursor> drag;
    Ref<Cursor> climbUp;
    Ref<Cursor> climbDown;
    Ref<Cursor> vehicleIn;
    Ref<Cursor> vehicleOut;
    /// Clockwise from the upper left: 0 up and left, 1 up, ..., 7 left.
    Ref<Cursor> scroll[kScrollCursors];
};

/// The one cursor set; empty until load.
extern GameCursors gameCursors;
