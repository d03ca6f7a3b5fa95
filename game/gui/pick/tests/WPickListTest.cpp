// The pick lists as the player uses them: rows by name, the highlighted key
// described, done, cancel and the keys, and the perk chooser's offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELButton.h"
#include "common/WQELListBox.h"
#include "common/WQELText.h"
#include "common/tests/WidgetFixture.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/gui/pick/WKavDesc.h"
#include "game/gui/pick/WPickList.h"
#include "tests/support/MemoryFiles.h"

namespace {

using dialogtest::DialogTest;
using widgettest::solidZar;

// The size of the background picture, which the chooser takes as its own width and height.
const Point kBackgroundSize(620, 220);

/// Records what it was told was chosen and whether it was still open then.
class RecordingPickList : public WPickList {
public:
    using WPickList::WPickList;
    void onChoose(const String& key) override {
        chosen.emplace_back(key.c_str());
        // A chooser that still has a parent is still open, so this records whether onChoose ran
        // before the close.
        openWhenChosen = parent() != nullptr;
    }
    std::vector<std::string> chosen;
    bool openWhenChosen = false;
};

// Serves pictures from memory and fills the texts the choosers look up. In the names, key order
// and label order are opposed: alpha reads "Zebra" and zeta reads "Aardvark", so sorting by label
// instead of by key would show up.
class PickListTest : public DialogTest {
protected:
    PickListTest() {
        // Both managers are shared between tests, so they are reset before being created, and the
        // opener is set before any picture is asked for.
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        files.set("gui/back/Perks.zar", solidZar(kBackgroundSize, Color(40, 40, 40, 255)));
        for (int v = 0; v < 11; ++v)
            files.set("gui/btn/small/" + std::to_string(v) + ".zar", solidZar(Point(80, 20), Color(0, 0, 90, 255)));
        files.set("gui/kav/mid.zar", solidZar(Point(100, 40), Color(0, 90, 0, 255)));
        Language::resetForTests();
        for (const auto& [key, text] :
             std::initializer_list<std::pair<const char*, const char*>>{{"genericGui_done", "Done"},
                                                                        {"genericGui_cancel", "Cancel"},
                                                                        {"char_pickPerk", "Pick a perk"},
                                                                        {"name_zeta", "Aardvark"},
                                                                        {"name_alpha", "Zebra"},
                                                                        {"name_mid", "Middle"},
                                                                        {"desc_mid", "The middle one"}}) {
            // Button captions and the names of choices are looked up in different tables; filling
            // both with the same texts spares the list a second column.
            Language::interfaceTexts.insert(String(key), String(text));
            Language::gameTexts.insert(String(key), String(text));
        }
    }
    // The body runs before the member files is destroyed, so the image manager is reset while the
    // store behind its opener still exists.
    ~PickListTest() override {
        Language::resetForTests();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    static std::vector<String> keys(std::initializer_list<const char*> names) {
        std::vector<String> out;
        for (const char* name : names) out.emplace_back(name);
        return out;
    }
    static std::vector<std::string> rowTexts(const WPickList& list) {
        std::vector<std::string> texts;
        // The cast is unchecked: it holds as long as the chooser fills its list with WStdItem
        // rows.
        for (WListItem* row : list.choices->items())
            texts.emplace_back(static_cast<WStdItem*>(row)->itemText().c_str());
        return texts;
    }
    // A row carries its key as its name, so the order can be checked apart from the labels shown.
    static std::vector<std::string> rowKeys(const WPickList& list) {
        std::vector<std::string> names;
        for (WListItem* row : list.choices->items()) names.emplace_back(row->name.c_str());
        return names;
    }
    /// The chooser's button with the label.
    static WQELButton* button(WPickList& list, const char* label) {
        // Searches by the translated caption, so "Done" is found through the text for
        // genericGui_done. Buttons without a caption are skipped, and null comes back when no
        // caption matches.
        for (WWindow* child = list.firstChild(); child != nullptr; child = child->next()) {
            auto* found = dynamic_cast<WQELButton*>(child);
            if (found != nullptr && found->caption() != nullptr && found->caption()->text() == label) return found;
        }
        return nullptr;
    }
    // Takes the first large text among the children as the title, and gives an empty string if
    // there is none.
    static std::string titleOf(const WPickList& list) {
        for (WWindow* child = list.firstChild(); child != nullptr; child = child->next()) {
            if (auto* title = dynamic_cast<WQELLargeText*>(child)) return title->text().c_str();
        }
        return {};
    }
    /// A click on the row's middle.
    void clickRow(WPickList& list, std::size_t index) {
        // at() throws for an index past the last row instead of handing a bad pointer to the
        // click.
        WListItem* row = list.choices->items().at(index);
        click(row, Point(row->width() / 2, row->height() / 2));
    }

    testsupport::MemoryFiles files;
};

// Sorting goes by key, so "Zebra" comes first and "Aardvark" last. A key without a text keeps its
// row with an empty label. Filling the list selects row 0 and describes it, on the second fill as
// well.
TEST_F(PickListTest, rowsAreSortedByKeyAndNamelessKeysShowAsEmptyRows) {
    RecordingPickList list(&manager, String("Title"));
    list.setChoices(keys({"zeta", "alpha", "nameless", "mid"}), true);
    EXPECT_EQ(rowKeys(list), (std::vector<std::string>{"alpha", "mid", "nameless", "zeta"}));
    EXPECT_EQ(rowTexts(list), (std::vector<std::string>{"Zebra", "Middle", "", "Aardvark"}));
    EXPECT_EQ(list.choices->getSelectedIndex(), 0);
    EXPECT_STREQ(list.description->title->text().c_str(), "Zebra");

    list.setChoices(keys({"zeta", "alpha"}), false);
    EXPECT_EQ(rowKeys(list), (std::vector<std::string>{"zeta", "alpha"})) << "unsorted keeps the caller's order";
    EXPECT_STREQ(list.description->title->text().c_str(), "Aardvark");
}

TEST_F(PickListTest, anEmptyListShowsNothingDoneDoesNothingAndCancelCloses) {
    auto* list = new RecordingPickList(&manager, String("Title"));
    // Fills the description and its picture first, so the checks after the empty list show that
    // both are cleared.
    list->setChoices(keys({"mid"}), true);
    list->setChoices({}, true);
    EXPECT_TRUE(list->choices->items().empty());
    EXPECT_STREQ(list->description->title->text().c_str(), "");
    EXPECT_FALSE(list->description->picture->isVisible());
    // The steps are queued here and run while execute() is waiting. Return and Done come first,
    // and the third step finds the chooser still open before it cancels.
    then([&] { key(WPickList::kReturnKey); });
    then([&] { click(button(*list, "Done")); });
    then([&] {
        EXPECT_EQ(list->parent(), &manager) << "still open";
        click(button(*list, "Cancel"));
    });
    EXPECT_EQ(list->execute(), WPickList::kCancelResult);
    EXPECT_TRUE(list->chosen.empty());
}

TEST_F(PickListTest, theChooserEndsByDoneReturnCancelOrEscape) {
    struct Case {
        const char* name;
        const char* button;  ///< null: the key
        std::uint8_t key;
        std::int32_t result;
        bool chooses;
    };
    const Case cases[] = {{"done", "Done", 0, 4, true},
                          {"return", nullptr, WPickList::kReturnKey, 4, true},
                          {"cancel", "Cancel", 0, 16, false},
                          {"escape", nullptr, WPickList::kEscapeKey, 16, false}};
    for (const Case& c : cases) {
        // Made with new because the chooser closes itself during execute(). Its record is still
        // read afterwards, so flushDeletes() must come after the last use of list in the pass.
        auto* list = new RecordingPickList(&manager, String("Title"));
        list->setChoices(keys({"zeta", "alpha", "nameless", "mid"}), true);
        // The row without a name is still a choice.
        then([&] { clickRow(*list, 2); });
        then([&] {
            if (c.button != nullptr) {
                click(button(*list, c.button));
            } else {
                key(c.key);
            }
        });
        EXPECT_EQ(list->execute(), c.result) << c.name;
        if (c.chooses) {
            EXPECT_EQ(list->chosen, std::vector<std::string>{"nameless"}) << c.name;
            EXPECT_TRUE(list->openWhenChosen) << c.name << ": told before it closes";
        } else {
            EXPECT_TRUE(list->chosen.empty()) << c.name;
        }
        manager.flushDeletes();
    }
}

// A true result means the key was taken. Keys the chooser has no use for are taken too, so they do
// not travel on to another window, and they leave it open.
TEST_F(PickListTest, everyKeyStopsAtTheChooser) {
    RecordingPickList list(&manager, String("Title"));
    list.setChoices(keys({"mid"}), true);
    for (const std::uint8_t code : {std::uint8_t{'a'}, std::uint8_t{38}, std::uint8_t{200}}) {
        EXPECT_TRUE(list.onKeyPress(code, 0, 0)) << int{code};
        EXPECT_EQ(list.parent(), &manager) << int{code};
    }
}

TEST_F(PickListTest, aClickedRowIsDescribedAndALateClickOfAReplacedRowIsIgnored) {
    RecordingPickList list(&manager, String("Title"));
    list.setChoices(keys({"alpha", "mid"}), true);
    clickRow(list, 1);
    // A click on a row reaches the chooser as a queued event, so the queue is run until it is
    // empty before the description is checked.
    while (eventManager()._flushEvents()) {
    }
    EXPECT_STREQ(list.description->title->text().c_str(), "Middle");
    EXPECT_EQ(list.description->picture->image()->width(), 100);

    // The click's notice is delivered after the rows were replaced.
    clickRow(list, 0);
    // Replaces the rows while the notice for alpha is still queued. Acting on it would show
    // "Zebra" or use a row that is gone; the description has to stay with zeta.
    list.setChoices(keys({"zeta"}), true);
    while (eventManager()._flushEvents()) {
    }
    EXPECT_STREQ(list.description->title->text().c_str(), "Aardvark");
}

// The corner is half the difference in size: (640 - 620) / 2 = 10 and (480 - 220) / 2 = 130. The
// odd parent gives 21 / 2 = 10 as well. In the small parent -120 / 2 = -60 and -19 / 2 = -9, where
// rounding down would give -10.
TEST_F(PickListTest, theChooserIsCentredInItsParent) {
    struct Case {
        Point parent;
        Point corner;
    };
    // Integer division rounds toward zero, also when the parent is the smaller.
    const Case cases[] = {
        {Point(640, 480), Point(10, 130)}, {Point(641, 481), Point(10, 130)}, {Point(500, 201), Point(-60, -9)}};
    for (const Case& c : cases) {
        WWindow parent(&manager, Rect(0, 0, c.parent.x, c.parent.y));
        RecordingPickList list(&parent, String("Title"));
        EXPECT_EQ(list.topLeft(), c.corner) << c.parent.x << " x " << c.parent.y;
        EXPECT_EQ(list.width(), kBackgroundSize.x);
        EXPECT_EQ(list.height(), kBackgroundSize.y);
    }
}

/// The starter race table in the rule tables for a test.
class StarterRaces {
public:
    StarterRaces() {
        Dictionary races;
        races.parse(starterRaceTableText(), String("races"));
        gameData().readRaceTables(races);
    }
    // The rule tables are global, so they are cleared again for the next test.
    ~StarterRaces() { gameData().resetForTests(); }
    // A copy would clear the shared tables in its destructor while the first object still needs
    // them.
    StarterRaces(const StarterRaces&) = delete;
    StarterRaces& operator=(const StarterRaces&) = delete;
};

class PickPerkTest : public PickListTest {
protected:
    PickPerkTest() {
        // The tests read sheet.current, so the sheet is recalculated after the reset, before any
        // test body runs.
        sheet.resetForCreation(String("QEL"));
        sheet.recalculate();
    }
    static bool offers(const std::vector<String>& offered, const char* key) {
        for (const String& each : offered)
            if (each == key) return true;
        return false;
    }

