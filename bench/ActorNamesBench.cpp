// An actor's posture and action tests against the shared word constants,
// with the stored texts sharing the constants' representation (as the actor
// stores them) and, as reference, texts of the same characters built apart
// (as read from a file). Reports ratio_to_fresh_texts.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRatio.h"
#include "engine/string/String.h"
#include "game/entity/actor/ActorNames.h"

namespace {

using benchratio::PairTimer;

/// The tests one think makes: the posture and the action against several words.
int countMatches(const std::vector<String>& postures, const std::vector<String>& actions) {
    using namespace actornames;
    int matches = 0;
    for (std::size_t i = 0; i < postures.size(); ++i) {
        const String& posture = postures[i];
        const String& action = actions[i];
        matches += posture == kStand ? 1 : 0;
        matches += posture == kCrouch ? 1 : 0;
        matches += posture == kProne ? 1 : 0;
        matches += posture == kDeath ? 1 : 0;
        matches += action == kWalk ? 1 : 0;
        matches += action == kRun ? 1 : 0;
        matches += action == kFallenforward ? 1 : 0;
        matches += action == kBreathe ? 1 : 0;
    }
    return matches;
}

constexpr int kActors = 256;

/// Texts as the actor stores them (shared == true) or as read from a file.
void fill(std::vector<String>& postures, std::vector<String>& actions, bool shared) {
    using namespace actornames;
    const String* const postureWords[] = {&kStand, &kCrouch, &kProne};
    const String* const actionWords[] = {&kWalk, &kRun, &kBreathe, &kFallenforward};
    for (int i = 0; i < kActors; ++i) {
        const String& p = *postureWords[i % 3];
        const String& a = *actionWords[i % 4];
        postures.push_back(shared ? p : String(p.c_str()));
        actions.push_back(shared ? a : String(a.c_str()));
    }
}

void BM_ActionTestsOnFreshTexts(benchmark::State& state) {
    std::vector<String> postures;
    std::vector<String> actions;
    fill(postures, actions, false);
    const PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(countMatches(postures, actions));
    benchratio::recordReference(state, "actionTests", timer);
    state.SetItemsProcessed(state.iterations() * kActors * 8);
}

void BM_ActionTestsOnSharedConstants(benchmark::State& state) {
    std::vector<String> postures;
    std::vector<String> actions;
    fill(postures, actions, true);
    const PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(countMatches(postures, actions));
    benchratio::reportRatio(state, "actionTests", "ratio_to_fresh_texts", timer);
    state.SetItemsProcessed(state.iterations() * kActors * 8);
}

}  // namespace

// Registration order is run order: the reference runs first.
BENCHMARK(BM_ActionTestsOnFreshTexts);
BENCHMARK(BM_ActionTestsOnSharedConstants);
