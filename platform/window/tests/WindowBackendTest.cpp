// Which window backend a run takes: a display that is named but cannot be
// opened is a refusal the program tells, while no display at all is a
// headless run.
#include <gtest/gtest.h>

#include <string>

#include "platform/window/Window.h"
#include "tests/support/EnvironmentScope.h"

namespace {

TEST(WindowBackendTest, aNamedDisplayWithNoWindowIsRefusedAndNoDisplayRunsHeadless) {
    const struct {
        const char* what;
        const char* display;
        const char* backend;
        bool refused;
        const char* said;
    } cases[] = {
        {"a display that cannot be opened", ":97531", nullptr, true, "No window could be made on the display :97531"},
        {"no display", nullptr, nullptr, false, "Running headless: no display"},
        {"asked headless", ":97531", "headless", false, "QEL_BACKEND=headless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::EnvironmentScope display("DISPLAY", c.display);
        const testsupport::EnvironmentScope wayland("WAYLAND_DISPLAY", nullptr);
        const testsupport::EnvironmentScope driver("SDL_VIDEODRIVER", nullptr);
        const testsupport::EnvironmentScope ci("CI", nullptr);
        const testsupport::EnvironmentScope backend("QEL_BACKEND", c.backend);
        platform::resetWindowBackendForTests();
        EXPECT_EQ(platform::windowBackend(), platform::WindowBackend::Headless);
        EXPECT_EQ(platform::windowBackendRefused(), c.refused);
        EXPECT_NE(platform::windowBackendNote().find(c.said), std::string::npos) << platform::windowBackendNote();
    }
    platform::resetWindowBackendForTests();
}

}  // namespace
