// Overlays played by an owner's frame code over World ticks, replaced,
// refused by a sprite without the sequence, and on a living character; plain
// and two-state scenery: who may switch it, the brain extractor's hum, a
// sprite without "off", and the stored forms.

#include <gtest/gtest.h>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/tests/SceneryFixture.h"
#include "game/entity/unusable/Overlay.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/usable/Switch.h"

namespace {

using persisttest::Recorder;

// Placed in an owner's frame list, this code spawns the overlay: it plays the owner's current
// sequence name plus "Overlay", so "Activated" leads to "ActivatedOverlay".
constexpr std::int16_t kOverlayCode = -6;
using persisttest::kRestart;
using persisttest::kSound;

// The helpers look entities up through handles, because an overlay can be removed while a test
// still holds its owner.
class OverlayScenaryTest : public scenerytest::SceneryTest {
protected:
    // Null when the handle is stale or names something other than an Overlay, so callers assert
    // before they use the result.
    Overlay* overlayOf(Entity& owner) { return dynamic_cast<Overlay*>(liveEntity(owner.overlay)); }
    Switch* aSwitch() { return Switch::createRegistered(); }
    // getDefaultAction takes the switch as an integer option made from its handle; the tests pass
    // 0 where no switch is involved.
    static std::int32_t viaSwitch(Switch* s) { return Entity::handleOption(s->getHandle()); }
};

// Covers the whole life of an overlay: spawned by the frame list, set up from its owner, then
// removed when its own sequence runs out.
TEST_F(OverlayScenaryTest, theOwnersFrameCodePlaysTheOverlayUntilItsSequenceEnds) {
    Scenary* owner = Scenary::createRegistered();
    giveSprite(*owner, "sprites/glow.spr",
               {{"Activated", {0, kOverlayCode, 1, 2, 3, 4, 5}}, {"ActivatedOverlay", {0, kSound, 1, 2}}});
    // The place is set after the sprite, which changes box and offset, and before the tick that
    // spawns the overlay, which must turn up at the same x and z.
    owner->setWorldPosition(Vector3(12.0f, 0.0f, 14.0f));
    owner->updateMapCells();
    owner->mapFlags = static_cast<std::uint8_t>(owner->mapFlags | MapObject::kVisible);
    ASSERT_TRUE(owner->setSequence(String("Activated")));
    tick();
    Overlay* overlay = overlayOf(*owner);
    ASSERT_NE(overlay, nullptr);
    // The handle is copied because the overlay pointer must not be used once the overlay is
    // removed; the handle can still be looked up and then gives null.
    const EntityHandle handle = owner->overlay;
    EXPECT_TRUE(overlay->isCurrentOverlay());
    EXPECT_TRUE(overlay->isEffect());
    EXPECT_EQ(overlay->attached, owner->getHandle());
    EXPECT_EQ(overlay->sequenceName, "ActivatedOverlay");
    EXPECT_EQ(overlay->spritePath, "sprites/glow.spr");
    EXPECT_EQ(overlay->worldPosition().x, 12.0f);
    EXPECT_EQ(overlay->worldPosition().z, 14.0f);
    EXPECT_NE(overlay->mapFlags & MapObject::kOverlay, 0) << "drawn in the overlay pass";
    EXPECT_NE(overlay->mapFlags & MapObject::kAlwaysVisibleOnceSeen, 0) << "the owner is no living character";
    EXPECT_NE(overlay->state & MapObjectCore::kStateOverlay, 0);
    EXPECT_NE(overlay->flags & 1, 0) << "searches pass through it";
    EXPECT_FALSE(overlay->footprint.isZero());
    // The overlay's list holds only frames 0, 1 and 2 and has no restart code, so twelve ticks are
    // enough to run past its end.
    ticks(12);
    EXPECT_EQ(liveEntity(handle), nullptr) << "removed when its sequence ended";
    EXPECT_TRUE(liveEntity(owner->getHandle()) == owner) << "the owner stays";
    // The overlay's list did hold a sound code, yet nothing was played.
    EXPECT_TRUE(sounds.played.empty());
}

TEST_F(OverlayScenaryTest, soundCodesOfAnOverlayReachNobody) {
    Recorder* owner = Recorder::make();
    giveSprite(*owner, "sprites/glow.spr", {{"AOverlay", {0, kSound, 1, kSound, 2}}});
    owner->spawnOverlay(String("sprites/glow.spr"), String("A"), Transform());
    Overlay* overlay = overlayOf(*owner);
    ASSERT_NE(overlay, nullptr);
    // Steps the overlay directly instead of through World ticks, and stops as soon as its handle
    // goes stale.
    for (int i = 0; i < 6 && liveEntity(owner->overlay) != nullptr; ++i) overlay->think();
    overlay->playSoundEvent(kSound);
    // Recorder notes each sound code and sequence end it receives, so an empty list shows that the
    // overlay passed none of them to its owner.
    EXPECT_TRUE(owner->events.empty());
    EXPECT_TRUE(sounds.played.empty());
}

// The sprite has "Activated" and the added "default", but the overlay looks for
// "ActivatedOverlay". The spawn therefore leaves a handle with a non-zero index that no longer
// finds an entity, so code that reads owner->overlay must look it up and not just test the index.
TEST_F(OverlayScenaryTest, aSpriteWithoutTheOverlaySequenceRemovesTheNewOverlayAtOnce) {
    Recorder* owner = Recorder::make();
    giveSprite(*owner, "sprites/plain.spr", {{"Activated", {0, 1}}});
    owner->spawnOverlay(String("sprites/plain.spr"), String("Activated"), Transform());
    EXPECT_NE(owner->overlay.index, 0) << "the handle was kept";
    EXPECT_EQ(liveEntity(owner->overlay), nullptr) << "and is stale";
    tick();
    EXPECT_TRUE(all<Overlay>().empty());
}

TEST_F(OverlayScenaryTest, aNewOverlayReplacesThePreviousOne) {
    Recorder* owner = Recorder::make();
    giveSprite(*owner, "sprites/glow.spr", {{"AOverlay", {0, 1, 2, 3}}, {"BOverlay", {0, 1, 2, 3}}});
    owner->spawnOverlay(String("sprites/glow.spr"), String("A"), Transform());
    // Copied now because the second spawn overwrites owner->overlay.
    const EntityHandle first = owner->overlay;
    ASSERT_NE(liveEntity(first), nullptr);
    owner->spawnOverlay(String("sprites/glow.spr"), String("B"), Transform());
    EXPECT_EQ(liveEntity(first), nullptr);
    ASSERT_NE(overlayOf(*owner), nullptr);
    EXPECT_EQ(overlayOf(*owner)->sequenceName, "BOverlay");
    // No tick has run since the second spawn, so the replaced overlay is gone at once and not at
    // the next tick.
    EXPECT_EQ(all<Overlay>().size(), 1u);
}

TEST_F(OverlayScenaryTest, aLivingCharactersOverlayKeepsItsOwnAlwaysSeenFlagButMirrorsTheRest) {
    auto* actor = static_cast<Actor*>(Actor::classType().create(true));
    actor->createChildren();
    // Hit points make the actor alive, which is the case where a new overlay does not get
    // kAlwaysVisibleOnceSeen; the overlay of the Scenary owner above does get it.
    actor->status.hitPoints = 20;
    ASSERT_TRUE(actor->isAlive());
    // The file is only written, not set on the actor: the overlay takes its sprite from the path
    // given to spawnOverlay.
    writeSprite("sprites/man.spr", {{"default", {0}}, {"WaveOverlay", {0, 1, 2, 3, 4, 5, 6, 7}}});
    actor->spawnOverlay(String("sprites/man.spr"), String("Wave"), Transform());
    Overlay* overlay = overlayOf(*actor);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->mapFlags & MapObject::kAlwaysVisibleOnceSeen, 0);
    // Three flags are set on the owner, but one think() brings over only kVisible and
    // kSeenAtLevel2. A plain copy of the whole byte would also bring kAlwaysVisibleOnceSeen and
    // lose the overlay's own kOverlay.
    actor->mapFlags = static_cast<std::uint8_t>(actor->mapFlags | MapObject::kVisible | MapObject::kSeenAtLevel2 |
                                                MapObject::kAlwaysVisibleOnceSeen);
    overlay->think();
    EXPECT_NE(overlay->mapFlags & MapObject::kVisible, 0);
    EXPECT_NE(overlay->mapFlags & MapObject::kSeenAtLevel2, 0);
    EXPECT_EQ(overlay->mapFlags & MapObject::kAlwaysVisibleOnceSeen, 0) << "its own flag";
    EXPECT_NE(overlay->mapFlags & MapObject::kOverlay, 0) << "still drawn in the overlay pass";
    // Clearing the bit checks the other direction: mirroring must also take flags away, not just
    // add them.
    actor->mapFlags = static_cast<std::uint8_t>(actor->mapFlags & ~MapObject::kVisible);
    overlay->think();
    EXPECT_EQ(overlay->mapFlags & MapObject::kVisible, 0) << "hidden with its owner";
}

