/*
 * Checks how the render manager registers devices, chooses one for a display and lets devices go,
 * and how a software render turns a rectangle into a view. A fake display and a fake hardware
 * device play the Direct3D side, so the choice can be tested without graphics hardware. The
 * hardware device enters through an init callback, which create() runs, so the callback has to be
 * set before create(). The manager is shared by the whole process, and the fixture therefore
 * resets it before and after each of its tests.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/display/HeadlessDisplay.h"
#include "engine/render/RenderManager.h"
#include "engine/render/software/SoftwareRender.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A display that answers like one of the program's kinds of display.
class KindDisplay : public HeadlessDisplay {
public:
    /// d3d: it can render through Direct3D (a DirectDraw 7 display on a hardware device).
    KindDisplay(const char* shortName, bool directDraw7, bool d3d)
        : HeadlessDisplay(false), shortName_(shortName), directDraw7_(directDraw7), d3d_(d3d) {}
    String getShortName() const override { return String(shortName_); }
    String getRenderName(bool hardware) const override {
        return String(directDraw7_ && hardware && d3d_ ? "DirectX7_Render" : "software");
    }
    // A hardware device needs both a hardware request and Direct3D. The software device is matched
    // by name whatever was requested, which lets a DirectDraw 7 display without Direct3D still get
    // a render.
    bool acceptsRender(bool hardware, RenderDevice* device) const override {
        if (!directDraw7_) return HeadlessDisplay::acceptsRender(hardware, device);
        if (device->isHardware()) return hardware && d3d_;
        return device->getName() == String("software") || device->getName() == String("DirectX7_Render");
    }

private:
    const char* shortName_;
    bool directDraw7_;
    bool d3d_;
};

/// Stands in for the Direct3D renderer: a hardware device that gives a plain
/// render only on a DirectDraw 7 display that can render through Direct3D.
class HardwareRender : public SoftwareRender {
public:
    using SoftwareRender::SoftwareRender;
};
class HardwareDevice : public RenderDevice {
public:
    Render* createRender(Display* display) override {
        // Counted before the display is examined, so refused attempts are included.
        ++attempts;
        // The cast is unchecked. It holds because the tests that install this device pass
        // KindDisplay objects to the manager; another display type here would be undefined
        // behaviour.
        auto* kind = static_cast<KindDisplay*>(display);
        // Asks for the hardware name whatever the caller wanted, so the answer depends on the
        // display's abilities and not on the request.
        if (kind->getShortName() != String("dd7Display") || kind->getRenderName(true) != String("DirectX7_Render"))
            return nullptr;
        return new HardwareRender(display, this);
    }
    bool isHardware() const override { return true; }
    String getName() const override { return String("DirectX7_Render"); }
    int attempts = 0;
};

class RenderManagerTest : public ::testing::Test {
protected:
    void SetUp() override { renderManager().resetForTests(); }
    void TearDown() override {
        // The callback is set on the class, not on one manager object, so it is cleared here to
        // keep the next test's create() from installing the fake device.
        RenderManager::setDirectX7RenderInit(nullptr);
        renderManager().resetForTests();
    }
    static std::vector<String> names() {
        std::vector<RenderDevice*> devices;
        renderManager().listDevices(devices);
        std::vector<String> out;
        for (RenderDevice* d : devices) out.push_back(d->getName());
        return out;
    }
};

HardwareDevice* installedHardware = nullptr;
bool installHardware(RenderManager& manager) {
    // This reference ends when the function returns; the one that addDevice takes keeps the device
    // alive, so the raw pointer is good only while the manager holds the device.
    Ref<HardwareDevice> device = makeRef<HardwareDevice>();
    installedHardware = device.get();
    manager.addDevice(device.get());
    return true;
}

TEST_F(RenderManagerTest, createRegistersSoftwareAloneUntilTheDirect3DRendererIsInstalledAndWhitensTheCornerLights) {
    // Starts from a colour other than white, so the check after create() proves that create() set
    // the lights.
    Render::setDefaultCornerLights(ColorVector(0.1f, 0.2f, 0.3f));
    testsupport::WarningCapture warnings;
    ASSERT_TRUE(renderManager().create());
    EXPECT_EQ(names(), std::vector<String>{String("software")});
    EXPECT_EQ(warnings.count(), 0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Render::defaultCornerLights()[i], ColorVector::white);
    renderManager().destroy();
    EXPECT_EQ(renderManager().objectCount(), 0u) << "a later create registers the devices once";

    RenderManager::setDirectX7RenderInit(installHardware);
    ASSERT_TRUE(renderManager().create());
    // The hardware device is listed ahead of the software one.
    EXPECT_EQ(names(), (std::vector<String>{String("DirectX7_Render"), String("software")}));

    renderManager().destroy();
    // A callback that reports failure costs one warning, yet create() still succeeds. The capture
    // covers the whole test, so a count of 1 also shows that the two earlier calls gave none.
    RenderManager::setDirectX7RenderInit([](RenderManager&) { return false; });
    ASSERT_TRUE(renderManager().create());
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("Could not create a DirectX7RenderDevice onCreate()"));
}

TEST_F(RenderManagerTest, eachDisplayGetsTheRenderThatSuitsIt) {
    RenderManager::setDirectX7RenderInit(installHardware);
    ASSERT_TRUE(renderManager().create());
    struct Case {
        const char* shortName;
        bool directDraw7;
        bool d3d;
        bool hardware;
        bool wantHardware;
    };
    // Hardware wins in one case alone: a DirectDraw 7 display with Direct3D and a hardware
    // request. The last case makes the same request without Direct3D and must fall back to
    // software.
    const Case cases[] = {
        {"GDI Display", false, false, false, false}, {"GDI Display", false, false, true, false},
        {"ddDisplay", false, false, false, false},   {"ddDisplay", false, false, true, false},
        {"dd7Display", true, true, true, true},      {"dd7Display", true, true, false, false},
        {"dd7Display", true, false, true, false},
    };
    for (const Case& c : cases) {
        Ref<KindDisplay> display = makeRef<KindDisplay>(c.shortName, c.directDraw7, c.d3d);
        Ref<Render> render = renderManager().createRender(display.get(), c.hardware);
        ASSERT_TRUE(render) << c.shortName;
        EXPECT_EQ(dynamic_cast<HardwareRender*>(render.get()) != nullptr, c.wantHardware)
            << c.shortName << " hardware " << c.hardware;
        EXPECT_EQ(render->device()->getName(), String(c.wantHardware ? "DirectX7_Render" : "software"));
    }
}

TEST_F(RenderManagerTest, aNullDisplayOrNoWorkingDeviceGivesNoRender) {
    ASSERT_TRUE(renderManager().create());
    EXPECT_FALSE(renderManager().createRender(nullptr, false));
    Ref<KindDisplay> display = makeRef<KindDisplay>("GDI Display", false, false);
    // No hardware device was installed, so with software switched off no device is left that can
    // make a render, and the result is null.
    RenderManager::setSoftwareRenderAvailableForTests(false);
    EXPECT_FALSE(renderManager().createRender(display.get(), false));
}

TEST_F(RenderManagerTest, removingADeviceAddedTwiceRemovesAndReleasesBoth) {
    Ref<HardwareDevice> device = makeRef<HardwareDevice>();
    renderManager().addDevice(device.get());
    renderManager().addDevice(device.get());
    renderManager().addDevice(nullptr);
    // retain() returns the new count: one reference from makeRef, two from the two adds and this
    // one make 4, while adding null changed nothing. The release() that follows undoes the probe.
    EXPECT_EQ(device->retain(), 4);
    device->release();
    renderManager().removeDevice(device.get());
    EXPECT_EQ(renderManager().objectCount(), 0u);
    // Both of the manager's references are gone, so the test's own plus this probe make 2.
    EXPECT_EQ(device->retain(), 2);
    device->release();
}

TEST(RenderViewTest, centredAndAtOriginViews) {
    SoftwareRender render(nullptr, nullptr);
    render.setViewCentred(Rect(10, 20, 811, 621));
    EXPECT_EQ(render.view(), Rect(10, 20, 811, 621));
    // The view is 801 by 601, and halving with truncation gives 400 and 300. The centre is the
    // top-left plus that half: 10 + 400 and 20 + 300.
    EXPECT_EQ(render.viewOffset(), Point(400, 300));
    EXPECT_EQ(render.viewCentre(), Point(410, 320));
    render.setViewAtOrigin(Rect(10, 20, 811, 621));
    // An origin view shifts by the negated top-left, so map point (10, 20) lands on pixel (0, 0).
    EXPECT_EQ(render.viewOffset(), Point(-10, -20));
    EXPECT_EQ(render.viewCentre(), Point(0, 0));
    // Extreme rectangles neither overflow nor trap.
    render.setViewCentred(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
    // The full range is 4294967295 wide, which does not fit in 32 bits, but its truncated half is
    // exactly INT32_MAX.
    EXPECT_EQ(render.viewOffset(), Point(INT32_MAX, INT32_MAX));
    render.setViewAtOrigin(Rect(INT32_MIN, 0, 0, 0));
    // Negating INT32_MIN gives 2147483648, one more than fits, so the offset is held at INT32_MAX.
    EXPECT_EQ(render.viewOffset().x, INT32_MAX);
}

TEST(RenderViewTest, aSoftwareRenderStartsWithTheScreenAsItsView) {
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    // Declared before the render, so it is destroyed after the render that was created from it.
    SoftwareRenderDevice device;
    Ref<Render> render = Ref<Render>::adopt(device.createRender(display.get()));
    ASSERT_TRUE(render);
    EXPECT_EQ(render->view(), Rect(0, 0, 800, 600));
    EXPECT_EQ(render->viewOffset(), Point());
    EXPECT_EQ(render->className(), String("Render"));
    EXPECT_EQ(device.className(), String("RenderDevice"));
    EXPECT_FALSE(device.isHardware());
    display->destroy();
}

}  // namespace
