// Switchable breakables: switching by switches, scripts and characters, the
// chain of tag-mates killed with "Explode" (through the blast's depth queue),
// the death sequence or "off", the death sounds and their explosion
// variants, the explosion light, and loading without restarting the hum.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityBlast.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityStream.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/tests/SceneryFixture.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/unusable/Overlay.h"
#include "game/entity/unusable/StateBreakable.h"
#include "game/entity/usable/Switch.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::Recorder;

/// Notes every kill that found it alive, with its cause.
class Machine : public StateBreakable {
public:
    // The recorder is created under the class type of StateBreakable, so code that goes by class
    // treats it like an ordinary one.
    static Machine* make() { return createOfClass<Machine>(StateBreakable::classType(), true); }
    void kill(const String& cause) override {
        // The cause is noted before the base method runs, because afterwards the machine no longer
        // counts as alive. A kill that reaches a dead machine adds nothing, so the length of
        // causes tells how often it really died.
        if (isAlive()) causes.push_back(cause.c_str());
        StateBreakable::kill(cause);
    }
    std::vector<std::string> causes;
};

// Builds breakables with known sequences, hit points and sound names. The explosion variants and
// the deepest blast level are kept outside the machines, so they are reset before each test and
// one test's kills don't reach the next.
class StateBreakableTest : public scenerytest::SceneryTest {
protected:
    void SetUp() override {
        scenerytest::SceneryTest::SetUp();
        StateBreakable::resetExplosionSoundsForTests();
        blast::resetDeepest();
    }
    /// An intact machine on the map, its sprite holding the sequences.
    Machine* machine(const char* tag,
                     std::vector<persisttest::SequenceSpec> sequences = {
                         {"off", {0}}, {"Death", {0, 1}}, {"DeathExplode", {0, 1}}, {"DeathShot", {0, 1}}}) {
        Machine* m = Machine::make();
        giveSprite(*m, "sprites/generator.spr", sequences);
        // The kind goes into the sample names, as in "sound/game/GeneratorDeath.wav". The tests
        // that declare samples missing depend on it.
        m->itemType = String("Generator");
        m->attributes.derived[Derived::findIndex(String("maxHitPoints"))] = 10;
        m->status.hitPoints = 10;
        m->setWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
        m->updateMapCells();
        // Without a tag the machine has no mates to set off, so its kill stays with itself.
        if (tag != nullptr) m->setTagName(String(tag));
        return m;
    }
    std::int32_t key(Entity& e) { return entityVoiceKey(e.getHandle()); }
    /// Every sample missing that a breakable of the kind could play first.
    void noDeathSamples(const char* kind = "Generator") {
        // With the plain sample and both numbered ones missing, nothing is left to play but an
        // explosion.
        for (const char* suffix : {"Death.wav", "Death1.wav", "Death2.wav"}) {
            sounds.missing.insert(std::string("sound/game/") + kind + suffix);
        }
    }
    /// The variant numbers of the explosion sounds played, in order.
    std::vector<int> explosionVariants() {
        std::vector<int> out;
        for (const std::string& name : sounds.names()) {
            const auto at = name.find("Explosion");
            // "Explosion" has nine letters, so the character after it is the variant digit: a name
            // with "Explosion3" gives 3, and "MetalExplosion3" does too. This reads one digit
            // only.
            if (at != std::string::npos) out.push_back(name[at + 9] - '0');
        }
        return out;
    }
    void writeExplosionLight() {
        Light* light = Light::createRegistered();
        writeTemplate(StateBreakable::kExplosionLight, *light);
        // The light served only to write the template. It is removed and a tick is run, so that it
        // is not among the lights a test counts later.
        light->remove();
        tick();
    }
};

