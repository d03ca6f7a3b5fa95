// Lights: the colour cast on a point against the rules written out by hand,
// fog, flickering through World ticks, the step rate of a read light, the
// attachment rules, "Night Only", the World's list and the stored forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Light.h"
#include "tests/support/WarningCapture.h"

namespace {

using persisttest::Recorder;

// Builds lights in a test World and compares what they cast, store and do with numbers worked out
// by hand. Most tests make a light through lightAt, set its public fields directly and ask the
// light itself for its colour, fog or reach. Flickering and attachment are driven through tick,
// which moves the World and its clock on together. The stored forms go through strings of bytes
// that are written by one light and read by another. Lights that may end themselves are followed
// by handle, since a plain pointer would outlive them.
constexpr float kDegrees = 0.017453292f;

// False for an infinite channel as well as for NaN, so a division by a zero radius would show up
// either way.
bool isNumber(const ColorVector& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b); }

class LightTest : public persisttest::PersistTest {
protected:
    void ticks(int count) {
        for (int i = 0; i < count; ++i) tick();
    }
    // The clock is worked out from the tick count instead of being added up, so rounding errors do
    // not build up over many ticks. Lights time their steps by nextTickTime, so a World tick
    // without this advance would leave them waiting at the same moment.
    void tick() {
        world->tick();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    // Compares handles, not addresses, because the World's list holds handles.
    bool listed(const Light* light) {
        for (const EntityHandle& h : world->lights) {
            if (h == light->getHandle()) return true;
        }
        return false;
    }
    // deriveReach has to follow the assignment of the radius, so that the values worked out from
    // it match: a radius of 2 is expected to give a squared reach of 4.
    Light* lightAt(const Vector3& at, float radius = 2.0f) {
        Light* light = Light::createRegistered();
        light->setWorldPosition(at);
        light->radius = radius;
        light->deriveReach();
        return light;
    }
    /// A recorder standing on the map at the position, showing "Death".
    Recorder* standingRecorder(const Vector3& at) {
        // The sprite is given before "Death" is chosen from it. The second sequence, "off", is
        // there so that a test can change the animation and see what an attached light does.
        Recorder* r = Recorder::make();
        giveSprite(*r, "sprites/holder.spr", {{"Death", {0}}, {"off", {0}}});
        r->setWorldPosition(at);
        r->updateMapCells();
        r->setSequence(String("Death"));
        return r;
    }
};

TEST_F(LightTest, theLightCastOnAPointFollowsTheFalloffColoursLettersBandAndCone) {
    const Vector3 at(10.0f, 1.0f, 10.0f);
    struct Case {
        const char* name;
        Vector3 offset;
        bool colour2;
        const char* letters;
        float high;
        float low;
        std::int32_t arc;  // 0: no arc
        ColorVector expected;
    };
    // Radius 2, colour 1 (1, 0.5, 0.25), colour 2 (0, 0, 1). At distance 1 the
    // factor is 1 - 1/4 = 0.75.
    const float s44 = std::sin(44.0f * kDegrees), c44 = std::cos(44.0f * kDegrees);
    // An arc of 90 degrees reaches 45 degrees to each side of the light's +z direction, so 44 and
    // 46 degrees lie just inside and just outside. Sine and cosine give an offset of length 1,
    // which keeps the factor at 0.75.
    const float s46 = std::sin(46.0f * kDegrees), c46 = std::cos(46.0f * kDegrees);
    // Colour 2 at distance 1: colour 1 times 0.75 plus colour 2 times 0.25 is (0.75, 0.375,
    // 0.4375), and the factor 0.75 makes that (0.5625, 0.28125, 0.328125). Letter f is five of the
    // 25 steps from a to z, so 1 - 5/25 = 0.8 and red is 0.75 * 0.8 = 0.6. At height 0.4 the
    // factor is 1 - 0.16/4 = 0.96. Arc 358 reaches 179 degrees to each side and so misses the
    // point straight behind at 180.
    const Case cases[] = {
        {"plain", {1, 0, 0}, false, "", 0, 0, 0, {0.75f, 0.375f, 0.1875f}},
        {"at the light", {0, 0, 0}, false, "", 0, 0, 0, {1.0f, 0.5f, 0.25f}},
        {"colour 2 toward the edge", {1, 0, 0}, true, "", 0, 0, 0, {0.5625f, 0.28125f, 0.328125f}},
        {"letter a is full", {1, 0, 0}, false, "a", 0, 0, 0, {0.75f, 0.375f, 0.1875f}},
        {"letter f is 0.8", {1, 0, 0}, false, "f", 0, 0, 0, {0.6f, 0.3f, 0.15f}},
        {"letter z is dark", {1, 0, 0}, false, "z", 0, 0, 0, {0, 0, 0}},
        {"a letter past z is as dark as z", {1, 0, 0}, false, "~", 0, 0, 0, {0, 0, 0}},
        {"a letter before a is as bright as a", {1, 0, 0}, false, "A", 0, 0, 0, {0.75f, 0.375f, 0.1875f}},
        {"beyond the radius", {2.01f, 0, 0}, false, "", 0, 0, 0, {0, 0, 0}},
        {"at the radius", {2, 0, 0}, false, "", 0, 0, 0, {0, 0, 0}},
        {"above the high bound", {0, 0.6f, 0}, false, "", 0.5f, 0, 0, {0, 0, 0}},
        {"inside the high bound", {0, 0.4f, 0}, false, "", 0.5f, 0, 0, {0.96f, 0.48f, 0.24f}},
        {"below the low bound", {0, -0.6f, 0}, false, "", 0, 0.5f, 0, {0, 0, 0}},
        {"inside the low bound", {0, -0.4f, 0}, false, "", 0, 0.5f, 0, {0.96f, 0.48f, 0.24f}},
        {"44 degrees inside arc 90", {s44, 0, c44}, false, "", 0, 0, 90, {0.75f, 0.375f, 0.1875f}},
        {"46 degrees outside arc 90", {s46, 0, c46}, false, "", 0, 0, 90, {0, 0, 0}},
        {"behind, arc 360", {0, 0, -1}, false, "", 0, 0, 360, {0.75f, 0.375f, 0.1875f}},
        {"at the light, arc 10", {0, 0, 0}, false, "", 0, 0, 10, {1.0f, 0.5f, 0.25f}},
        {"90 degrees inside arc 200", {1, 0, 0}, false, "", 0, 0, 200, {0.75f, 0.375f, 0.1875f}},
        {"behind, outside arc 358", {0, 0, -1}, false, "", 0, 0, 358, {0, 0, 0}},
        {"behind, arc 400 lights every way", {0, 0, -1}, false, "", 0, 0, 400, {0.75f, 0.375f, 0.1875f}},
        {"ahead, a negative arc lights nothing", {0, 0, 1}, false, "", 0, 0, -10, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Light* light = lightAt(at);
        light->colour1 = ColorVector(1.0f, 0.5f, 0.25f);
        light->colour2 = ColorVector(0.0f, 0.0f, 1.0f);
        light->useColour2 = c.colour2;
        light->intensityString = c.letters;
        light->highBound = c.high;
        light->lowBound = c.low;
        // A zero in the table switches the arc off, while a negative one stays on and has to light
        // nothing.
        light->useArc = c.arc != 0;
        light->arc = c.arc;
        const Vector3 p = at + c.offset;
        const ColorVector& expected = c.expected;
        // The squared distance is handed in by the caller. It is taken from the offset, not from p
        // - at, so the case at the radius gets exactly 4 without rounding from the addition.
        const ColorVector got = light->emittedLight(p, c.offset.lengthSquared());
        EXPECT_NEAR(got.r, expected.r, 1e-5f);
        EXPECT_NEAR(got.g, expected.g, 1e-5f);
        EXPECT_NEAR(got.b, expected.b, 1e-5f);
        light->remove();
    }
}

// The alpha at distance 1 is the product of three parts: 1 - 1/4 = 0.75 for the distance, 0.8 for
// letter f and 0.5 for fogAlpha, together 0.3. Colour 2 is switched on to show that fog ignores
// it.
TEST_F(LightTest, fogIsColourOneWithTheFactorsAlphaAndEndsOnlyBeyondTheRadius) {
    Light* light = lightAt(Vector3(10.0f, 1.0f, 10.0f));
    light->useFog = true;
    light->fogAlpha = 0.5f;
    light->colour1 = ColorVector(0.2f, 0.4f, 0.6f);
    light->useColour2 = true;
    light->intensityString = "f";
    ColorVector colour;
    // Starts at a value no fog gives, so an alpha that was not written would fail the comparison.
    float alpha = -1.0f;
    ASSERT_TRUE(light->getFogColour(Vector3(11.0f, 1.0f, 10.0f), 1.0f, colour, alpha));
    EXPECT_EQ(colour, ColorVector(0.2f, 0.4f, 0.6f)) << "no blending with colour 2";
    EXPECT_FLOAT_EQ(alpha, 0.75f * 0.8f * 0.5f);
    // Exactly at the radius the call still succeeds, with alpha 1 - 4/4 = 0. A caller therefore
    // cannot take true to mean that there is fog to see.
    ASSERT_TRUE(light->getFogColour(Vector3(12.0f, 1.0f, 10.0f), 4.0f, colour, alpha)) << "d2 = r2 still reaches";
    EXPECT_FLOAT_EQ(alpha, 0.0f);
    EXPECT_FALSE(light->getFogColour(Vector3(12.0f, 1.0f, 10.0f), 4.0001f, colour, alpha));
    EXPECT_FLOAT_EQ(light->reachSquared(), 4.0f);
}

// The falloff needs one divided by the squared radius. For radius 0 that is infinite, and infinity
// times a squared distance of 0 is NaN, which would spoil a sum of colours it was added to. A
// light without a usable radius therefore has to answer black and report no fog.
TEST_F(LightTest, aLightWithoutRadiusEmitsNothingAndNoNaN) {
    for (const float radius : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        SCOPED_TRACE(radius);
        Light* light = lightAt(Vector3(10.0f, 1.0f, 10.0f), radius);
        light->useFog = true;
        light->fogAlpha = 1.0f;
        // Distance 0 is the case where zero would meet an infinite inverse, and distance 1 the one
        // where the inverse would come through whole. The position stays the same, as the falloff
        // follows the distance passed in.
        for (const float d2 : {0.0f, 1.0f}) {
            const ColorVector c = light->emittedLight(Vector3(10.0f, 1.0f, 10.0f), d2);
            EXPECT_TRUE(isNumber(c));
            EXPECT_EQ(c, ColorVector());
            ColorVector fog;
            float alpha = 0.0f;
            EXPECT_FALSE(light->getFogColour(Vector3(10.0f, 1.0f, 10.0f), d2, fog, alpha));
        }
        EXPECT_EQ(light->reachSquared(), 0.0f);
        Vector3 lo, hi;
        // Without a reach the box shrinks to the light's own position, so an infinite or NaN
        // radius does not get into the bounds.
        light->getBounds(lo, hi);
        EXPECT_EQ(lo, light->worldPosition());
        EXPECT_EQ(hi, light->worldPosition());
        light->remove();
    }
}

TEST_F(LightTest, aFlickerStringAlternatesWhileRepeatingAndOtherwiseEndsTheLight) {
    for (const bool repeating : {true, false}) {
        SCOPED_TRACE(repeating ? "repeating" : "once");
        Light* light = lightAt(Vector3(10.0f, 1.0f, 10.0f));
        light->intensityString = "az";
        light->repeating = repeating;
        // Taken while the light surely exists. In the second pass the light removes itself during
        // a tick, so each turn looks it up again by handle and stops when it is gone.
        const EntityHandle handle = light->getHandle();
        ASSERT_TRUE(listed(light));
        std::vector<float> seen;
        for (int i = 0; i < 12; ++i) {
            Light* live = static_cast<Light*>(liveEntity(handle));
            if (live == nullptr) break;
            const float r = live->emittedLight(live->worldPosition(), 0.0f).r;
            // A repeating light has every sample kept, so that neighbours can be compared. For the
            // other, equal neighbours are merged: the first letter lasts several ticks, and 1, 1,
            // 1, 0 becomes 1, 0, which is what the check below expects.
            if (seen.empty() || seen.back() != r || repeating) seen.push_back(r);
            tick();
        }
        if (repeating) {
            // The first think comes 0.1 s after creation, then one every tick.
            ASSERT_GE(seen.size(), 6u);
            // Begins at the fourth sample, because the earlier ones may fall before the first
            // think and still show the first letter.
            for (std::size_t i = 3; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << "step " << i;
            ASSERT_NE(liveEntity(handle), nullptr);
            // The repeating light never ends by itself, and if it stayed, the count of 0 expected
            // in the second pass would fail.
            liveEntity(handle)->remove();
        } else {
            EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f})) << "both letters once";
            EXPECT_EQ(liveEntity(handle), nullptr) << "then it removes itself";
            EXPECT_EQ(world->lightCount, 0) << "and leaves the World's list";
        }
    }
}

