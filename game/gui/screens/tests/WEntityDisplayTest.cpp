// The equipment read-outs as the player sees them: the figure's frames and
// console colours, an item's rule facts and the character's console sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using controltest::FakeFont;

/// A hand item or an item to describe, its answers set by the test.
class ReadoutItem : public worldtest::TestUnit {
public:
    // The answers come straight from the fields below. The handle arguments are ignored, so a test
    // gets the same damage and range whoever is passed in as the user.
    bool isWeapon() override { return weapon; }
    bool isAmmo() override { return ammo; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    std::int32_t getMinDamage(EntityHandle) override { return minDamage; }
    std::int32_t getMaxDamage(EntityHandle) override { return maxDamage; }
    float getRange(EntityHandle) override { return range; }
    String getAmmoType() override { return String(ammoType.c_str()); }
    String getAmmoVariant() override { return String(variant.c_str()); }
    std::int32_t getAmmoCount() override { return loaded; }
    std::int32_t getMagazineCapacity() override { return magazine; }
    float getWeight() override { return weight; }
    const Stats& getRequirements() override { return requirements; }

    // These defaults describe an item with nothing to report: no weapon, no ammunition, no weight,
    // no requirement set by the test. A case therefore sets just the fields its expected text
    // depends on.
    bool weapon = false, ammo = false;
    WeaponMode mode;
    std::int32_t minDamage = 0, maxDamage = 0, loaded = 0, magazine = 0;
    float range = 0.0f, weight = 0.0f;
    std::string ammoType, variant = "None";
    Stats requirements;
};

/// A character with hit points and an active hand.
class ReadoutCharacter : public worldtest::TestUnit {
public:
    ActorStatus& getStatus() override { return status; }
    EntityHandle getActiveHandItem() override { return hand; }
    ActorStatus status;
    // A default handle stands for an empty hand.
    EntityHandle hand;
};

/// Counts the redraws the sheet asks for.
class CountingSheet : public WEntityStatDisplay {
public:
    using WEntityStatDisplay::WEntityStatDisplay;
    // Counts first and then forwards to the base class, so the sheet still goes through its normal
    // invalidation while being observed. Calls made during the base constructor do not reach this
    // override.
    void invalidate() override {
        ++invalidations;
        WEntityStatDisplay::invalidate();
    }
    int invalidations = 0;
};

// Shared setting for the read-out tests: a style with a recording font, small language tables and
// a world with players. Widgets are created with plain new under the manager and deleted by the
// fixture's destructor, so tests do not delete them.
class EntityReadoutTest : public controltest::ControlTest {
protected:
    EntityReadoutTest() {
        // The test keeps its own pointer to the font given to the style, so it can read back what
        // the widgets drew through that style.
        style->font_console = console = new FakeFont();
        // As an 8-bit colour this is (0, 204, 51), since 0.8 * 255 = 204 and 0.2 * 255 = 51. The
        // pixel checks on the rule below rely on those numbers.
        style->color_consoleGreen = ColorVector(0.0f, 0.8f, 0.2f);
        manager.setStyle(style.get());
        // The language tables are static and outlive a single test, so they are emptied before
        // being filled here and emptied again in the destructor.
        Language::resetForTests();
        // The <num> and <type> markers are replaced by the value being described: a weight of 2
        // turns "Weighs <num>" into "Weighs 2". Changing a text here changes the expected strings
        // in the tests below.
        for (const auto& [key, text] :
             std::initializer_list<std::pair<const char*, const char*>>{{"name_NoItem", "Nothing"},
                                                                        {"short_strength", "ST"},
                                                                        {"damage_normal", "Normal"},
                                                                        {"ammo_average", "average"},
                                                                        {"itemReqStr", "Needs <num> ST"},
                                                                        {"itemAmmo", "Takes <type>"},
                                                                        {"itemDmgMult", "Damage <num>"},
                                                                        {"itemPenMult", "Penetration <num>"},
                                                                        {"itemWeight", "Weighs <num>"}})
            Language::gameTexts.insert(String(key), String(text));
        for (const auto& [key, text] :
             std::initializer_list<std::pair<const char*, const char*>>{{"equipMenu_Ammo", "Ammo"},
                                                                        {"equipMenu_HP", "HP"},
                                                                        {"equipMenu_Dmg", "Dmg"},
                                                                        {"equipMenu_Rng", "Rng"},
                                                                        {"equipMenu_AC", "AC"}})
            Language::interfaceTexts.insert(String(key), String(text));
        // The sheet looks up a variant under "short_" plus its name. "Armor Piercing" has an entry
        // and shows as AP, while a variant without one, such as "X", shows as [X].
        Language::ammoTexts.insert(String("short_Armor Piercing"), String("AP"));
        Language::ammoTexts.insert(String("name_9mm"), String("9mm rounds"));
        // This is the description that items get in these tests when no displayName has been set
        // on them.
        Language::itemTexts.insert(String("desc_null"), String("Nothing known."));
        Language::itemTexts.insert(String("name_pistol"), String("Pistol"));
        Language::itemTexts.insert(String("name_crowbar"), String("Crowbar"));
        worldtest::makePlayers(*world, 2);
    }
    // The loop ends because deleting a child takes it off the manager's list. It runs in the
    // destructor's body, before the members are destroyed, so the widgets go while the style and
    // the world still exist.
    ~EntityReadoutTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        Language::resetForTests();
    }

