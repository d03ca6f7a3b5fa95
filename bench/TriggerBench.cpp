// One per-tick pass of the trigger manager over 300 triggers of three
// conditions each, every trigger due for its test in every pass (its check
// interval is 0) and none firing (the last condition fails). The reference
// makes the 900 bare virtual calls the conditions' tests are;
// ratio_to_virtual_calls is the pass's time over it, and tick_share the
// pass's time as a share of the 70 ms tick.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchRatio.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"

namespace {

constexpr int kTriggers = 300;
constexpr int kConditions = 3;

/// Holds unless it is the last of its trigger.
class BenchCondition : public TriggerCondition {
public:
    explicit BenchCondition(bool holds) : holds_(holds) {}
    String getName() override { return String("Bench"); }
    TriggerProperty* clone() override { return new BenchCondition(holds_); }
    bool test() override { return holds_; }

private:
    bool holds_;
};

World& benchWorld() {
    // Kept to the end of the process: a World must not outlive the sound manager in the static teardown.
    static World* world = [] {
        auto* made = new World();
        theWorld = made;
        for (int t = 0; t < kTriggers; ++t) {
            auto* trigger = new Trigger();
            trigger->checkInterval = 0.0f;
            for (int c = 0; c < kConditions; ++c) trigger->addProperty(new BenchCondition(c + 1 < kConditions));
            trigger->computeEventMask();
            made->triggers.add(trigger);
        }
        return made;
    }();
    theWorld = world;
    return *world;
}

void BM_VirtualCallsReference(benchmark::State& state) {
    std::vector<std::unique_ptr<TriggerProperty>> conditions;
    for (int i = 0; i < kTriggers * kConditions; ++i) conditions.emplace_back(new BenchCondition(i % 3 != 2));
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        int held = 0;
        for (const auto& condition : conditions) held += condition->test() ? 1 : 0;
        benchmark::DoNotOptimize(held);
    }
    benchratio::recordReference(state, "pass", timer);
}

void BM_TriggerPass(benchmark::State& state) {
    World& world = benchWorld();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        world.nextTickTime += world.tickLength;
        world.triggers.update();
    }
    benchratio::reportRatio(state, "pass", "ratio_to_virtual_calls", timer);
    state.counters["tick_share"] = timer.nanosecondsPerIteration(state) / 70e6;
}

}  // namespace

BENCHMARK(BM_VirtualCallsReference);
BENCHMARK(BM_TriggerPass);