// ---- Scenery ----------------------------------------------------------------------

TEST_F(OverlayScenaryTest, plainSceneryPlaysItsAnimationOverTicks) {
    Scenary* flag = Scenary::createRegistered();
    EXPECT_NE(flag->mapFlags & MapObject::kAlwaysVisibleOnceSeen, 0);
    // The restart code makes the list loop, and "default" plays without any setSequence call.
    writeSprite("sprites/flag.spr", {{"default", {0, 1, 2, kRestart}}});
    ASSERT_TRUE(flag->setSprite(String("sprites/flag.spr")));
    std::set<int> frames;
    // Ten ticks leave room for all three frames; the set checks which frames appear, not their
    // order or timing.
    for (int i = 0; i < 10; ++i) {
        tick();
        frames.insert(flag->animationFrame);
    }
    EXPECT_EQ(frames, (std::set<int>{0, 1, 2}));
}

TEST_F(OverlayScenaryTest, onlyASwitchTogglesStateScenaryAndTwoUsesComeBack) {
    StateScenary* screen = StateScenary::createRegistered();
    // giveSprite adds "default", so the sprite has a sequence for both states: "default" for on 1
    // and "off" for on 0.
    giveSprite(*screen, "sprites/screen.spr", {{"off", {0}}});
    ASSERT_EQ(screen->on, 1);
    Recorder* character = Recorder::make();
    // Makes isActor() answer true, so the refusal below comes from the missing switch and not from
    // who the user is.
    character->actor = true;
    EXPECT_EQ(screen->getDefaultAction(character->getHandle(), 0).code, ActionResult::kNothing);
    EXPECT_EQ(screen->on, 1);
    EXPECT_EQ(screen->sequenceName, "default");
    Switch* lever = aSwitch();
    // Code 0 reports that the use was accepted; each accepted use flips the state, so on goes 1,
    // 0, 1 over the two uses.
    EXPECT_EQ(screen->getDefaultAction(character->getHandle(), viaSwitch(lever)).code, 0);
    EXPECT_EQ(screen->on, 0);
    EXPECT_EQ(screen->sequenceName, "off");
    EXPECT_FALSE(screen->isActive());
    EXPECT_EQ(screen->getDefaultAction(character->getHandle(), viaSwitch(lever)).code, 0);
    EXPECT_EQ(screen->on, 1);
    EXPECT_EQ(screen->sequenceName, "default");
}