    // Runs setUp last, so it overrides the defaults. It must hold a callable: an empty
    // std::function throws when called, which is why the sheet test checks for null before coming
    // here.
    ReadoutItem* item(std::function<void(ReadoutItem&)> setUp) {
        auto* made = worldtest::TestUnit::create<ReadoutItem>(Vector3(12.0f, 0.0f, 12.0f));
        made->actor = false;
        setUp(*made);
        return made;
    }
    // The values 56 and 60 make the sheet draw "56/60", the text the hit point check searches for.
    ReadoutCharacter* character() {
        auto* made = worldtest::TestUnit::create<ReadoutCharacter>(Vector3(10.0f, 0.0f, 10.0f));
        made->status.hitPoints = 56;
        made->attributes.derived[Derived::MaxHitPoints] = 60;
        return made;
    }
    /// The sheet's texts by where they start.
    std::vector<FakeFont::Drawn> drawSheet(WEntityStatDisplay& sheet) {
        // The font keeps adding to this list, so it is cleared to leave just the texts of this one
        // drawing. The result is returned as a copy, which later drawings do not change.
        console->drawn.clear();
        Image32 image(Point(150, 240));
        DrawContext context(&image, Rect(0, 0, 150, 240));
        sheet.draw(context);
        return console->drawn;
    }
    // Matches the exact pen position and returns the first hit. The pointer leads into the
    // caller's vector and is valid only as long as that vector is.
    static const FakeFont::Drawn* at(const std::vector<FakeFont::Drawn>& drawn, Point pen) {
        for (const FakeFont::Drawn& d : drawn) {
            if (d.pen.x == pen.x && d.pen.y == pen.y) return &d;
        }
        return nullptr;
    }
    static std::string textAt(const std::vector<FakeFont::Drawn>& drawn, Point pen) {
        const FakeFont::Drawn* found = at(drawn, pen);
        return found != nullptr ? found->text : std::string("<none>");
    }

    Ref<Style> style = makeRef<Style>();
    FakeFont* console = nullptr;
    worldtest::ScopedWorld world;
};