TEST_F(LightTest, aLightReadFromAFileStepsAtMostEvery66MsOneNeverReadEveryTick) {
    Light* made = lightAt(Vector3(10.0f, 1.0f, 10.0f));
    made->intensityString = "abcdefghijklmnopqrstuvwxy";
    // Below the shortest rate, so the read has to raise it. Writing must leave the writer's own
    // rate at 10.
    made->rate = 10;
    const std::string block = persisttest::written([&](BOStream& out) { made->writeStreamBlock(out); });
    EXPECT_EQ(made->rate, 10) << "writing does not change the light";
    Light* read = Light::createRegistered();
    BIStream in = persisttest::over(block);
    ASSERT_TRUE(read->readStream(in, true));
    EXPECT_EQ(read->rate, Light::kShortestRate);

    // Time in steps of a millisecond: the read light steps every 66 ms, the
    // never-read one (rate 0) at every update.
    made->rate = 0;
    // The loop below moves nextTickTime by hand and calls update directly, without World ticks.
    // Each time is worked out from this start, so the millisecond steps do not gather rounding
    // errors.
    const float start = world->nextTickTime;
    std::vector<int> steps;
    int madeSteps = 0;
    std::int32_t readPosition = read->intensityPosition;
    std::int32_t madePosition = made->intensityPosition;
    for (int ms = 0; ms < 400; ++ms) {
        world->nextTickTime = start + static_cast<float>(ms) * 0.001f;
        read->update();
        made->update();
        // A step shows as a changed position in the letters, which works because the string has
        // more than one letter.
        if (read->intensityPosition != readPosition) steps.push_back(ms);
        if (made->intensityPosition != madePosition) ++madeSteps;
        readPosition = read->intensityPosition;
        madePosition = made->intensityPosition;
    }
    ASSERT_GE(steps.size(), 4u);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // The time is sampled once a millisecond and held in floats, so a step of 66 ms may be
        // noticed one sample early or late.
        EXPECT_GE(steps[i] - steps[i - 1], 65) << i;
        EXPECT_LE(steps[i] - steps[i - 1], 67) << i;
    }
    // Of the 400 updates about 100 pass before the first step, which leaves some 300; the bound
    // allows ten for rounding.
    EXPECT_GE(madeSteps, 290) << "a step at every update after the first 0.1 s";
}