TEST_F(OverlayScenaryTest, switchingOffByScriptRemovesTheOverlayButASwitchUseDoesNot) {
    StateScenary* screen = StateScenary::createRegistered();
    giveSprite(*screen, "sprites/screen.spr", {{"off", {0}}, {"defaultOverlay", {0, 1, 2, 3, 4, 5}}});
    screen->spawnOverlay(String("sprites/screen.spr"), String("default"), Transform());
    const EntityHandle glow = screen->overlay;
    ASSERT_NE(liveEntity(glow), nullptr);
    Switch* lever = aSwitch();
    // An empty user handle is enough here, since the switch in the option is what allows the
    // toggle.
    screen->getDefaultAction(EntityHandle(), viaSwitch(lever));
    EXPECT_NE(liveEntity(glow), nullptr);
    // The switch use left the screen off, so it is turned on first to make the next call a real
    // change from on to off.
    screen->setActive(true);
    screen->setActive(false);
    EXPECT_EQ(liveEntity(glow), nullptr);
    EXPECT_EQ(screen->sequenceName, "off");
}

TEST_F(OverlayScenaryTest, aSwitchedOffBrainExtractorKeepsHummingAndRestartsOnlyAStoppedHum) {
    StateScenary* machine = StateScenary::createRegistered();
    // The hum goes with this sprite path, and the looping "off" list keeps the animation running
    // while the machine is switched off.
    giveSprite(*machine, "sprites/BrainExtractor.spr", {{"off", {0, 1, kRestart}}});
    machine->setActive(false);
    ticks(5);
    const std::int32_t key = entityVoiceKey(machine->getHandle());
    // Five ticks give one sound: while the looped voice still sounds under the entity's key, it is
    // not started again.
    ASSERT_EQ(sounds.played.size(), 1u);
    EXPECT_EQ(sounds.played[0].name, "sound/game/BrainExtractDefault.wav");
    EXPECT_EQ(sounds.played[0].owner, key);
    EXPECT_TRUE(sounds.played[0].loop);
    EXPECT_EQ(sounds.played[0].preset, 4);
    EXPECT_EQ(machine->sequenceName, "off");
    // Marks the voice as stopped. The next three ticks add one sound, not three, because the
    // restarted hum counts as sounding again.
    sounds.sounding[key] = false;
    ticks(3);
    EXPECT_EQ(sounds.played.size(), 2u) << "restarted once after it stopped";
    StateScenary* plain = StateScenary::createRegistered();
    giveSprite(*plain, "sprites/Generator.spr", {{"off", {0, 1, kRestart}}});
    // The machine is ticked here as well, so the unchanged count also shows that its restarted hum
    // is left alone.
    ticks(3);
    EXPECT_EQ(sounds.played.size(), 2u) << "other scenery is silent";
}

