// The level editor's "Make picture" in the running program on a private X
// server: the starter skirmish level, opened from a folder of its own, is
// drawn by the program's render into a numbered JPEG beside it. Skipped where
// no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "engine/file/File.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/JpegFormat.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/stream/BIStream.h"
#include "engine/time/TimeManager.h"
#include "main/tests/LevelEditorRun.h"
#include "main/tests/ProgramRun.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// Answers the box that says where the picture went, as a person reads it
/// and presses OK: a handler of its own, as the maker's tick is still on the
/// stack under the box.
class BoxReader : public EventHandler {
public:
    void onTimer(Event* event) {
        (void)event;
        WWindow* top = manager == nullptr ? nullptr : manager->topModal();
        if (top != nullptr && top != editorstate::editorMain) {
            seen = true;
            top->close(DialogResult::kOk);
        }
    }
    bool seen = false;
    WWindowManager* manager = nullptr;
};

/// Opens the level and makes its picture once, then leaves the editor.
class PictureMaker : public EventHandler {
public:
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr || manager == nullptr) return;
        if (!done) {
            done = true;
            loaded = frame->loadMission(String("missions/skirmish.mis"), false);
            if (!loaded) return;
            reader.manager = manager;
            readerTick.start(100, true);
            frame->makePicture(nullptr);
            readerTick.stop();
            return;
        }
        if (WWindow* top = manager->topModal(); top != nullptr && top != frame) {
            top->close(DialogResult::kNo);
            return;
        }
        frame->tryClose(16);
    }
    bool done = false;
    bool loaded = false;
    WWindowManager* manager = nullptr;
    BoxReader reader;
    RepeatTimer readerTick{EventCallback(&reader, &BoxReader::onTimer)};
};

class LevelEditorToolsSmokeTest : public apptest::AppFixture {};

TEST_F(LevelEditorToolsSmokeTest, makePictureDrawsTheLevelIntoTheNextNumberedPictureBesideIt) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // The level's own folder comes first on the search path and takes the picture.
    const std::filesystem::path levels = drive.path() / "levels";
    std::filesystem::create_directories(levels / "missions");
    std::filesystem::copy_file(std::filesystem::path(QEL_STARTER_DATA) / "missions" / "skirmish.mis",
                               levels / "missions" / "skirmish.mis");
    drive.write("levels/missions/SKIRMISH - 0000.JPG", "taken");

    PictureMaker maker;
    std::set<std::string> written;
    Point size;
    std::set<std::uint32_t> colours;
    editorsmoke::openLevelEditorWith(maker, [&] {
        for (const auto& entry : std::filesystem::directory_iterator(levels / "missions"))
            written.insert(entry.path().filename().string());
        const Ref<File> file = fileManager().openRef(String("missions/skirmish - 0001.jpg"), 1);
        if (!file) return;
        BIStream in(true, file.get());
        const Ref<Image> picture = JpegFormat::create()->read(in);
        if (!picture) return;
        size = Point(picture->width(), picture->height());
        ImageLock lock(*picture);
        if (!lock) return;
        for (std::int32_t y = 0; y < picture->height(); y += 7) {
            for (std::int32_t x = 0; x < picture->width(); x += 7) {
                const Color c = picture->getPixel(Point(x, y));
                colours.insert((std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b);
            }
        }
    });
    const std::string levelPath = levels.string();
    programrun::run({"-path", levelPath.c_str(), "-path", QEL_STARTER_DATA, "-nosound"});

    EXPECT_TRUE(maker.loaded);
    EXPECT_TRUE(maker.reader.seen) << "no box said where the picture went";
    EXPECT_EQ(written, (std::set<std::string>{"skirmish.mis", "SKIRMISH - 0000.JPG", "skirmish - 0001.jpg"}));
    EXPECT_GT(size.x, 800);
    EXPECT_GT(size.y, 400);
    EXPECT_GT(colours.size(), 20u) << "the level's tiles, not an empty picture";
}

}  // namespace
