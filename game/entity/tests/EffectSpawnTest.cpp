// Effect spawners over World ticks: the delay before the effect, starting
// and cancelling by use, the light attached to the effect, the sound of the
// effect's sound codes, and the stored forms.

#include <gtest/gtest.h>

#include "engine/map/TileFlags.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/tests/SceneryFixture.h"
#include "game/entity/unusable/EffectSpawn.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/unusable/Unusable.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::Recorder;

using persisttest::kSound;

// Each test builds its spawner with spawner(), starts it with setActive or getDefaultAction, steps
// the world with tick or ticks, and then looks for the result through effectsOf. Starting only
// arms the spawner; the effect comes from a later tick, so a check made before one sees nothing.
class EffectSpawnTest : public scenerytest::SceneryTest {
protected:
    // The spawner comes back idle, and the sprite file is written before its path is set. Burst
    // holds two kSound codes among its frames, which is why the sound test expects two plays. It
    // is also not the sequence a new spawner names, so seeing "Burst" on an effect proves that
    // sequenceToShow was used.
    EffectSpawn* spawner(std::int32_t delay = 0) {
        writeSprite("sprites/flash.spr", {{"default", {0}}, {"Burst", {0, kSound, 1, 2, kSound, 3}}});
        EffectSpawn* s = EffectSpawn::createRegistered();
        s->sprite = String("sprites/flash.spr");
        s->sequenceToShow = String("Burst");
        s->randomDelay = delay;
        s->setWorldPosition(Vector3(8.0f, 0.0f, 9.0f));
        return s;
    }
    // An effect is tied to its spawner by the handle in attached, so effects of other spawners in
    // the same world are left out. The list is a snapshot: fetch it again after a tick, since an
    // effect that has played out is gone.
    std::vector<Unusable*> effectsOf(EffectSpawn& s) {
        std::vector<Unusable*> out;
        for (Unusable* u : all<Unusable>()) {
            if (u->attached == s.getHandle()) out.push_back(u);
        }
        return out;
    }
};

TEST_F(EffectSpawnTest, withoutDelayTheEffectComesOnTheNextUpdateAndTheSpawnerSwitchesOff) {
    EffectSpawn* s = spawner();
    EXPECT_NE(s->flags & TileFlag::kInvisible, 0);
    EXPECT_NE(s->flags & 1, 0);
    tick();
    EXPECT_TRUE(effectsOf(*s).empty()) << "idle";
    s->setActive(true);
    EXPECT_TRUE(s->isActive());
    tick();
    const std::vector<Unusable*> effects = effectsOf(*s);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->sequenceName, "Burst");
    EXPECT_EQ(effects[0]->spritePath, "sprites/flash.spr");
    EXPECT_EQ(effects[0]->worldPosition().x, 8.0f);
    EXPECT_EQ(effects[0]->worldPosition().z, 9.0f);
    EXPECT_EQ(s->on, 0);
    // Twenty ticks are enough for Burst to play out. The effect must then be gone while the
    // spawner itself stays alive, ready for another start.
    ticks(20);
    EXPECT_TRUE(effectsOf(*s).empty()) << "played once";
    EXPECT_TRUE(liveEntity(s->getHandle()) == s);
}

TEST_F(EffectSpawnTest, aRandomDelayWaitsAtMostThatManySeconds) {
    EffectSpawn* s = spawner(2);
    s->setActive(true);
    // No tick has run since setActive, so this is still the time the delay was counted from.
    const float start = world->nextTickTime;
    EXPECT_GE(s->nextEngineThink, start);
    EXPECT_LE(s->nextEngineThink, start + 2.0f);
    int waited = 0;
    // The cap of 100 ends the loop if no effect ever comes; the checks below then fail instead of
    // the test hanging.
    while (effectsOf(*s).empty() && waited < 100) {
        tick();
        ++waited;
    }
    // The effect can come only on a tick, so a due time between two ticks is rounded up to the
    // later one. With ticks of 0.1 seconds, the full delay of 2 falls on the 21st tick, giving
    // 2.1, which is the limit here.
    EXPECT_LE(static_cast<float>(waited) * world->tickLength, 2.0f + world->tickLength);
    EXPECT_EQ(effectsOf(*s).size(), 1u);
}

TEST_F(EffectSpawnTest, useStartsAnIdleSpawnerAndCancelsAPendingOne) {
    EffectSpawn* s = spawner();
    EXPECT_EQ(s->getDefaultAction(EntityHandle(), 0).code, ActionResult::kNothing);
    EXPECT_EQ(s->on, 1);
    // Both uses return kNothing, so only the on field tells a start from a cancel. No tick lies
    // between them, so the first start is still pending.
    EXPECT_EQ(s->getDefaultAction(EntityHandle(), 0).code, ActionResult::kNothing);
    EXPECT_EQ(s->on, 0);
    ticks(3);
    EXPECT_TRUE(effectsOf(*s).empty());
    // A cancelled spawner is idle again, so a third use starts it anew.
    s->getDefaultAction(EntityHandle(), 0);
    ticks(1);
    EXPECT_EQ(effectsOf(*s).size(), 1u);
}

