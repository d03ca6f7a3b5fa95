#pragma once
// Entities reach their World through theWorld: work on one World that is
// not (or not yet) the current one makes it current for a scope.

#include "game/world/World.h"

/// Makes the world current until the end of the scope, then puts the previous one back.
class CurrentWorld {
public:
    explicit CurrentWorld(World* world) : previous_(theWorld) { theWorld = world; }
    ~CurrentWorld() { theWorld = previous_; }
    CurrentWorld(const CurrentWorld&) = delete;
    CurrentWorld& operator=(const CurrentWorld&) = delete;

private:
    World* previous_;
};