TEST_F(LightTest, aMissionWrittenAfterAReadKeepsTheRateItWasReadWith) {
    // Returns the light's fields as a mission writes them, or as a saved game does when the flag
    // is given. FlagScope holds the streaming flag for the length of the write, so the calls do
    // not affect each other.
    const auto fields = [](Light& light, bool savedGame = false) {
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), savedGame);
        return persisttest::written([&](BOStream& out) { ASSERT_TRUE(light.writeStream(out, false)); });
    };
    // The values lie below, just under, at and above the shortest rate, with zero and a negative
    // one among them. A stored 10 makes the light step at 66 but is written back as 10, while a
    // stored 100 is kept both ways.
    for (const std::int32_t stored : {0, 10, 65, 66, 100, -5}) {
        SCOPED_TRACE(stored);
        Light* made = lightAt(Vector3(10.0f, 1.0f, 10.0f));
        made->rate = stored;
        const std::string file = fields(*made);
        Light* read = Light::createRegistered();
        BIStream in = persisttest::over(file);
        ASSERT_TRUE(read->readStream(in, false));
        read->start();
        EXPECT_EQ(read->rate, std::max(stored, Light::kShortestRate));
        EXPECT_EQ(fields(*read), file);
        // The second write shows that writing does not use up the remembered rate.
        EXPECT_EQ(fields(*read), file) << "and again";
        // A saved game goes on with the rate the light steps at.
        Light* continued = Light::createRegistered();
        // In this form the rate in use is what counts: for a stored 10 the light that goes on has
        // 66, not 10.
        const std::string savedGame = fields(*read, true);
        BIStream savedIn = persisttest::over(savedGame);
        {
            const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
            ASSERT_TRUE(continued->readStream(savedIn, false));
        }
        EXPECT_EQ(continued->rate, read->rate);
        // A rate set after the read is the one written.
        read->rate = 200;
        // 200 is none of the stored values, so the bytes must differ if the new rate is written in
        // place of the remembered one.
        EXPECT_NE(fields(*read), file);
        read->remove();
        continued->remove();
        made->remove();
    }
}

