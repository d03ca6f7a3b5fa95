// The dialogs that pick a name from a list: unit tags of the World's
// entities, its zones and the quantity words with their choosers and tag
// field. A stored name the list lacks opens as the list's first entry.
#include <gtest/gtest.h>

#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "game/entity/Entity.h"
#include "game/gui/widgets/ParamEvents.h"
#include "game/gui/widgets/WParamDialogs.h"
#include "game/gui/widgets/WParamWindows.h"
#include "game/gui/widgets/tests/ToolbarFixture.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using toolbartest::text;

// Fills a world before each test, so a dialog built later finds tags and zones to list. A test
// hands its user steps to then() first and opens the dialog afterwards: openDialog runs those
// steps in order and returns once one of them has closed the dialog, so the lines after it can
// read the result.
class ListDialogTest : public toolbartest::ToolbarTest {
public:
    ListDialogTest() {
        // Five entities give three list entries: the empty tag is left out and the second "doors"
        // is not listed again, which leaves guards, doors and crates.
        for (const char* tag : {"guards", "", "doors", "crates", "doors"}) Entity::createRegistered()->tagName = tag;
        // Zones are not merged by name: both "Roof" zones get an entry of their own after
        // "Anywhere", so the location list has 1 + 3 = 4 entries.
        for (const char* name : {"Yard", "Roof", "Roof"}) {
            Zone zone;
            zone.name = name;
            world->zones.push_back(zone);
        }
    }
    ~ListDialogTest() override { clearEntityTextQueueForTests(); }

    static std::string selectedText(WListBox* list) {
        auto* item = dynamic_cast<WStdItem*>(list->getSelected());
        return item != nullptr ? text(item->itemText()) : std::string("<none>");
    }
    // Returns the first entry with that text, or null. The cast is unchecked, so the list may hold
    // nothing but WStdItem entries, and of two equal names, such as "Roof", the later one can't be
    // reached this way.
    static WStdItem* itemNamed(WListBox* list, const std::string& name) {
        for (WListItem* item : list->items()) {
            auto* named = static_cast<WStdItem*>(item);
            if (text(named->itemText()) == name) return named;
        }
        return nullptr;
    }

    worldtest::ScopedWorld world;
};

// "ghosts" stands in the row until Ok, since the editor shows a stored tag without looking it up.
// The dialog can't select it, falls back to "guards", and Ok writes that to the value, the edit
// box and one posted event.
TEST_F(ListDialogTest, aTagNoEntityCarriesOpensOnTheFirstTagAndOkReturnsIt) {
    auto* editor = new WUnitSelectWindow(&manager, Point(0, 0), String("ghosts"), recorder.callback());
    EXPECT_EQ(text(editor->editBox()->getText()), "ghosts");
    then([&] {
        auto* dialog = top<WUnitSelectDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog->text()), "Units");
        ASSERT_EQ(dialog->listBox()->items().size(), 3u);
        EXPECT_EQ(selectedText(dialog->listBox()), "guards");
        EXPECT_EQ(text(dialog->value()), "guards");
        clickButton(dialog, "Ok");
    });
    // The click merely queues the press; the flush delivers it and runs the dialog inside, so the
    // step above has to be registered by then.
    click(editor->button());
    flush();
    EXPECT_EQ(text(editor->value()), "guards");
    EXPECT_EQ(text(editor->editBox()->getText()), "guards");
    const auto* posted = recorder.only<TextChangedEvent>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->window, editor);
    EXPECT_EQ(text(posted->text), "guards");
}

TEST_F(ListDialogTest, aTypedTagBecomesTheValueAndIsPosted) {
    auto* editor = new WUnitSelectWindow(&manager, Point(0, 0), String("doors"), recorder.callback());
    type(editor->editBox(), "x");
    flush();
    EXPECT_EQ(text(editor->value()), "x");
    const auto* posted = recorder.only<TextChangedEvent>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(text(posted->text), "x");
    EXPECT_EQ(posted->intValue, 0);
    EXPECT_EQ(posted->floatValue, 0.0f);
}

