/*
 * Checks which devices the display manager registers, and which display an empty name yields, when
 * DirectDraw levels work, are refused or find nothing. Each test first sets switches or hooks on
 * the simulated machine, then enumerates, then reads names, modes, frame sleep or warnings. Those
 * settings are process-wide, and the fixture resets them around every test.
 */
#include <gtest/gtest.h>

#include "engine/display/directx3/DD3Init.h"
#include "engine/display/directx7/DD7Display.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/display/win32/Win32Display.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace gfx = platform::gfx;
using displaytest::DisplayFixture;

class DisplayDevicesTest : public DisplayFixture {};

TEST_F(DisplayDevicesTest, gdiOptionRegistersOnlyTheGdiDeviceAndSleepsOne) {
    testsupport::WarningCapture warnings;
    // Lets the GDI device register although no real window backend is present;
    // withoutAWindowBackendNoGdiDeviceIsRegistered shows the result when this stays off.
    displayManager().setGdiOnHeadlessForTests(true);
    displayManager().setChoice({true, false, true, false});
    ASSERT_TRUE(displayManager().create());
    ASSERT_EQ(deviceNames().size(), 1u);
    EXPECT_EQ(deviceNames()[0], String("GDIDisplayDevice"));
    EXPECT_EQ(displayFrameSleep(), 1);
    // The two warnings show that GDI is reached by falling through level 7 and then level 3.
    EXPECT_TRUE(warnings.contains("Failed to init DirectX7, trying version 3"));
    EXPECT_TRUE(warnings.contains("Failed to initialise DirectX3, trying GDI"));
    Ref<Display> display = displayManager().createDisplay(String());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->className(), String("Win32Display"));
}

TEST_F(DisplayDevicesTest, directDraw7RegistersItsDevicesAloneAndTheDefaultIsTheHardwareOne) {
    testsupport::WarningCapture warnings;
    // GDI is allowed here as well, so finding exactly two devices proves that a working level 7
    // keeps the fallbacks out.
    displayManager().setGdiOnHeadlessForTests(true);
    ASSERT_TRUE(displayManager().create());
    const std::vector<String> names = deviceNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], String("20805 1 0 Korvane ! Software"));
    std::vector<DisplayDevice*> devices;
    displayManager().listDevices(devices);
    EXPECT_FALSE(devices[0]->isHardware());
    EXPECT_TRUE(devices[1]->isHardware());
    EXPECT_EQ(devices[0]->getDescription(), String("Memory Screen Adapter - DirectX software rendering"));
    EXPECT_EQ(devices[1]->getDescription(), String("Memory Screen Adapter - Direct3D in hardware"));
    EXPECT_EQ(displayFrameSleep(), 0);
    EXPECT_EQ(warnings.count(), 0u);
    // The software device lists the windowed entry and no 8-bit mode.
    auto* software = static_cast<DD7DisplayDevice*>(devices[0]);
    ASSERT_FALSE(software->modes.empty());
    EXPECT_EQ(software->modes[0].name, String("Windowed"));
    for (const DisplayMode& mode : software->modes) EXPECT_NE(mode.depth, 8);
    Ref<Display> display = displayManager().createDisplay(String());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->className(), String("DD7Display"));
    // The hardware device is second in the list, so the empty name doesn't simply take the first
    // entry.
    EXPECT_EQ(static_cast<DD7Display*>(display.get())->device(), devices[1]);
}

// Adds the devices by hand instead of calling create, which tests the choice apart from
// enumeration. Only the second one is marked as hardware here, and it must win despite its later
// place.
TEST_F(DisplayDevicesTest, emptyNamePicksTheHardwareDeviceAfterASoftwareOne) {
    Ref<DD7DisplayDevice> software = makeRef<DD7DisplayDevice>();
    Ref<DD7DisplayDevice> hardware = makeRef<DD7DisplayDevice>();
    hardware->hardware = true;
    displayManager().addDevice(software.get());
    displayManager().addDevice(hardware.get());
    Ref<Display> display = displayManager().createDisplay(String());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(static_cast<DD7Display*>(display.get())->device(), hardware.get());
}

