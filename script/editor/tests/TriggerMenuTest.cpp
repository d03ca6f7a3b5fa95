// The trigger editor's dialogs driven as a user drives them: the trigger
// list's buttons, the trigger dialog's conditions and actions, and the
// property dialog's class list.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WPullDown.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/gui/widgets/tests/ToolbarFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "script/VariableActions.h"
#include "script/editor/WTriggerMenu.h"
#include "tests/support/TempDrive.h"

namespace {

using dialogtest::text;

// Entries that are not a WStdItem are skipped, so positions in the result match the list's indexes
// as long as the list holds nothing else.
std::vector<std::string> itemTexts(const WListBox* list) {
    std::vector<std::string> texts;
    for (WListItem* item : list->items())
        if (auto* std = dynamic_cast<WStdItem*>(item)) texts.push_back(text(std->itemText()));
    return texts;
}

// Names come in the manager's own order with duplicates kept, so one comparison checks content and
// order together: after a Copy the result is {"source", "source"}.
std::vector<std::string> triggerNames(const TriggerManager& manager) {
    std::vector<std::string> names;
    for (Trigger* trigger : manager.getTriggers()) names.push_back(text(trigger->getName()));
    return names;
}

/// The registry's condition classes, hidden ones included, by name.
TriggerProperty* prototypeNamed(const char* name) {
    // The registry keeps ownership of what is returned here. A caller that wants to put the
    // property into a trigger or a dialog clones it first. Null means that no class has that name.
    for (const auto& prototype : triggerPropertyRegistry())
        if (prototype->getName() == name) return prototype.get();
    return nullptr;
}

class TriggerMenuTest : public toolbartest::ToolbarTest {
protected:
    TriggerMenuTest() {
        // The registry has to be filled before a dialog opens, since the class lists and the class
        // picked by "New..." come from it.
        registerTriggerProperties();
        // The dialogs open at (50, 50)-(750, 550): the screen must hold them.
        manager.closeDisplay();
        EXPECT_TRUE(display->setMode(800, 600, 0));
        EXPECT_TRUE(manager.openDisplay(display.get()));
    }
    // This body runs before the members are destroyed, so triggers outlives the registry's
    // prototypes. A trigger may therefore hold clones, but not a prototype itself.
    ~TriggerMenuTest() override { clearTriggerPropertyRegistry(); }

    /// A click on the button outside any modal loop, and what it posted.
    void press(WWindow* window, const std::string& label) {
        // If the button opens a modal dialog, the steps that drive and close it must be queued
        // with then() beforehand, because the dialog has finished by the time this returns.
        clickButton(window, label);
        flush();
    }
    void addTriggers(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            auto* trigger = new Trigger();
            trigger->setName(String(name));
            triggers.add(trigger);
        }
    }
    // The menu works directly on triggers, not on a copy: a press shows up in
    // triggerNames(triggers) while the menu is still open.
    WTriggerMenu* openList() { return new WTriggerMenu(&manager, Rect(50, 50, 750, 550), triggers); }

    // Declared before triggers, so the World exists first and is destroyed last.
    worldtest::ScopedWorld world;
    TriggerManager triggers;
};

TEST_F(TriggerMenuTest, newThenOkAppendsADescriptionTriggerWithoutProperties) {
    addTriggers({"first"});
    WTriggerMenu* menu = openList();
    // The three queued steps run inside execute's modal loop. This one opens the trigger dialog,
    // the next closes that dialog with Ok, and the last one is back at the list and ends the loop.
    then([&] { clickButton(menu, "New..."); });
    then([&] {
        auto* edit = top<WEditTriggerMenu>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(text(edit->nameBox()->getText()), "description");
        clickButton(edit, "Ok");
    });
    then([&] {
        EXPECT_EQ(itemTexts(menu->listBox()), (std::vector<std::string>{"first", "description"}));
        clickButton(menu, "Ok");
    });
    menu->execute();
    // The loop has ended here, so the results are read from triggers and the menu is no longer
    // touched.
    ASSERT_EQ(triggerNames(triggers), (std::vector<std::string>{"first", "description"}));
    Trigger* made = triggers.getTriggers().back();
    EXPECT_TRUE(made->getConditions().empty());
    EXPECT_TRUE(made->getActions().empty());
    EXPECT_FLOAT_EQ(made->getCheckInterval(), 1.0f);
}