    // Declared before sheet: members are built in order and destroyed in reverse, so the race
    // table is there for the sheet's whole life.
    StarterRaces races;
    CharacterSheet sheet;
};

// The pairs sit on either side of a level limit: deathBlow is refused at 23 and offered at 24.
// Level is not the whole condition, since hardBargainer is refused even at 30. Passing true as the
// last argument lifts the conditions, and then all three appear.
TEST_F(PickPerkTest, theChooserOffersWhatTheCharacterMeetsAtTheLevelOrEveryNamedPerk) {
    struct Case {
        const char* key;
        std::int32_t level;
        bool offered;
    };
    const Case cases[] = {{"headStart", 1, true},   {"readTarget", 1, false}, {"readTarget", 3, true},
                          {"deathBlow", 23, false}, {"deathBlow", 24, true},  {"hardBargainer", 30, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(offers(WPickPerk::perkKeys(sheet.current, c.level, false), c.key), c.offered)
            << c.key << " at level " << c.level;
    }
    const std::vector<String> all = WPickPerk::perkKeys(sheet.current, 1, true);
    EXPECT_EQ(all.size(), static_cast<std::size_t>(Perks::kKeyedCount));
    for (const char* key : {"readTarget", "deathBlow", "hardBargainer"}) EXPECT_TRUE(offers(all, key)) << key;
    // Perks without a key are left out even when everything is offered.
    for (const String& key : all) EXPECT_FALSE(key.empty());
}

TEST_F(PickPerkTest, theChosenPerkLandsInTheCallersStringAndCancelLeavesIt) {
    struct Case {
        std::uint8_t key;
        std::int32_t result;
        const char* target;
    };
    const Case cases[] = {{WPickList::kReturnKey, 4, "adrenalineSurge"}, {WPickList::kEscapeKey, 16, "before"}};
    for (const Case& c : cases) {
        // The chooser writes its result into this string, so the string has to live until
        // execute() has returned. "before" shows whether it was written.
        String target("before");
        auto* chooser = new WPickPerk(&manager, target, sheet.current, 6, false);
        EXPECT_EQ(titleOf(*chooser), "Pick a perk");
        const std::vector<std::string> rows = rowKeys(*chooser);
        // The same character, level and flag must give as many rows as perkKeys gives keys, so
        // none is lost or doubled on the way into the list.
        EXPECT_EQ(rows.size(), WPickPerk::perkKeys(sheet.current, 6, false).size());
        EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << "sorted by key";
        // No row is clicked, so Return takes the row selected at the start, the first in key
        // order: adrenalineSurge.
        then([&] { key(c.key); });
        EXPECT_EQ(chooser->execute(), c.result);
        EXPECT_STREQ(target.c_str(), c.target);
        manager.flushDeletes();
    }
}

}  // namespace
