// World ticks with actors: 1,000 resting actors that breathe and idle, and
// 100 actors that each have an order waiting (a posture change, started by
// the think once its reaction delay has passed, then a return to rest). The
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
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/net/Client.h"
#include "game/world/World.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

/// A gate that always has the next command frame.
class OpenGate : public Client {
public:
    OpenGate() {
        started = true;
        singleStep = true;
    }
    bool isTickReady() override { return true; }
    bool executeFrame() override { return true; }
};

/// The actors' sprite: resting, fidgeting and the crouch steps, a few frames each.
std::string actorSprite() {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(2, 8, 2);
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("body"));
    animation->resize(6, 8);
    sprite->addAnimation(animation.get());
    const std::vector<std::int16_t> frames = {0, 1, 2, 3, 4, 5};
    for (const char* name :
         {"default", "Stand", "StandBreathe", "StandFidget", "StandCrouch", "Crouch", "CrouchBreathe", "CrouchStand"}) {
        SpriteSequence sequence;
        sequence.name = name;
        sequence.frames = frames;
        sequence.steps.assign(frames.size(), 0.0f);
        sprite->sequences().push_back(sequence);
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

struct Scene {
    Scene() {
        theWorld = &world;
        world.reset();
        world.map.setReady(true);
        registerEntityClasses();
        for (std::int64_t i = 0; i < kResting + kOrdered; ++i) {
            Actor* actor = Actor::createRegistered();
            actor->sheet.current.derived[Derived::MaxActionPoints] = 20;
            actor->status.hitPoints = 10;
            actor->status.actionPoints = 10.0f;
            actor->posture = actornames::kStand;
            actor->setSprite(String("sprites/body.spr"));
            actor->setAction(String());
            (i < kResting ? resting : ordered).push_back(actor);
        }
    }
    ~Scene() {
        EntityHandleList all;
        world.collectAllEntities(all);
        for (EntityHandle& handle : all) handle.resolve()->remove();
        world.endMission();
        theWorld = nullptr;
    }
    /// An order arrives for every ordered actor that has none left: the
    /// other posture, after a short reaction delay.
    void giveOrders() {
        for (Actor* actor : ordered) {
            if (!actor->actionQueue.empty() || !actor->isIdle()) continue;
            NetCommand command;
            command.opcode = actor->isStanding() ? NetCommand::Crouch : NetCommand::Stand;
            actor->actionQueue.push_back(command);
            actor->nextActionTime = world.nextTickTime + 0.1f;
        }
    }
    DataFolder folder;
    World world;
    OpenGate gate;
    std::vector<Actor*> resting;
    std::vector<Actor*> ordered;
    std::int64_t now = 0;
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
    for (Actor* actor : scene.ordered) started += actor->isCrouching() ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks"] = static_cast<double>(scene.world.tickCount);
    state.counters["crouched_at_end"] = static_cast<double>(started);
}

BENCHMARK(BM_ActorTick_Reference);
BENCHMARK(BM_ActorTick)->Unit(benchmark::kMicrosecond);

}  // namespace