TEST_F(TriggerMenuTest, moveUpAndDownReorderTheListAndDoNothingPastItsEnds) {
    addTriggers({"a", "b", "c"});
    WTriggerMenu* menu = openList();
    struct Step {
        std::int32_t selected;
        const char* button;
        std::vector<std::string> after;
        std::int32_t selectedAfter;
    };
    // The steps build on each other, as the order is not restored in between. The third turns a,
    // b, c into a, c, b; the fourth then moves a down from index 0, which gives c, a, b with the
    // selection at 1. The first two push against the ends and change nothing. In the moves that
    // succeed, the selection follows the moved entry.
    const std::vector<Step> steps = {
        {0, "Move Up", {"a", "b", "c"}, 0},
        {2, "Move Down", {"a", "b", "c"}, 2},
        {2, "Move Up", {"a", "c", "b"}, 1},
        {0, "Move Down", {"c", "a", "b"}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.button) + " from " + std::to_string(step.selected));
        menu->listBox()->selectIndex(step.selected, true);
        press(menu, step.button);
        EXPECT_EQ(triggerNames(triggers), step.after);
        EXPECT_EQ(itemTexts(menu->listBox()), step.after);
        EXPECT_EQ(menu->listBox()->getSelectedIndex(), step.selectedAfter);
    }
    menu->close(4);
}

TEST_F(TriggerMenuTest, aCopiedTriggerOrPropertyIsIndependentOfItsSource) {
    addTriggers({"source"});
    auto* variable = new ActionSetVariable();
    variable->variable = "door";
    // addProperty files the property by its kind, which is why the copy's action is later looked
    // up with getActions().
    triggers.getTriggers().front()->addProperty(variable);
    WTriggerMenu* menu = openList();
    menu->listBox()->selectIndex(0, true);
    press(menu, "Copy");
    ASSERT_EQ(triggerNames(triggers), (std::vector<std::string>{"source", "source"}));
    Trigger* copy = triggers.getTriggers().back();
    // Both triggers have the same name after Copy, so the copy is renamed and its action changed;
    // the source is then checked for either change leaking through.
    copy->setName(String("copy"));
    ASSERT_EQ(copy->getActions().size(), 1u);
    // The cast holds because the source's only property is an ActionSetVariable and the size check
    // above found exactly one action in the copy.
    static_cast<ActionSetVariable*>(copy->getActions().front())->variable = "window";
    EXPECT_EQ(text(triggers.getTriggers().front()->getName()), "source");
    EXPECT_EQ(text(variable->variable), "door");
    menu->close(4);

    Trigger& source = *triggers.getTriggers().front();
    auto* edit = new WEditTriggerMenu(&manager, Rect(50, 50, 750, 550), source);
    // Mode 1 lists the actions. In the starting mode the list shows conditions, and index 0 would
    // not be the variable action.
    edit->setMode(1);
    edit->listBox()->selectIndex(0, true);
    press(edit, "Copy");
    ASSERT_EQ(source.getActions().size(), 2u);
    auto* propertyCopy = static_cast<ActionSetVariable*>(source.getActions().back());
    // Copy must create a second object, not list the same pointer twice; changing the copy's field
    // then shows that the value is separate too.
    EXPECT_NE(propertyCopy, variable);
    propertyCopy->variable = "roof";
    EXPECT_EQ(text(variable->variable), "door");
    edit->close(4);
}