TEST_F(StateBreakableTest, onlyASwitchTogglesItACharacterGets64AndADeadOneAnswers0) {
    Machine* m = machine(nullptr);
    Recorder* character = Recorder::make();
    character->actor = true;
    EXPECT_EQ(m->getDefaultAction(character->getHandle(), 0).code, ActionResult::kNothing);
    EXPECT_EQ(m->on, 1);
    Switch* lever = Switch::createRegistered();
    // The option carries the handle of the switch. The same character acts in both calls, so the
    // option and not the actor decides whether the machine toggles.
    const std::int32_t viaSwitch = Entity::handleOption(lever->getHandle());
    EXPECT_EQ(m->getDefaultAction(character->getHandle(), viaSwitch).code, 0);
    EXPECT_EQ(m->on, 0);
    EXPECT_EQ(m->sequenceName, "off");
    ASSERT_FALSE(sounds.freed.empty());
    EXPECT_EQ(sounds.freed.back(), key(*m));
    EXPECT_EQ(m->getDefaultAction(character->getHandle(), viaSwitch).code, 0);
    EXPECT_EQ(m->on, 1);
    EXPECT_EQ(m->sequenceName, "default");
    ASSERT_FALSE(sounds.played.empty());
    // This refers into the log's own list, so it is good only until another sound is recorded. It
    // is read before the next action for that reason.
    const scenerytest::SoundLog::Played& hum = sounds.played.back();
    EXPECT_EQ(hum.name, "sound/game/GeneratorDefault.wav");
    EXPECT_TRUE(hum.loop);
    EXPECT_EQ(hum.preset, 5);
    EXPECT_EQ(hum.minDistance, 7.0f);
    EXPECT_EQ(hum.maxDistance, 20.0f);
    m->status.hitPoints = 0;
    EXPECT_EQ(m->getDefaultAction(character->getHandle(), viaSwitch).code, 0);
    EXPECT_EQ(m->on, 1) << "a dead machine does not switch";
    // Switching directly from a script is refused just like the use of a switch once the hit
    // points are at 0.
    m->setActive(false);
    EXPECT_EQ(m->on, 1);
}

TEST_F(StateBreakableTest, aMachineSwitchedOffStaysSilentWhenItStarts) {
    Machine* quiet = machine(nullptr);
    quiet->on = 0;
    quiet->start();
    Machine* running = machine(nullptr);
    running->start();
    std::vector<std::int32_t> owners;
    for (const auto& p : sounds.played) owners.push_back(p.owner);
    // Only the running machine's key may appear: the one switched off did not ask for its hum at
    // all, not even to stop it later.
    EXPECT_EQ(owners, std::vector<std::int32_t>{key(*running)});
}

TEST_F(StateBreakableTest, anEmptyTagReportsFoundNothingToActivate) {
    testsupport::WarningCapture warnings;
    Machine* m = machine(nullptr);
    // The search for tag-mates finds nothing and warns, but the death goes through all the same,
    // with its sequence chosen by the cause.
    m->kill(String("Shot"));
    EXPECT_TRUE(warnings.contains("Found nothing to activate"));
    EXPECT_FALSE(m->isAlive());
    EXPECT_EQ(m->sequenceName, "DeathShot");
}

TEST_F(StateBreakableTest, killingOneOfTwoOnATagKillsTheOtherOnceWithExplode) {
    Machine* a = machine("reactor");
    Machine* b = machine("reactor");
    Recorder* bystander = Recorder::make();
    bystander->setTagName(String("reactor"));
    a->kill(String("Shot"));
    // Both machines share the tag, so the death of b could send a kill back to a. A single cause
    // shows that a no longer counted as alive by then; otherwise the two would go on killing each
    // other.
    EXPECT_EQ(a->causes, std::vector<std::string>{"Shot"});
    EXPECT_EQ(b->causes, std::vector<std::string>{"Explode"});
    EXPECT_EQ(a->sequenceName, "DeathShot");
    EXPECT_EQ(b->sequenceName, "DeathExplode");
    EXPECT_EQ(a->on, 0);
    EXPECT_EQ(b->on, 0);
    EXPECT_TRUE(liveEntity(bystander->getHandle()) == bystander) << "no blast damage, and other kinds ignore kill";
    a->kill(String("Shot"));
    EXPECT_EQ(a->causes.size(), 1u) << "a dead machine ignores the kill";
}

