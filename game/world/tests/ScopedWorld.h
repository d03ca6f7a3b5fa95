#pragma once
// A World installed as theWorld for a scope, made as the game makes it: the
// program that uses it links the libraries whose hooks the World asks for
// (entities, triggers, network). Free of the test framework, so the
// benchmarks make their Worlds with it too.

#include <memory>

#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace worldtest {

/// A reset World installed as theWorld, with a map grid over the box (512 x
/// 512 unless given); the previous World comes back afterwards.
class ScopedWorld {
public:
    ScopedWorld() : ScopedWorld(Box3(0, 0, 0, 512, 256, 512)) {}
    explicit ScopedWorld(const Box3& grid) : previous_(theWorld), world_(std::make_unique<World>()) {
        theWorld = world_.get();
        world_->reset();
        world_->map.createGrid(grid);
        world_->map.setReady(true);
    }
    ~ScopedWorld() {
        if (theWorld != world_.get()) {
            // A closed game window recreated the World: the first is gone, the new one is ours.
            (void)world_.release();
            delete theWorld;
            theWorld = previous_;
            return;
        }
        // A test's game window has gone by now; the teardown's leak lines must not reach it.
        world_->handler = nullptr;
        world_.reset();
        theWorld = previous_;
    }
    ScopedWorld(const ScopedWorld&) = delete;
    ScopedWorld& operator=(const ScopedWorld&) = delete;

    World& operator*() { return *world_; }
    World* operator->() { return world_.get(); }

    /// Removes every entity and ends the mission: entities still in the World
    /// at its end would be reported as leaks.
    void endMission() {
        EntityHandleList all;
        world_->collectAllEntities(all);
        for (EntityHandle& handle : all) handle.resolve()->remove();
        world_->endMission();
    }

private:
    World* previous_;
    std::unique_ptr<World> world_;
};

}  // namespace worldtest