TEST_F(ListDialogTest, locationsOpenOnTheirZoneOrAnywhere) {
    struct Case {
        const char* stored;
        const char* opened;
        std::int32_t index;
    };
    // Of two zones of one name the last is chosen.
    for (const Case& c : {Case{"Anywhere", "Anywhere", 0}, Case{"Roof", "Roof", 3}, Case{"Cellar", "Anywhere", 0}}) {
        SCOPED_TRACE(c.stored);
        recorder.events.clear();
        auto* editor = new WLocationWindow(&manager, Point(0, 0), String(c.stored), recorder.callback());
        // The row shows the stored name as it is, so "Cellar" stands here although no zone has it;
        // Ok is what turns it into "Anywhere".
        EXPECT_EQ(text(editor->valueText()->text()), c.stored);
        then([&] {
            auto* dialog = top<WLocationDialog>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(text(dialog->text()), "Choose Location");
            ASSERT_EQ(dialog->listBox()->items().size(), 4u);
            EXPECT_EQ(selectedText(dialog->listBox()), c.opened);
            // The entries are Anywhere 0, Yard 1, Roof 2 and Roof 3. The text alone can't tell the
            // two Roofs apart, the index 3 can.
            EXPECT_EQ(dialog->listBox()->getSelectedIndex(), c.index);
            clickButton(dialog, "Ok");
        });
        editor->openDialog(nullptr);
        flush();
        EXPECT_EQ(text(editor->value()), c.opened);
        const auto* posted = recorder.only<TextChangedEvent>();
        ASSERT_NE(posted, nullptr);
        EXPECT_EQ(text(posted->text), c.opened);
    }
}

// The value is in place as soon as openDialog returns, while the posted events wait: the one flush
// at the end delivers three, one for each editor.
TEST_F(ListDialogTest, aDoubleClickClosesAsOkWithThatItem) {
    auto* units = new WUnitSelectWindow(&manager, Point(0, 0), String("guards"), recorder.callback());
    then([&] { doubleClick(itemNamed(top<WUnitSelectDialog>()->listBox(), "crates")); });
    units->openDialog(nullptr);
    EXPECT_EQ(text(units->value()), "crates");

    auto* places = new WLocationWindow(&manager, Point(0, 0), String("Anywhere"), recorder.callback());
    then([&] { doubleClick(itemNamed(top<WLocationDialog>()->listBox(), "Yard")); });
    places->openDialog(nullptr);
    EXPECT_EQ(text(places->value()), "Yard");

    QuantityType start;
    start.quantity = "Kills";
    auto* quantity = new WQuantityTypeWindow(&manager, Point(0, 0), start, recorder.callback());
    then([&] { doubleClick(itemNamed(top<WQuantityTypeDialog>()->quantityList(), "Deaths")); });
    quantity->openDialog(nullptr);
    EXPECT_EQ(text(quantity->value().quantity), "Deaths");
    flush();
    EXPECT_EQ(recorder.events.size(), 3u);
}

// A stored word with its second name, and which of the dialog's editors that word brings up. A
// word may take a chooser, the tag field or neither.
struct QuantityCase {
    const char* quantity;
    const char* second;
    const char* shownChooser;  ///< null: no chooser
    bool tagFieldShown;
};

class QuantityDialogTest : public ListDialogTest, public testing::WithParamInterface<QuantityCase> {};