TEST_F(StateBreakableTest, aLongChainWaitsInTheBlastQueueAndEveryMachineDiesOnce) {
    std::vector<Machine*> chain;
    // Three times the allowed depth makes sure the chain can't be worked off by nested calls
    // alone. Kills past the limit have to wait in the queue, and none may be lost or run twice.
    for (int i = 0; i < 3 * blast::kMaxDepth; ++i) chain.push_back(machine("line"));
    chain.front()->kill(String("Shot"));
    EXPECT_LE(blast::deepestReached(), blast::kMaxDepth);
    for (Machine* m : chain) {
        EXPECT_FALSE(m->isAlive());
        EXPECT_EQ(m->causes.size(), 1u);
    }
    EXPECT_EQ(chain.front()->sequenceName, "DeathShot");
    EXPECT_EQ(chain.back()->sequenceName, "DeathExplode");
}

TEST_F(StateBreakableTest, withoutDeathPlusCauseTheMachineEndsOffWithoutItsOverlay) {
    // There is no "DeathBurnt" here. The plain "Death" is present but must not stand in for it, so
    // the machine goes to "off".
    Machine* m = machine(nullptr, {{"off", {0}}, {"Death", {0, 1}}, {"defaultOverlay", {0, 1, 2, 3, 4}}});
    m->spawnOverlay(String("sprites/generator.spr"), String("default"), Transform());
    // The handle is copied before the kill, so the overlay can still be looked up whatever the
    // machine does with its own field.
    const EntityHandle glow = m->overlay;
    ASSERT_NE(liveEntity(glow), nullptr);
    m->kill(String("Burnt"));
    EXPECT_EQ(m->sequenceName, "off");
    EXPECT_EQ(liveEntity(glow), nullptr);
    EXPECT_EQ(sounds.freed.back(), key(*m));
}

TEST_F(StateBreakableTest, deathSoundsFallBackToNumberedSamplesThenToExplosions) {
    struct Case {
        std::vector<std::string> missing;
        std::vector<std::string> expected;
    };
    const std::string folder = "sound/game/";
    // The kill asks for a death sound twice. The log also records a sample that is missing, so
    // failed tries show up in the list: without GeneratorDeath.wav the first request goes on to
    // number 1 and the second to number 2.
    const std::vector<Case> cases = {
        {{}, {folder + "GeneratorDeath.wav", folder + "GeneratorDeath.wav"}},
        {{"GeneratorDeath.wav"},
         {folder + "GeneratorDeath.wav", folder + "GeneratorDeath1.wav", folder + "GeneratorDeath.wav",
          folder + "GeneratorDeath2.wav"}},
    };
    for (const Case& c : cases) {
        sounds.played.clear();
        sounds.missing.clear();
        for (const std::string& name : c.missing) sounds.missing.insert(folder + name);
        Machine* m = machine(nullptr);
        m->kill(String("Explode"));
        std::vector<std::string> played;
        for (const auto& p : sounds.played) {
            EXPECT_FALSE(p.loop);
            EXPECT_EQ(p.preset, 4);
            played.push_back(p.name);
        }
        EXPECT_EQ(played, c.expected);
    }
}

TEST_F(StateBreakableTest, explosionVariantsNeverRepeatTwiceInARow) {
    noDeathSamples();
    for (int i = 0; i < 30; ++i) {
        // Without "DeathShot" each machine goes straight to "off" and plays one explosion, so 30
        // kills give exactly 30 variants.
        Machine* m = machine(nullptr, {{"off", {0}}, {"Death", {0}}});
        // Metal and other machines take turns, so the check on neighbours below also covers a
        // change between the two kinds of name. The last variant has to be remembered across
        // machines for that.
        m->isMetal = (i % 2) == 0;
        m->kill(String("Shot"));
    }
    const std::vector<int> variants = explosionVariants();
    ASSERT_EQ(variants.size(), 30u);
    for (std::size_t i = 0; i < variants.size(); ++i) {
        EXPECT_GE(variants[i], 1);
        EXPECT_LE(variants[i], 4);
        if (i > 0) {
            EXPECT_NE(variants[i], variants[i - 1]);
        }
    }
    bool metal = false;
    for (const std::string& name : sounds.names()) metal = metal || name.find("MetalExplosion") != std::string::npos;
    EXPECT_TRUE(metal);
}

