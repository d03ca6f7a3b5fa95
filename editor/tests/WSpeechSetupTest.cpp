/*
 * Exercises the speech node editor against theWorld's node list, from selection and editing to
 * saving and loading files. A test fills the list, opens the dialog, works its controls and checks
 * the nodes, the widgets or the files in the data folder. Steps for modal dialogs are queued with
 * then() before the press that opens them, in the order the dialogs appear. After the list is
 * changed behind an open dialog, refresh() must run before the dialog is used again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "editor/WSpeechSetup.h"
#include "editor/tests/MissionDialogFixture.h"
#include "engine/file/StringFile.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "tests/support/WarningCapture.h"

namespace {

using dialogtest::text;

class SpeechSetupTest : public editortest::MissionDialogTest {
protected:
    // The folder has to exist before a test writes or saves a file there. "greet" and "bye" are
    // the two text keys a node's line can name without being reset to "None".
    SpeechSetupTest() {
        std::filesystem::create_directories(dataFolder() / "editor" / "triggers");
        theWorld->speechTexts.insert(String("greet"), String("Hello"));
        theWorld->speechTexts.insert(String("bye"), String("Farewell"));
    }
    // Nodes added before this call are picked up when the dialog opens; the flush settles its
    // first selection and display.
    WSpeechSetup& open() {
        setup = std::make_unique<WSpeechSetup>(manager.root());
        flushEvents();
        return *setup;
    }
    // Each line gets the text "None", the same value the editor gives the lines of a node it adds.
    // The line events and the default event keep their initial values.
    static SpeechNode namedNode(const char* name) {
        SpeechNode node;
        node.name = String(name);
        for (String& line : node.lines) line = String("None");
        return node;
    }
    void addNodes(std::initializer_list<const char*> names) {
        for (const char* name : names) theWorld->speechNodes.push_back(namedNode(name));
    }
    /// Every edit control, whatever the selection.
    std::vector<WWindow*> editControls() const {
        // Reads through setup, so the dialog must be open. The add button and the node list are
        // left out, because they stay visible even when there is no node to edit.
        std::vector<WWindow*> all{setup->removeButton(), setup->nameBox(),           setup->floatingBox(),
                                  setup->windowedBox(),  setup->defaultEventLabel(), setup->defaultEventBox()};
        for (std::size_t k = 0; k < WSpeechSetup::kLineCount; ++k) {
            all.push_back(setup->lineList(k));
            all.push_back(setup->eventBox(k));
            all.push_back(setup->randomLabel(k));
            all.push_back(setup->eventLabel(k));
        }
        return all;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const SpeechNode& node : theWorld->speechNodes) out.push_back(text(node.name));
        return out;
    }
    void press(WButton* button) {
        click(button);
        flushEvents();
    }
    // This declaration hides the base class's function of the same name, so the call has to be
    // qualified; unqualified, it would find only this one-argument version and fail to compile.
    WButton* buttonLabelled(const char* label) const { return MissionDialogTest::buttonLabelled(setup.get(), label); }
    // The temporary stream is destroyed at the end of the statement, so the file is closed before
    // the function returns. Binary mode keeps the bytes as given.
    void writeFile(const std::string& relative, const std::string& bytes) {
        std::ofstream(dataFolder() / relative, std::ios::binary) << bytes;
    }

    std::unique_ptr<WSpeechSetup> setup;
};

// The first node added to an empty list becomes the selected one at index 0, and that selection is
// what brings the edit controls into view.
TEST_F(SpeechSetupTest, anEmptyListHidesEveryEditControlAndAddCreatesAndSelectsANewNode) {
    open();
    EXPECT_EQ(setup->selectedNode(), nullptr);
    for (WWindow* control : editControls()) EXPECT_FALSE(control->isVisible());
    EXPECT_TRUE(setup->addButton()->isVisible());
    EXPECT_TRUE(setup->nodeList()->isVisible());

    press(setup->addButton());
    ASSERT_EQ(names(), std::vector<std::string>{"New Node"});
    EXPECT_EQ(setup->selectedIndex(), 0);
    for (WWindow* control : editControls()) EXPECT_TRUE(control->isVisible());
    const SpeechNode& node = theWorld->speechNodes[0];
    EXPECT_EQ(node.kind, SpeechNode::Floating);
    for (const String& line : node.lines) EXPECT_EQ(text(line), "None");
    EXPECT_EQ(text(setup->nameBox()->getText()), "New Node");
    EXPECT_TRUE(setup->floatingBox()->isChecked());
}

TEST_F(SpeechSetupTest, addKeepsTheSelectedIndexAndRemovingMovesOnOrBackToTheFirst) {
    addNodes({"a", "b", "c", "d", "e"});
    open();
    setup->nodeList()->itemAt(2)->select();
    flushEvents();
    ASSERT_EQ(setup->selectedIndex(), 2);
    // The new node goes to the end, giving a, b, c, d, e, New Node, and index 2 still means "c".
    // Removing "c" then leaves "d" at index 2. Index 4 is now New Node, and removing it has no
    // successor to move on to, so the selection returns to 0.
    press(setup->addButton());
    EXPECT_EQ(names().size(), 6u);
    EXPECT_EQ(setup->selectedIndex(), 2);
    EXPECT_EQ(text(setup->selectedNode()->name), "c");

    // Removing the third selects the one that moved into its place.
    press(setup->removeButton());
    EXPECT_EQ(text(setup->selectedNode()->name), "d");
    // Removing the last selects the first.
    setup->nodeList()->itemAt(4)->select();
    flushEvents();
    press(setup->removeButton());
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_EQ(setup->selectedIndex(), 0);

    // Cuts the list to "a" alone behind the dialog's back, hence the refresh. Removing that node
    // leaves nothing to select, which hides the edit controls again.
    theWorld->speechNodes.resize(1);
    setup->refresh();
    press(setup->removeButton());
    EXPECT_TRUE(theWorld->speechNodes.empty());
    for (WWindow* control : editControls()) EXPECT_FALSE(control->isVisible());
}

TEST_F(SpeechSetupTest, aLineKeyTheTextsLackBecomesNoneWhenShownAndEditsReachTheNode) {
    SpeechNode node = namedNode("talk");
    node.lines[0] = String("greet");
    // No text has this key. Opening the dialog selects the node and shows its lines, and that
    // display writes "None" into the node itself, not just into the pull-down.
    node.lines[1] = String("gone_key");
    theWorld->speechNodes.push_back(node);
    open();
    flushEvents();
    EXPECT_EQ(text(setup->lineList(0)->getSelectedText()), "greet");
    EXPECT_EQ(text(theWorld->speechNodes[0].lines[0]), "greet");
    EXPECT_EQ(text(theWorld->speechNodes[0].lines[1]), "None");
    EXPECT_EQ(text(setup->lineList(1)->getSelectedText()), "None");
    // The lists offer "None" first, then the keys sorted.
    EXPECT_EQ(setup->lineList(2)->entries(), (std::vector<String>{String("None"), String("bye"), String("greet")}));

    click(setup->windowedBox());
    flushEvents();
    EXPECT_EQ(theWorld->speechNodes[0].kind, SpeechNode::Windowed);
    // Setting the text is paired with a posted change event, and the single flush below delivers
    // the edits of both boxes to the node.
    setup->eventBox(3)->setText(String("wave"));
    setup->eventBox(3)->postTextChanged();
    setup->nameBox()->setText(String("renamed"));
    setup->nameBox()->postTextChanged();
    flushEvents();
    EXPECT_EQ(text(theWorld->speechNodes[0].lineEvents[3]), "wave");
    EXPECT_EQ(text(theWorld->speechNodes[0].name), "renamed");
    // A rename must also reach the item in the node list, which holds its own text.
    auto* item = dynamic_cast<WStdItem*>(setup->nodeList()->itemAt(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(text(item->itemText()), "renamed");
}

TEST_F(SpeechSetupTest, aSavedListLoadsBackEqual) {
    SpeechNode node = namedNode("talk");
    node.kind = SpeechNode::Windowed;
    // The key has to be one the world's texts contain. The comparison copy is taken before the
    // dialog opens, and an unknown key would be turned into "None" on display, so the loaded list
    // would differ from the copy.
    node.lines[2] = String("bye");
    node.lineEvents[2] = String("leave");
    node.defaultEvent = String("idle");
    theWorld->speechNodes.push_back(node);
    theWorld->speechNodes.push_back(namedNode("second"));
    const SpeechNodeList saved = theWorld->speechNodes;
    open();
    then([this] { chooseFile("talk.spe"); });
    press(buttonLabelled("Save"));
    ASSERT_FALSE(fileBytes("editor/triggers/talk.spe").empty());

    // Emptying the list first makes sure that the nodes compared below come from the file and not
    // from what was already in memory.
    theWorld->speechNodes.clear();
    setup->refresh();
    then([this] { chooseFile("talk.spe"); });
    press(buttonLabelled("Load"));
    ASSERT_EQ(theWorld->speechNodes.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const SpeechNode& a = saved[i];
        const SpeechNode& b = theWorld->speechNodes[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_EQ(a.lineEvents, b.lineEvents);
        EXPECT_EQ(a.defaultEvent, b.defaultEvent);
    }
    EXPECT_EQ(setup->selectedIndex(), 0);
    EXPECT_TRUE(setup->nameBox()->isVisible());
}

TEST_F(SpeechSetupTest, theSaveAndLoadDialogsAndTheirErrorsHangFromTheScreenNotTheSpeechEditor) {
    writeFile("editor/triggers/junk.spe", "not a speech list at all");
    open();
    for (const char* button : {"Load", "Save"}) {
        SCOPED_TRACE(button);
        std::vector<const WWindow*> parents;
        // Runs inside a queued step, while the dialog is on top. With no modal open it records
        // nullptr, so the comparison with the root below fails instead of passing unnoticed.
        const auto noteParent = [this, &parents] {
            WWindow* top = manager.topModal();
            parents.push_back(top != nullptr ? top->parent() : nullptr);
        };
        const std::string name = std::string(button) == "Load" ? "junk.spe" : "fresh.spe";
        // The name and the helper are captured by value. The helper still refers to parents, which
        // is fine because the steps run during the press below, within the same loop pass.
        then([this, noteParent, name] {
            noteParent();
            chooseFile(name);
        });
        // Load finds no speech list there and says so in a box.
        if (std::string(button) == "Load") {
            // Load needs two steps, one for the file dialog and one for the error box after it, so
            // it records two parents where Save records one.
            then([this, noteParent] {
                noteParent();
                closeTop(DialogResult::kOk);
            });
        }
        press(buttonLabelled(button));
        // Without this check the loop below would pass with nothing recorded.
        ASSERT_FALSE(parents.empty());
        for (const WWindow* parent : parents) EXPECT_EQ(parent, manager.root());
    }
}

// A failed load does not keep the earlier nodes: "kept?" is gone afterwards, and with no node left
// the edit controls are hidden.
TEST_F(SpeechSetupTest, aFileThatIsNoSpeechListEmptiesTheListAndSaysSo) {
    writeFile("editor/triggers/junk.spe", "not a speech list at all");
    addNodes({"kept?"});
    open();
    // Has to exist before Load is pressed, so that the message raised during the load is captured.
    testsupport::WarningCapture warnings;
    then([this] { chooseFile("junk.spe"); });
    then([this] { closeTop(DialogResult::kOk); });
    press(buttonLabelled("Load"));
    EXPECT_TRUE(warnings.contains("Could Not Read File!"));
    EXPECT_TRUE(theWorld->speechNodes.empty());
    EXPECT_FALSE(setup->nameBox()->isVisible());
}

TEST_F(SpeechSetupTest, aListUnderTheOldTagLoads) {
    Ref<StringFile> bytes = makeRef<StringFile>();
    {
        // The inner scope ends the stream before its bytes are read out below.
        BOStream out(true, bytes.get());
        // The spelling of this tag is what the test is about, so it must stay exactly as it is.
        // The file consists of this header, an unsigned 1 and a single node.
        StreamHeader(String("<speachList>"), 1).write(out);
        out.writeUInt(1);
        namedNode("old").write(out);
    }
    // The length is passed explicitly because binary data can contain zero bytes, and a string
    // built from the pointer alone would stop at the first one.
    writeFile("editor/triggers/old.spe", std::string(bytes->text().c_str(), bytes->text().length()));
    open();
    then([this] { chooseFile("old.spe"); });
    press(buttonLabelled("Load"));
    EXPECT_EQ(names(), std::vector<std::string>{"old"});
}

}  // namespace