// The state and the picture can differ: on becomes 0 although the sprite cannot show it, and the
// sequence stays "Blink" instead of falling back to "default".
TEST_F(OverlayScenaryTest, aSpriteWithoutOffKeepsThePreviousSequence) {
    StateScenary* screen = StateScenary::createRegistered();
    giveSprite(*screen, "sprites/screen.spr", {{"Blink", {0, 1, 2}}});
    ASSERT_TRUE(screen->setSequence(String("Blink")));
    screen->setActive(false);
    EXPECT_EQ(screen->on, 0);
    EXPECT_EQ(screen->sequenceName, "Blink");
}

TEST_F(OverlayScenaryTest, theStoredFormsKeepTheStateAndShowIt) {
    StateScenary* screen = StateScenary::createRegistered();
    giveSprite(*screen, "sprites/screen.spr", {{"off", {0}}});
    // Set directly, without setActive, so the screen itself still plays "default". A copy that
    // shows "off" must therefore have chosen its sequence from the state it read.
    screen->on = 0;
    const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(screen->writeBinary(out, true)); });
    StateScenary* copy = StateScenary::createRegistered();
    BIStream in = persisttest::over(bytes);
    ASSERT_TRUE(copy->readBinary(in));
    EXPECT_EQ(copy->on, 0);
    EXPECT_EQ(copy->sequenceName, "off");
    EXPECT_EQ(copy->spritePath, "sprites/screen.spr");
    // The field list: "On:" comes first.
    const std::string file =
        persisttest::written([&](BOStream& out) { ASSERT_TRUE(writeEntityFile(out, screen->getHandle())); });
    BIStream fileIn = persisttest::over(file);
    const EntityHandle read = readEntityFromStream(fileIn, false);
    // The cast gives null both when the read produced no entity and when it produced one of
    // another class.
    auto* again = dynamic_cast<StateScenary*>(liveEntity(read));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->on, 0);
    EXPECT_EQ(again->sequenceName, "off");
}

}  // namespace