TEST_F(DisplayDevicesTest, refusedLevel7FallsBackToLevel3WithItsSleep) {
    testsupport::WarningCapture warnings;
    // Refuses level 7 alone, so level 3 can still be created. The frame sleep then becomes 1,
    // where a working level 7 gives 0.
    gfx::hooks().refuseLevel = [](gfx::Level level, const gfx::Guid&) { return level == gfx::Level::DirectDraw7; };
    ASSERT_TRUE(displayManager().create());
    ASSERT_EQ(deviceNames().size(), 1u);
    EXPECT_EQ(deviceNames()[0], String("ddDisplayDevice"));
    EXPECT_EQ(displayFrameSleep(), 1);
    EXPECT_TRUE(warnings.contains("Can't create DDraw7 device during enumeration!"));
    EXPECT_TRUE(warnings.contains("No DirectX7 modes"));
    std::vector<DisplayDevice*> devices;
    displayManager().listDevices(devices);
    EXPECT_EQ(devices[0]->getDescription(), String("display : Software Rendered"));
}

TEST_F(DisplayDevicesTest, aLevel3EnumerationWithNoDeviceStillFallsBackToGdi) {
    displayManager().setGdiOnHeadlessForTests(true);
    // With no drivers there is nothing to enumerate at either level. An empty level 3 result must
    // count as a failure, or the manager would end up with no device instead of GDI.
    gfx::machine().drivers.clear();
    testsupport::WarningCapture warnings;
    ASSERT_TRUE(displayManager().create());
    ASSERT_EQ(deviceNames().size(), 1u);
    EXPECT_EQ(deviceNames()[0], String("GDIDisplayDevice"));
}

TEST_F(DisplayDevicesTest, withoutAWindowBackendNoGdiDeviceIsRegistered) {
    gfx::hooks().libraryMissing = true;
    testsupport::WarningCapture warnings;
    // create answers true even though nothing was registered, so its result doesn't promise a
    // device. Callers have to handle the null display that createDisplay returns.
    ASSERT_TRUE(displayManager().create());
    EXPECT_TRUE(deviceNames().empty());
    EXPECT_TRUE(warnings.contains("Can't load DDRAW.DLL!"));
    EXPECT_EQ(displayManager().createDisplay(String()), nullptr);
}

TEST_F(DisplayDevicesTest, a3DDeviceListsOnlyTheDepthsItRendersAndNo24BitModes) {
    // Adds a 24-bit mode to the driver, so that there is something for the 3D device to leave out.
    gfx::machine().drivers[0].modes.push_back(gfx::modeDesc(800, 600, gfx::PixelFormat::rgb888()));
    platform::gfx3d::hooks().devices = [](const gfx::DirectDraw&) {
        platform::gfx3d::DeviceInfo info;
        info.name = "only16";
        info.description = "sixteen";
        info.desc = platform::gfx3d::rasteriserDesc();
        // The device claims to render at 16 bits only, which is what its mode list is filtered by.
        info.desc.renderBitDepth = platform::gfx3d::kBitDepth16;
        return std::vector<platform::gfx3d::DeviceInfo>{info};
    };
    // Enumerates level 7 directly, so a failure can't be hidden by a fallback to another level.
    ASSERT_TRUE(enumerateDD7Devices(displayManager()));
    std::vector<DisplayDevice*> devices;
    displayManager().listDevices(devices);
    ASSERT_EQ(devices.size(), 2u);
    auto* software = static_cast<DD7DisplayDevice*>(devices[0]);
    auto* only16 = static_cast<DD7DisplayDevice*>(devices[1]);
    // The software device does list the 24-bit mode. This shows that the mode was offered and that
    // its absence below comes from the 3D device's filter.
    EXPECT_TRUE(std::any_of(software->modes.begin(), software->modes.end(),
                            [](const DisplayMode& m) { return m.depth == 24; }));
    for (const DisplayMode& mode : only16->modes) EXPECT_TRUE(mode.depth == 16 || mode.depth == 0) << mode.depth;
}

}  // namespace
