// One drive step of a vehicle going round a square on a floor among 40
// crates: steering with its trial turn, the support probes, the move probe
// and the carrying of its driver. Its reference, run before it in the same
// run, is one ListCollision of the vehicle's footprint box. ratio_to_ref is
// the step's time over the reference's.

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

/// The square's corners, driven round for ever.
const Vector3 kCorners[] = {Vector3(44.0f, 2.0f, 44.0f), Vector3(84.0f, 2.0f, 44.0f), Vector3(84.0f, 2.0f, 84.0f),
                            Vector3(44.0f, 2.0f, 84.0f)};

struct Scene {
    Scene() {
        world.resizePlayers(2);
        // The floor's top is map y 8: vehicles stand at y 2.0.
        maptest::placeTile(world.map, 1, {0, 6, 0}, {512, 8, 512});
        // Crates inside the square, clear of the vehicle's way round it.
        for (int i = 0; i < 40; ++i) {
            Breakable* b = Breakable::createRegistered();
            b->setWorldPosition(
                Vector3(56.0f + static_cast<float>(i % 8) * 2.0f, 2.0f, 56.0f + static_cast<float>(i / 8) * 3.0f));
            b->farCorner = b->position + Integer3(2, 6, 2);
            b->updateMapCells();
        }
        vehicle = Vehicle::createRegistered();
        vehicle->playerIndex = 1;
        vehicle->attributes.derived[Derived::MaxHitPoints] = 100;
        vehicle->status.hitPoints = 100;
        vehicle->setWorldPosition(kCorners[0]);
        vehicle->drawingOffset = Vector3(-0.75f, 0.0f, -1.75f);
        vehicle->farCorner = vehicle->position + Integer3(6, 8, 14);
        vehicle->updateMapCells();
        Actor* driver = Actor::createRegistered();
        driver->playerIndex = 1;
        driver->status.hitPoints = 20;
        vehicle->setDriver(driver->getHandle());
        vehicle->moveTo(kCorners[1], 0);
        // Without a sprite no sequence backs the action; the step only asks whether it is moving.
        vehicle->currentAction = String("Driving");
    }
    ~Scene() { scoped.endMission(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// Keeps two corners ahead on the route.
    void keepGoing() {
        while (vehicle->route.size() < 2) {
            next = (next + 1) % 4;
            vehicle->moveTo(kCorners[next], Vehicle::kMoveAppend);
            vehicle->currentAction = String("Driving");
        }
    }

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Vehicle* vehicle = nullptr;
    int next = 1;
};

void BM_DriveStep_Reference(benchmark::State& state) {
    Scene scene;
    const Box3 box = scene.vehicle->footprintBox(scene.vehicle->worldPosition());
    PairTimer timer;
    for (auto _ : state) {
        ListCollision search;
        search.setBox(box);
        scene.vehicle->searchStamp = search.stamp;
        scene.world.map.runSearch(search);
        benchmark::DoNotOptimize(search.results.data());
    }
    recordReference(state, "drive", timer);
}

void BM_DriveStep(benchmark::State& state) {
    Scene scene;
    PairTimer timer;
    for (auto _ : state) {
        scene.keepGoing();
        scene.vehicle->stepAlongPath();
        benchmark::DoNotOptimize(scene.vehicle->worldPosition());
    }
    reportRatio(state, "drive", "ratio_to_ref", timer);
    // The steps whose move's probe the ground search answered.
    state.counters["probes_from_ground"] =
        static_cast<double>(scene.vehicle->probesFromGround) / static_cast<double>(state.iterations());
    // The steps whose move's probe was served by a ground search at the move's end.
    state.counters["searches_ahead"] =
        static_cast<double>(scene.vehicle->groundSearchesAhead) / static_cast<double>(state.iterations());
    // The steps whose ground search ran the last walk again.
    state.counters["walks_replayed"] =
        static_cast<double>(scene.vehicle->walksReplayed) / static_cast<double>(state.iterations());
    if (scene.vehicle->destinationReached) state.SkipWithError("the vehicle stopped");
}

BENCHMARK(BM_DriveStep_Reference);
BENCHMARK(BM_DriveStep);

}  // namespace
