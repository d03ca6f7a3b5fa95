// The path planner and the sneak check.
//
// Planner: a whole search from one corner of a 256-cell floor to the other,
// on an open floor and in a maze of walls with alternating gaps. Its
// reference is a breadth-first search over a flat array of the same grid
// (the same walkable cells for the mover's 4 x 4 box, eight neighbours
// without corner cutting). ratio_to_ref is the planner's time per node over
// the reference's; items_per_second is nodes per second.
//
// Sneak check: 50 observers within the 60 units a check looks at, none of
// them close enough to notice; its reference is the nearby query of the same
// observers with a visit of each result. ratio_to_ref is the check's time
// over the query's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/PathPlanner.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "game/world/tests/UnitFixture.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

constexpr std::int32_t kSide = 256;
const Integer3 kSize(4, 8, 4);
const Integer3 kStart(8, 8, 8);
const Integer3 kGoal(244, 8, 240);

struct GridWorld {
    explicit GridWorld(bool maze) {
        maptest::placeTile(world.map, 1, {0, 6, 0}, {kSide, 8, kSide});
        // The floor's edge: walls all round.
        walls = {Box3(-2, 8, -2, kSide + 2, 20, 0), Box3(-2, 8, kSide, kSide + 2, 20, kSide + 2),
                 Box3(-2, 8, 0, 0, 20, kSide), Box3(kSide, 8, 0, kSide + 2, 20, kSide)};
        if (maze) {
            // Walls across the floor every 24 cells, their gap at alternate ends.
            for (std::int32_t x = 24, i = 0; x < kSide - 8; x += 24, ++i) {
                walls.push_back(i % 2 == 0 ? Box3(x, 8, 0, x + 2, 20, kSide - 12) : Box3(x, 8, 12, x + 2, 20, kSide));
            }
        }
        for (const Box3& w : walls) {
            if (w.x0 >= 0 && w.z0 >= 0) maptest::placeTile(world.map, 2, {w.x0, w.y0, w.z0}, {w.x1, w.y1, w.z1});
        }
        walkable.assign(static_cast<std::size_t>(kSide * kSide), 0);
        for (std::int32_t x = 0; x + kSize.x <= kSide; ++x) {
            for (std::int32_t z = 0; z + kSize.z <= kSide; ++z) {
                const Box3 body(x, 8, z, x + kSize.x, 16, z + kSize.z);
                bool free = true;
                for (const Box3& w : walls) free = free && !body.overlaps(w);
                walkable[static_cast<std::size_t>(x * kSide + z)] = free ? 1 : 0;
            }
        }
    }
    ~GridWorld() { world.endMission(); }
    GridWorld(const GridWorld&) = delete;
    GridWorld& operator=(const GridWorld&) = delete;

    bool open(std::int32_t x, std::int32_t z) const {
        return x >= 0 && z >= 0 && x < kSide && z < kSide && walkable[static_cast<std::size_t>(x * kSide + z)] != 0;
    }

    /// Breadth-first from start to goal over the flat array; answers the nodes visited.
    std::int64_t breadthFirst(std::vector<std::int32_t>& seen, std::vector<std::int32_t>& queue) const {
        std::fill(seen.begin(), seen.end(), 0);
        queue.clear();
        queue.push_back(kStart.x * kSide + kStart.z);
        seen[static_cast<std::size_t>(queue.back())] = 1;
        std::size_t head = 0;
        while (head < queue.size()) {
            const std::int32_t at = queue[head++];
            const std::int32_t x = at / kSide;
            const std::int32_t z = at % kSide;
            if (x == kGoal.x && z == kGoal.z) break;
            for (std::int32_t dx = -1; dx <= 1; ++dx) {
                for (std::int32_t dz = -1; dz <= 1; ++dz) {
                    if ((dx == 0 && dz == 0) || !open(x + dx, z + dz)) continue;
                    if (dx != 0 && dz != 0 && (!open(x + dx, z) || !open(x, z + dz))) continue;
                    const std::int32_t next = (x + dx) * kSide + z + dz;
                    if (seen[static_cast<std::size_t>(next)] != 0) continue;
                    seen[static_cast<std::size_t>(next)] = 1;
                    queue.push_back(next);
                }
            }
        }
        return static_cast<std::int64_t>(head);
    }

    worldtest::ScopedWorld scoped{Box3(0, 0, 0, kSide, 256, kSide)};
    World& world = *scoped;
    std::vector<Box3> walls;
    std::vector<std::uint8_t> walkable;
};

