#pragma once
// A DirectDraw 7 display with a Direct3D device (Z buffer and all) on the
// headless surface machine, for the Direct3D renderer's tests.

#include <gtest/gtest.h>

#include <vector>

#include "engine/display/directx7/DD7Display.h"
#include "engine/display/directx7/DD7RenderList.h"
#include "engine/display/tests/DisplayFixture.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"

namespace dx7test {

class HardwareDisplayTest : public displaytest::DisplayFixture {
protected:
    void SetUp() override {
        dd7draw::resetForTests();
        displayManager().setChoice({true, false, false, true});
        enumerateDD7Devices(displayManager());
        std::vector<DisplayDevice*> devices;
        displayManager().listDevices(devices);
        for (DisplayDevice* d : devices) {
            if (d->isHardware()) device = static_cast<DD7DisplayDevice*>(d);
        }
        ASSERT_NE(device, nullptr);
        display = makeRef<DD7Display>(device);
        ASSERT_TRUE(display->setMode(640, 480, 32)) << display->failureCode();
        ASSERT_NE(display->d3dDevice(), nullptr);
    }
    void TearDown() override {
        if (dataOpen_) {
            imageFormatManager().resetForTests();
            fileManager().resetForTests();
            dataOpen_ = false;
        }
        display.reset();
        dd7draw::resetForTests();
    }

    /// Opens the file manager over the folder and an image format manager
    /// over it; TearDown closes both.
    void openData(const String& searchPath) {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(searchPath);
        imageFormatManager().create();
        dataOpen_ = true;
    }

    /// A texture of the size, every pixel the colour.
    Ref<DD7Texture> solidTexture(std::int32_t width, std::int32_t height, std::uint32_t colour) {
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, colour);
        return display->buildTexture(pixels.data(), width, width, height, textureBuild::kFullSize);
    }
    /// The trace lines that draw.
    std::vector<std::string> draws() const {
        std::vector<std::string> out;
        for (const std::string& line : display->d3dDevice()->trace()) {
            if (line.rfind("draw", 0) == 0) out.push_back(line);
        }
        return out;
    }

    DD7DisplayDevice* device = nullptr;
    Ref<DD7Display> display;

private:
    bool dataOpen_ = false;
};

}  // namespace dx7test