// Three quarters is cut to a whole frame: 8 frames give 6, and 3 give 2 (from 2.25). Two frames
// are the exception and give 0, not 1. Since -1 is an ordinary step back that wraps to 7, neither
// marker value may be -1. Without frames the answer is -1, which callers must not use as an index.
TEST(EntityDisplayFrames, theDefaultFrameIsThreeQuartersInAndSteppingWraps) {
    struct Case {
        const char* label;
        std::int32_t frame;
        std::int32_t frames;
        std::int32_t shown;
    } const cases[] = {
        {"unset, 8 frames", WEntityDisplay::kUnset, 8, 6},
        {"default, 2 frames", WEntityDisplay::kDefaultFrame, 2, 0},
        {"default, 3 frames", WEntityDisplay::kDefaultFrame, 3, 2},
        {"one before the first", -1, 8, 7},
        {"one past the last", 8, 8, 0},
        {"within", 3, 8, 3},
        {"no frames: nothing to draw", WEntityDisplay::kDefaultFrame, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(WEntityDisplay::chooseFrame(c.frame, c.frames), c.shown) << c.label;
}

TEST_F(EntityReadoutTest, clicksAndTheWheelStepTheFigureAndANewEntityStartsOver) {
    auto* display = new WEntityDisplay(&manager, Rect(0, 0, 93, 93), true);
    ReadoutItem* first = item([](ReadoutItem&) {});
    ReadoutItem* second = item([](ReadoutItem&) {});
    display->entity = first->getHandle();
    display->tick();
    EXPECT_EQ(display->frame, WEntityDisplay::kDefaultFrame);
    // As drawn on an 8-frame animation: frame 6, then a right click from frame 0.
    display->frame = WEntityDisplay::chooseFrame(display->frame, 8);
    EXPECT_EQ(display->frame, 6);
    display->frame = 0;
    // Button 2 steps back and button 1 steps forward. The stored frame is not wrapped by the
    // press: it goes from 0 to -1, chooseFrame reads that as 7 of 8, and the next forward step
    // gives -1 + 1 = 0.
    display->onMousePress(Point(1, 1), 2, 0);
    EXPECT_EQ(WEntityDisplay::chooseFrame(display->frame, 8), 7);
    display->onMousePress(Point(1, 1), 1, 0);
    EXPECT_EQ(display->frame, 0);
    display->onMouseWheel(Point(1, 1), 2.7f, 0);
    EXPECT_EQ(display->frame, 2) << "the wheel's amount truncates";
    // The frame was 2 before this call, so a wheel amount that is not a number does not just count
    // as no movement: the resulting frame itself becomes 0.
    display->onMouseWheel(Point(1, 1), std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(display->frame, 0) << "no number counts as 0";
    display->frame = 4;
    display->tick();
    EXPECT_EQ(display->frame, 4) << "the same entity unchanged keeps the frame";
    // Assigning the handle does not reset the frame by itself; the next tick notices the different
    // entity and goes back to the default.
    display->entity = second->getHandle();
    display->tick();
    EXPECT_EQ(display->frame, WEntityDisplay::kDefaultFrame);
}

TEST(EntityDisplayTint, theConsoleRampMixesTheGreenWithTheRampsColourByItsLevel) {
    const ColorVector green(0.2f, 0.8f, 0.4f);
    struct Case {
        const char* label;
        ColorVector colour;
        float level;
        ColorVector expected;
    } const cases[] = {
        {"level 0: plain console green", ColorVector(0.5f, 0.25f, 1.0f), 0.0f, green},
        {"level 1: the colour times the green", ColorVector(0.5f, 0.25f, 1.0f), 1.0f, ColorVector(0.1f, 0.2f, 0.4f)},
        {"half way", ColorVector(0.0f, 0.0f, 0.0f), 0.5f, ColorVector(0.1f, 0.4f, 0.2f)},
    };
    for (const Case& c : cases) {
        TintEntry ramp;
        ramp.color = c.colour;
        ramp.levelA = c.level;
        const TintEntry out = WEntityDisplay::consoleRamp(ramp, green);
        EXPECT_NEAR(out.color.r, c.expected.r, 1e-6f) << c.label;
        EXPECT_NEAR(out.color.g, c.expected.g, 1e-6f) << c.label;
        EXPECT_NEAR(out.color.b, c.expected.b, 1e-6f) << c.label;
        // The ramp's own level is already mixed into the colour, so both levels come out as 1
        // whatever the input level was. Passing the old level on would apply it twice.
        EXPECT_EQ(out.levelA, 1.0f) << c.label;
        EXPECT_EQ(out.levelS, 1.0f) << c.label;
    }
}

// The description ends with a newline, and each fact adds a newline before its own text. That
// gives one blank line before the first fact and no newline after the last. A weight of 0.5 adds
// no line at all, while 1.5 rounds up to 2.
TEST_F(EntityReadoutTest, anItemDescriptionListsItsRuleFacts) {
    struct Case {
        const char* label;
        std::function<void(ReadoutItem&)> setUp;
        const char* expected;
    } const cases[] = {
        {"nothing known, light", [](ReadoutItem& i) { i.weight = 0.5f; }, "Nothing known.\n"},
        {"1.5 rounds up", [](ReadoutItem& i) { i.weight = 1.5f; }, "Nothing known.\n\nWeighs 2"},
        {"2.4 rounds down", [](ReadoutItem& i) { i.weight = 2.4f; }, "Nothing known.\n\nWeighs 2"},
        {"2 stays", [](ReadoutItem& i) { i.weight = 2.0f; }, "Nothing known.\n\nWeighs 2"},
        {"no number weighs nothing", [](ReadoutItem& i) { i.weight = std::nanf(""); }, "Nothing known.\n"},
        {"infinite weighs nothing", [](ReadoutItem& i) { i.weight = INFINITY; }, "Nothing known.\n"},
        {"strength needed", [](ReadoutItem& i) { i.requirements[Stats::Strength] = 6; },
         "Nothing known.\n\nNeeds 6 ST"},
        {"a weapon's ammunition",
         [](ReadoutItem& i) {
             // The type is looked up as "name_9mm" in the ammunition texts, so the line shows "9mm
             // rounds" and not the raw type.
             i.weapon = true;
             i.ammoType = "9mm";
         },
         "Nothing known.\n\nTakes 9mm rounds"},
        {"a weapon without ammunition",
         [](ReadoutItem& i) {
             i.weapon = true;
             // The word "None" marks a weapon that takes no ammunition, and the line is left out.
             i.ammoType = "None";
         },
         "Nothing known.\n"},
        {"jacketed rounds",
         [](ReadoutItem& i) {
             i.ammo = true;
             i.variant = "Jacketed";
         },
         "Nothing known.\n\nDamage +20%\nPenetration +20%"},
        {"rubber rounds",
         [](ReadoutItem& i) {
             i.ammo = true;
             // The two percentages are independent: this variant lowers damage by 50 but
             // penetration by 20.
             i.variant = "Rubber";
         },
         "Nothing known.\n\nDamage -50%\nPenetration -20%"},
        {"plain rounds",
         [](ReadoutItem& i) {
             i.ammo = true;
             // Without a modifier the lines are still listed, with the "ammo_average" text in
             // place of a percentage.
             i.variant = "None";
         },
         "Nothing known.\n\nDamage average\nPenetration average"},
    };
    for (const Case& c : cases) {
        ReadoutItem* described = item(c.setUp);
        EXPECT_EQ(std::string(WItemDisplay::describe(described->getHandle()).c_str()), c.expected) << c.label;
    }
    // Positive values carry an explicit plus sign, so a bonus and a penalty read alike.
    EXPECT_EQ(std::string(WItemDisplay::percentText(25).c_str()), "+25%");
    EXPECT_EQ(std::string(WItemDisplay::percentText(-10).c_str()), "-10%");

    // The panel shows the name over a rule and the lines in console green.
    ReadoutItem* named = item([](ReadoutItem& i) { i.weight = 3.0f; });
    // Set before setItem, which takes the panel's name from the "name_crowbar" text.
    named->displayName = String("crowbar");
    auto* panel = new WItemDisplay(&manager, Rect(0, 0, 148, 234));
    panel->setItem(named->getHandle());
    EXPECT_EQ(std::string(panel->name.c_str()), "Crowbar");
    console->drawn.clear();
    Image32 image(Point(148, 234));
    DrawContext context(&image, Rect(0, 0, 148, 234));
    panel->draw(context);
    ASSERT_FALSE(console->drawn.empty());
    EXPECT_EQ(console->drawn[0].text, "Crowbar");
    EXPECT_EQ(console->drawn[0].colour.g, style->color_consoleGreen.g) << "in console green";
    // One line of name is 12 pixels high, so the rule is at y 12. The colour is the console green
    // in 8 bits.
    EXPECT_EQ(image.getPixel(Point(100, 12)), Color(0, 204, 51, 255)) << "the rule under the name";
}

// A name wider than the panel is not cut at its edge: it goes over more lines,
// the rule and the description lines below its last.
TEST_F(EntityReadoutTest, aNameWiderThanThePanelWrapsAndTheRuleAndLinesGoBelowIt) {
    struct Case {
        const char* label;
        const char* name;
        std::vector<std::string> lines;
    } const cases[] = {
        {"a name that fits", "Crowbar", {"Crowbar"}},
        {"words over lines",
         "Reinforced Long-Range Survey Instrument Mark IV",
         {"Reinforced Long-Range", "Survey Instrument Mark IV"}},
        {"a word wider than the panel",
         "Supercalifragilisticexpialidocious",
         {"Supercalifragilisticexpi", "alidocious"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ReadoutItem* named = item([](ReadoutItem& i) { i.weight = 3.0f; });
        // A customName is shown as written, without a lookup in the item texts, so the cases can
        // use names that have no entry there.
        named->customName = String(c.name);
        auto* panel = new WItemDisplay(&manager, Rect(0, 0, 148, 234));
        panel->setItem(named->getHandle());
        console->drawn.clear();
        Image32 image(Point(148, 234));
        DrawContext context(&image, Rect(0, 0, 148, 234));
        panel->draw(context);
        std::vector<std::string> lines;
        // Drawing the panel directly records just the lines of its name, as the comparison after
        // the loop requires. The description belongs to the panel's text control, whose position
        // is checked instead.
        for (const FakeFont::Drawn& d : console->drawn) {
            lines.push_back(d.text);
            EXPECT_LE(console->textSize(String(d.text.c_str())).x, 148) << d.text << " fits the panel";
            // The line was already added, so size() - 1 is its index: the first line is at y 0 and
            // the second at y 12.
            EXPECT_EQ(d.pen.y, 12 * static_cast<std::int32_t>(lines.size() - 1)) << d.text;
        }
        EXPECT_EQ(lines, c.lines);
        // With one line the rule is at 12 and the description starts at 24; with two lines they
        // move to 24 and 36.
        const std::int32_t rule = 12 * static_cast<std::int32_t>(c.lines.size());
        EXPECT_EQ(image.getPixel(Point(100, rule)), Color(0, 204, 51, 255)) << "the rule under the last line";
        EXPECT_EQ(panel->text->rect().top, rule + 12) << "the description below the rule";
    }
}

// The starter data's ammunition table names what each of its guns takes: the
// read-out's line never reads "Takes ." for one of them.
TEST_F(EntityReadoutTest, everyStarterGunsReadOutNamesItsAmmunition) {
    // The entity classes and the search path must be in place before the loop, which creates
    // entities from paths relative to the data folder.
    registerEntityClasses();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    const std::filesystem::path data(QEL_STARTER_DATA);
    std::ifstream in(data / "locale/game/ammo.txt", std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration. A file that could not be opened gives an empty string here.
    const std::string ammo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Throws away the fixture's own ammunition names, so a gun can only be named by the starter
    // table. The "Takes <type>" text still comes from the fixture.
    Language::ammoTexts = Dictionary();
    ASSERT_TRUE(Language::ammoTexts.parse(ammo.c_str(), String("ammo.txt")));
    int guns = 0;
    for (const auto& file : std::filesystem::directory_iterator(data / "entities/items/weapons")) {
        const std::string path = "entities/items/weapons/" + file.path().filename().string();
        Entity* gun = liveEntity(createEntityFromFile(String(path.c_str()), -1));
        ASSERT_NE(gun, nullptr) << path;
        // Items that are not weapons, and weapons without ammunition, have no such line to check.
        if (gun->isWeapon() && gun->getAmmoType() != "None") {
            ++guns;
            const std::string lines = WItemDisplay::describe(gun->getHandle()).c_str();
            // A missing name leaves "Takes " with nothing after it. That can show up in two ways:
            // followed by a newline when more facts come after it, or at the very end, since the
            // last line has no newline. The second check compares the last 6 characters for that
            // case.
            EXPECT_EQ(lines.find("Takes \n"), std::string::npos) << path << " takes " << gun->getAmmoType().c_str();
            EXPECT_FALSE(lines.size() >= 6 && lines.compare(lines.size() - 6, 6, "Takes ") == 0) << path;
        }
        gun->remove();
    }
    // Without this the test would pass even if the folder held no gun at all.
    EXPECT_GT(guns, 0);
}

TEST_F(EntityReadoutTest, theSheetShowsHitPointsRightAlignedAndTheHandsWeaponAndAmmunition) {
    ReadoutCharacter* ada = character();
    auto* sheet = new WEntityStatDisplay(&manager, Rect(0, 0, 148, 234));
    sheet->entity = ada->getHandle();
    struct Case {
        const char* label;
        std::function<void(ReadoutItem&)> setUp;  ///< null: an empty hand
        const char* weapon;
        const char* ammo;  ///< null: no line drawn there
        bool damageAndRange;
    } const cases[] = {
        {"an empty hand", nullptr, "Nothing", "", false},
        {"a pistol with armour-piercing rounds",
         [](ReadoutItem& i) {
             i.weapon = true;
             // Damage and range are drawn only when the weapon's mode is enabled. The last case
             // leaves this field alone and expects both to be missing.
             i.mode.enabled = 1;
             i.ammoType = "9mm";
             i.variant = "Armor Piercing";
             i.loaded = 7;
             i.magazine = 12;
         },
         "Pistol", "Ammo 7/12 AP", true},
        {"an unknown variant in brackets",
         [](ReadoutItem& i) {
             i.weapon = true;
             i.mode.enabled = 1;
             i.ammoType = "9mm";
             i.variant = "X";
             i.loaded = 7;
             i.magazine = 12;
         },
         "Pistol", "Ammo 7/12 [X]", true},
        {"a melee weapon: no ammunition line",
         [](ReadoutItem& i) {
             i.weapon = true;
             i.mode.enabled = 1;
             i.ammoType = "None";
         },
         "Pistol", "", true},
        {"a disabled mode: no damage or range",
         [](ReadoutItem& i) {
             i.weapon = true;
             i.ammoType = "None";
         },
         "Pistol", "", false},
    };
    for (const Case& c : cases) {
        // Empties the hand first, so the item of the previous case does not carry over into a case
        // without setUp.
        ada->hand = EntityHandle();
        if (c.setUp) {
            ReadoutItem* held = item(c.setUp);
            held->displayName = String("pistol");
            held->minDamage = 3;
            held->maxDamage = 9;
            // The sheet cuts the fraction off and does not round, so 14.9 is shown as 14.
            held->range = 14.9f;
            ada->hand = held->getHandle();
        }
        // The sheet takes in the character's state during tick, so it has to run between changing
        // the hand and drawing.
        sheet->tick();
        const std::vector<FakeFont::Drawn> drawn = drawSheet(*sheet);
        EXPECT_EQ(textAt(drawn, Point(2, 124)), c.weapon) << c.label;
        EXPECT_EQ(textAt(drawn, Point(2, 144)), c.ammo) << c.label;
        EXPECT_EQ(textAt(drawn, Point(2, 134)), c.damageAndRange ? "Dmg 3-9" : "<none>") << c.label;
        EXPECT_EQ(textAt(drawn, Point(82, 134)), c.damageAndRange ? "Rng 14" : "<none>") << c.label;
    }
    // A range that is no number reads 0; a huge one saturates.
    ReadoutItem* odd = item([](ReadoutItem& i) {
        // The mode is left as it is by default, yet sample still fills in the range. Whether the
        // range is drawn is decided separately.
        i.weapon = true;
        i.range = std::nanf("");
    });
    ada->hand = odd->getHandle();
    EXPECT_EQ(WEntityStatDisplay::sample(ada->getHandle()).range, 0);
    odd->range = 1e30f;
    // 1e30 does not fit a 32-bit integer and a plain cast would be undefined, so the conversion
    // has to clamp to the largest value.
    EXPECT_EQ(WEntityStatDisplay::sample(ada->getHandle()).range, std::numeric_limits<std::int32_t>::max());
    ada->hand = EntityHandle();

    // No tick follows the changes to the hand, so this drawing uses the state from the loop's last
    // case. The checks below do not depend on the hand.
    const std::vector<FakeFont::Drawn> drawn = drawSheet(*sheet);
    const FakeFont::Drawn* hitPoints = nullptr;
    for (const FakeFont::Drawn& d : drawn) {
        // Searched by text, because the start of a right-aligned value depends on its length.
        if (d.text == "56/60") hitPoints = &d;
    }
    ASSERT_NE(hitPoints, nullptr);
    // The pen marks the left edge. Five characters added to it must end at 143, so a longer value
    // would start further left.
    EXPECT_EQ(hitPoints->pen.x + 5 * FakeFont::kWidth, 143) << "right-aligned to end at x 143";
    EXPECT_EQ(textAt(drawn, Point(3, 106)), "HP");
    EXPECT_EQ(textAt(drawn, Point(99, 24)), "ST");
    EXPECT_EQ(textAt(drawn, Point(30, 173)), "Normal");
    // Names start at x 30 and values normally at x 80; "Normal" is short enough to leave that
    // column free.
    EXPECT_EQ(textAt(drawn, Point(80, 173)), "0/0%") << "a short name leaves its value in the column";
}

// The value goes 4 pixels after the end of the name when the name would run into the column at x
// 80. The damage rows are 10 pixels apart from y 173, which puts the fourth at 203.
TEST_F(EntityReadoutTest, aDamageNameLongerThanItsColumnPushesItsValueRight) {
    Language::gameTexts.insert(String("damage_explode"), String("Explosive"));
    ReadoutCharacter* ada = character();
    ada->attributes.derived[Derived::ExplodeThresh] = 4;
    ada->attributes.derived[Derived::ExplodeResist] = 25;
    auto* sheet = new WEntityStatDisplay(&manager, Rect(0, 0, 148, 234));
    sheet->entity = ada->getHandle();
    sheet->tick();
    const std::vector<FakeFont::Drawn> drawn = drawSheet(*sheet);
    // The fourth row: its name ends at 30 + 9 characters.
    EXPECT_EQ(textAt(drawn, Point(30, 203)), "Explosive");
    EXPECT_EQ(textAt(drawn, Point(30 + 9 * FakeFont::kWidth + 4, 203)), "4/25%");
}

TEST_F(EntityReadoutTest, theSheetRedrawsOnlyWhenSomethingItShowsChanged) {
    ReadoutCharacter* ada = character();
    auto* sheet = new CountingSheet(&manager, Rect(0, 0, 148, 234));
    sheet->entity = ada->getHandle();
    sheet->tick();
    // The first tick takes in a new character and may redraw, so the count starts over here and
    // the next tick shows what an unchanged character causes.
    sheet->invalidations = 0;
    sheet->tick();
    EXPECT_EQ(sheet->invalidations, 0) << "an unchanged character draws nothing new";

    ada->attributes.derived[Derived::FireResist] = 30;
    sheet->tick();
    EXPECT_GT(sheet->invalidations, 0) << "a changed resistance redraws";
    // Fire is the second damage row, at y 183. The threshold was left at 0, so the changed
    // resistance reads "0/30%".
    EXPECT_EQ(textAt(drawSheet(*sheet), Point(80, 183)), "0/30%");

    sheet->invalidations = 0;
    ada->displayName = String("Ada");
    sheet->tick();
    EXPECT_GT(sheet->invalidations, 0) << "a new name redraws";
    // The sheet passes its own entity on to the figure inside it, so the two show the same
    // character.
    EXPECT_EQ(sheet->figure->entity, ada->getHandle()) << "the figure shows the character";

    // A character gone shows the empty sheet.
    ada->deleted = true;
    sheet->tick();
    EXPECT_TRUE(sheet->entity.isNull());
    EXPECT_EQ(sheet->shown.hitPoints, 0);
    EXPECT_EQ(std::string(sheet->weaponText.c_str()), "Nothing");
    // Put back before the fixture tears down the world that the character belongs to.
    ada->deleted = false;
}

}  // namespace
