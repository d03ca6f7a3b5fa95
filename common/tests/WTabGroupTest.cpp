// Tab groups: the selected tab's picture is the group's whole face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WTabGroup.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"

namespace {

using controltest::ControlTest;
using widgettest::solidZar;

// Three distinct colours, so one pixel tells which page was drawn, or that nothing covered the
// background.
const Color kFirstPage(200, 0, 0, 255);
const Color kSecondPage(0, 200, 0, 255);
const Color kBehind(1, 2, 3, 255);

// The group sits at (10, 10) and measures 100 by 60, the size of both pages, so a page can cover
// it exactly. Tab rectangles are relative to the group, while the points pressed are not, which is
// why the tests add 10 to each coordinate.
class TabGroupTest : public ControlTest {
protected:
    TabGroupTest() {
        // The observer captures this fixture, so the destructor has to take it out again; left in
        // place, a later sound would write into a destroyed vector.
        controls::setSoundObserverForTests([this](const String& name) { sounds.emplace_back(name.c_str()); });
        files.set("gui/btn/tab_one.zar", solidZar(Point(100, 60), kFirstPage));
        files.set("gui/btn/tab_two.zar", solidZar(Point(100, 60), kSecondPage));
        group = new WTabGroup(&manager, Rect(10, 10, 110, 70));
        first = new WTab(group, Rect(0, 0, 30, 12), receiver.callback(), String("gui/btn/tab_one"), true);
        second = new WTab(group, Rect(30, 0, 60, 12), receiver.callback(), String("gui/btn/tab_two"), false);
    }
    ~TabGroupTest() override { controls::setSoundObserverForTests(nullptr); }

    /// The group drawn over a plain background; the colour at the point.
    Color drawnAt(Point p) {
        // The target has the group's size, so its points are the group's own. The background goes
        // on first, then the group, then each child by hand in a context moved to its corner; a
        // tab that painted anything would show over the page.
        Image32 target(Point(100, 60));
        DrawContext context(&target, Rect(0, 0, 100, 60));
        target.rect(Rect(0, 0, 100, 60), kBehind, true, nullptr);
        group->draw(context);
        for (WWindow* child = group->firstChild(); child != nullptr; child = child->next()) {
            const auto at = context.createOffset(child->topLeft());
            child->draw(*at);
        }
        return target.getPixel(p);
    }

    std::vector<std::string> sounds;
    WTabGroup* group;
    WTab* first;
    WTab* second;
};

TEST_F(TabGroupTest, theSelectedTabsPageFillsTheGroupAndTheTabsDrawNothing) {
    EXPECT_EQ(group->current(), first) << "a tab built checked is the selected one";
    EXPECT_TRUE(group->isTransparent());
    EXPECT_TRUE(first->isTransparent());
    EXPECT_EQ(drawnAt(Point(5, 5)), kFirstPage) << "over the first tab too";
    EXPECT_EQ(drawnAt(Point(99, 59)), kFirstPage);
    group->selectCheckBox(second);
    EXPECT_EQ(drawnAt(Point(5, 5)), kSecondPage) << "the group's select draws the new page at (0, 0)";
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());
    // Events still queued are delivered first, so that the empty list means something.
    flush();
    EXPECT_TRUE(receiver.events.empty()) << "selecting from code tells nobody";
}

TEST_F(TabGroupTest, aPressPlaysTheTabSoundAtOnceAndTheReleaseSelects) {
    // (40, 5) within the group lies on the second tab, which spans x 30 to 60 and y 0 to 12.
    press(Point(10 + 40, 10 + 5));
    EXPECT_EQ(sounds, std::vector<std::string>{WTab::kPressSound});
    EXPECT_EQ(group->current(), first) << "not yet";
    release(Point(10 + 40, 10 + 5));
    flush();
    EXPECT_EQ(group->current(), second);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked());
    // Both tabs report to the same receiver and both change state, yet one click makes one event.
    EXPECT_EQ(receiver.of<CheckBoxChangeEvent>().size(), 1u);
    EXPECT_EQ(drawnAt(Point(50, 30)), kSecondPage);

    // A click on the selected tab toggles it off, then the group selects it again.
    click(Point(10 + 40, 10 + 5));
    flush();
    EXPECT_EQ(group->current(), second);
    EXPECT_TRUE(second->isChecked());

    second->setPressSound(String("sound/game/options_tab.wav"));
    sounds.clear();
    press(Point(10 + 10, 10 + 5));
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back(), WTab::kPressSound) << "the other tab keeps its sound";
    release(Point(10 + 10, 10 + 5));
    sounds.clear();
    press(Point(10 + 40, 10 + 5));
    EXPECT_EQ(sounds, std::vector<std::string>{"sound/game/options_tab.wav"});
    release(Point(10 + 40, 10 + 5));
}

TEST_F(TabGroupTest, withoutAPageOrWithAPlainCheckBoxTheScreenBehindShows) {
    // No picture was stored under this name, so the tab has no page to give the group.
    auto* missing = new WTab(group, Rect(60, 0, 80, 12), receiver.callback(), String("gui/btn/no_such_tab"), false);
    EXPECT_EQ(missing->page(), nullptr);
    group->selectCheckBox(missing);
    EXPECT_EQ(drawnAt(Point(50, 30)), kBehind);
    EXPECT_EQ(drawnAt(Point(65, 5)), kBehind) << "the tab itself draws nothing";

    auto* plain = new WCheckBox(group, Rect(80, 40, 100, 60), receiver.callback(), String(), false);
    // (90, 50) within the group is the middle of the plain box, away from the tabs.
    click(Point(10 + 90, 10 + 50));
    flush();
    EXPECT_EQ(group->current(), plain) << "a plain check box can be selected";
    EXPECT_FALSE(missing->isChecked());
    EXPECT_EQ(drawnAt(Point(50, 30)), kBehind) << "and shows no page";
}

}  // namespace
