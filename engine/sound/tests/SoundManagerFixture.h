#pragma once
// A sound manager started on the recording backend over a temporary data
// folder of small tones.

#include <gtest/gtest.h>

#include <string>

#include "engine/filemanager/FileManager.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/time/Clock.h"
#include "platform/os/Os.h"
#include "platform/sound/Sound.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

class SoundManagerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::setTickSource([this] { return now; });
        resetClockForTests();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(data.path().c_str()));
        // Half a second mono, and stereo.
        data.write("sound/a.wav", testsupport::pcmWav(1, 22050, 11025));
        data.write("sound/b.wav", testsupport::pcmWav(1, 22050, 11025, 660.0));
        data.write("sound/c.wav", testsupport::pcmWav(1, 22050, 11025, 880.0));
        data.write("sound/stereo.wav", testsupport::pcmWav(2, 22050, 11025));
        soundCache().clear();
        platform::headlessSound().reset();
        manager.setStartsForTests(true);
        ASSERT_TRUE(manager.init());
    }
    void TearDown() override {
        manager.uninit();
        soundCache().clear();
        platform::headlessSound().reset();
        fileManager().resetForTests();
        platform::setTickSource(nullptr);
        resetClockForTests();
    }

    /// The recording of the slot a key's voice plays on.
    platform::HeadlessSound::Sample sampleOf(std::int32_t owner) {
        const Voice* voice = manager.findVoice(owner);
        if (voice == nullptr || voice->sample == nullptr) return {};
        return platform::headlessSound().sample(voice->sample->handle());
    }
    /// Runs a frame a bit over a second later, so the positional update runs too.
    void nextSecond() {
        now += 1001;
        manager.processEvents();
    }

    std::uint32_t now = 1000;
    testsupport::TempDir data;
    testsupport::WarningCapture warnings;
    SoundManager manager;
};