TEST_F(TriggerMenuTest, newInActionModeAddsTheFirstOfferedActionEvenWhenClosedAtOnce) {
    Trigger trigger;
    auto* edit = new WEditTriggerMenu(&manager, Rect(50, 50, 750, 550), trigger);
    click(edit->modeBox(1));
    flush();
    EXPECT_EQ(edit->mode(), 1);
    // Queued before the press, since "New..." opens the property dialog modally. It is closed with
    // Ok without a class being chosen, and the action is still expected in the trigger.
    then([&] {
        auto* property = top<WEditTriggerPropertyMenu>();
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(text(property->text()), "Edit Actions");
        clickButton(property, "Ok");
    });
    press(edit, "New...");
    TriggerProperty* first = nullptr;
    // The expected class is worked out from the registry: the first entry in registration order
    // that is an action and not hidden. Registering another visible action ahead of it changes the
    // default without breaking this test.
    for (const auto& prototype : triggerPropertyRegistry()) {
        if (prototype->isAction() && !prototype->isHidden()) {
            first = prototype.get();
            break;
        }
    }
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(trigger.getActions().size(), 1u);
    EXPECT_TRUE(trigger.getConditions().empty());
    EXPECT_EQ(text(trigger.getActions().front()->getName()), text(first->getName()));
    edit->close(4);
}

TEST_F(TriggerMenuTest, anActionsEntryStartsWithBExactlyWhenItBlocks) {
    Trigger trigger;
    auto* blocking = new ActionWait();
    blocking->setBlocking(true);
    trigger.addProperty(blocking);
    // This second wait is left at its default, which must be non-blocking for the plain text
    // expected below.
    trigger.addProperty(new ActionWait());
    auto* edit = new WEditTriggerMenu(&manager, Rect(50, 50, 750, 550), trigger);
    edit->setMode(1);
    const std::vector<std::string> texts = itemTexts(edit->listBox());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "B " + text(blocking->getDescription()));
    EXPECT_EQ(texts[1], text(trigger.getActions()[1]->getDescription()));
    // rfind with position 0 can match only at the very start, so it returns 0 exactly when the
    // text begins with "B " and npos otherwise.
    EXPECT_NE(texts[1].rfind("B ", 0), 0u);
    edit->close(4);
}

TEST_F(TriggerMenuTest, editingTheThirdOfFiveConditionsKeepsItThird) {
    for (const bool changeClass : {false, true}) {
        SCOPED_TRACE(changeClass ? "class changed" : "class kept");
        Trigger trigger;
        // With five conditions of one class, names cannot tell them apart, so the checks below
        // compare pointers.
        const char* classes[] = {"Speech Occured", "Speech Occured", "Speech Occured", "Speech Occured",
                                 "Speech Occured"};
        for (const char* name : classes) {
            ASSERT_NE(prototypeNamed(name), nullptr);
            trigger.addProperty(prototypeNamed(name)->clone());
        }
        const std::vector<TriggerProperty*> before = trigger.getConditions();
        auto* edit = new WEditTriggerMenu(&manager, Rect(50, 50, 750, 550), trigger);
        edit->listBox()->selectIndex(2, true);
        // Declared outside the step because the chosen name is needed after the dialog has closed;
        // the step fills it through its reference capture.
        String otherClass;
        then([&] {
            auto* property = top<WEditTriggerPropertyMenu>();
            ASSERT_NE(property, nullptr);
            EXPECT_EQ(property->property(), before[2]);
            if (changeClass) {
                const std::vector<String>& entries = property->classList()->entries();
                ASSERT_GE(entries.size(), 2u);
                // Picks an offered class that differs from the current one: the first entry, or
                // the second if the first is "Speech Occured". That is why at least two entries
                // are required.
                otherClass = entries[0] == "Speech Occured" ? entries[1] : entries[0];
                property->classList()->setSelectedText(otherClass);
                // The handler is called directly after the text is set, standing in for the user's
                // pick in the pull-down.
                property->onClassChosen(nullptr);
            }
            clickButton(property, "Ok");
        });
        press(edit, "Edit...");
        const std::vector<TriggerProperty*> after = trigger.getConditions();
        ASSERT_EQ(after.size(), 5u);
        // The four neighbours must be the very same objects in the same places. Only index 2 may
        // hold a new object, and only when the class was changed.
        for (std::size_t i : {0u, 1u, 3u, 4u}) EXPECT_EQ(after[i], before[i]) << i;
        if (changeClass) {
            EXPECT_EQ(text(after[2]->getName()), text(otherClass));
        } else {
            EXPECT_EQ(after[2], before[2]);
        }
        EXPECT_EQ(edit->listBox()->getSelectedIndex(), 2);
        edit->close(4);
        // Closed windows are deleted now, while this pass's trigger, which the dialog took by
        // reference, is still alive.
        manager.flushDeletes();
    }
}

