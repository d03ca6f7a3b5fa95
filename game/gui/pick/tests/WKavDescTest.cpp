// The description panel as a player sees it: the picture box and the text
// beside it, the highlight of the entry it describes, and what it draws.
#include <gtest/gtest.h>

#include <string>

#include "common/Language.h"
#include "common/WQELText.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/image/Image32.h"
#include "engine/image/Palette.h"
#include "game/entity/Entity.h"
#include "game/gui/pick/WKavDesc.h"

namespace {

using widgettest::solidZar;

// Differs from both the white target and the red blend of the paint test, so a picture that is
// tinted or not drawn fails the exact pixel comparison there.
const Color kPictureColour(30, 200, 10, 255);

// Joins the laid-out lines with nothing between them, so a text that fits on one line comes back
// unchanged and an empty layout gives an empty string.
std::string shownText(const WTextList& list) {
    std::string text;
    for (const MarkupLine& line : list.markup().lines()) text += line.text.c_str();
    return text;
}

// Puts three keyed entries and the panel side by side on one board, because the panel looks for
// the entry to highlight among its siblings. The keys differ on purpose: alpha has a name,
// description, modifier and picture, beta lacks the modifier and picture, and gamma has just a
// name.
class KavDescTest : public widgettest::WidgetTest {
protected:
    KavDescTest() {
        // The text tables are static and shared between tests, so they are emptied before filling
        // and again in the destructor.
        Language::resetForTests();
        for (const auto& [key, text] :
             std::initializer_list<std::pair<const char*, const char*>>{{"name_alpha", "Alpha"},
                                                                        {"desc_alpha", "About alpha"},
                                                                        {"mod_alpha", "+1"},
                                                                        {"name_beta", "Beta"},
                                                                        {"desc_beta", "About beta"},
                                                                        {"name_gamma", "Gamma"}}) {
            Language::gameTexts.insert(String(key), String(text));
        }
        files.set("gui/kav/alpha.zar", solidZar(Point(100, 60), kPictureColour));
        board = new WWindow(&manager, Rect(0, 0, 300, 300));
        for (const char* key : {"alpha", "beta", "gamma"}) {
            auto* entry = new WQELSelectText(board, Rect(0, 0, 50, 10), EventCallback(), String(key), 0);
            // This name is what entry() compares; it is set apart from the key handed to the
            // constructor.
            entry->name = key;
        }
        panel = new WKavDesc(board, Point(5, 5));
    }
    ~KavDescTest() override { Language::resetForTests(); }

    // Looks the entry up afresh on each call, so a test can delete one and still find the others.
    // The cast skips the panel, which is also a child of the board. Returns null when no entry has
    // the key.
    WQELSelectText* entry(const char* key) const {
        for (WWindow* child = board->firstChild(); child != nullptr; child = child->next()) {
            auto* text = dynamic_cast<WQELSelectText*>(child);
            if (text != nullptr && text->name == key) return text;
        }
        return nullptr;
    }

