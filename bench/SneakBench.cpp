// One check of a sneak watcher with 50 hostile observers around the sneaker,
// all of them in sight and none close enough to notice it, so every one is
// scored. Its reference, run before it in the same run, is the nearby query
// that finds the same 50 observers and resolves each. ratio_to_ref is the
// check's time over the reference's.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/BenchRatio.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/unusable/Sneak.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

constexpr int kObservers = 50;

/// A living unit of perception 5 that answers as a character.
class Watcher : public Entity {
public:
    bool isActor() override { return true; }
    bool isAlive() override { return true; }
    const Attributes& getAttributes() override { return attributes; }
    Attributes attributes;
};

struct Scene {
    Scene() {
        registerEntityClasses();
        world.resizePlayers(3);
        world.players[1].controlType = Player::Human;
        world.players[2].controlType = Player::Computer;
        sneaker = Actor::createRegistered();
        sneaker->playerIndex = 1;
        sneaker->status.hitPoints = 10;
        sneaker->posture = actornames::kStand;
        sneaker->currentAction = String("Walk");
        sneaker->setWorldPosition(Vector3(60.0f, 0.0f, 60.0f));
        sneaker->position = Integer3(239, 0, 239);
        sneaker->farCorner = Integer3(241, 9, 241);
        sneaker->sheet.current.skills[Skills::Sneak] = 50;
        for (int i = 0; i < kObservers; ++i) {
            auto* w = new Watcher();
            w->initDefaults();
            if (!world.registerEntity(w)) {
                delete w;
                continue;
            }
            w->attributes.stats[Stats::Perception] = 5;
            // A ring between 30 and 55 units out: in sight, out of reach.
            const float angle = static_cast<float>(i) * 0.1256637f;
            const float distance = 30.0f + static_cast<float>(i % 5) * 5.0f;
            w->setWorldPosition(sneaker->worldPosition() + Vector3(std::sin(angle), 0.0f, std::cos(angle)) * distance);
            w->playerIndex = 2;
            world.players[2].squad.push_back(w->getHandle());
        }
        watcher = Sneak::createRegistered();
        watcher->setTargetHandle(sneaker->getHandle());
    }
    ~Scene() { scoped.endMission(); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Actor* sneaker = nullptr;
    Sneak* watcher = nullptr;
};

void BM_SneakCheck_Reference(benchmark::State& state) {
    Scene scene;
    PairTimer timer;
    for (auto _ : state) {
        NearbyEntityQuery query(scene.sneaker->getHandle(), scene.sneaker->worldPosition(), Sneak::kObserverRadius, 1,
                                3);
        std::int32_t found = 0;
        for (EntityHandle handle : query.results) found += handle.resolve() != scene.world.getNullEntity() ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    recordReference(state, "sneak", timer);
    state.SetItemsProcessed(state.iterations() * kObservers);
}

void BM_SneakCheck(benchmark::State& state) {
    Scene scene;
    if (!scene.watcher->checkHidden()) state.SkipWithError("the sneaker was noticed");
    PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(scene.watcher->checkHidden());
    reportRatio(state, "sneak", "ratio_to_ref", timer);
    state.SetItemsProcessed(state.iterations() * kObservers);
}

BENCHMARK(BM_SneakCheck_Reference);
BENCHMARK(BM_SneakCheck);

}  // namespace
