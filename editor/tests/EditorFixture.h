#pragma once
// What the level editor's tests share: the toolkit's scripted dialog loop
// (each step runs at the start of a frame of the innermost modal loop), a
// World of the editor's own that it may recreate, the C drive in a temporary
// folder and a search path whose first folder takes the writes, with the
// starter data behind it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/Options.h"
#include "common/WQELStatus.h"
#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapViewOptions.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/World.h"
#include "platform/window/Window.h"
#include "tests/support/TempDrive.h"
#include "tests/support/gui/ScreenDriver.h"

namespace editortest {

class EditorTest : public dialogtest::DialogTest {
protected:
    EditorTest() : previousWorld_(theWorld) {
        // The frame's layout is checked at 800 x 600, and clicks reach only what is on screen.
        manager.closeDisplay();
        EXPECT_TRUE(display->setMode(800, 600, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
        // Loads and saves run a frame of the script loop by the clock: a frozen
        // clock leaves only the deterministic frame of a finished load.
        WQELStatus::setClockForTests([] { return std::int64_t{0}; });
        registerEntityClasses();
        // The tool windows' icons are read as the program reads them.
        imageFormatManager().addStandardDevices();
        theWorld = new World();
        theWorld->reset();
        std::filesystem::create_directories(drive.path() / "data" / "missions");
        fileManager().setSearchPath(String((dataFolder().string() + ";" + QEL_STARTER_DATA).c_str()));
        previousOpener_ = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        holder = new WWindow(manager.root(), Rect(0, 0, 800, 600));
    }
    ~EditorTest() override {
        delete holder;
        manager.flushDeletes();
        delete theWorld;
        theWorld = previousWorld_;
        Dictionary::setFileOpener(previousOpener_);
        fileManager().resetForTests();
        editorstate::resetForTests();
        MapEditorHooks::resetForTests();
        MapViewOptions::resetForTests();
        MapDrawOptions::resetForTests();
        Options::resetForTests();
        WQELStatus::setClockForTests(nullptr);
    }

    std::filesystem::path dataFolder() const { return drive.path() / "data"; }

    /// The frame on the 800 x 600 holder; leaving counts in leaves.
    WEditorMain* openFrame() {
        frame = new WEditorMain(holder, [this] { ++leaves; });
        flushEvents();
        return frame;
    }
    static void flushEvents() {
        while (eventManager()._flushEvents()) {
        }
    }

    /// The file dialog on top takes the name in its folder and confirms.
    void chooseFile(const std::string& name) {
        auto* dialog = guidrive::findWindow<WFileDialog>(*manager.root());
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        // A click in the box selects what it holds: the typing replaces it.
        ASSERT_TRUE(driver.click(*dialog->nameBox())) << "the name box lies under another window";
        driver.type(name);
        driver.pressKey(platform::vk::kReturn);
    }
    /// The message box on top is answered with the button of the flag.
    void answerBox(std::int32_t flag) {
        auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
        ASSERT_NE(box, nullptr) << "no message box";
        std::int32_t index = 0;
        for (std::int32_t bit = 1; bit < flag; bit <<= 1) index += (askedFlags & bit) != 0 ? 1 : 0;
        ASSERT_LT(static_cast<std::size_t>(index), box->buttons().size());
        EXPECT_TRUE(driver.click(*box->buttons()[static_cast<std::size_t>(index)]))
            << "the button lies under another window";
    }
    /// Closes whatever modal window is on top, noting its title.
    void closeTop(std::int32_t result) {
        WWindow* top = manager.topModal();
        ASSERT_NE(top, nullptr);
        shownTitles.push_back(dialogtest::text(top->text()));
        top->close(result);
    }
    /// Whether the whole window shows: it and every window it lies in visible, none clipping it.
    static bool wholeOnScreen(const WWindow* window) {
        const Point origin = window->screenOrigin();
        for (const WWindow* w = window; w != nullptr; w = w->parent()) {
            if (!w->isVisible()) return false;
            const Point at = w->screenOrigin();
            if (origin.x < at.x || origin.y < at.y || origin.x + window->width() > at.x + w->width() ||
                origin.y + window->height() > at.y + w->height())
                return false;
        }
        return true;
    }
    std::string fileBytes(const std::string& relative) const {
        std::ifstream in(dataFolder() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    /// The buttons "Save Changes?" offers.
    static constexpr std::int32_t askedFlags = DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel;

    testsupport::TempDrive drive;
    guidrive::ScreenDriver driver{manager};
    WWindow* holder = nullptr;
    WEditorMain* frame = nullptr;
    int leaves = 0;
    std::vector<std::string> shownTitles;

private:
    World* previousWorld_;
    Dictionary::FileOpener previousOpener_;
};

}  // namespace editortest
