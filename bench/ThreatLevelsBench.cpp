// The battle music's threat levels: the game window's updateThreatLevels over
// 1,000 hostile characters, each with a brain in combat against one of the
// viewer's characters, so every one is weighed. The reference is the
// nearby-entity query alone (the same asker, centre and mode), measured just
// before it in this run; ratio_to_query is what the weighing adds to the
// search. The music update asks for the levels once a tick.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/gui/WWindowManager.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "game/world/tests/UnitFixture.h"

namespace {

const char* const kQueryWork = "nearby hostile query";
constexpr int kHostiles = 1000;
/// Hostile or neutral to the asker, as the threat levels ask.
constexpr int kThreatQueryMode = 3;

/// A brain always in combat with one target.
class ThreatBenchBrain final : public worldtest::TestUnit {
public:
    bool isInCombat() override { return true; }
    EntityHandle getLookTarget() override { return target; }
    EntityHandle target;
};

struct ThreatScene {
    ThreatScene() : manager(nullptr, nullptr) {
        world.resizePlayers(3);
        world.players[1].controlType = Player::Human;
        world.players[2].controlType = Player::Computer;
        world.players[1].info.networkId = 7;
        client.ownPlayer.networkId = 7;
        client.started = true;
        manager.setSize(Point(800, 600));
        auto* own = worldtest::TestUnit::create(Vector3(60.0f, 0.0f, 60.0f));
        worldtest::give(world, own, 1);
        viewerMember = own->getHandle();
        for (int i = 0; i < kHostiles; ++i) {
            const Vector3 at(static_cast<float>(4 + (i % 40) * 3), 0.0f, static_cast<float>(4 + (i / 40) * 4));
            auto* fighter = worldtest::TestUnit::create(at);
            auto* brain = worldtest::TestUnit::create<ThreatBenchBrain>(at, Integer3(1, 4, 1), false);
            fighter->attributes.traits[Traits::Race] = i % 46;
            fighter->attached = brain->getHandle();
            brain->target = viewerMember;
            worldtest::give(world, fighter, 2);
        }
        main = new WGameMain(&manager, client);
        main->worldView->centreOn(Vector3(60.0f, 0.0f, 60.0f));
    }

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    WWindowManager manager;
    Client client;
    WGameMain* main = nullptr;
    EntityHandle viewerMember;
};

ThreatScene& threatScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static ThreatScene* s = new ThreatScene();
    return *s;
}

void BM_NearbyHostileQuery(benchmark::State& state) {
    ThreatScene& s = threatScene();
    Vector3 listener;
    s.main->getListenerPosition(listener);
    std::size_t found = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        const NearbyEntityQuery query(s.viewerMember, listener, 0.0f, 1, kThreatQueryMode);
        found = query.results.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
    benchratio::recordReference(state, kQueryWork, timer);
}

void BM_UpdateThreatLevels(benchmark::State& state) {
    ThreatScene& s = threatScene();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        s.main->updateThreatLevels();
        benchmark::DoNotOptimize(s.world.threatLevels.data());
    }
    state.counters["total_threat"] = static_cast<double>(s.world.getTotalThreat());
    benchratio::reportRatio(state, kQueryWork, "ratio_to_query", timer);
}

BENCHMARK(BM_NearbyHostileQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateThreatLevels)->Unit(benchmark::kMicrosecond);

}  // namespace
