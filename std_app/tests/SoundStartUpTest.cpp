// The application starts the sound manager with the program's switches and
// the settings' positional provider and output device, and polls it as an
// event device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "engine/event/EventManager.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/Sound.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

class SoundStartUpTest : public apptest::AppFixture {};

TEST_F(SoundStartUpTest, soundStartsWithTheSwitchesAndTheSettingsProvider) {
    startState().musicEnabled = false;
    startState().soundWarnings = true;
    // Without this the sound manager does not start under the fixture, and init() would leave the
    // sound off.
    soundManager().setStartsForTests(true);
    GameApplication app;
    ASSERT_TRUE(app.init());
    ASSERT_TRUE(soundManager().isStarted());
    EXPECT_FALSE(soundManager().musicEnabled());
    EXPECT_EQ(soundManager().open3DProviderId(), 1);
    EXPECT_EQ(soundManager().samples2D().size(), 15u);
    std::vector<EventDevice*> devices;
    eventManager().listDevices(devices);
    // The list holds EventDevice pointers, so the sound manager's address is compared as that base
    // type.
    EXPECT_NE(std::find(devices.begin(), devices.end(), &soundManager()), devices.end());
    testsupport::WarningCapture warnings;
    soundManager().play(-1, "sound/game/none.wav", false, 0);
    EXPECT_TRUE(warnings.contains("File not found: sound/game/none.wav"));
    app.uninit();
    EXPECT_FALSE(soundManager().isStarted());
}

struct DeviceAtStartCase {
    const char* name;
    /// The settings file's sound lines.
    const char* settings;
    // Index into the three devices the test sets up: Headset is 2, and 0 is the default the other
    // rows end at.
    int openedDevice;
    /// A warning that must be given; none at all when empty.
    const char* warning;
};

// The last two rows both store a name that matches no device. The old provider name falls back to
// the default silently, while the unknown speakers fall back with a warning.
const DeviceAtStartCase kDeviceAtStartCases[] = {
    {"aChosenDevice", "{sound.device} = {Headset}\r\n", 2, ""},
    {"noDeviceKey", "{sound.provider} = {miles fast 2d positional audio}\r\n", 0, ""},
    {"theOldProviderNameAsDevice", "{sound.device} = {Miles Fast 2D Positional Audio}\r\n", 0, ""},
    {"aDeviceThatIsGone", "{sound.device} = {USB speakers}\r\n", 0, "Sound device USB speakers is not there"},
};

// The parameter is an index into kDeviceAtStartCases. The range ends at the array's size, so an
// added row is run without further change.
class SoundDeviceAtStartTest : public apptest::AppFixture, public testing::WithParamInterface<std::size_t> {};

TEST_P(SoundDeviceAtStartTest, soundOpensOnTheStoredDeviceOrElseTheDefault) {
    const DeviceAtStartCase& c = kDeviceAtStartCases[GetParam()];
    soundManager().setStartsForTests(true);
    // Taken as a copy and written back with only the device list replaced, so the other headless
    // settings stay as they were. It has to happen before init() opens a device.
    platform::HeadlessSound::Settings settings = platform::headlessSound().settings();
    settings.devices = {{"Headless output", false}, {"Desk speakers", false}, {"Headset", false}};
    platform::headlessSound().setSettings(settings);
    drive.write("qel.cfg", c.settings);
    // Captured from before init(), because opening the device is what gives the warning.
    testsupport::WarningCapture warnings;
    GameApplication app;
    ASSERT_TRUE(app.init());
    ASSERT_TRUE(soundManager().isStarted()) << "a missing device never keeps the sound off";
    EXPECT_EQ(platform::headlessSound().openedDevice(), c.openedDevice);
    EXPECT_EQ(soundManager().open3DProviderId(), 1);
    if (*c.warning != 0) {
        EXPECT_TRUE(warnings.contains(c.warning));
    } else {
        // Any warning at all fails a row that expects none, not just one about devices.
        EXPECT_EQ(warnings.count(), 0u);
    }
    app.uninit();
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundDeviceAtStartTest, testing::Range<std::size_t>(0, std::size(kDeviceAtStartCases)),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so a new row's name must keep to them and be unique.
                             return std::string(kDeviceAtStartCases[info.param].name);
                         });

}  // namespace
