#pragma once
// A World with a data folder for the scenery tests: the sound calls of
// scenery recorded (samples exist unless named missing; a voice sounds until
// it is freed or stopped), and World ticks with the game clock.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/entity/EntityLookup.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/ScenerySounds.h"

namespace scenerytest {

class SoundLog : public ScenerySoundOutput {
public:
    struct Played {
        std::int32_t owner;
        std::string name;
        bool loop;
        std::int32_t preset;
        float minDistance;
        float maxDistance;
    };
    void play3D(std::int32_t owner, const String& name, const Vector3&, float minDistance, float maxDistance, bool loop,
                std::int32_t preset) override {
        played.push_back({owner, name.c_str(), loop, preset, minDistance, maxDistance});
        sounding[owner] = missing.count(name.c_str()) == 0;
    }
    void play(std::int32_t owner, const String& name, bool loop, std::int32_t soundClass) override {
        played.push_back({owner, name.c_str(), loop, soundClass, 0.0f, 0.0f});
        sounding[owner] = missing.count(name.c_str()) == 0;
    }
    void freeVoice(std::int32_t owner) override {
        freed.push_back(owner);
        sounding[owner] = false;
    }
    bool isPlaying(std::int32_t owner) override { return sounding[owner]; }
    std::int32_t drawRandom() override {
        seed = seed * 214013u + 2531011u;
        return static_cast<std::int32_t>((seed >> 16) & 0x7FFF);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Played& p : played) out.push_back(p.name);
        return out;
    }

    std::vector<Played> played;
    std::vector<std::int32_t> freed;
    std::map<std::int32_t, bool> sounding;
    std::set<std::string> missing;
    std::uint32_t seed = 7;
};

class SceneryTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        persisttest::PersistTest::SetUp();
        previous = setScenerySoundOutput(&sounds);
        world->reseedRandom();
    }
    void TearDown() override {
        setScenerySoundOutput(previous);
        persisttest::PersistTest::TearDown();
    }
    /// A tick as the World's frame runs it, the game clock moving with it. The
    /// frame's reseed (and one before the first tick) makes each run draw the
    /// same numbers: a new World's generator starts from the time of day.
    void tick() {
        world->reseedRandom();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        world->gameClock += static_cast<std::int64_t>(world->tickLength * 1000.0f);
        world->tick();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) tick();
    }
    /// Ticks until the World time passed the seconds.
    void runFor(float seconds) {
        const float end = world->nextTickTime + seconds;
        while (world->nextTickTime < end) tick();
    }
    /// The live entities of the class.
    template <class T>
    std::vector<T*> all() {
        EntityHandleList handles;
        world->collectAllEntities(handles);
        std::vector<T*> out;
        for (EntityHandle h : handles) {
            if (auto* entity = dynamic_cast<T*>(liveEntity(h))) out.push_back(entity);
        }
        return out;
    }

    SoundLog sounds;
    ScenerySoundOutput* previous = nullptr;
};

}  // namespace scenerytest