TEST_F(EffectSpawnTest, aLightIsAttachedToTheEffectAnEmptyLightSpawnsNoneSilentlyAndAMissingOrCutOneIsNamed) {
    Light* lamp = Light::createRegistered();
    writeTemplate("entities/lights/flash.ent", *lamp);
    // The lamp serves only to write the template. It is removed and a tick run, so that the lights
    // found later are those the spawners made.
    lamp->remove();
    tick();
    // Cut inside its body: no light of half its fields, and the file named.
    const std::string whole = folder.read("entities/lights/flash.ent");
    folder.write("entities/lights/cut.ent", whole.substr(0, whole.size() - 6));
    struct Case {
        const char* light;
        std::size_t lights;
        const char* warning;
    };
    for (const Case& c :
         {Case{"", 0, nullptr}, Case{"entities/lights/none.ent", 0, "File does not exist: entities/lights/none.ent"},
          Case{"entities/lights/cut.ent", 0, "Damaged file: entities/lights/cut.ent"},
          Case{"entities/lights/flash.ent", 1, nullptr}}) {
        testsupport::WarningCapture warnings;
        EffectSpawn* s = spawner();
        s->light = String(c.light);
        s->setActive(true);
        tick();
        const std::vector<Unusable*> effects = effectsOf(*s);
        ASSERT_EQ(effects.size(), 1u) << c.light;
        std::size_t attached = 0;
        // The light must hang on the effect, not on the spawner, so the effect's handle is
        // compared.
        for (Light* light : all<Light>()) attached += light->attached == effects[0]->getHandle() ? 1 : 0;
        EXPECT_EQ(attached, c.lights) << c.light;
        EXPECT_EQ(warnings.count(), c.warning != nullptr ? 1u : 0u) << c.light;
        if (c.warning != nullptr) {
            EXPECT_TRUE(warnings.contains(c.warning)) << c.light;
        }
        // Lets this effect end before the next case, so no light is carried over to the final
        // check.
        ticks(20);
    }
    EXPECT_TRUE(all<Light>().empty()) << "each light went with its effect";
}

TEST_F(EffectSpawnTest, theEffectsSoundCodesPlayTheWaveAndAnEmptyWaveIsSilent) {
    for (const char* wave : {"", "sound/game/Zap.wav"}) {
        sounds.played.clear();
        EffectSpawn* s = spawner();
        s->sound = String(wave);
        s->setActive(true);
        ticks(20);
        if (*wave == 0) {
            EXPECT_TRUE(sounds.played.empty());
            continue;
        }
        ASSERT_EQ(sounds.played.size(), 2u) << "one for each sound code";
        for (const auto& p : sounds.played) {
            EXPECT_EQ(p.name, wave);
            // The sound belongs to the spawner's voice key although the effect's sequence triggers
            // it.
            EXPECT_EQ(p.owner, entityVoiceKey(s->getHandle()));
            EXPECT_FALSE(p.loop);
            EXPECT_EQ(p.preset, 0) << "the effects volume";
        }
    }
}

TEST_F(EffectSpawnTest, theStoredFormsKeepEveryField) {
    EffectSpawn* s = spawner(4);
    s->light = String("entities/lights/flash.ent");
    s->sound = String("sound/game/Zap.wav");
    // Set directly instead of through setActive, so the stored value is tested without starting
    // the spawner.
    s->on = 1;
    const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(s->writeBinary(out, true)); });
    EffectSpawn* copy = EffectSpawn::createRegistered();
    BIStream in = persisttest::over(bytes);
    ASSERT_TRUE(copy->readBinary(in));
    EXPECT_EQ(copy->sprite, s->sprite);
    EXPECT_EQ(copy->sequenceToShow, "Burst");
    EXPECT_EQ(copy->light, s->light);
    EXPECT_EQ(copy->sound, s->sound);
    EXPECT_EQ(copy->randomDelay, 4);
    EXPECT_EQ(copy->on, 1);
    // A record cut short leaves the spawner as it was.
    EffectSpawn* cut = EffectSpawn::createRegistered();
    const std::string cutBytes = bytes.substr(0, bytes.size() - 3);
    BIStream shortIn = persisttest::over(cutBytes);
    EXPECT_FALSE(cut->readBinary(shortIn));
    // These are the values a new spawner starts with; "Burst" or 4 here would mean that a failed
    // read had kept part of the record.
    EXPECT_EQ(cut->sequenceToShow, "default");
    EXPECT_EQ(cut->randomDelay, 0);
}

}  // namespace