TEST_F(TriggerMenuTest, hiddenConditionClassesAreNeverOfferedAndOneOpenedStaysUnchanged) {
    std::vector<std::string> hidden;
    for (const auto& prototype : triggerPropertyRegistry())
        if (prototype->isHidden()) hidden.push_back(text(prototype->getName()));
    // The count is fixed on purpose of the check: hiding or unhiding a class means updating it. It
    // also guarantees that hidden.front() below exists.
    ASSERT_EQ(hidden.size(), 4u);

    auto* fresh = new WEditTriggerPropertyMenu(&manager, Rect(50, 50, 750, 550), nullptr, false);
    for (const String& entry : fresh->classList()->entries())
        for (const std::string& name : hidden) EXPECT_NE(text(entry), name);
    fresh->close(4);

    TriggerProperty* opened = prototypeNamed(hidden.front().c_str())->clone();
    auto* dialog = new WEditTriggerPropertyMenu(&manager, Rect(50, 50, 750, 550), opened, false);
    flush();
    // A hidden class is missing from the entries, yet the dialog still shows its name as the
    // selected text when such a property is opened.
    EXPECT_EQ(text(dialog->classList()->getSelectedText()), hidden.front());
    EXPECT_EQ(dialog->property(), opened);
    // Asking the dialog for its result gives back the same object, so merely opening a hidden
    // class does not replace it with an offered one.
    EXPECT_EQ(dialog->getProperty(), opened);
    delete opened;
    dialog->close(4);
}

}  // namespace

namespace {

TEST_F(TriggerMenuTest, theLoadButtonOffersTheStarterSkirmishsTriggersAndShowsThemInOrder) {
    // The program's own layout: the data tree "core" under the working folder.
    const testsupport::CurrentFolderScope inData(std::filesystem::path(QEL_STARTER_DATA).parent_path());
    // The file manager is shared by the whole process. It is reset here so that "core" is its
    // search path, and again after loading so that the path does not reach other tests.
    fileManager().resetForTests();
    fileManager().setSearchPath(String("core"));
    addTriggers({"replaced"});
    WTriggerMenu* menu = openList();
    then([&] {
        auto* files = top<WFileDialog>();
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(text(files->text()), "Open Trigger File");
        EXPECT_NE(text(files->currentFolder()).find("core/editor/triggers"), std::string::npos);
        // The last entry of the file list is the one opened by the double click.
        doubleClick(files->listBox()->itemAt(static_cast<std::int32_t>(files->listBox()->items().size()) - 1));
    });
    press(menu, "Load...");
    fileManager().resetForTests();
    const std::vector<std::string> names = triggerNames(triggers);
    ASSERT_FALSE(names.empty());
    // Loading replaces the manager's triggers instead of appending to them, so the one added
    // beforehand must be gone.
    EXPECT_EQ(std::count(names.begin(), names.end(), "replaced"), 0);
    EXPECT_EQ(itemTexts(menu->listBox()), names);
    menu->close(4);
}

}  // namespace
