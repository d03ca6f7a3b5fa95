// The application starts the sound manager with the program's switches and
// the settings' positional provider, and polls it as an event device.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/CommandLine.h"
#include "engine/event/EventManager.h"
#include "engine/sound/SoundManager.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

class SoundStartUpTest : public apptest::AppFixture {};

TEST_F(SoundStartUpTest, soundStartsWithTheSwitchesAndTheSettingsProvider) {
    startState().musicEnabled = false;
    startState().soundWarnings = true;
    soundManager().setStartsForTests(true);
    GameApplication app;
    ASSERT_TRUE(app.init());
    ASSERT_TRUE(soundManager().isStarted());
    EXPECT_FALSE(soundManager().musicEnabled());
    EXPECT_EQ(soundManager().open3DProviderId(), 1);
    EXPECT_EQ(soundManager().samples2D().size(), 15u);
    std::vector<EventDevice*> devices;
    eventManager().listDevices(devices);
    EXPECT_NE(std::find(devices.begin(), devices.end(), &soundManager()), devices.end());
    testsupport::WarningCapture warnings;
    soundManager().play(-1, "sound/game/none.wav", false, 0);
    EXPECT_TRUE(warnings.contains("File not found: sound/game/none.wav"));
    app.uninit();
    EXPECT_FALSE(soundManager().isStarted());
}

}  // namespace
