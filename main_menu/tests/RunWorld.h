#pragma once
// A fresh current World for a test's run of a mission or saved game.

#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace menutest {

/// The current World for a run that replaces it; the last one is deleted.
class RunWorld {
public:
    RunWorld() : previous_(theWorld) {
        theWorld = new World();
        theWorld->reset();
    }
    ~RunWorld() {
        // The end of the mission reports every entity it had to take down unasked.
        theWorld->endMission();
        delete theWorld;
        theWorld = previous_;
    }
    RunWorld(const RunWorld&) = delete;
    RunWorld& operator=(const RunWorld&) = delete;

private:
    World* previous_;
};

}  // namespace menutest
