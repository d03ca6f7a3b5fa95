// The editors at each screen size, each opened from the title menu as a
// person opens it (its row or its key): the level editor, the campaign
// editor, the entity editor, the sprite editor and the tile tool, their
// frames first.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "main_menu/WMainMenu.h"
#include "platform/window/Window.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::Findings;
using sweep::ScreenSize;

struct Editor {
    const char* name;
    const char* row;   ///< the title menu's row that opens it, or null
    std::uint8_t key;  ///< else the title menu's key
};

const Editor kEditors[] = {
    {"levelEditor", "Level Editor", 0},           {"campaignEditor", "Campaign Editor", 0},
    {"entityEditor", "Entity Editor", 0},         {"spriteEditor", nullptr, platform::vk::kF1 + 3},
    {"tileTool", nullptr, platform::vk::kF1 + 4},
};

class EditorSweep : public sweep::SweepFixture,
                    public testing::WithParamInterface<std::tuple<std::size_t, ScreenSize>> {};

TEST_P(EditorSweep, theEditorsFramePassesTheLayoutCheck) {
    const Editor& editor = kEditors[std::get<0>(GetParam())];
    const ScreenSize size = std::get<1>(GetParam());
    const std::string screen = std::string(editor.name) + " at " + sweep::sizeName(size);
    Findings findings;
    const std::string failure =
        sweep::runProgram(size, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            script.waitFor("the title menu", [&root] { return findWindow<WMainMenu>(root) != nullptr; });
            script.settle();
            script.then([&] {
                if (editor.row != nullptr) {
                    if (!driver.click(editor.row)) findings.missed(screen, "its row takes no click");
                } else {
                    driver.pressKey(editor.key);
                }
            });
            // The entity editor opens on the root over the title menu; the others replace it.
            script.waitFor("the editor to open", [&root] {
                return findWindow<WMainMenu>(root) == nullptr || findWindow<WEntityEditor>(root) != nullptr;
            });
            script.settle(20);
            script.then([&] { findings.check(screen + ", frame", root); });
        });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    sweep::report(findings);
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorSweep,
                         testing::Combine(testing::Range<std::size_t>(0, std::size(kEditors)),
                                          testing::Values(ScreenSize{800, 600}, ScreenSize{1024, 768})),
                         [](const testing::TestParamInfo<std::tuple<std::size_t, ScreenSize>>& info) {
                             return std::string(kEditors[std::get<0>(info.param)].name) + "_" +
                                    sweep::sizeName(std::get<1>(info.param));
                         });

}  // namespace
