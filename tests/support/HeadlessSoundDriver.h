#pragma once
// A fixture that opens the recording sound backend's driver, made available,
// for each test; the backend's records are cleared before and after.

#include <gtest/gtest.h>

#include <memory>

#include "platform/sound/Sound.h"

namespace testsupport {

class HeadlessSoundDriverTest : public testing::Test {
protected:
    void SetUp() override {
        platform::headlessSound().reset();
        auto settings = platform::headlessSound().settings();
        settings.available = true;
        adjustSettings(settings);
        platform::headlessSound().setSettings(settings);
        driver = platform::openSoundDriver(platform::SoundBackend::Headless, -1);
        ASSERT_TRUE(driver);
    }
    void TearDown() override {
        driver.reset();
        platform::headlessSound().reset();
    }

    /// Changes the backend's settings before the driver opens.
    virtual void adjustSettings(platform::HeadlessSound::Settings&) {}

    std::unique_ptr<platform::SoundDriver> driver;
};

}  // namespace testsupport
