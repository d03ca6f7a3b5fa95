// The sound manager on the real backend over SDL's disk audio driver opens
// the output device the settings name when SDL lists it, and the default
// output, with a warning, when the device is gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/sound/SoundManager.h"
#include "platform/sound/Sound.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

// Points the process at SDL's disk driver for one test and puts QEL_BACKEND back afterwards. The
// SDL variables are simply unset, so values they had before the test are not kept.
class SoundDeviceSmokeTest : public testing::Test {
protected:
    void SetUp() override {
        const char* backend = std::getenv("QEL_BACKEND");
        hadBackend_ = backend != nullptr;
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned. The separate flag tells an unset variable from an empty one.
        if (hadBackend_) previousBackend_ = backend;
        setenv("QEL_BACKEND", "sdl", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder.path() / "out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);
    }
    void TearDown() override {
        // The manager goes down first, while the output folder and the driver variables are still
        // in place.
        manager.uninit();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
        if (hadBackend_) {
            setenv("QEL_BACKEND", previousBackend_.c_str(), 1);
        } else {
            unsetenv("QEL_BACKEND");
        }
    }

    testsupport::TempDir folder;
    SoundManager manager;

private:
    bool hadBackend_ = false;
    std::string previousBackend_;
};

TEST_F(SoundDeviceSmokeTest, aDeviceSdlListsIsOpenedAndOneThatIsGoneFallsBackToTheDefault) {
    const std::vector<String> devices = manager.listOutputDevices();
    ASSERT_FALSE(devices.empty()) << "the disk driver lists its one output";
    manager.setOutputDevice(devices.back());
    // Starts capturing just before init, so the zero count below covers opening the listed device.
    testsupport::WarningCapture warnings;
    ASSERT_TRUE(manager.init());
    EXPECT_NE(manager.getDriver()->description().find(devices.back().c_str()), std::string::npos)
        << manager.getDriver()->description();
    EXPECT_EQ(warnings.count(), 0u);
    // The device name is changed between two full starts, so the second init has to look the new
    // name up.
    manager.uninit();

    manager.setOutputDevice("qel unplugged headset");
    ASSERT_TRUE(manager.init()) << "a device that is gone never keeps the sound off";
    // Init succeeding is not enough: the description must also show that the default output was
    // the one opened.
    EXPECT_NE(manager.getDriver()->description().find(" default"), std::string::npos)
        << manager.getDriver()->description();
    EXPECT_TRUE(warnings.contains("Sound device qel unplugged headset is not there; the default output is used"));
}

}  // namespace
