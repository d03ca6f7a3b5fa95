#pragma once
// The tile tool on a headless screen: drive C a fresh folder whose data/
// folder is the search path (the tool's folder list lives in it), message boxes and file dialogs
// answered by scripted steps, and small tiles built in memory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/stream/BOStream.h"
#include "platform/window/Window.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"
#include "tests/support/gui/ScreenDriver.h"
#include "tile/WTileMain.h"

namespace tiletool {

inline std::string plain(const String& s) { return std::string(s.c_str(), s.length()); }

/// A solid frame of the size, with a palette so that it can be written.
inline Ref<ImageZAR> solidFrame(std::int32_t w, std::int32_t h, std::uint8_t shade) {
    Image32 source{Point(w, h)};
    source.rect(Rect(0, 0, w, h), Color(shade, 60, 90, 255), true, nullptr);
    Ref<ImageZAR> frame = makeRef<ImageZAR>(source, false);
    Ref<Palette> palette = makeRef<Palette>();
    frame->setPalette(palette);
    return frame;
}

/// The bytes of a tile file: the tile, then its frames.
inline std::string tileFileBytes(const Tile& tile, const TileData& data) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        tile.write(out);
        data.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

class TileToolTest : public dialogtest::DialogTest {
protected:
    TileToolTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        // The editors' smallest screen: their dialogs' buttons are clicked only where they show.
        manager.closeDisplay();
        EXPECT_TRUE(display->setMode(800, 600, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().addStandardDevices();
        drive.write("data/tiles/readme.txt", "not a tile");
        fileManager().setSearchPath(String((drive.path() / "data").string().c_str()));
        tool = openTileTool(manager.root(), [this] { ++leaves; });
    }
    ~TileToolTest() override {
        EXPECT_TRUE(loop.script.empty()) << "a scripted answer found no dialog";
        manager.flushDeletes();
        while (WWindow* child = manager.root()->firstChild()) delete child;
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(std::move(previousOpener_));
    }

    /// A tile of the size with one frame, stored under the data's tiles/.
    std::string writeTile(const char* name, std::uint8_t sizeX) {
        Tile tile(TileSize{sizeX, 2, 3}, Point(5, 6), Point(8, 8), 2);
        tile.kind = 1;
        tile.flags = TileFlag::kCover | TileFlag::kNeverPops;
        Ref<TileData> data = makeRef<TileData>();
        Ref<ImageZAR> frame = solidFrame(8, 8, 40);
        data->addFrame(frame.get(), TileFrameOffset{1, 2});
        data->setPalette(frame->palette());
        const std::string bytes = tileFileBytes(tile, *data);
        drive.write(std::string("data/tiles/") + name + ".til", bytes);
        return bytes;
    }
    /// Presses the button of the next message box (1 is the first), keeping its title and text.
    void pressButton(std::int32_t button) {
        then([this, button] { pressButtonStep(button); });
    }
    void pressButtonStep(std::int32_t button) {
        auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
        if (box == nullptr) {
            // Progress windows run frames before the box shows.
            loop.script.push_front([this, button] { pressButtonStep(button); });
            return;
        }
        boxTitles.push_back(plain(box->titleText()->text()));
        ASSERT_GE(button, 1);
        ASSERT_LE(static_cast<std::size_t>(button), box->buttons().size());
        EXPECT_TRUE(driver.click(*box->buttons()[static_cast<std::size_t>(button - 1)]))
            << "the button lies under another window";
    }
    /// Cancels the next file dialog, keeping its title and start folder.
    void cancelFile() {
        then([this] {
            auto* dialog = guidrive::findWindow<WFileDialog>(*manager.root());
            ASSERT_NE(dialog, nullptr) << "no file dialog";
            dialogTitles.push_back(plain(dialog->titleText()->text()));
            dialogFolders.push_back(plain(dialog->currentFolder()));
            EXPECT_TRUE(driver.click(*dialog->cancelButton())) << "Cancel lies under another window";
        });
    }
    /// Types the path into the name box of the next file dialog and takes it
    /// with Enter, as a person does, keeping its title and start folder.
    void choosePath(const std::string& path) {
        then([this, path] {
            auto* dialog = guidrive::findWindow<WFileDialog>(*manager.root());
            ASSERT_NE(dialog, nullptr) << "no file dialog";
            dialogTitles.push_back(plain(dialog->titleText()->text()));
            dialogFolders.push_back(plain(dialog->currentFolder()));
            // A click in the box selects what it holds: the typing replaces it.
            ASSERT_TRUE(driver.click(*dialog->nameBox())) << "the name box lies under another window";
            driver.type(path);
            driver.pressKey(platform::vk::kReturn);
        });
    }
    /// Every warning so far, one after the other.
    std::string warningText() const {
        std::string all;
        for (const std::string& line : warnings.lines()) all += line;
        return all;
    }
    void flushEvents() {
        while (eventManager()._flushEvents()) {
        }
    }

    Dictionary::FileOpener previousOpener_;
    testsupport::TempDrive drive{'C'};
    testsupport::WarningCapture warnings;
    guidrive::ScreenDriver driver{manager};
    WTileMain* tool = nullptr;
    int leaves = 0;
    std::vector<std::string> boxTitles;
    std::vector<std::string> dialogTitles;
    std::vector<std::string> dialogFolders;
};

}  // namespace tiletool
