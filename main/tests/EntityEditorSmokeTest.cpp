// The entity editor in the program's real window on a private X server, over
// the starter data: with the pistol template open the screen shows the
// property rows, the file list's icons and the preview's background, and
// New's class list shows. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/gui/widgets/WToolBar.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "sprite/WSpriteBox.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "sprite/entity_editor/WTypeSelector.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// Frame 20: a grab of the editor; then the class list over it; frame 35: a second grab, then all closes.
class EntityEditorSteps : public WWindow {
public:
    using Grab = std::function<void(int)>;
    EntityEditorSteps(WWindow* parent, WEntityEditor* editor, Grab grab)
        : WWindow(parent, Rect()), editor_(editor), grab_(std::move(grab)) {}
    void tick() override {
        ++frames_;
        if (frames_ == 20) {
            grab_(0);
            selector = new WTypeSelector(editor_);
        } else if (frames_ == 35) {
            grab_(1);
            selector->close(16);
            editor_->close(16);
            close(0);
        }
    }
    WTypeSelector* selector = nullptr;

private:
    WEntityEditor* editor_;
    Grab grab_;
    int frames_ = 0;
};

std::uint32_t entityScreenWord(const ColorVector& colour) {
    const auto channel = [](float v) { return static_cast<std::uint32_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f); };
    return channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

class EntityEditorSmokeTest : public apptest::AppFixture {};

TEST_F(EntityEditorSmokeTest, aStarterTemplateShowsItsRowsTheFileIconsThePreviewAndNewsClassList) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    bool opened = false;
    std::size_t rows = 0, files = 0, classes = 0;
    bool iconLoaded = false;
    std::uint32_t background = 0, panel = 0;
    std::vector<std::uint32_t> grabs[2];
    int width = 0, height = 0;
    setFrontEndForTests([&](WWindowManager* windows) {
        ASSERT_NE(windows, nullptr);
        WEntityEditor* editor = openEntityEditor(windows->root(), [] {});
        editor->listFolder = "entities/items/weapons";
        editor->refreshFileList();
        opened = editor->openTemplate(String("entities/items/weapons/pistol.ent"));
        rows = editor->toolBar()->params().size();
        files = editor->fileList()->items().size();
        iconLoaded = editor->fileIcon() != nullptr;
        background = entityScreenWord(editor->spriteBox()->backgroundColor);
        panel = entityScreenWord(windows->style()->color_panelFace);
        auto* steps = new EntityEditorSteps(windows->root(), editor,
                                            [&](int n) { platform::xtest::screenImage(grabs[n], width, height); });
        editor->execute();
        if (steps->selector != nullptr) classes = steps->selector->classList()->items().size();
    });
    programrun::run(programrun::starterData());

    ASSERT_TRUE(opened);
    EXPECT_GT(rows, 10u);
    EXPECT_EQ(files, 9u) << "the row back up and the starter weapons";
    EXPECT_TRUE(iconLoaded);
    EXPECT_GT(classes, 3u) << "the placeable classes";
    ASSERT_EQ(width, screenprobe::kWidth);
    ASSERT_EQ(height, screenprobe::kHeight);
    // The 800 x 600 screen fills 1024 x 768: editor coordinates times 1.28.
    const auto count = [&](int grab, const Rect& r, const std::function<bool(std::uint32_t)>& test) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += test(grabs[grab][static_cast<std::size_t>(y * 128 / 100) * static_cast<std::size_t>(width) +
                                      static_cast<std::size_t>(x * 128 / 100)])
                         ? 1
                         : 0;
        return n;
    };
    const auto notPanel = [&](std::uint32_t p) { return p != panel; };
    // The preview (360, 30)-(620, 590) in its background colour.
    EXPECT_GT(count(0, Rect(370, 40, 610, 580), [&](std::uint32_t p) { return p == background; }), 240 * 540 / 4);
    // The rows' labels in the toolbar, the icons and names in the file list.
    EXPECT_GT(count(0, Rect(15, 35, 345, 200), notPanel), 300) << "toolbar rows";
    EXPECT_GT(count(0, Rect(632, 52, 650, 190), notPanel), 100) << "file icons";
    // The class list's dialog at (100, 100)-(280, 500) covers the rows in the second grab.
    EXPECT_GT(count(1, Rect(105, 130, 275, 470), [&](std::uint32_t p) { return p != background; }), 1000);
    int changed = 0;
    for (std::size_t i = 0; i < grabs[0].size() && i < grabs[1].size(); ++i) changed += grabs[0][i] != grabs[1][i];
    EXPECT_GT(changed, 180 * 400) << "the Select Type dialog shows";
}

}  // namespace