    WWindow* board;
    WKavDesc* panel;
};

// The expected widths follow one rule: a shown picture gets its width plus 10, held between 120
// and 170, and a hidden one leaves 50. So 40 gives 50, raised to 120; 130 gives 140; 400 is cut to
// 170. Box and text together make 293 in each case, for example 140 + 153.
TEST_F(KavDescTest, thePictureBoxGrowsWithThePictureBetweenItsLimits) {
    struct Case {
        const char* name;
        int pictureWidth;  ///< 0: the path names no picture
        bool visible;
        std::int32_t box;
        std::int32_t text;
    };
    const Case cases[] = {{"none", 0, false, 50, 243},      {"narrow", 40, true, 120, 173},
                          {"hundred", 100, true, 120, 173}, {"middle", 130, true, 140, 153},
                          {"wide", 160, true, 170, 123},    {"wider than the panel", 400, true, 170, 123}};
    // One panel serves all cases, so each call has to replace the layout the case before it left.
    for (const Case& c : cases) {
        String path;
        if (c.pictureWidth > 0) {
            path = String(("gui/kav/w" + std::to_string(c.pictureWidth)).c_str());
            // The file carries the ".zar" ending, while the path given to the panel does not.
            files.set(std::string(path.c_str()) + ".zar", solidZar(Point(c.pictureWidth, 30), kPictureColour));
        }
        panel->setContents(String("T"), String("D"), String("M"), path);
        EXPECT_EQ(panel->picture->isVisible(), c.visible) << c.name;
        EXPECT_EQ(panel->picture->width(), c.box) << c.name;
        // With the right edge fixed, a wider box grows to the left and takes its room from the
        // text.
        EXPECT_EQ(panel->picture->rect().right, WKavDesc::kWidth) << c.name << ": the box ends at the right edge";
        EXPECT_EQ(panel->description->width(), c.text) << c.name;
        if (c.pictureWidth > 0) {
            EXPECT_EQ(panel->picture->image()->width(), c.pictureWidth) << c.name << ": not scaled";
        }
    }
    // A path the image manager does not find hides the box like an empty one.
    panel->setContents(String("T"), String("D"), String("M"), String("gui/kav/nothing"));
    EXPECT_FALSE(panel->picture->isVisible());
    // The case before left the text at 123, so 243 shows that the layout went back to the one
    // without a picture.
    EXPECT_EQ(panel->description->width(), 243);
}

// Alpha comes first and fills all the parts, so the empty results for gamma and unknown show that
// old contents are cleared, not just that nothing was set.
TEST_F(KavDescTest, aKeyShowsItsTextsAndPictureAndMissingTextsShowEmpty) {
    struct Case {
        const char* key;
        const char* title;
        const char* description;
        const char* modifier;
        bool picture;
    };
    const Case cases[] = {{"alpha", "Alpha", "About alpha", "+1", true},
                          {"gamma", "Gamma", "", "", false},
                          {"unknown", "", "", "", false}};
    for (const Case& c : cases) {
        panel->showKey(String(c.key));
        EXPECT_STREQ(panel->title->text().c_str(), c.title) << c.key;
        EXPECT_EQ(shownText(*panel->description), c.description) << c.key;
        EXPECT_STREQ(panel->modLine->text().c_str(), c.modifier) << c.key;
        EXPECT_EQ(panel->picture->isVisible(), c.picture) << c.key;
    }
}

TEST_F(KavDescTest, selectingAnEntryHighlightsTheSiblingCarryingItsKey) {
    panel->selectEntry(String("alpha"));
    EXPECT_TRUE(entry("alpha")->isHighlighted());
    EXPECT_EQ(panel->highlighted(), entry("alpha"));

    panel->selectEntry(String("beta"));
    EXPECT_FALSE(entry("alpha")->isHighlighted());
    EXPECT_TRUE(entry("beta")->isHighlighted());
    EXPECT_STREQ(panel->title->text().c_str(), "Beta");

    // Someone else moved the highlight; the key already shown changes nothing.
    entry("beta")->setHighlighted(false);
    // Gamma now holds a highlight the panel did not set, which a repeated selection of beta must
    // not disturb.
    entry("gamma")->setHighlighted(true);
    // showKey changes what is displayed but not currentKey(). The next selectEntry therefore finds
    // beta already current and does nothing: the title stays "Alpha" and the highlight stays on
    // gamma.
    panel->showKey(String("alpha"));
    panel->selectEntry(String("beta"));
    EXPECT_FALSE(entry("beta")->isHighlighted());
    EXPECT_TRUE(entry("gamma")->isHighlighted());
    EXPECT_STREQ(panel->title->text().c_str(), "Alpha") << "not shown again";
    EXPECT_STREQ(panel->currentKey().c_str(), "beta");
}

TEST_F(KavDescTest, aKeyNoSiblingCarriesClearsTheHighlightAndStillShowsTheKey) {
    // Gives the key a name but no entry on the board, so the title can change while no sibling
    // matches.
    Language::gameTexts.insert(String("name_loner"), String("Loner"));
    panel->selectEntry(String("alpha"));
    panel->selectEntry(String("loner"));
    EXPECT_FALSE(entry("alpha")->isHighlighted());
    EXPECT_EQ(panel->highlighted(), nullptr);
    EXPECT_STREQ(panel->title->text().c_str(), "Loner");
}

TEST_F(KavDescTest, aHighlightedSiblingThatWasDeletedIsLeftAlone) {
    panel->selectEntry(String("alpha"));
    // Deletes the entry behind the panel's back. highlighted() must then give null, and selecting
    // beta must not touch the deleted entry when it takes the old highlight off.
    delete entry("alpha");
    EXPECT_EQ(panel->highlighted(), nullptr);
    panel->selectEntry(String("beta"));
    EXPECT_TRUE(entry("beta")->isHighlighted());
}

TEST_F(KavDescTest, anEntityShowsItsNameAndDescriptionWithoutPictureOrModifier) {
    Language::itemTexts.insert(String("name_crate"), String("Crate"));
    Language::itemTexts.insert(String("desc_crate"), String("A wooden crate"));
    Entity crate;
    crate.displayName = String("crate");
    Entity named;
    named.displayName = String("crate");
    // A custom name replaces the kind's name and also drops its description, although desc_crate
    // exists for the same displayName.
    named.setCustomName(String("Old Box"));
    struct Case {
        const char* name;
        Entity* entity;
        const char* title;
        const char* description;
    };
    const Case cases[] = {{"a kind", &crate, "Crate", "A wooden crate"},
                          {"a level's own name", &named, "Old Box", ""},
                          {"none", nullptr, "", ""}};
    for (const Case& c : cases) {
        // Fills title, description, modifier and picture before each case, so that the empty
        // values checked below come from showEntity, also when it is given null.
        panel->showKey(String("alpha"));
        panel->showEntity(c.entity);
        EXPECT_STREQ(panel->title->text().c_str(), c.title) << c.name;
        EXPECT_EQ(shownText(*panel->description), c.description) << c.name;
        EXPECT_STREQ(panel->modLine->text().c_str(), "") << c.name;
        EXPECT_FALSE(panel->picture->isVisible()) << c.name;
    }
}

TEST_F(KavDescTest, theRuleIsTranslucentBlackAndThePictureKeepsItsOwnColours) {
    panel->showKey(String("alpha"));
    Ref<Image> picture = imageFormatManager().getImage(String("gui/kav/alpha"), true);
    ASSERT_TRUE(picture);
    ASSERT_NE(picture->palette(), nullptr);
    // A list row left its selection blend on the shared palette.
    picture->palette()->setBlendColor(ColorVector(1.0f, 0.0f, 0.0f), 1.0f);

    const Color white(255, 255, 255, 255);
    Image32 target(Point(WKavDesc::kWidth, WKavDesc::kHeight));
    // A white ground makes the translucent rule measurable and any stray pixel around it visible.
    target.rect(Rect(0, 0, WKavDesc::kWidth, WKavDesc::kHeight), white, true, nullptr);
    DrawContext context(&target, Rect(0, 0, WKavDesc::kWidth, WKavDesc::kHeight));
    panel->paint(context);

    // The rule covers x 10 to 284 and y 36 to 37. Two opposite corners must match, and the points
    // one pixel beyond each side must still be white.
    const Color rule = target.getPixel(Point(10, 36));
    EXPECT_EQ(rule, target.getPixel(Point(284, 37)));
    // Black at alpha 180 over white leaves 255 * 75 / 255 = 75; the tolerance of 2 allows for
    // rounding in the blend.
    EXPECT_NEAR(rule.r, 255 * (255 - 180) / 255, 2);
    EXPECT_EQ(rule.r, rule.g);
    for (const Point outside : {Point(9, 36), Point(285, 36), Point(10, 35), Point(10, 38)})
        EXPECT_EQ(target.getPixel(outside), white) << outside.x << "," << outside.y;

    // The 100-pixel picture centred in its 120-pixel box at the right edge.
    const Rect box = panel->picture->rect();
    const Point middle((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    EXPECT_EQ(target.getPixel(middle), kPictureColour);
}

}  // namespace