TEST_F(LightTest, anAttachedLightFollowsItsHolderAndDiesWhenAnAnimationOrTheHolderEnds) {
    Recorder* holder = standingRecorder(Vector3(20.0f, 0.0f, 20.0f));
    // With the holder turned by a quarter, a light that merely added its local offset to the
    // holder's position, without turning it, would end up in the wrong place.
    holder->orientation.setRotationY(90.0f * kDegrees);
    Light* light = Light::createRegistered();
    Transform pose(Vector3(1.0f, 2.0f, 0.0f));
    light->setLocalTransform(pose);
    light->setAttached(holder->getHandle());
    EXPECT_TRUE(light->attachedFlag);
    // The light remembers the animation shown at the moment of attaching, and later compares the
    // holder's animation with it.
    EXPECT_EQ(light->attachedSequence, "Death");
    tick();
    Vector3 expected;
    Transform(holder->orientation, holder->worldPosition()).apply(expected, Vector3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(light->worldPosition(), expected);
    EXPECT_EQ(light->orientation.row(0), holder->orientation.row(0));
    EXPECT_TRUE(light->keepAlive);
    const EntityHandle firstHandle = light->getHandle();

    // A non-actor whose animation changes takes its light with it; an actor does not.
    for (const bool actor : {true, false}) {
        SCOPED_TRACE(actor ? "actor" : "non-actor");
        holder->actor = actor;
        // Put back before attaching, because the new light remembers this name. No tick runs while
        // the holder still shows "off" as a non-actor, so the first light, also bound to "Death",
        // lives until the change below.
        holder->setSequence(String("Death"));
        Light* attached = Light::createRegistered();
        attached->setAttached(holder->getHandle());
        const EntityHandle handle = attached->getHandle();
        // A tick with the animation unchanged comes first, so what happens to the light afterwards
        // is due to the change.
        tick();
        holder->setSequence(String("off"));
        tick();
        EXPECT_EQ(liveEntity(handle) != nullptr, actor);
        // The light of an actor survives the change and is removed by hand; otherwise it would
        // still count in the World's list at the end.
        if (Entity* left = liveEntity(handle)) left->remove();
    }
    EXPECT_EQ(liveEntity(firstHandle), nullptr) << "the first light went with the animation too";

    // Off the map only a vehicle keeps it; a removed holder ends it.
    holder->actor = true;
    Light* carried = Light::createRegistered();
    carried->setAttached(holder->getHandle());
    Recorder* vehicle = Recorder::make();
    holder->vehicle = vehicle->getHandle();
    // The vehicle is set before the holder leaves the map, so the light never meets a tick in
    // which the holder is off the map without one.
    holder->detachFromMap();
    ticks(2);
    ASSERT_NE(liveEntity(carried->getHandle()), nullptr) << "inside a vehicle";
    // The holder stays off the map, so losing the vehicle is the one thing that changed when the
    // light ends.
    holder->vehicle.clear();
    const EntityHandle carriedHandle = carried->getHandle();
    ticks(2);
    EXPECT_EQ(liveEntity(carriedHandle), nullptr) << "off the map outside a vehicle";

    // Back on the map first: otherwise the next light would end because its holder is off the map,
    // and the removal would not be tested.
    holder->updateMapCells();
    Light* orphan = Light::createRegistered();
    orphan->setAttached(holder->getHandle());
    const EntityHandle orphanHandle = orphan->getHandle();
    holder->remove();
    ticks(2);
    EXPECT_EQ(liveEntity(orphanHandle), nullptr);
    EXPECT_EQ(world->lightCount, 0);
}

TEST_F(LightTest, nightOnlyLightsShineInTheNightPeriodsAndSwitchedOnOnesAlways) {
    struct Case {
        bool on;
        bool nightOnly;
        std::uint16_t periods;
        bool shines;
    };
    // Bits 0, 5 and 6 let a "Night Only" light shine and bit 7 does not. 0x1E sets bits 1 to 4,
    // which do not count either. A light that is switched on shines whatever the bits say, and one
    // that is neither on nor "Night Only" stays dark even with bit 0 set.
    const Case cases[] = {
        {false, true, 0, false},      {false, true, 1u << 0, true},  {false, true, 1u << 5, true},
        {false, true, 1u << 6, true}, {false, true, 1u << 7, false}, {true, false, 0, true},
        {true, true, 0, true},        {true, true, 1u << 0, true},   {false, false, 1u << 0, false},
        {false, true, 0x1E, false},  // moon bits only
    };
    Light* light = lightAt(Vector3(10.0f, 1.0f, 10.0f));
    for (const Case& c : cases) {
        light->setActive(c.on);
        light->nightOnly = c.nightOnly;
        world->skyState = c.periods;
        EXPECT_EQ(world->lightShines(light), c.shines) << c.on << c.nightOnly << " periods " << c.periods;
        // Asking whether the light shines must not switch it on: the answer comes from the sky,
        // and the light's own switch keeps its value.
        EXPECT_EQ(light->isActive(), c.on);
    }
}

TEST_F(LightTest, theWorldListsALightOnceFromCreationToRemoval) {
    Light* light = lightAt(Vector3(10.0f, 1.0f, 10.0f));
    EXPECT_TRUE(light->isLight());
    EXPECT_EQ(light->flags & 1, 1) << "searches pass through it";
    EXPECT_EQ(light->hidden, 1) << "drawn only in the editor";
    EXPECT_EQ(light->spritePath, "sprites/misc/light.spr");
    light->start();
    light->start();
    // Creation and two starts have each had a chance to add the light. The count and the list are
    // checked separately, as they are separate members that must agree.
    EXPECT_EQ(world->lightCount, 1);
    EXPECT_EQ(world->lights.size(), 1u);
    light->radius = 7.0f;
    light->intensityString = "ab";
    light->rate = 100;
    testsupport::WarningCapture warnings;
    light->start();
    // The text follows the fields as they are at this start, so they are changed before it. The
    // position (10, 1, 10) appears in it multiplied by four.
    EXPECT_NE(std::string(light->debugText.c_str()).find("Large flickering light (40, 4, 40)"), std::string::npos);
    light->remove();
    EXPECT_EQ(world->lightCount, 0);
    EXPECT_TRUE(world->lights.empty());
}

TEST_F(LightTest, theStoredFormsKeepEveryFieldAndRefuseAnotherVersion) {
    Light* light = lightAt(Vector3(10.0f, 1.0f, 10.0f), 3.5f);
    light->on = false;
    light->nightOnly = true;
    light->rate = 120;
    light->colour1 = ColorVector(0.1f, 0.2f, 0.3f);
    light->intensityString = "mmaz";
    light->repeating = false;
    light->intensityPosition = 2;
    light->useColour2 = true;
    light->colour2 = ColorVector(0.4f, 0.5f, 0.6f);
    light->useArc = true;
    light->arc = 75;
    light->highBound = 1.5f;
    light->lowBound = 0.5f;
    light->useFog = true;
    light->fogAlpha = 0.25f;
    light->localTransform = Transform(Vector3(0.0f, 1.0f, 0.0f));
    // Checks a copy against the values set above. The squared radius and its inverse must fit the
    // radius read: 3.5 * 3.5 = 12.25. With keepsPose false the local pose has to differ, so a form
    // that wrongly carried it would fail.
    const auto check = [&](const Light& copy, bool keepsPose) {
        EXPECT_FALSE(copy.on);
        EXPECT_TRUE(copy.nightOnly);
        EXPECT_EQ(copy.radius, 3.5f);
        EXPECT_EQ(copy.radiusSquared, 12.25f);
        EXPECT_FLOAT_EQ(copy.inverseRadiusSquared, 1.0f / 12.25f);
        EXPECT_EQ(copy.rate, 120);
        EXPECT_EQ(copy.colour1, light->colour1);
        EXPECT_EQ(copy.intensityString, "mmaz");
        EXPECT_FALSE(copy.repeating);
        EXPECT_EQ(copy.intensityPosition, 2);
        EXPECT_TRUE(copy.useColour2);
        EXPECT_EQ(copy.colour2, light->colour2);
        EXPECT_TRUE(copy.useArc);
        EXPECT_EQ(copy.arc, 75);
        EXPECT_EQ(copy.highBound, 1.5f);
        EXPECT_EQ(copy.lowBound, 0.5f);
        EXPECT_TRUE(copy.useFog);
        EXPECT_EQ(copy.fogAlpha, 0.25f);
        EXPECT_EQ(copy.flags & 1, 1);
        EXPECT_EQ(copy.localTransform == light->localTransform, keepsPose);
    };
    // Writes the light as it is at the moment of the call, so later changes to its fields show in
    // the next bytes. The same serialise call writes or reads depending on whether the pair holds
    // an output or an input.
    const auto binary = [&] {
        return persisttest::written([&](BOStream& out) {
            EntityBinaryStream pair;
            pair.output = &out;
            light->serialise(pair);
        });
    };
    // Success is judged by the state of the stream after the read, as serialise's own result is
    // not looked at.
    const auto readInto = [](Entity& e, const std::string& from) {
        BIStream in = persisttest::over(from);
        EntityBinaryStream pair;
        pair.input = &in;
        e.serialise(pair);
        return !in.failed();
    };
    const std::string bytes = binary();
    Light* copy = Light::createRegistered();
    ASSERT_TRUE(readInto(*copy, bytes));
    check(*copy, false);

    const std::string block = persisttest::written([&](BOStream& out) { light->writeStreamBlock(out); });
    Light* listed = Light::createRegistered();
    BIStream in = persisttest::over(block);
    ASSERT_TRUE(listed->readStream(in, true));
    check(*listed, false);

    {
        // A saved game brings the light back as it was, pose and rate included.
        const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
        // An ordinary read would raise 0 to the shortest rate; a saved game has to bring it back
        // unchanged. Both the write and the read below run while the flag is set.
        light->rate = 0;
        const std::string savedBytes = binary();
        Light* restored = Light::createRegistered();
        ASSERT_TRUE(readInto(*restored, savedBytes));
        EXPECT_EQ(restored->rate, 0);
        EXPECT_EQ(restored->localTransform, light->localTransform);
        light->rate = 120;
    }

    std::string other = bytes;
    // Alters the start of the record, where the version stands, and leaves the rest valid, so the
    // refusal can only come from that.
    other[0] = 2;
    Light* untouched = Light::createRegistered();
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(readInto(*untouched, other));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    EXPECT_TRUE(untouched->on);
    EXPECT_EQ(untouched->radius, 2.0f);
    // The record loses its last three bytes, so the fields before the cut could still be read. The
    // written light is off and this one is on: had the reader stored fields as it went, the switch
    // would have changed.
    EXPECT_FALSE(readInto(*untouched, bytes.substr(0, bytes.size() - 3))) << "cut short";
    EXPECT_TRUE(untouched->on) << "a record cut short leaves the light as it was";

    // Numbers that are none never reach the map's colour sums.
    light->fogAlpha = std::nanf("");
    light->highBound = INFINITY;
    light->colour1 = ColorVector(std::nanf(""), 0.5f, 0.5f);
    light->radius = std::nanf("");
    Light* sane = Light::createRegistered();
    // NaN fog alpha and an infinite bound become 0, and a NaN red becomes 1 while the other two
    // channels keep their 0.5. The NaN radius leaves the light without reach, so it casts nothing.
    ASSERT_TRUE(readInto(*sane, binary()));
    EXPECT_EQ(sane->fogAlpha, 0.0f);
    EXPECT_EQ(sane->highBound, 0.0f);
    EXPECT_EQ(sane->colour1, ColorVector(1.0f, 0.5f, 0.5f));
    EXPECT_EQ(sane->reachSquared(), 0.0f);
    EXPECT_EQ(sane->emittedLight(sane->worldPosition(), 0.0f), ColorVector());
}

}  // namespace
