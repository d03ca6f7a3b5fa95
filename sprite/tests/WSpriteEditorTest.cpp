/*
 * Drives the sprite editor through its dialogs, keys, timers and files on a headless screen. The
 * fixture writes one known sprite to a temporary drive F and keeps its bytes in walkerBytes, so a
 * test can tell whether a file was rewritten. Message boxes and file dialogs are modal, so a test
 * queues its answer with then, answer or closeErrorBox before the call that opens them. Timers go
 * by hand: ManualTicks sets the time and flushEvents delivers what came due. A test that has its
 * editor deleted early sets the editor pointer to null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/gui/tests/ShownWindows.h"
#include "engine/stream/BOStream.h"
#include "sprite/AnimationImages.h"
#include "sprite/WSpriteBox.h"
#include "sprite/WSpriteEditor.h"
#include "sprite/tests/SpritePreviewFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

using spritepreview::makeSprite;

// Writes the sprite to a file in memory and returns its bytes. The stream's block ends before the
// text is read, so nothing written on closing is missed. The explicit length keeps zero bytes, at
// which a plain C string would end.
std::string spriteBytes(Sprite& sprite) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        sprite.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

std::string shown(const WText* text) { return dialogtest::text(text->text()); }

/// The editor on the root of a headless screen; drive F is a fresh folder.
class SpriteEditorTest : public dialogtest::DialogTest {
protected:
    // The members are built before this body runs, so drive F and the warning capture are in place
    // when the managers start. The managers are process-wide, hence the reset before create.
    SpriteEditorTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        // Three sequences over 8 frames and 8 directions. In the second, -3 is no frame but a
        // command that takes the next number as its value: 4, -3, 200, 5 shows frame 4, sets a
        // delay of 200 ms and goes on to frame 5.
        Ref<Sprite> walker = makeSprite({{0, 1, 2, 3}, {4, -3, 200, 5}, {5}}, 8, 8);
        walker->setBoundingBox(3, 20, 5);
        walkerBytes = spriteBytes(*walker);
        drive.write("sprites/walker.spr", walkerBytes);
        editor = openSpriteEditor(manager.root(), [this] { ++leaves; });
    }
    // Deletes already asked for run first, then whatever is still under the root; the loop ends
    // because a deleted window leaves its parent's child list. The managers are reset after the
    // windows are gone.
    ~SpriteEditorTest() override {
        manager.flushDeletes();
        while (WWindow* child = manager.root()->firstChild()) delete child;
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    void openWalker() {
        editor->openPath = "/f:/sprites/walker.spr";
        ASSERT_TRUE(editor->openSprite());
    }
    /// Answers the next message box with the flag's button.
    void answer(std::int32_t flag) {
        // The step runs inside the modal loop of the box, so it must be queued before the call
        // that opens it.
        then([this, flag] {
            auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(dialogtest::text(box->titleText()->text()), "Sprite Editor");
            // Buttons count from 1 in the order Yes, No, Cancel; a flag other than Yes or No
            // closes the box as Cancel.
            box->close(flag == DialogResult::kYes ? 1 : flag == DialogResult::kNo ? 2 : 3);
        });
    }
    /// Closes the next error box; answers the message it logged.
    void closeErrorBox(std::string* message) {
        then([this, message] {
            auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(dialogtest::text(box->titleText()->text()), "Error");
            // The newest captured line carries the logged text after the prefix "warning: ", whose
            // 9 characters are cut off.
            const std::string line = warnings.lines().empty() ? std::string() : warnings.lines().back();
            *message = line.substr(line.find("warning: ") + 9);
            box->close(1);
        });
    }
    void key(std::uint8_t code, std::uint16_t modifiers = 0) { editor->onKeyPress(code, 0, modifiers); }
    /// Delivers what the timers posted.
    void flushEvents() {
        while (eventManager()._flushEvents()) {
        }
    }

    testsupport::TempDrive drive{'F'};
    testsupport::WarningCapture warnings;
    std::string walkerBytes;
    WSpriteEditor* editor = nullptr;
    int leaves = 0;
};

TEST_F(SpriteEditorTest, aNewEditorShowsAnEmptySpriteOnTheDefaultPath) {
    EXPECT_EQ(editor->rect(), Rect(0, 0, 640, 480));
    // Nothing to save yet: leaving asks nothing.
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(shown(editor->modifiedLabel()), "");
    EXPECT_EQ(shown(editor->fileLabel()), "sprites/.spr");
    EXPECT_EQ(editor->sprite()->boundingBox()[0], 1);
    EXPECT_EQ(editor->boundsBox(1)->getValue(), 1);
    EXPECT_EQ(editor->spriteBox()->sprite(), editor->sprite());
}

TEST_F(SpriteEditorTest, withAnOwnFolderBeforeTheStarterDataFileOpenListsTheStarterSprites) {
    // As the guide sets an author up: an empty own folder first, the starter data second.
    std::filesystem::create_directories(drive.path() / "own");
    // The folders are searched in this order, parted by a semicolon. The first has no sprites
    // folder, so the list can only come from the second.
    fileManager().setSearchPath(String(((drive.path() / "own").string() + ";" + QEL_STARTER_DATA).c_str()));
    std::vector<std::string> rows;
    // Queued before the click, since the dialog keeps control until it is closed. The step copies
    // the rows out while the dialog still exists, then cancels.
    then([&] {
        auto* dialog = dialogtest::topmostShown<WFileDialog>(*manager.root());
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        for (WListItem* item : dialog->listBox()->items())
            rows.push_back(dialogtest::text(static_cast<WStdItem*>(item)->itemText()));
        click(dialog->cancelButton());
    });
    WButton* file = dialogtest::buttonLabelled(*editor, "File");
    ASSERT_NE(file, nullptr);
    click(file);
    flushEvents();
    auto* menu = dialogtest::topmostShown<WPullDown>(*editor);
    ASSERT_NE(menu, nullptr);
    WPullDownItem* open = nullptr;
    for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
        auto* item = dynamic_cast<WPullDownItem*>(child);
        if (item != nullptr && dialogtest::text(item->itemText()) == "Open") open = item;
    }
    ASSERT_NE(open, nullptr);
    click(open);
    flushEvents();
    // A step still in the script means no modal loop ever ran it, so an empty list of rows would
    // prove nothing.
    EXPECT_TRUE(loop.script.empty()) << "Open showed no file dialog";
    EXPECT_NE(std::find(rows.begin(), rows.end(), "catalogue.spr"), rows.end())
        << "the starter data's sprites, not an empty list of a folder a fresh machine lacks";
}

TEST_F(SpriteEditorTest, anOpenFillsTheListsWithNothingToSave) {
    // Set beforehand so the test shows that opening clears the flag, not merely that it leaves it
    // clear.
    editor->markModified();
    openWalker();
    EXPECT_FALSE(editor->modified) << "a sprite just read is not changed, whatever the lists' refresh did";
    EXPECT_EQ(shown(editor->modifiedLabel()), "");
    EXPECT_EQ(dialogtest::text(editor->savePath), "/f:/sprites/walker.spr");
    EXPECT_EQ(dialogtest::text(editor->sprite()->fileName()), "/f:/sprites/walker.spr");
    EXPECT_EQ(editor->sequenceList()->items().size(), 3u);
    EXPECT_EQ(editor->entryList()->items().size(), 4u);
    EXPECT_EQ(shown(editor->animationLabel()), "walk: 1/1");
    EXPECT_EQ(shown(editor->sequenceLabel()), "seq0: 1/3");
    EXPECT_EQ(editor->boundsBox(1)->getValue(), 20);
    EXPECT_EQ(editor->spriteBox()->boundingBox[1], 20);
    // For 8 directions the maximum is 18, yet the last position a key reaches is 7.
    EXPECT_EQ(editor->rotationScroller()->maximum(), 8 + 10);
    EXPECT_EQ(editor->spriteBox()->sprite(), editor->sprite());
}

TEST_F(SpriteEditorTest, aFailedOpenKeepsTheSpriteItsPathAndItsFlag) {
    openWalker();
    editor->markModified();
    Sprite* before = editor->sprite();
    // Half of the walker's bytes give a file that opens but ends in mid-sprite; the second path
    // names no file at all. Both must fail alike.
    drive.write("sprites/broken.spr", walkerBytes.substr(0, walkerBytes.size() / 2));
    for (const char* path : {"/f:/sprites/broken.spr", "/f:/sprites/missing.spr"}) {
        SCOPED_TRACE(path);
        editor->openPath = path;
        std::string message;
        closeErrorBox(&message);
        EXPECT_FALSE(editor->openSprite());
        EXPECT_EQ(message, "Could not open File!\n");
        EXPECT_EQ(editor->sprite(), before);
        EXPECT_EQ(editor->sprite()->getSequenceCount(), 3);
        EXPECT_EQ(dialogtest::text(editor->savePath), "/f:/sprites/walker.spr");
        EXPECT_TRUE(editor->modified);
    }
}

TEST_F(SpriteEditorTest, aSavedSpriteReopensByteForByte) {
    openWalker();
    // saveSprite writes even though nothing is modified; skipping an unchanged sprite is the
    // business of save.
    ASSERT_TRUE(editor->saveSprite(String("/f:/sprites/copy.spr")));
    EXPECT_FALSE(editor->modified);
    EXPECT_EQ(shown(editor->modifiedLabel()), "");
    EXPECT_EQ(dialogtest::text(editor->openPath), "/f:/sprites/copy.spr");
    EXPECT_EQ(drive.read("sprites/copy.spr"), walkerBytes);
    editor->openPath = "/f:/sprites/copy.spr";
    ASSERT_TRUE(editor->openSprite());
    EXPECT_EQ(spriteBytes(*editor->sprite()), walkerBytes);
}

TEST_F(SpriteEditorTest, aFailedSaveKeepsTheFlagAndTheOldFile) {
    openWalker();
    editor->markModified();
    std::string message;
    closeErrorBox(&message);
    EXPECT_FALSE(editor->saveSprite(String("/f:/no such folder/walker.spr")));
    // The box names the file, its folder and the system's reason.
    EXPECT_EQ(message.rfind("Failed write!", 0), 0u) << message;
    EXPECT_NE(message.find("walker.spr"), std::string::npos) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    EXPECT_EQ(dialogtest::text(editor->savePath), "/f:/sprites/walker.spr") << "the name it was last written to";
    EXPECT_TRUE(editor->modified);
    EXPECT_EQ(shown(editor->modifiedLabel()), "Modified");
}

TEST_F(SpriteEditorTest, saveWithNothingModifiedWritesNothingAndANewSpriteAsksForAName) {
    openWalker();
    ASSERT_TRUE(editor->saveSprite(String("/f:/sprites/walker.spr")));
    // Changing the file behind the editor's back makes any write visible: were save to write, the
    // walker's bytes would replace this text.
    drive.write("sprites/walker.spr", "untouched");
    EXPECT_TRUE(editor->save(false));
    EXPECT_EQ(drive.read("sprites/walker.spr"), "untouched");

    // A new sprite has no file name yet, so save has to ask for one; cancelling counts as not
    // saved and keeps the flag.
    editor->newSprite();
    editor->markModified();
    std::string title;
    then([&] {
        auto* dialog = dynamic_cast<WFileDialog*>(manager.topModal());
        ASSERT_NE(dialog, nullptr);
        title = dialogtest::text(dialog->titleText()->text());
        click(dialog->cancelButton());
    });
    EXPECT_FALSE(editor->save(false));
    EXPECT_EQ(title, "Save As");
    EXPECT_TRUE(editor->modified);
}

TEST_F(SpriteEditorTest, theStartFolderOnAnUnmappedDriveFOpensTheDialogAtTheRootWithAWarning) {
    testsupport::EnvironmentScope unmapped("QEL_DRIVE_F", nullptr);
    std::string folder;
    then([&] {
        auto* dialog = dynamic_cast<WFileDialog*>(manager.topModal());
        ASSERT_NE(dialog, nullptr);
        folder = dialogtest::text(dialog->currentFolder());
        click(dialog->cancelButton());
    });
    editor->onOpen();
    EXPECT_EQ(folder, "/");
    ASSERT_GE(warnings.count(), 1u);
    EXPECT_NE(warnings.lines()[0].find("Invalid path"), std::string::npos);
}

TEST_F(SpriteEditorTest, aBoundAbove255IsStoredAsItsLowByteWhileTheBoxKeepsTheNumber) {
    // A bound is kept in one byte: 300 - 256 = 44. The edit box holds its own number and shows 300
    // until refreshBounds copies the sprite's value back. The foot position is signed, so -12
    // comes through unchanged.
    editor->boundsBox(0)->setValue(300);
    editor->footBox(1)->setValue(-12);
    editor->onBoundsChanged(nullptr);
    EXPECT_EQ(editor->sprite()->boundingBox()[0], 44);
    EXPECT_EQ(editor->spriteBox()->boundingBox[0], 44);
    EXPECT_EQ(editor->boundsBox(0)->getValue(), 300);
    EXPECT_EQ(editor->sprite()->footPosition(), Point(0, -12));
    EXPECT_TRUE(editor->modified);
    editor->refreshBounds();
    EXPECT_EQ(editor->boundsBox(0)->getValue(), 44);
}

TEST_F(SpriteEditorTest, keysKeepTheDirectionAndSequenceInsideTheirRange) {
    openWalker();
    struct Case {
        const char* name;
        std::int32_t startDirection;
        std::uint8_t key;
        std::int32_t direction;
    };
    // Directions run from 0 to 7, so the first two rows try to step over an end and must stay put.
    // Key 25 steps right and 24 left.
    const Case cases[] = {
        {"right on the last", 7, 25, 7}, {"left on the first", 0, 24, 0}, {"right", 3, 25, 4}, {"left", 3, 24, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->spriteBox()->direction = c.startDirection;
        key(c.key);
        EXPECT_EQ(editor->spriteBox()->direction, c.direction);
        EXPECT_EQ(editor->rotationScroller()->position(), c.direction);
    }
    key(28);  // Page Up on the first sequence
    EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), 0);
    key(29);
    EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), 1);
    EXPECT_EQ(editor->spriteBox()->sequenceIndex, 1);
    // From sequence 1 the first press reaches 2 and the second wraps to 0. Page Up does not wrap:
    // on the first sequence it stays.
    key(29);
    key(29);  // past the last: back to the first
    EXPECT_EQ(editor->sequenceList()->getSelectedIndex(), 0);
    key(27);  // Down: the next entry
    EXPECT_EQ(editor->entryList()->getSelectedIndex(), 1);
    EXPECT_EQ(editor->spriteBox()->currentFrame, 1);
    EXPECT_TRUE(editor->onKeyPress('Q', 'q', 0)) << "every key is handled";
}

TEST_F(SpriteEditorTest, slowWaits400MsBeforeTheFirstStepAndTheFrameDelayAfter) {
    controltest::ManualTicks ticks;
    openWalker();
    editor->playSlow();
    EXPECT_EQ(editor->playTimer().period, 400u);
    // A timer fires at the first poll past its due time.
    ticks.runTo(400);
    flushEvents();
    EXPECT_EQ(editor->spriteBox()->entryIndex, 0);
    // Due at 400, so 401 is the first tick that fires. The next step counts from there with the 66
    // ms delay: 401 + 66 = 467 is still too early and 468 fires.
    ticks.runTo(401);
    flushEvents();
    EXPECT_EQ(editor->spriteBox()->entryIndex, 1);
    EXPECT_EQ(editor->entryList()->getSelectedIndex(), 1);
    EXPECT_EQ(editor->playTimer().period, 66u);
    ticks.runTo(467);
    flushEvents();
    EXPECT_EQ(editor->spriteBox()->entryIndex, 1);
    ticks.runTo(468);
    flushEvents();
    EXPECT_EQ(editor->spriteBox()->entryIndex, 2);
    editor->stop();
    ticks.runTo(2000);
    flushEvents();
    EXPECT_EQ(editor->spriteBox()->entryIndex, 2);
}

TEST_F(SpriteEditorTest, aDelayEntryBecomesThePlayPeriod) {
    controltest::ManualTicks ticks;
    openWalker();
    // The second sequence is 4, -3, 200, 5. The first step leaves frame 4, takes the delay command
    // on the way and lands on frame 5, and the period is then 200.
    editor->sequenceList()->selectIndex(1, false);
    editor->play();
    EXPECT_EQ(editor->playTimer().period, 66u);
    ticks.runTo(67);
    flushEvents();
    EXPECT_EQ(editor->spriteBox()->currentFrame, 5);
    EXPECT_EQ(editor->playTimer().period, 200u);
    // The step came at 67, so a 200 ms period falls due at 267 and fires at 268.
    ticks.runTo(67 + 201);
    flushEvents();
    EXPECT_EQ(editor->spriteBox()->currentFrame, 5);
    EXPECT_EQ(editor->playTimer().period, 66u) << "staying at the end brings the default back";
}

TEST_F(SpriteEditorTest, anEditorDeletedWhilePlayingLeavesNoTimerBehind) {
    controltest::ManualTicks ticks;
    openWalker();
    editor->play();
    EXPECT_EQ(timeManager().repeatEntryCount(), 1u);
    delete editor;
    editor = nullptr;
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    // A timer or posted event left behind would now call into the deleted editor.
    ticks.runTo(1000);
    flushEvents();
}

TEST_F(SpriteEditorTest, anUntouchedSpriteQuitsWithoutAQuestion) {
    openWalker();
    editor->tryClose(16);
    EXPECT_EQ(leaves, 1) << "no save question stood in the way";
    // Closing only marks the editor for deletion; this flush deletes it, so the fixture's pointer
    // must be dropped.
    manager.flushDeletes();
    editor = nullptr;
}

TEST_F(SpriteEditorTest, playWithoutSequencesDoesNothing) {
    controltest::ManualTicks ticks;
    editor->play();
    EXPECT_EQ(editor->playTimer().period, 0u);
}

TEST_F(SpriteEditorTest, quitWithCancelKeepsTheEditorAndWithNoLeavesUnsaved) {
    openWalker();
    editor->markModified();
    answer(DialogResult::kCancel);
    editor->tryClose(16);
    EXPECT_EQ(leaves, 0);
    EXPECT_FALSE(editor->hasState(WWindow::kDeletePending));

    answer(DialogResult::kNo);
    editor->tryClose(16);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(drive.read("sprites/walker.spr"), walkerBytes);
    manager.flushDeletes();
    for (WWindow* w = manager.root()->firstChild(); w != nullptr; w = w->next())
        EXPECT_EQ(dynamic_cast<WSpriteEditor*>(w), nullptr) << "no editor stays under the title menu";
    editor = nullptr;
}

TEST_F(SpriteEditorTest, quitWithYesSavesFirst) {
    openWalker();
    // The first bound goes from 3 to 9, so a saved file must differ from walkerBytes; markModified
    // alone would leave the bytes equal.
    editor->boundsBox(0)->setValue(9);
    editor->onBoundsChanged(nullptr);
    answer(DialogResult::kYes);
    editor->tryClose(16);
    EXPECT_EQ(leaves, 1);
    EXPECT_NE(drive.read("sprites/walker.spr"), walkerBytes);
}

TEST_F(SpriteEditorTest, animationImagesComeFromTheSpritesOwnFileAFreshCopyEachTime) {
    // One animation of 2 frames in 1 direction, so 0 is the only valid index, and 1 and -1 lie
    // just outside.
    Ref<Sprite> sprite = makeSprite({{0}}, 2, 1);
    const std::string bytes = spriteBytes(*sprite);
    drive.write("sprites/plain.spr", bytes);
    sprite->setFileName("/f:/sprites/plain.spr");
    const Ref<SpriteAnimation> first = loadAnimationImages(sprite.get(), 0);
    const Ref<SpriteAnimation> second = loadAnimationImages(sprite.get(), 0);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // The copies are distinct objects, so a caller may change its own without touching the sprite
    // or another caller's copy.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first.get(), sprite->getAnimation(0));
    EXPECT_EQ(first->frameCount(), 2);
    EXPECT_FALSE(loadAnimationImages(sprite.get(), 1));
    EXPECT_FALSE(loadAnimationImages(sprite.get(), -1));
    EXPECT_FALSE(loadAnimationImages(nullptr, 0));
    // The sprite in memory still has its animation; the empty answer shows that the images are
    // read from the named file on every call.
    sprite->setFileName("/f:/sprites/gone.spr");
    EXPECT_FALSE(loadAnimationImages(sprite.get(), 0));
}

}  // namespace
