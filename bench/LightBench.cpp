// The colour eight lights cast on 1,024 points: every light asked for every
// point, as the map's corner lighting does. Its reference, run before it in
// the same run, is a plain multiply-add over the same points and lights.
// ratio_to_ref is the lighting's time over the reference's.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRatio.h"
#include "game/entity/unusable/Light.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

constexpr int kLights = 8;
constexpr int kPoints = 1024;

struct LitRoom {
    LitRoom() {
        for (int i = 0; i < kLights; ++i) {
            Light* light = Light::createRegistered();
            light->setWorldPosition(Vector3(8.0f + static_cast<float>(i) * 4.0f, 2.0f, 20.0f));
            light->radius = 12.0f;
            light->deriveReach();
            light->colour1 = ColorVector(1.0f, 0.8f, 0.6f);
            // Every other light uses the costlier rules: a second colour, a cone and a flicker.
            if (i % 2 == 1) {
                light->useColour2 = true;
                light->useArc = true;
                light->arc = 120;
                light->intensityString = "mnoz";
            }
            lights.push_back(light);
        }
        for (int i = 0; i < kPoints; ++i) {
            points.emplace_back(static_cast<float>(i % 32) * 1.25f, static_cast<float>(i % 5) * 0.5f,
                                static_cast<float>(i / 32) * 1.25f);
        }
    }
    ~LitRoom() { scoped.endMission(); }
    LitRoom(const LitRoom&) = delete;
    LitRoom& operator=(const LitRoom&) = delete;

    worldtest::ScopedWorld scoped{Box3(0, 0, 0, 256, 64, 256)};
    World& world = *scoped;
    std::vector<Light*> lights;
    std::vector<Vector3> points;
};

void BM_LightAtPoints_Reference(benchmark::State& state) {
    LitRoom room;
    PairTimer timer;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Vector3& p : room.points) {
            for (const Light* light : room.lights) {
                const Vector3 d = p - light->worldPosition();
                sum += d.x * light->colour1.r + d.y * light->colour1.g + d.z * light->colour1.b;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    recordReference(state, "light", timer);
    state.SetItemsProcessed(state.iterations() * kPoints * kLights);
}

void BM_LightAtPoints(benchmark::State& state) {
    LitRoom room;
    PairTimer timer;
    for (auto _ : state) {
        float sum = 0.0f;
        for (const Vector3& p : room.points) {
            for (const Light* light : room.lights) {
                const ColorVector c = light->emittedLight(p, (p - light->worldPosition()).lengthSquared());
                sum += c.r + c.g + c.b;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    reportRatio(state, "light", "ratio_to_ref", timer);
    state.SetItemsProcessed(state.iterations() * kPoints * kLights);
}

BENCHMARK(BM_LightAtPoints_Reference);
BENCHMARK(BM_LightAtPoints);

}  // namespace
