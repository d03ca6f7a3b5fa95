/*
 * Checks ambient sound emitters against a recording output that stands in for real sound. The
 * fixture makes a world and installs the output, and the tests then drive emitters by hand through
 * parsing, zone checks, update and updateFade. What an emitter asked for is read back from the
 * output's log, volumes and rates. The record tests compare written bytes and hand-built older
 * versions, and the last test lets a world tick run the whole chain.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "game/world/AmbientSound.h"
#include "game/world/World.h"
#include "game/world/tests/RecordBytes.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"

using testsupport::ByteBuilder;

namespace {

/// A sound output that records every request; voices play until stopped.
class RecordingOutput : public AmbientSoundOutput {
public:
    // Installs itself and keeps the output it replaced, which the destructor puts back, so one
    // test's recorder does not reach the next.
    RecordingOutput() { previous_ = setAmbientSoundOutput(this); }
    ~RecordingOutput() override { setAmbientSoundOutput(previous_); }

    void play(std::int32_t owner, const String& file, bool loop, std::int32_t soundClass) override {
        playing[owner] = true;
        log.push_back("play " + std::to_string(owner) + " " + file.c_str() + (loop ? " loop " : " once ") +
                      std::to_string(soundClass));
    }
    void play3D(std::int32_t owner, const String& file, const Vector3& p, float minDistance, float maxDistance,
                bool loop, std::int32_t preset) override {
        playing[owner] = true;
        log.push_back("play3D " + std::to_string(owner) + " " + file.c_str() + " " + std::to_string(int(p.x)) + " " +
                      std::to_string(int(minDistance)) + "-" + std::to_string(int(maxDistance)) +
                      (loop ? " loop " : " once ") + std::to_string(preset));
    }
    // An owner not seen before is entered as not playing.
    bool isPlaying(std::int32_t owner) override { return playing[owner]; }
    void stop(std::int32_t owner) override {
        playing[owner] = false;
        log.push_back("stop " + std::to_string(owner));
    }
    // Volumes and rates are kept out of the log, so tests can compare the whole log without
    // listing the fade steps.
    void setVolume(std::int32_t, std::int32_t percent) override { volumes.push_back(percent); }
    void setPlaybackRate(std::int32_t, std::int32_t hertz) override { rates.push_back(hertz); }
    std::int32_t drawRandom() override { return random.next(); }
    float randomRange(float lo, float hi) override { return random.range(lo, hi); }

    std::map<std::int32_t, bool> playing;
    std::vector<std::string> log;
    std::vector<std::int32_t> volumes;
    std::vector<std::int32_t> rates;
    // The fixed seed makes the random waits, volumes and rates the same on each run.
    Random random{12345};

private:
    AmbientSoundOutput* previous_;
};

Dictionary table(const char* text) {
    Dictionary d;
    // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function that
    // returns void.
    EXPECT_TRUE(d.parse(text, String("test")));
    return d;
}

class AmbientSoundTest : public testing::Test {
protected:
    // Declared before the output, so the world is destroyed after it and is there for the output's
    // whole life.
    worldtest::ScopedWorld world;
    RecordingOutput output;
};

TEST_F(AmbientSoundTest, parsingFilesStopsAtTheFirstMissingIndex) {
    AmbientSound a;
    // Index 1 is missing, so c.wav at index 2 is not reached although the count says 3.
    EXPECT_TRUE(a.parse("wind", table("wind_numOfFiles = 3 wind_file_0 = \"a.wav\" wind_file_2 = \"c.wav\"")));
    EXPECT_EQ(a.files, std::vector<String>{"a.wav"});
    EXPECT_EQ(a.fileCount, 1);
    AmbientSound b;
    // Without a count the files are still found by index; a table with no file at all fails, as
    // the next case shows.
    EXPECT_TRUE(b.parse("w", table("w_file_0 = x.wav")));
    EXPECT_EQ(b.fileCount, 1);
    AmbientSound c;
    EXPECT_FALSE(c.parse("w", table("other = 1")));
    AmbientSound huge;
    EXPECT_TRUE(huge.parse("w", table("w_numOfFiles = 2000000000 w_file_0 = x.wav")));
    EXPECT_EQ(huge.fileCount, 1) << "a huge count ends at the first missing file at once";
}

TEST_F(AmbientSoundTest, parsingKeysAndDefaults) {
    AmbientSound a;
    // The position is given in quarter units, so 8, 0, -4 becomes 2, 0, -1. The doubled semicolon
    // keeps an empty zone name between In and Out.
    ASSERT_TRUE(a.parse("b", table("b_file_0 = f.wav b_random = false b_useRadius = TRUE "
                                   "b_position = \"Integer3(8, 0, -4)\" b_minDist = 3 b_maxDist = oops "
                                   "b_volume = 80 b_volumeVar = 0.5 b_pitchVar = 0.1 b_looping = maybe "
                                   "b_minTime = 1 b_zone = Yard b_overrideZone = \"In;;Out\" "
                                   "b_timeOfDay = night b_notTimeOfDay = true")));
    EXPECT_EQ(a.randomOrder, 0);
    EXPECT_EQ(a.useRadius, 1);
    EXPECT_EQ(a.position, Vector3(2.0f, 0.0f, -1.0f));
    EXPECT_EQ(a.minDistance, 3);
    EXPECT_EQ(a.maxDistance, 25) << "unparsable gives the default";
    EXPECT_EQ(a.volume, 80);
    EXPECT_FLOAT_EQ(a.volumeVariation, 0.5f);
    EXPECT_EQ(a.looping, 1) << "neither TRUE nor FALSE leaves the default";
    EXPECT_EQ(a.minTime, 1);
    EXPECT_EQ(a.maxTime, 120);
    EXPECT_EQ(a.zone, "Yard");
    EXPECT_EQ(a.overrideZones, (std::vector<String>{"In", "", "Out"}));
    EXPECT_EQ(a.timeOfDay, 4);
    EXPECT_EQ(a.notTimeOfDay, 1);
    AmbientSound plain;
    ASSERT_TRUE(plain.parse("p", table("p_file_0 = f.wav p_position = \"1, 2\"")));
    EXPECT_EQ(plain.position, Vector3()) << "a missing comma fails";
    EXPECT_EQ(plain.zone, "none");
    EXPECT_EQ(plain.timeOfDay, 0);
    AmbientSound bare;
    ASSERT_TRUE(bare.parse("q", table("q_file_0 = f.wav q_position = \"(4, 4, 4)\"")));
    EXPECT_EQ(bare.position, Vector3(1, 1, 1));
}

TEST_F(AmbientSoundTest, timeOfDayWithInversion) {
    AmbientSound a;
    a.timeOfDay = 4;
    a.notTimeOfDay = 1;
    for (int c = 0; c <= 4; ++c) {
        a.currentTimeClass = c;
        EXPECT_EQ(a.isTimeAllowed(), c != 4) << c;
    }
    // The inversion is still set here: time class 0 allows any time and is not turned round into
    // never.
    a.timeOfDay = 0;
    for (int c = 0; c <= 4; ++c) {
        a.currentTimeClass = c;
        EXPECT_TRUE(a.isTimeAllowed());
    }
}

// With a volume of 10 the rise goes 3, 6, 9 and is then cut to 10 instead of reaching 12. The fall
// goes 7, 4, 1 and is held at 0, where the voice is stopped.
TEST_F(AmbientSoundTest, loopingEmitterFadesInAndOutByThreePerTick) {
    AmbientSound a;
    a.files = {"loop.wav"};
    a.fileCount = 1;
    a.ownerKey = 5000;
    a.volume = 10;
    a.setActive(true);
    a.update();
    EXPECT_EQ(output.log, std::vector<std::string>{"play 5000 loop.wav loop 5"});
    std::vector<std::int32_t> levels;
    for (int i = 0; i < 5; ++i) {
        a.updateFade();
        levels.push_back(a.currentVolume);
    }
    EXPECT_EQ(levels, (std::vector<std::int32_t>{3, 6, 9, 10, 10}));
    EXPECT_EQ(a.fadeState, AmbientSound::Steady);
    a.setActive(false);
    levels.clear();
    for (int i = 0; i < 4; ++i) {
        a.updateFade();
        levels.push_back(a.currentVolume);
    }
    EXPECT_EQ(levels, (std::vector<std::int32_t>{7, 4, 1, 0}));
    EXPECT_EQ(output.log.back(), "stop 5000");
}

TEST_F(AmbientSoundTest, zonesRadiusAndOverrides) {
    Zone yard;
    yard.name = "Yard";
    yard.x0 = yard.y0 = yard.z0 = 0.0f;
    yard.x1 = yard.y1 = yard.z1 = 100.0f;
    Zone hut;
    hut.name = "Hut";
    hut.x0 = hut.y0 = hut.z0 = 0.0f;
    hut.x1 = hut.y1 = hut.z1 = 5.0f;
    // The emitter names its zones, so they have to be in the world's list before updateZones looks
    // for them.
    world->zones = {yard, hut};
    AmbientSound a;
    a.files = {"f"};
    a.zone = "Yard";
    a.useRadius = 1;
    a.position = Vector3(50, 50, 50);
    a.maxDistance = 10;
    a.updateZones(55, 50, 50);
    EXPECT_EQ(a.active, 1);
    // At x = 55 the listener is 5 away and hears it; at 60 the distance is exactly 10, the
    // maximum, which is already too far.
    a.updateZones(60, 50, 50);
    EXPECT_EQ(a.active, 0) << "strictly closer than the maximum distance";
    a.updateZones(150, 50, 50);
    EXPECT_EQ(a.active, 0);
    a.zone = "none";
    // The radius is still on and the listener is 100 away, so this also shows that an emitter
    // without a zone is active whatever the distance.
    a.updateZones(150, 50, 50);
    EXPECT_EQ(a.active, 1) << "no zone: everywhere";
    a.zone = "Yard";
    a.useRadius = 0;
    a.overrideZones = {"Hut"};
    // This point lies in both Yard and Hut, so the override has to win over the emitter's own
    // zone.
    a.updateZones(2, 2, 2);
    EXPECT_EQ(a.active, 0) << "an override zone silences it";
    a.updateZones(20, 2, 2);
    EXPECT_EQ(a.active, 1);
}

TEST_F(AmbientSoundTest, oneShotsWaitForTheirTimeAndVaryPitchAndVolume) {
    AmbientSound a;
    a.files = {"a", "b", "c"};
    a.fileCount = 3;
    a.looping = 0;
    a.minTime = 2;
    a.maxTime = 4;
    a.volume = 100;
    a.volumeVariation = 0.5f;
    a.pitchVariation = 0.1f;
    a.ownerKey = 5001;
    world->nextTickTime = 10.0f;
    a.setActive(true);
    // The first update only picks a time: the clock is at 10 and the wait is 2 to 4, so the play
    // falls between 12 and 14.
    a.update();
    EXPECT_GE(a.nextPlayTime, 12.0f);
    EXPECT_LE(a.nextPlayTime, 14.0f);
    EXPECT_TRUE(output.log.empty()) << "not before its time";
    int plays = 0;
    for (int i = 0; i < 200; ++i) {
        world->nextTickTime += 0.5f;
        // Marks the voice as finished; the recorder would otherwise report it as playing until
        // stopped and hold back the next play.
        output.playing[5001] = false;
        a.setActive(true);
        a.update();
        a.updateFade();
        plays = static_cast<int>(output.rates.size());
    }
    // The loop covers 100 seconds with waits of at most 4, so 10 is a low bar. It stops the range
    // checks below from passing on empty lists.
    ASSERT_GT(plays, 10);
    for (std::int32_t rate : output.rates) {
        // The limits are 22050 less and plus the pitch variation of 0.1.
        EXPECT_GE(rate, 19845);
        EXPECT_LE(rate, 24255);
    }
    for (std::int32_t v : output.volumes) {
        // A variation of 0.5 may take the volume of 100 down to 50 but not above 100.
        EXPECT_GE(v, 50);
        EXPECT_LE(v, 100);
    }
}

TEST_F(AmbientSoundTest, positionalPlayUsesPresetFive) {
    AmbientSound a;
    a.files = {"p.wav"};
    a.useRadius = 1;
    a.position = Vector3(7, 0, 0);
    a.ownerKey = 5002;
    // Set directly rather than through setActive, so update is tested without a fade being
    // started. The 5-25 in the expected line are the default distances.
    a.active = 1;
    a.update();
    EXPECT_EQ(output.log, std::vector<std::string>{"play3D 5002 p.wav 7 5-25 loop 5"});
}

TEST_F(AmbientSoundTest, recordRoundTripAndOlderVersions) {
    AmbientSound a;
    a.name = "n";
    a.ownerKey = 5003;
    a.files = {"x", "y"};
    a.fileCount = 2;
    a.fadeState = 2;
    a.currentVolume = 40;
    a.nextPlayTime = 12.5f;
    a.overrideZones = {"o1", "o2"};
    // Values other than the defaults are written, so a field that read skips shows up as a
    // difference.
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(a.write(out)); });
    AmbientSound back;
    BIStream in = recordtest::inputOver(bytes);
    ASSERT_TRUE(back.read(in));
    EXPECT_EQ(back.files, a.files);
    EXPECT_EQ(back.fileCount, 2);
    EXPECT_EQ(back.currentVolume, 40);
    EXPECT_EQ(back.nextPlayTime, 12.5f);
    EXPECT_EQ(back.overrideZones, a.overrideZones);

    // The part that versions 1 and 2 share, in the order in which read takes it. Strings are a
    // length followed by their characters, and the zone name comes last.
    const auto body = [](ByteBuilder& b) {
        b.u32(1).raw("n").i32(5000).u8(1).u32(1).u32(1).raw("f").u8(0).f32(0).f32(0).f32(0);
        b.i32(5).i32(25).i32(100).f32(0).f32(0).u8(1).i32(20).i32(120).i32(0).i32(0).u8(0).i32(0).f32(0).i32(0).u8(0);
        b.u32(4).raw("none");
    };
    for (int version : {1, 2}) {
        ByteBuilder b;
        b.cstr("<ambientSound>").cstr(std::to_string(version));
        body(b);
        // Version 2 has one more string after the zone. It must be read past but not stored, so
        // overrideZones still holds "kept" afterwards.
        if (version == 2) b.u32(3).raw("old");
        // A marker byte after the record: exactly one byte left proves that read took neither too
        // much nor too little.
        b.u8(0xEE);
        AmbientSound old;
        old.overrideZones = {"kept"};
        const std::string oldBytes = b.str();
        BIStream oldIn = recordtest::inputOver(oldBytes);
        ASSERT_TRUE(old.read(oldIn)) << version;
        EXPECT_EQ(oldIn.bytesLeft(), 1);
        EXPECT_EQ(old.overrideZones, std::vector<String>{"kept"});
        EXPECT_EQ(old.files, std::vector<String>{"f"});
    }
    // The tag differs from the real one only in the case of one letter, so the comparison must be
    // exact.
    const std::string wrong = ByteBuilder().cstr("<ambientsound>").cstr("3").str();
    BIStream wrongIn = recordtest::inputOver(wrong);
    EXPECT_FALSE(back.read(wrongIn));
}

TEST_F(AmbientSoundTest, theTickDrivesTheEmitters) {
    worldtest::RecordingHandler handler;
    world->handler = &handler;
    AmbientSound a;
    a.files = {"tick.wav"};
    a.ownerKey = 5000;
    // The list holds its own copy, so the volume is checked on the list's element and not on a.
    world->ambientEmitters.push_back(a);
    world->tickStep();
    EXPECT_EQ(handler.listenerRequests, 1);
    EXPECT_EQ(output.log, std::vector<std::string>{"play 5000 tick.wav loop 5"});
    // One tick has chosen the zone, started the voice and made one fade step of 3.
    EXPECT_EQ(world->ambientEmitters[0].currentVolume, 3);
}

}  // namespace
