/*
 * Checks how a slot maps onto one sample of the recording sound driver. Each test creates slots
 * through the fixture's driver, feeds them sounds built in memory, and compares what the slot
 * reports with what the recording kept under the slot's handle. The order that matters is attach,
 * then settings, then start. Stop or release afterwards undoes the hold on the sound or the
 * sample.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/file/RamFile.h"
#include "engine/sound/SampleSlot.h"
#include "platform/sound/Sound.h"
#include "tests/support/HeadlessSoundDriver.h"
#include "tests/support/SoundFiles.h"

namespace {

using platform::headlessSound;

class SampleSlotTest : public testsupport::HeadlessSoundDriverTest {
protected:
    // Two plain samples are enough to run the pool dry: indexes 0 and 1 get one each, and the
    // third create2D must answer null.
    void adjustSettings(platform::HeadlessSound::Settings& settings) override { settings.plainSampleLimit = 2; }

    // The returned reference is the sole one left once the helper ends, which is why a test can
    // expect a count of 2 after attach and 1 after stop. Load is expected to succeed even for
    // bytes that hold no sound, so refusing those is left to attach.
    Ref<Sound> soundOf(const std::string& bytes, const char* name) {
        auto file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        auto sound = makeRef<Sound>();
        EXPECT_TRUE(sound->load(*file, name));
        return sound;
    }
};

TEST_F(SampleSlotTest, poolsEndWhenTheLayerHasNoSampleLeft) {
    auto a = SampleSlot::create2D(0, driver.get());
    auto b = SampleSlot::create2D(1, driver.get());
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_FALSE(SampleSlot::create2D(2, driver.get()));
    EXPECT_EQ(b->index(), 1);
    EXPECT_EQ(b->soundClass(), -1);
    EXPECT_EQ(b->status(), platform::kSoundDone);
    EXPECT_FALSE(SampleSlot::create3D(0, driver.get())) << "no provider open";
    ASSERT_TRUE(driver->openProvider(1));
    auto positional = SampleSlot::create3D(0, driver.get());
    ASSERT_TRUE(positional);
    EXPECT_TRUE(positional->positional());
    a->release();
    EXPECT_EQ(a->status(), 0);
    // Index 2 failed earlier with both samples taken. It succeeds now because release handed a's
    // sample back to the driver.
    EXPECT_TRUE(SampleSlot::create2D(2, driver.get())) << "a released sample is free again";
}

TEST_F(SampleSlotTest, aSlotHoldsItsSoundFromAttachUntilStop) {
    auto slot = SampleSlot::create2D(0, driver.get());
    Ref<Sound> sound = soundOf(testsupport::pcmWav(2, 22050, 2205), "x.wav");
    ASSERT_TRUE(slot->attach(sound));
    EXPECT_EQ(sound->refCount(), 2);
    EXPECT_EQ(headlessSound().sample(slot->handle()).typeHint, ".wav");
    slot->setVolume(40);
    slot->setPan(100);
    slot->setLoop(true);
    slot->setRate(11025);
    slot->start();
    // Copied into a local, so the checks read one snapshot taken while the sound was playing.
    const auto playing = headlessSound().sample(slot->handle());
    EXPECT_EQ(playing.volume, 40);
    EXPECT_EQ(playing.pan, 100);
    // A loop count of 0 means endless repetition, not silence.
    EXPECT_EQ(playing.loopCount, 0);
    EXPECT_EQ(playing.rate, 11025);
    EXPECT_EQ(playing.generation, slot->generation());
    EXPECT_EQ(slot->status(), platform::kSoundPlaying);
    slot->stop();
    EXPECT_EQ(slot->status(), platform::kSoundDone);
    EXPECT_EQ(slot->sound(), nullptr);
    EXPECT_EQ(sound->refCount(), 1);
}

TEST_F(SampleSlotTest, anMp3IsDecodedOnceAndTheSampleGetsItsPcm) {
    auto slot = SampleSlot::create2D(0, driver.get());
    Ref<Sound> sound = soundOf(testsupport::silentMp3(8, true), "line.mp3");
    // The pointer is taken before the first attach, so both rounds are compared with a decoding
    // that already existed. A second decoding into another buffer would show up as a different
    // address.
    const std::uint8_t* decoded = sound->playableData();
    ASSERT_NE(decoded, nullptr);
    for (int start = 0; start < 2; ++start) {
        slot->initSample();
        ASSERT_TRUE(slot->attach(sound));
        const auto sample = headlessSound().sample(slot->handle());
        EXPECT_EQ(sample.data, decoded) << "the sound's own decoding, not a new one";
        EXPECT_EQ(sample.size, sound->playableSize());
        // The hint follows the decoded data handed over, not the .mp3 name the sound was loaded
        // under.
        EXPECT_EQ(sample.typeHint, ".wav");
        slot->start();
    }
    EXPECT_EQ(sound->playableData(), decoded);
}

TEST_F(SampleSlotTest, aSoundWithoutPlayableDataIsNotAttached) {
    auto slot = SampleSlot::create2D(0, driver.get());
    auto empty = makeRef<Sound>();
    EXPECT_FALSE(slot->attach(empty));
    EXPECT_FALSE(slot->attach(soundOf("not a sound", "x.wav")));
}

TEST_F(SampleSlotTest, positionalSlotsPassPositionAndDistances) {
    ASSERT_TRUE(driver->openProvider(1));
    auto slot = SampleSlot::create3D(3, driver.get());
    const float position[3] = {4, 5, 6};
    // Differs from the position in every component, so a mix-up of the two arguments would fail
    // the position checks.
    const float velocity[3] = {9, 9, 9};
    slot->setPosition(position, velocity);
    // The maximum comes first and the minimum second.
    slot->setDistances(50, 15);
    slot->setAutoUpdate(true);
    const auto record = headlessSound().sample(slot->handle());
    EXPECT_FLOAT_EQ(record.position[1], 5);
    EXPECT_FLOAT_EQ(record.maxDistance, 50);
    EXPECT_FLOAT_EQ(record.minDistance, 15);
    EXPECT_TRUE(record.autoUpdate);
    EXPECT_FLOAT_EQ(slot->position()[2], 6);
    // Stop also switches the automatic update off, so the sample does not carry it into its next
    // use.
    slot->stop();
    EXPECT_FALSE(headlessSound().sample(slot->handle()).autoUpdate);
}

}  // namespace
