// A rebuild of the display's buffers that fails on a real window (SDL on a
// private X server): the window stays, and the retry at the last good size
// draws into it again. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/display/directx7/DD7Display.h"
#include "engine/display/tests/DisplayFixture.h"
#include "platform/gfx/Presenter.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace gfx = platform::gfx;

class DisplayRebuildSmokeTest : public displaytest::DisplayFixture {
protected:
    ~DisplayRebuildSmokeTest() override { platform::resetWindowBackendForTests(); }
};

TEST_F(DisplayRebuildSmokeTest, aFailedRebuildKeepsTheRealWindowForTheRetry) {
    testsupport::SystemLibraryLeaksIgnored systemLeaks;
    testsupport::VirtualDisplay server;
    if (!server.running()) GTEST_SKIP() << server.problem();
    setenv("QEL_BACKEND", "sdl", 1);
    platform::resetWindowBackendForTests();
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl) << platform::windowBackendNote();
    {
        ASSERT_TRUE(displayManager().create());
        Ref<Display> display = displayManager().createDisplay(String());
        auto* dd7 = dynamic_cast<DD7Display*>(display.get());
        ASSERT_NE(dd7, nullptr);
        ASSERT_TRUE(display->setMode(800, 600, 0));
        Win32Window& window = dd7->window();
        ASSERT_TRUE(window.isReal());
        window.onResize();
        ASSERT_FALSE(Win32Window::lastGoodRect().isEmpty());

        testsupport::WarningCapture warnings;
        int refusals = 1;
        gfx::hooks().refuseLevel = [&refusals](gfx::Level, const gfx::Guid&) { return refusals-- > 0; };
        window.onResize();
        EXPECT_TRUE(warnings.contains("recreateBuffers failed - retry last good size"));
        EXPECT_FALSE(warnings.contains("utterly"));
        EXPECT_TRUE(window.isReal());
        EXPECT_NE(dd7->primary(), nullptr);
        EXPECT_EQ(gfx::screenViewer(), window.nativeWindow());
        display->destroy();
    }
    displayManager().resetForTests();
}

}  // namespace
