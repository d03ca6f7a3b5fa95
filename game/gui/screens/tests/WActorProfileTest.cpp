// The developer's AI profile of a character: the rows and graph points of its
// brain's weights, the colours by row, the title, the graph's wrap and the
// Close button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

/// A character whose brain answers what the test sets.
class ProfiledUnit : public worldtest::TestUnit {
public:
    // Appends to the caller's list without clearing it, so whatever the list already holds stays
    // in front.
    void getAIWeights(std::vector<AIWeight>& list) override { list.insert(list.end(), weights.begin(), weights.end()); }
    String getAIStateName() override { return state; }

    std::vector<AIWeight> weights;
    String state;
};

// Opens the profile window on a unit whose weights and state name the test sets. A change to
// either shows only after a refresh, called directly or run by the window's timer on the manual
// clock.
class ActorProfileTest : public gamemaintest::GameMainTest {
protected:
    ActorProfileTest() : style(makeRef<Style>()) {
        style->font_normal = font = new controltest::FakeFont();
        style->color_windowFill = ColorVector(0.0f, 0.0f, 0.0f);
        profiled = worldtest::TestUnit::create<ProfiledUnit>(Vector3(30.0f, 0.0f, 30.0f));
        profiled->displayName = String("Vera");
        profiled->state = String("Attack");
        // The profiled character is chosen through state shared outside the window, so the
        // destructor resets it to keep it from reaching the next test.
        developerClickModes().profiledActor = profiled->getHandle();
        profile = new WActorProfile(main);
    }
    ~ActorProfileTest() override { developerClickModes().profiledActor = EntityHandle(); }

    // Replaces all weights and names them by position: w0, w1 and so on. The window keeps its old
    // rows until the next refresh.
    void setWeights(const std::vector<float>& values) {
        profiled->weights.clear();
        for (std::size_t i = 0; i < values.size(); ++i)
            profiled->weights.push_back(AIWeight{String(("w" + std::to_string(i)).c_str()), values[i]});
    }
    WActorProfileItem& row(std::size_t i) { return *dynamic_cast<WActorProfileItem*>(profile->list->items().at(i)); }
    /// The row drawn 220 x 12 into a fresh picture.
    std::unique_ptr<Image32> drawRow(WActorProfileItem& item) {
        // The row is drawn by itself, outside the list, so it needs its style and size set here
        // first.
        item.setStyle(style.get());
        item.setSize(Point(220, WActorProfileItem::kHeight));
        auto picture = std::make_unique<Image32>(Point(220, WActorProfileItem::kHeight));
        DrawContext context(picture.get(), Rect(0, 0, 220, WActorProfileItem::kHeight));
        // Cleared so that the recorded texts belong to this row alone and can be looked up by
        // position.
        font->drawn.clear();
        item.draw(context);
        return picture;
    }
    /// The rows of one graph column that are not black.
    std::vector<std::int32_t> pointsIn(std::int32_t column) const {
        // Listed from the top down. An empty result means that the column is wholly black.
        std::vector<std::int32_t> rows;
        for (std::int32_t y = 0; y < profile->graph->height(); ++y)
            if (profile->graph->getPixel(Point(column, y)) != Color(0, 0, 0, 255)) rows.push_back(y);
        return rows;
    }

    // Members are constructed before the constructor's body runs, so this clock is in place when
    // the profile window is created there.
    controltest::ManualTicks ticks;
    Ref<Style> style;
    controltest::FakeFont* font = nullptr;
    ProfiledUnit* profiled = nullptr;
    WActorProfile* profile = nullptr;
};

TEST_F(ActorProfileTest, eachWeightShowsItsPercentAndBarAndOnePointInsideTheGraph) {
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float weight;
        const char* text;
        bool fullBar;
        bool emptyBar;
        std::vector<std::int32_t> points;  // rows of the graph column
    };
    // A point lies at 130 - 130 * weight in a graph 130 high: 1.0 gives row 0 and 0.5 gives row
    // 65, while 0 gives row 130, one past the last row, so nothing is drawn.
    const std::vector<Case> cases = {
        {"all", 1.0f, "100%", true, false, {0}},
        {"none: its point falls below the graph", 0.0f, "0%", false, true, {}},
        {"half", 0.5f, "50%", false, false, {65}},
        {"above one counts as one", 1.5f, "100%", true, false, {0}},
        {"not a number counts as none", notANumber, "0%", false, true, {}},
        {"below zero counts as none", -0.25f, "0%", false, true, {}},
    };
    EXPECT_EQ(profile->graph->width(), 191);
    EXPECT_EQ(profile->graph->height(), 130);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setWeights({c.weight});
        // Read before the refresh, which draws into this column and then moves on to the next.
        // Each case therefore gets a column of its own.
        const std::int32_t column = profile->column;
        profile->refresh();
        EXPECT_EQ(pointsIn(column), c.points);
        ASSERT_EQ(profile->list->items().size(), 1u);
        const std::unique_ptr<Image32> picture = drawRow(row(0));
        const Color bar = Style::toColor(WActorProfile::rowColour(0));
        // The row draws its percentage first and its name second.
        EXPECT_EQ(font->drawn.at(0).text, c.text);
        EXPECT_EQ(font->drawn.at(1).text, "w0");
        // The far right pixel has the bar's colour only when the bar is full, and the far left one
        // lacks it only when the bar is empty.
        EXPECT_EQ(picture->getPixel(Point(219, 6)) == bar, c.fullBar);
        EXPECT_EQ(picture->getPixel(Point(0, 6)) != bar, c.emptyBar);
        if (!c.fullBar && !c.emptyBar) {
            // Half of 220 is 110, so x 109 is still bar and x 111 is past it; the edge pixel
            // itself is not tested.
            EXPECT_EQ(picture->getPixel(Point(109, 6)), bar);
            EXPECT_NE(picture->getPixel(Point(111, 6)), bar);
        }
        // Even a full bar leaves the row's top line in the window's fill colour.
        EXPECT_EQ(picture->getPixel(Point(219, 0)), Style::toColor(style->color_windowFill));
    }
}