TEST_P(QuantityDialogTest, opensWithTheEditorOfItsWordAndOkReturnsThePairUnchanged) {
    const QuantityCase& c = GetParam();
    QuantityType value;
    value.quantity = c.quantity;
    value.second = c.second;
    auto* editor = new WQuantityTypeWindow(&manager, Point(0, 0), value, recorder.callback());
    then([&] {
        auto* dialog = top<WQuantityTypeDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(text(dialog->text()), "Quantity Type");
        EXPECT_EQ(dialog->quantityList()->items().size(), 22u);
        EXPECT_EQ(selectedText(dialog->quantityList()), c.quantity);
        for (const char* word : {"Attribute", "Trait", "OptionalTrait", "Stat", "DerivedStat", "Skill", "Perk"}) {
            // The null test must come first, since comparing a std::string with a null pointer is
            // undefined. Without a chooser word the result is false for all seven, so the loop
            // also proves that none is shown.
            const bool shown = c.shownChooser != nullptr && std::string(word) == c.shownChooser;
            EXPECT_EQ(dialog->chooserFor(String(word))->isVisible(), shown) << word;
        }
        if (c.shownChooser != nullptr) {
            EXPECT_EQ(text(dialog->chooserFor(String(c.shownChooser))->getSelectedText()), c.second);
        }
        EXPECT_EQ(dialog->tagField()->isVisible(), c.tagFieldShown);
        if (c.tagFieldShown) {
            EXPECT_EQ(text(dialog->tagField()->editBox()->getText()), c.second);
        }
    });
    // The hidden choosers' fallbacks arrive now: they must not touch the name.
    then([&] { clickButton(top<WQuantityTypeDialog>(), "Ok"); });
    editor->openDialog(nullptr);
    // Compares word and second name together: "Reputation" shows no editor for a second name, yet
    // its "leftover" has to come back.
    EXPECT_EQ(editor->value(), value);
    flush();
    const auto* posted = recorder.only<TypeChangedEvent>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->value, value);
}

// Two words with a chooser, one with the tag field and two with neither, of which one stores an
// empty second name and one a name that nothing displays.
INSTANTIATE_TEST_SUITE_P(Words, QuantityDialogTest,
                         testing::Values(QuantityCase{"Stat", "agility", "Stat", false},
                                         QuantityCase{"Perk", "quickHands", "Perk", false},
                                         QuantityCase{"ItemsTaggedEquipped", "keys", nullptr, true},
                                         QuantityCase{"Kills", "", nullptr, false},
                                         QuantityCase{"Reputation", "leftover", nullptr, false}));

// Walks one dialog through three words: an unknown one opens as "Kills" with the old name kept,
// "Skill" replaces that name with its chooser's, and "ItemsTagged" starts with an empty tag, which
// the nested list then fills.
TEST_F(ListDialogTest, choosingAWordTakesItsChoosersNameAndTheTagFieldsList) {
    QuantityType value;
    value.quantity = "Nonsense";
    value.second = "agility";
    auto* editor = new WQuantityTypeWindow(&manager, Point(0, 0), value, recorder.callback());
    WQuantityTypeDialog* dialog = nullptr;
    then([&] {
        dialog = top<WQuantityTypeDialog>();
        ASSERT_NE(dialog, nullptr);
        // A word the list lacks opens as "Kills", which names nothing.
        EXPECT_EQ(text(dialog->value().quantity), "Kills");
        EXPECT_EQ(text(dialog->value().second), "agility");
        click(itemNamed(dialog->quantityList(), "Skill"));
    });
    then([&] {
        EXPECT_EQ(text(dialog->value().quantity), "Skill");
        EXPECT_EQ(text(dialog->value().second), "smallGuns");
        click(itemNamed(dialog->quantityList(), "ItemsTagged"));
    });
    then([&] {
        EXPECT_TRUE(dialog->tagField()->isVisible());
        EXPECT_EQ(text(dialog->value().second), "");
        // The tag field's own list runs above the dialog.
        click(dialog->tagField()->button());
    });
    then([&] {
        auto* units = top<WUnitSelectDialog>();
        ASSERT_NE(units, nullptr);
        // Closes just the upper dialog; the next step expects the same quantity dialog on top
        // again, with the tag taken over.
        doubleClick(itemNamed(units->listBox(), "doors"));
    });
    then([&] {
        ASSERT_EQ(top<WQuantityTypeDialog>(), dialog);
        EXPECT_EQ(text(dialog->value().second), "doors");
        clickButton(dialog, "Ok");
    });
    editor->openDialog(nullptr);
    EXPECT_EQ(text(editor->value().quantity), "ItemsTagged");
    EXPECT_EQ(text(editor->value().second), "doors");
    EXPECT_EQ(text(editor->valueText()->text()), "ItemsTagged doors");
}

}  // namespace
