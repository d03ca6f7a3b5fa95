// The level editor's Man Group mode in the running program on a private X
// server: its six buttons show their labels, and "New Group" answered through
// the keyboard adds the group's row. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorState.h"
#include "editor/LevelEditor.h"
#include "editor/WEditorGroupWindow.h"
#include "editor/WEditorMain.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/TimeManager.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

// A copied snapshot of one button, so the user thread can work with its label and place without
// touching window objects that belong to the program's thread.
struct GroupButtonSeen {
    std::string label;
    // In frame coordinates, the same ones a shot is read with; the pointer needs them enlarged.
    Rect screen;
    // True only if the button and the group window around it are both visible.
    bool visible = false;
};

/// On the program's thread: opens Man Group mode when asked, notes its
/// buttons, whether the name box is up and the list's rows; leaves once looked.
class GroupModeWalker : public EventHandler {
public:
    // Called every 100 ms by the timer in the test body. The user thread steers it through the
    // atomic flags, and the two lists change hands under the mutex.
    void onTimer(Event* event) {
        (void)event;
        WEditorMain* frame = editorstate::editorMain;
        if (frame == nullptr || manager == nullptr) return;
        WEditorGroupWindow* window = frame->manGroupWindow();
        // Runs once. The flag is set after the buttons are stored, so a thread that sees it set
        // finds the list filled.
        if (wanted && !shown) {
            frame->setMode(ManGroupMode);
            std::vector<GroupButtonSeen> seen;
            for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
                if (auto* button = dynamic_cast<WButton*>(child)) {
                    const Point origin = button->screenOrigin();
                    seen.push_back({std::string(button->label().c_str()),
                                    Rect(origin.x, origin.y, origin.x + button->width(), origin.y + button->height()),
                                    button->isVisible() && window->isVisible()});
                }
            }
            const std::lock_guard<std::mutex> lock(mutex);
            buttons = seen;
            shown = true;
        }
        // Refreshed on every tick, unlike the one-time flag above, so it drops back to false when
        // the box closes.
        nameBoxUp = dynamic_cast<WInputBox*>(manager->topModal()) != nullptr;
        {
            // Built before taking the lock, which is then held only for the copy.
            std::vector<std::string> now;
            for (WListItem* item : window->groupList()->items())
                now.emplace_back(static_cast<WStdItem*>(item)->itemText().c_str());
            const std::lock_guard<std::mutex> lock(mutex);
            rows = now;
        }
        if (!looked) return;
        // The new group is unsaved work: "Save Changes?" is answered No.
        if (WWindow* top = manager->topModal(); top != nullptr && top != frame) {
            // Closing takes several ticks: one asks the frame to close, a later one finds the
            // question on top and answers it, and the return leaves the next attempt to a tick
            // with no box in the way.
            top->close(DialogResult::kNo);
            return;
        }
        frame->tryClose(16);
    }
    std::atomic<bool> wanted{false};
    std::atomic<bool> shown{false};
    std::atomic<bool> nameBoxUp{false};
    std::atomic<bool> looked{false};
    std::mutex mutex;
    std::vector<GroupButtonSeen> buttons;
    std::vector<std::string> rows;
    WWindowManager* manager = nullptr;
};

class LevelEditorGroupSmokeTest : public apptest::AppFixture {};

TEST_F(LevelEditorGroupSmokeTest, manGroupModeShowsItsSixButtonsAndNewGroupAddsItsRow) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    GroupModeWalker walker;
    // The manager is set before the timer starts because the handler does nothing without it. The
    // timer is a local here, so it ticks only until this function returns.
    setFrontEndForTests([&](WWindowManager* manager) {
        walker.manager = manager;
        leveleditor::registerLevelEditor({[manager] { return manager->root(); }, [] {}});
        RepeatTimer tick(EventCallback(&walker, &GroupModeWalker::onTimer));
        tick.start(100, true);
        Client client;
        client.start(Client::EditorMode);
        clientScreenFactories() = ClientScreenFactories{};
    });

    std::vector<std::pair<std::string, int>> labelInk;
    bool nameBoxSeen = false;
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        // Gives up after 600 waits of 50 ms, about 30 seconds, or when the program ends. It
        // reports nothing, so a timeout shows up in the expectations after the run.
        const auto waitUntil = [&](const auto& done) {
            for (int wait = 0; wait < 600 && !ended && !done(); ++wait) platform::sleepMs(50);
        };
        walker.wanted = true;
        waitUntil([&] { return walker.shown.load(); });
        platform::sleepMs(500);
        std::vector<GroupButtonSeen> buttons;
        {
            const std::lock_guard<std::mutex> lock(walker.mutex);
            buttons = walker.buttons;
        }
        screenprobe::FittedShot shot;
        Rect newGroup;
        if (shot.take()) {
            for (const GroupButtonSeen& button : buttons) {
                int ink = 0;
                // The bound of 600 keeps the reads inside the height of the frame.
                for (int y = button.screen.top; y < button.screen.bottom && y < 600; ++y)
                    for (int x = button.screen.left; x < button.screen.right; ++x)
                        ink += screenprobe::isOutline(shot.at(x, y)) ? 1 : 0;
                // The prefix makes a hidden button fail the comparison of labels below.
                labelInk.emplace_back(button.visible ? button.label : "(hidden) " + button.label, ink);
                if (button.label == "New Group") newGroup = button.screen;
            }
        }
        // Scales the button's centre from frame to screen pixels: edges 10 and 190 give 100, then
        // 100 * 128 / 100 = 128. Multiplying first matters, as 128 / 100 alone is 1 in integers.
        platform::xtest::movePointer((newGroup.left + newGroup.right) / 2 * 128 / 100,
                                     (newGroup.top + newGroup.bottom) / 2 * 128 / 100);
        platform::xtest::clickButton(1);
        waitUntil([&] { return walker.nameBoxUp.load(); });
        nameBoxSeen = walker.nameBoxUp;
        platform::sleepMs(300);
        // X key symbols of Latin letters equal their character codes, so each letter can be passed
        // directly.
        for (const char c : std::string("roof")) platform::xtest::pressKey(static_cast<unsigned long>(c));
        platform::xtest::pressKey(0xFF0D);  // Return
        waitUntil([&] {
            const std::lock_guard<std::mutex> lock(walker.mutex);
            return !walker.rows.empty();
        });
        walker.looked = true;
        programrun::waitForEnd(ended);
    });

    const std::vector<std::string> expected{"Add Selected Tiles To Group",
                                            "Remove Selected From Group",
                                            "Select Tiles In Current Group",
                                            "Enabled All Groups",
                                            "New Group",
                                            "Delete Group"};
    std::vector<std::string> labels;
    for (const auto& [label, ink] : labelInk) {
        labels.push_back(label);
        EXPECT_GT(ink, 10) << label << ": its label drawn";
    }
    // Also checks the order, which is that of the window's children. If no shot was taken, the
    // list is empty and this fails.
    EXPECT_EQ(labels, expected);
    EXPECT_TRUE(nameBoxSeen) << "\"Group Name\" asked";
    // Read without the lock because the run is over and its timer no longer writes the rows.
    EXPECT_EQ(walker.rows, (std::vector<std::string>{"1(On) roof"}));
}

}  // namespace
