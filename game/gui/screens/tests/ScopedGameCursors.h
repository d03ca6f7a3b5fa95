#pragma once
// Every game cursor slot filled with a cursor of its own for one test, so a
// test can tell which one the view chose; released when it ends.

#include "common/GameCursors.h"

namespace gamemaintest {

class ScopedGameCursors {
public:
    ScopedGameCursors() {
        for (Ref<Cursor>* slot :
             {&gameCursors.hand, &gameCursors.skill, &gameCursors.use, &gameCursors.attack, &gameCursors.attackFriendly,
              &gameCursors.move, &gameCursors.moveFormation, &gameCursors.run, &gameCursors.moveBad,
              &gameCursors.cancelUse, &gameCursors.select, &gameCursors.speech, &gameCursors.drag, &gameCursors.climbUp,
              &gameCursors.climbDown, &gameCursors.vehicleIn, &gameCursors.vehicleOut})
            *slot = makeRef<Cursor>(Ref<Image>(), Point(0, 0));
    }
    ~ScopedGameCursors() { gameCursors.release(); }
    ScopedGameCursors(const ScopedGameCursors&) = delete;
    ScopedGameCursors& operator=(const ScopedGameCursors&) = delete;
};

}  // namespace gamemaintest