TEST_F(ActorProfileTest, everyRowsTextsStandOutFromItsFullBarLightOrDark) {
    // The lightened rows' bars are as light as the ink: only a dark pass under
    // the ink lets their texts read.
    const auto lightness = [](const ColorVector& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; };
    // Full weights stretch each bar under the whole row, so both texts are measured against the
    // bar's colour. Fourteen rows cover the dark, light and grey ones.
    std::vector<float> values(14, 1.0f);
    setWeights(values);
    profile->refresh();
    ASSERT_EQ(profile->list->items().size(), 14u);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        drawRow(row(i));
        const float bar = lightness(row(i).colour);
        for (const std::string& text : {std::string("100%"), "w" + std::to_string(i)}) {
            SCOPED_TRACE(text);
            // A text may be drawn in several passes, and the one that differs most from the bar
            // counts. A text that was not drawn at all stays at 0 and fails too.
            float contrast = 0.0f;
            for (const controltest::FakeFont::Drawn& drawn : font->drawn)
                if (drawn.text == text) contrast = std::max(contrast, std::fabs(lightness(drawn.colour) - bar));
            EXPECT_GE(contrast, 0.35f);
        }
    }
}

TEST_F(ActorProfileTest, twelveRowsTakeTheDarkenedThenLightenedColoursAndTheRestAreGreyInTheListAndOnTheGraph) {
    std::vector<float> values;
    // Sixteenths are exact in a float and put the points about 8 rows apart, so no point covers
    // another in the column they share.
    for (int i = 0; i < 14; ++i) values.push_back(static_cast<float>(i + 1) / 16.0f);
    setWeights(values);
    profile->refresh();
    ASSERT_EQ(profile->list->items().size(), 14u);
    const ColorVector grey(0.5f, 0.5f, 0.5f);
    const std::vector<ColorVector> expected = {ColorVector(1.0f, 0.0f, 0.0f).brightened(-0.5f),
                                               ColorVector(1.0f, 1.0f, 0.0f).brightened(-0.5f),
                                               ColorVector(0.0f, 1.0f, 0.0f).brightened(-0.5f),
                                               ColorVector(0.0f, 1.0f, 1.0f).brightened(-0.5f),
                                               ColorVector(0.0f, 0.0f, 1.0f).brightened(-0.5f),
                                               ColorVector(1.0f, 0.0f, 1.0f).brightened(-0.5f),
                                               ColorVector(1.0f, 0.0f, 0.0f).brightened(0.5f),
                                               ColorVector(1.0f, 1.0f, 0.0f).brightened(0.5f),
                                               ColorVector(0.0f, 1.0f, 0.0f).brightened(0.5f),
                                               ColorVector(0.0f, 1.0f, 1.0f).brightened(0.5f),
                                               ColorVector(0.0f, 0.0f, 1.0f).brightened(0.5f),
                                               ColorVector(1.0f, 0.0f, 1.0f).brightened(0.5f),
                                               grey,
                                               grey};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row(i).colour, expected[i]);
        // The cast drops the fraction: the first weight, 1/16, gives 121.875 and so row 121; the
        // last, 14/16, gives 16.25 and so row 16.
        const auto y = static_cast<std::int32_t>(130.0f - 130.0f * values[i]);
        EXPECT_EQ(profile->graph->getPixel(Point(0, y)), Style::toColor(expected[i]));
    }
}