TEST_F(StateBreakableTest, theExplosionLightFollowsTheMachineUntilItsSequenceChanges) {
    writeExplosionLight();
    Machine* m = machine(nullptr, {{"off", {0}}, {"Death", {0, 1, 2, 3}}, {"DeathShot", {0, 1, 2, 3}}});
    m->kill(String("Shot"));
    std::vector<Light*> lights = all<Light>();
    ASSERT_EQ(lights.size(), 2u) << "one of the blast, one of the death sequence";
    for (Light* light : lights) EXPECT_EQ(light->attached, m->getHandle());
    ticks(3);
    lights = all<Light>();
    ASSERT_EQ(lights.size(), 1u) << "the blast's light went when the sequence changed";
    // Changing the sequence by hand ends what the second light was following. The ticks afterwards
    // give it time to go.
    m->setSequence(String("off"));
    ticks(3);
    EXPECT_TRUE(all<Light>().empty());
}

TEST_F(StateBreakableTest, loadingASavedGameRestartsNeitherTheHumNorTheSequence) {
    Machine* m = machine(nullptr, {{"off", {0}}, {"Special", {0, 1, 2}}});
    // Saved while it plays another sequence; the record brings that back.
    ASSERT_TRUE(m->setSequence(String("Special")));
    struct Case {
        bool savedGame;
        const char* sequence;
        std::size_t sounds;
    };
    for (const Case& c : {Case{true, "Special", 0}, Case{false, "default", 1}}) {
        // The scope covers the writing and the reading of one case, so both sides work in the same
        // mode.
        entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), c.savedGame);
        const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(m->writeStreamBlock(out)); });
        sounds.played.clear();
        Machine* copy = machine(nullptr, {{"off", {0}}, {"Special", {0, 1, 2}}});
        // The copy begins switched off and in "off", so the running state and the sequence found
        // later must come from the read. In a saved game the stored "Special" returns silently;
        // otherwise the machine starts again in "default" with one hum.
        copy->on = 0;
        ASSERT_TRUE(copy->setSequence(String("off")));
        BIStream in = persisttest::over(bytes);
        ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, in, true, false));
        EXPECT_EQ(copy->on, 1);
        EXPECT_EQ(copy->sequenceName, c.sequence) << c.savedGame;
        EXPECT_EQ(sounds.played.size(), c.sounds) << c.savedGame;
    }
    m->on = 0;
    // The binary form is checked with the machine off: the sequence has to follow the switch
    // state, although the written machine was still playing "Special".
    const std::string offBytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(m->writeBinary(out, true)); });
    StateBreakable* copy = StateBreakable::createRegistered();
    BIStream in = persisttest::over(offBytes);
    ASSERT_TRUE(copy->readBinary(in));
    EXPECT_EQ(copy->on, 0);
    EXPECT_EQ(copy->sequenceName, "off");
    EXPECT_EQ(copy->status.hitPoints, 10);
}

TEST_F(StateBreakableTest, theMachineDiesThroughCombatAndAnimatesOverTicks) {
    Machine* a = machine("pair", {{"off", {0}}, {"Death", {0, 1, 2, 3}}, {"DeathExplode", {0, 1, 2, 3}}});
    Machine* b = machine("pair", {{"off", {0}}, {"Death", {0, 1, 2, 3}}, {"DeathExplode", {0, 1, 2, 3}}});
    CombatMessage hit;
    hit.target = a->getHandle();
    // The damage of 50 is well above the 10 hit points, so one hit kills. No cause is set in the
    // message, and the sequence is then plain "Death", while the mate gets "Explode".
    hit.damage = 50;
    a->takeDamage(hit);
    EXPECT_FALSE(a->isAlive());
    EXPECT_EQ(a->sequenceName, "Death");
    EXPECT_EQ(b->causes, std::vector<std::string>{"Explode"});
    // Four frames keep the death sequence going long enough for the frame to change within the
    // ticks below.
    const std::uint16_t before = b->animationFrame;
    ticks(4);
    EXPECT_NE(b->animationFrame, before);
}

}  // namespace
