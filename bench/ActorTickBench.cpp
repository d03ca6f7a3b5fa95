// World ticks with actors: 1,000 resting actors that breathe and idle, and
// 100 actors that walk to and fro on a floor, each planning its path in time
// slices and following it, a new walk ordered whenever one ends. The
// reference is a plain loop of as many empty virtual updates as the World
// has actors. ratio_to_std is the tick's time over the reference's; the
// tick must stay far under its 70 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/OpenGate.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

using benchgate::OpenGate;

/// The actors' sprite: resting, fidgeting and walking, a few frames each; a
/// walking frame moves one unit.
std::string actorSprite() {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(2, 8, 2);
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("body"));
    animation->resize(6, 8);
    sprite->addAnimation(animation.get());
    const std::vector<std::int16_t> frames = {0, 1, 2, 3, 4, 5};
    for (const char* name : {"default", "Stand", "StandBreathe", "StandFidget", "StandWalk", "StandRun"}) {
        SpriteSequence sequence;
        sequence.name = name;
        sequence.frames = frames;
        const bool walking = std::string(name) == "StandWalk" || std::string(name) == "StandRun";
        sequence.steps.assign(frames.size(), walking ? 1.0f : 0.0f);
        sprite->addSequence(sequence);
    }
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    sprite->write(out);
    return std::string(file->text().c_str(), file->text().length());
}

/// A data folder with the sprite, searched by the file manager; removed at the end.
class DataFolder {
public:
    DataFolder() : path_(std::filesystem::temp_directory_path() / ("qel-actor-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(path_ / "sprites");
        std::ofstream(path_ / "sprites/body.spr", std::ios::binary) << actorSprite();
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(path_.string().c_str()));
    }
    ~DataFolder() {
        fileManager().resetForTests();
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::filesystem::path path_;
};

constexpr std::int64_t kResting = 1000;
constexpr std::int64_t kOrdered = 100;
constexpr std::int32_t kSide = 256;

struct Scene {
    Scene() {
        // A floor whose top is at height 2 world units.
        maptest::placeTile(world.map, 1, {0, 6, 0}, {kSide, 8, kSide});
        registerEntityClasses();
        for (std::int64_t i = 0; i < kResting + kOrdered; ++i) {
            Actor* actor = Actor::createRegistered();
            actor->sheet.current.derived[Derived::MaxActionPoints] = 20;
            actor->sheet.current.derived[Derived::MaxCarryWeight] = 100;
            actor->status.hitPoints = 10;
            actor->status.actionPoints = 10.0f;
            actor->posture = actornames::kStand;
            actor->setSprite(String("sprites/body.spr"));
            actor->setAction(String());
            (i < kResting ? resting : ordered).push_back(actor);
        }
        // The walkers stand in ten rows of ten, 6 units apart.
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            Actor* actor = ordered[i];
            const Vector3 at(4.0f + 6.0f * static_cast<float>(i % 10), 2.0f, 4.0f + 6.0f * static_cast<float>(i / 10));
            actor->setWorldPosition(at);
            actor->standHeight = 9;
            actor->drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
            actor->position = Integer3(static_cast<int>(at.x * 4) - 1, 8, static_cast<int>(at.z * 4) - 1);
            actor->farCorner = actor->position + Integer3(2, 9, 2);
            actor->updateMapCells();
            homes.push_back(at);
        }
    }
    ~Scene() { scoped.endMission(); }
    /// A walker that has arrived is sent on: to a point 5 units along its
    /// row when at home, back home otherwise.
    void giveOrders() {
        for (std::size_t i = 0; i < ordered.size(); ++i) {
            Actor* actor = ordered[i];
            if (actor->pathPlanner != nullptr || !actor->isIdle()) continue;
            const bool home = (actor->worldPosition() - homes[i]).length() < 1.0f;
            actor->moveTo(home ? homes[i] + Vector3(0.0f, 0.0f, 5.0f) : homes[i], false, 0.0f, 1.0f, 0);
            ++walks;
        }
    }
    DataFolder folder;
    worldtest::ScopedWorld scoped{Box3(0, 0, 0, kSide, 256, kSide)};
    World& world = *scoped;
    OpenGate gate;
    std::vector<Actor*> resting;
    std::vector<Actor*> ordered;
    std::vector<Vector3> homes;
    std::int64_t now = 0;
    std::int64_t walks = 0;
};

/// The reference's object: one empty update through a virtual call.
struct PlainObject {
    virtual ~PlainObject() = default;
    virtual void update() { benchmark::ClobberMemory(); }
};

void BM_ActorTick_Reference(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainObject>> objects;
    for (std::int64_t i = 0; i < kResting + kOrdered; ++i) objects.push_back(std::make_unique<PlainObject>());
    PairTimer timer;
    for (auto _ : state) {
        for (auto& object : objects) object->update();
    }
    recordReference(state, "actors", timer);
    state.SetItemsProcessed(state.iterations());
}

void BM_ActorTick(benchmark::State& state) {
    Scene scene;
    std::int64_t started = 0;
    PairTimer timer;
    for (auto _ : state) {
        scene.giveOrders();
        scene.now += 70;
        scene.world.frame(scene.now, scene.gate, nullptr);
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, "actors", "ratio_to_std", timer);
    for (Actor* actor : scene.ordered) started += actor->isMoving() ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks"] = static_cast<double>(scene.world.tickCount);
    state.counters["walks_ordered"] = static_cast<double>(scene.walks);
    state.counters["walking_at_end"] = static_cast<double>(started);
    std::int64_t away = 0;
    for (std::size_t i = 0; i < scene.ordered.size(); ++i) {
        away += (scene.ordered[i]->worldPosition() - scene.homes[i]).length() > 0.5f ? 1 : 0;
    }
    state.counters["away_from_home_at_end"] = static_cast<double>(away);
}

BENCHMARK(BM_ActorTick_Reference);
BENCHMARK(BM_ActorTick)->Unit(benchmark::kMicrosecond);

}  // namespace