TEST_F(ActorProfileTest, theTitleNamesTheCharacterAndItsStateAndAnUnsetOneShowsNothing) {
    // Two rows are filled in first, so the empty lists below show that a refresh removes old rows.
    setWeights({0.5f, 0.25f});
    profile->refresh();
    EXPECT_EQ(profile->text(), "Vera [Attack]");
    EXPECT_EQ(profile->list->items().size(), 2u);

    struct Case {
        const char* what;
        EntityHandle actor;
    };
    worldtest::TestUnit* plain = worldtest::TestUnit::create(Vector3(5.0f, 0.0f, 5.0f));
    // The handle is copied while the unit still exists; after the deletion it names nothing. That
    // case comes last because it removes the unit for good.
    EntityHandle gone = profiled->getHandle();
    const std::vector<Case> cases = {
        {"not set", EntityHandle()},
        {"an entity without a brain", plain->getHandle()},
        {"gone from the World", gone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.actor == gone) {
            world->queueEntityDeletion(gone);
            // A queued deletion is carried out only by this flush, so without it the refresh could
            // still find the unit.
            world->flushDeletedEntities();
        }
        developerClickModes().profiledActor = c.actor;
        profile->refresh();
        const std::string title = profile->text().c_str();
        // Only the ending is compared, since the name in front of the empty brackets differs
        // between the cases.
        EXPECT_EQ(title.substr(title.size() - 2), "[]");
        EXPECT_TRUE(profile->list->items().empty());
    }
}

TEST_F(ActorProfileTest, withNobodyProfiledTheTitleSaysSoAndTheGraphIsDarkBesideItsCursor) {
    developerClickModes().profiledActor = EntityHandle();
    // Three refreshes draw columns 0 to 2 and leave the next column at 3, so columns 3 and 4 are
    // expected to be light.
    for (int refresh = 0; refresh < 3; ++refresh) profile->refresh();
    EXPECT_EQ(profile->text(), "No character []");
    EXPECT_TRUE(profile->list->items().empty());
    // Only the cursor is light: the column to draw next, which the last cursor
    // lit, and the one ahead of it.
    std::vector<std::int32_t> lightColumns;
    for (std::int32_t x = 0; x < profile->graph->width(); ++x) {
        // One row is enough to find the cursor, because without weights there are no points that
        // could light it.
        if (profile->graph->getPixel(Point(x, 20)) != Color(0, 0, 0, 255)) lightColumns.push_back(x);
    }
    EXPECT_EQ(lightColumns, (std::vector<std::int32_t>{profile->column, profile->column + 1}));
}

TEST_F(ActorProfileTest, theGraphMovesOneColumnEvery500MsBehindAWhiteCursorAndWrapsAfter191) {
    setWeights({1.0f});
    // A repeat timer fires at the first poll past its due time and counts its next period from there.
    std::uint32_t now = 0;
    const auto wait = [&](std::uint32_t ms) {
        now += ms;
        ticks.runTo(now);
        flush();
    };
    wait(500);
    EXPECT_EQ(profile->column, 0) << "the first refresh is due 500 ms after the opening";
    wait(1);
    EXPECT_EQ(profile->column, 1);
    EXPECT_EQ(profile->text(), "Vera [Attack]");
    // Row 50 is clear of the weight's own point, which is at row 0 for a weight of 1.
    EXPECT_EQ(profile->graph->getPixel(Point(2, 50)), Color(255, 255, 255, 255)) << "the cursor";
    // The first refresh ran at 501, so the next is due at 1001: nothing happens at 1000, and the
    // poll at 1002 runs it.
    wait(499);
    EXPECT_EQ(profile->column, 1);
    wait(2);
    EXPECT_EQ(profile->column, 2);
    // Each wait is one past the period, so it brings exactly one refresh.
    for (int refresh = 3; refresh <= 191; ++refresh) wait(501);
    // The column now equals the graph's width; the return to 0 happens only when the next refresh
    // starts.
    EXPECT_EQ(profile->column, 191);
    EXPECT_EQ(pointsIn(190), std::vector<std::int32_t>{0});
    wait(501);
    EXPECT_EQ(profile->column, 1) << "the 192nd refresh draws column 0 again";
    EXPECT_EQ(pointsIn(0), std::vector<std::int32_t>{0});
}

TEST_F(ActorProfileTest, closeClosesTheDialogAndItsTimerLeavesTheList) {
    // Counted with the dialog open, so its own timer is included. The check after the close
    // compares against this number because other windows may have timers too.
    const std::size_t before = timeManager().repeatEntryCount();
    EXPECT_GE(before, 1u);
    EXPECT_EQ(profile->parent(), main);
    // The window is 430 x 160, centred on the 800 x 600 screen, which puts its corners at (185,
    // 220) and (615, 380).
    EXPECT_EQ(profile->rect(), Rect((800 - 430) / 2, (600 - 160) / 2, (800 - 430) / 2 + 430, (600 - 160) / 2 + 160));
    const Point origin = profile->screenOrigin();
    click(Point(origin.x + 395, origin.y + 10));
    flush();
    EXPECT_EQ(profile->parent(), nullptr);
    EXPECT_EQ(profile->result(), 16);
    EXPECT_EQ(timeManager().repeatEntryCount(), before - 1);
    // Ten periods of 500 ms pass, so a timer still running would have moved the column.
    ticks.runTo(5000);
    flush();
    EXPECT_EQ(profile->column, 0) << "no refresh after the close";
}

}  // namespace