std::string mapWork(const benchmark::State& state) { return state.range(0) != 0 ? "maze" : "open"; }

void BM_Planner_Reference(benchmark::State& state) {
    GridWorld scene(state.range(0) != 0);
    std::vector<std::int32_t> seen(static_cast<std::size_t>(kSide * kSide));
    std::vector<std::int32_t> queue;
    std::int64_t nodes = 0;
    PairTimer timer;
    for (auto _ : state) nodes += scene.breadthFirst(seen, queue);
    const double perIteration = timer.nanosecondsPerIteration(state);
    const double perNode = state.iterations() > 0 ? perIteration * static_cast<double>(state.iterations()) / nodes : 0;
    recordReference(mapWork(state), perNode, state.iterations());
    state.SetItemsProcessed(nodes);
}

void BM_Planner(benchmark::State& state) {
    GridWorld scene(state.range(0) != 0);
    std::int64_t nodes = 0;
    bool arrived = false;
    PairTimer timer;
    for (auto _ : state) {
        PathPlanner planner(kStart, kGoal, kSize, nullptr, 200000, 200000, false, 0.0f, false, false, false);
        nodes += planner.nodesUsed;
        arrived = !planner.waypoints.empty() && planner.finalWaypoint() == kGoal;
    }
    const double reference = benchratio::referenceNanoseconds(mapWork(state));
    const double perNode = nodes > 0 ? timer.nanosecondsPerIteration(state) * static_cast<double>(state.iterations()) /
                                           static_cast<double>(nodes)
                                     : 0.0;
    if (reference > 0.0) state.counters["ratio_to_ref"] = perNode / reference;
    state.counters["arrived"] = arrived ? 1.0 : 0.0;
    state.SetItemsProcessed(nodes);
}

BENCHMARK(BM_Planner_Reference)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Planner)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- Sneak check ----------------------------------------------------------------------------

struct SneakScene {
    SneakScene() {
        registerEntityClasses();
        buildEntityClassNameTable();
        worldtest::makePlayers(world, 3);
        world.resetRelations();
        world.setRelation(-10, 1, 2);
        world.setRelation(-10, 2, 1);
        actor = Actor::createRegistered();
        actor->playerIndex = 1;
        actor->status.hitPoints = 10;
        actor->posture = actornames::kStand;
        actor->setWorldPosition(Vector3(64.0f, 1.0f, 64.0f));
        actor->position = Integer3(255, 4, 255);
        actor->farCorner = Integer3(257, 13, 257);
        actor->sheet.current.skills[Skills::Sneak] = 50;
        for (int i = 0; i < 50; ++i) {
            // Beyond the 14.4 units they could notice the actor from, within the 60 they are asked.
            const float angle = static_cast<float>(i) * 0.1256637f;
            const float distance = 20.0f + static_cast<float>(i % 10) * 3.5f;
            worldtest::TestUnit* unit = worldtest::TestUnit::create(
                Vector3(64.0f + distance * std::sin(angle), 1.0f, 64.0f + distance * std::cos(angle)));
            unit->setPerception(5);
            worldtest::give(world, unit, 2);
        }
    }
    ~SneakScene() { scoped.endMission(); }
    SneakScene(const SneakScene&) = delete;
    SneakScene& operator=(const SneakScene&) = delete;

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Actor* actor = nullptr;
};

void BM_SneakCheck_Reference(benchmark::State& state) {
    SneakScene scene;
    std::size_t visited = 0;
    PairTimer timer;
    for (auto _ : state) {
        NearbyEntityQuery query(scene.actor->getHandle(), scene.actor->worldPosition(), 60.0f, 1, 3);
        for (EntityHandle handle : query.results) benchmark::DoNotOptimize(handle.resolve());
        visited = query.results.size();
    }
    recordReference(state, "sneak", timer);
    state.counters["observers"] = static_cast<double>(visited);
}

void BM_SneakCheck(benchmark::State& state) {
    SneakScene scene;
    NetCommand command;
    command.opcode = NetCommand::Stop;
    String outcome;
    PairTimer timer;
    for (auto _ : state) outcome = scene.actor->checkSneakAction(command).reason;
    reportRatio(state, "sneak", "ratio_to_ref", timer);
    state.counters["unnoticed"] = outcome == "cannotSneak" || outcome == "sneak" ? 1.0 : 0.0;
}

BENCHMARK(BM_SneakCheck_Reference);
BENCHMARK(BM_SneakCheck);

}  // namespace
