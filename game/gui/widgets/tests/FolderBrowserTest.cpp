// The path field and its folder browser over a data tree on a temporary
// drive: where the dialog opens, what it lists, walking up and down, picking
// a file, and folders it refuses to list because they lie outside the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WListBox.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/stream/BOStream.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/tests/ToolbarFixture.h"
#include "platform/fs/Fs.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

using toolbartest::text;

/// A small opaque ZAR picture for the two icons.
std::string iconZar() {
    // The lock's block covers just the pixel writes and ends before the picture is handed to the
    // encoder.
    Image32 image(Point(4, 4));
    {
        ImageLock lock(image);
        for (std::int32_t y = 0; y < 4; ++y) {
            for (std::int32_t x = 0; x < 4; ++x) image.setPixel(Point(x, y), Color(10, 20, 30, 255));
        }
    }
    ImageZAR zar(image, true);
    // The inner block ends the stream's life before the text is read, so the copy is taken once
    // the stream is done with the file.
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    // Copied with an explicit length because the picture is binary: a zero byte inside it would
    // end a copy made from the pointer alone.
    return std::string(file->text().c_str(), file->text().length());
}

/// A drive C whose folder "core" is the data tree, beside a folder "outside" of it.
class FolderBrowserTest : public toolbartest::ToolbarTest {
public:
    // The members are built before this body runs, so the temporary drive exists and its scope is
    // in place when the relative search path "core" is set. Both managers are shared by the whole
    // process, hence the reset before they are created again.
    FolderBrowserTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        drive.write("core/gui/misc/folder.zar", iconZar());
        drive.write("core/gui/misc/file.zar", iconZar());
        // The mixed-case extensions, the foreign extension and the two subfolders give the listing
        // something to match, to drop and to put first. The contents don't matter, so each file
        // holds a single letter.
        for (const char* name : {"hero.spr", "A.SPR", "b.Spr", "notes.txt", "items/knife.spr", "fx/boom.spr"})
            drive.write(std::string("core/sprites/") + name, "s");
        drive.write("core/sound/ui/click.wav", "w");
        drive.write("core/entities/guns/rifle.ent", "e");
        drive.write("outside/secret.spr", "x");
        fileManager().setSearchPath("core");
    }
    // The body runs before the members are destroyed, so both managers let go of the tree while
    // the drive is still there.
    ~FolderBrowserTest() override {
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    WFolderBrowserDialog* dialog() { return top<WFolderBrowserDialog>(); }
    // The texts are copied, so a result stays valid after the dialog has closed. The cast is
    // unchecked: the browser's list must hold nothing but WStdItem.
    std::vector<std::string> items() {
        std::vector<std::string> out;
        for (WListItem* item : dialog()->listBox()->items())
            out.push_back(text(static_cast<WStdItem*>(item)->itemText()));
        return out;
    }
    // The name is the text shown, without extension: "hero", not "hero.spr". The result is null
    // when the name is not listed.
    WStdItem* item(const std::string& name) {
        for (WListItem* item : dialog()->listBox()->items()) {
            auto* named = static_cast<WStdItem*>(item);
            if (text(named->itemText()) == name) return named;
        }
        return nullptr;
    }
    WBrowserWindow* field(const char* path, BrowserKind kind) {
        return new WBrowserWindow(&manager, Rect(0, 0, 200, 20), String(path), recorder.callback(), kind);
    }

    // The order of these members matters: the folder scope takes its path from the drive, and
    // destruction in reverse ends the scope before the drive goes.
    testsupport::TempDrive drive;
    testsupport::CurrentFolderScope here{drive.path()};
    testsupport::WarningCapture warnings;
};

// The steps given to then() are queued before the click that opens the dialog, since they act on
// it while it is open. A failed ASSERT inside a step leaves that step alone, not the test.
TEST_F(FolderBrowserTest, anEmptySpritePathOpensOnTheSpriteFolderAndADoubleClickPicksAFile) {
    WBrowserWindow* path = field("", kBrowseSprite);
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(text(dialog()->text()), "choose sprite");
        EXPECT_EQ(text(dialog()->currentFolder()), "sprites/");
        EXPECT_NE(dialog()->folderIcon(), nullptr);
        EXPECT_NE(dialog()->fileIcon(), nullptr);
        EXPECT_EQ(dialog()->dirButton(), nullptr);
        // Folders come first, then the files without their extension. A.SPR and b.Spr count as
        // .spr files whatever their case, and notes.txt is left out.
        EXPECT_EQ(items(), (std::vector<std::string>{"fx", "items", "A", "b", "hero"}));
        EXPECT_EQ(static_cast<WStdItem*>(dialog()->listBox()->items().front())->image(), dialog()->folderIcon());
        EXPECT_EQ(item("hero")->image(), dialog()->fileIcon());
        doubleClick(item("hero"));
    });
    click(path->browseButton());
    flush();
    EXPECT_EQ(text(path->path()), "sprites/hero.spr");
    const auto* posted = recorder.only<TextChangedEvent>();
    ASSERT_NE(posted, nullptr);
    // The event names the field as its source, not the dialog or the edit box inside the field,
    // and its text is the full path from the root of the data tree.
    EXPECT_EQ(posted->window, path);
    EXPECT_EQ(text(posted->text), "sprites/hero.spr");
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(FolderBrowserTest, upWalksToTheRootFolderAndStopsThere) {
    WBrowserWindow* path = field("sound/ui/click.wav", kBrowseSound);
    // Each step checks what the action at the end of the step before it led to, then ends with the
    // action for the next one.
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(text(dialog()->text()), "choose wav");
        EXPECT_EQ(text(dialog()->currentFolder()), "sound/ui/");
        EXPECT_EQ(items(), (std::vector<std::string>{"click"}));
        click(dialog()->upButton());
    });
    then([&] {
        EXPECT_EQ(text(dialog()->currentFolder()), "sound/");
        EXPECT_EQ(items(), (std::vector<std::string>{"ui"}));
        click(dialog()->upButton());
    });
    then([&] {
        // The second click on Up changed nothing: "sound/" is the root for this kind, so the walk
        // stops there and not at the data tree itself.
        EXPECT_EQ(text(dialog()->currentFolder()), "sound/");
        doubleClick(item("ui"));
    });
    then([&] {
        EXPECT_EQ(text(dialog()->currentFolder()), "sound/ui/");
        click(dialog()->closeButton());
    });
    path->browse(nullptr);
    flush();
    EXPECT_EQ(text(path->path()), "sound/ui/click.wav");
    EXPECT_TRUE(recorder.events.empty()) << "X leaves the field alone";
}

// The new path is put together from the current folder, the item's text and the extension of the
// dialog: "sprites/" + "A" + ".spr", although the file on the drive is called A.SPR.
TEST_F(FolderBrowserTest, aPickedFileTakesTheDialogsExtensionNotTheFilesCase) {
    WBrowserWindow* path = field("sprites/hero.spr", kBrowseSprite);
    then([&] { doubleClick(item("A")); });
    path->browse(nullptr);
    EXPECT_EQ(text(path->path()), "sprites/A.spr");
}

// The Dir button has an effect once the dialog holds a result. The first click comes too early and
// leaves the dialog open; after the click on "rifle" the second one closes it. The field does not
// take that outcome as a pick, so its path stays and no event is posted. The file pistol.ent does
// not exist: its folder is enough to open on.
TEST_F(FolderBrowserTest, dirClosesTheEntityDialogOnlyAfterAFileWasClickedAndLeavesTheField) {
    WBrowserWindow* path = field("entities/guns/pistol.ent", kBrowseEntity);
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        ASSERT_NE(dialog()->dirButton(), nullptr);
        EXPECT_EQ(text(dialog()->text()), "choose entity");
        click(dialog()->dirButton());
    });
    then([&] {
        ASSERT_NE(dialog(), nullptr) << "nothing picked yet";
        click(item("rifle"));
    });
    then([&] {
        EXPECT_EQ(text(dialog()->result()), "entities/guns/rifle.ent");
        click(dialog()->dirButton());
    });
    path->browse(nullptr);
    flush();
    EXPECT_EQ(text(path->path()), "entities/guns/pistol.ent");
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(FolderBrowserTest, theDirResultReachesTheCallerOfExecute) {
    // The dialog is run without a field around it, to see the code that the field ignores. It
    // starts in "entities/guns/", below its root "entities/", so "rifle" is listed at once.
    // result() is read after execute() has returned and holds the clicked file, not its folder.
    auto* browser = new WFolderBrowserDialog(&manager, String("choose entity"), String("entities/"),
                                             String("entities/guns/"), String(".ent"));
    then([&] { click(item("rifle")); });
    then([&] { click(dialog()->dirButton()); });
    EXPECT_EQ(browser->execute(), WFolderBrowserDialog::kChooseFolderResult);
    EXPECT_EQ(text(browser->result()), "entities/guns/rifle.ent");
}

TEST_F(FolderBrowserTest, aFolderThatVanishedKeepsTheOldItemsAndWarnsOnce) {
    WBrowserWindow* path = field("sprites/x.spr", kBrowseSprite);
    then([&] {
        // The folder goes after the dialog has listed it, so its item is still there to be
        // double-clicked. The name cache is dropped as well, so that no remembered entry can stand
        // in for the folder.
        std::filesystem::remove_all(drive.path() / "core/sprites/items");
        platform::invalidateNameCache();
        doubleClick(item("items"));
    });
    then([&] {
        // The current folder moves on even though listing it failed, while the items stay those of
        // "sprites/". Up then still has a path to shorten, from "sprites/items/" to "sprites/".
        EXPECT_EQ(text(dialog()->currentFolder()), "sprites/items/");
        EXPECT_EQ(items(), (std::vector<std::string>{"fx", "items", "A", "b", "hero"}));
        ASSERT_EQ(warnings.count(), 1u);
        EXPECT_NE(warnings.lines()[0].find("game/gui/widgets"), std::string::npos);
        EXPECT_NE(warnings.lines()[0].find("could not get folder information"), std::string::npos);
        click(dialog()->upButton());
    });
    then([&] {
        EXPECT_EQ(text(dialog()->currentFolder()), "sprites/");
        click(dialog()->closeButton());
    });
    path->browse(nullptr);
}

TEST_F(FolderBrowserTest, foldersOutsideTheDataTreeAreNeverListed) {
    std::error_code error;
    // The link's own path lies inside the tree and just its target is outside, so a check of the
    // typed text alone would let it through. The error_code overload reports failure without
    // throwing, and the test stops if the system refuses to make links.
    std::filesystem::create_directory_symlink(drive.path() / "outside", drive.path() / "core/sprites/link", error);
    ASSERT_FALSE(error) << error.message();
    // The paths climb out at the start, climb out after a valid folder, name the drive in two
    // absolute forms, and pass through the link. All five lead to a folder that really holds a
    // .spr file, so an empty list means a refusal and not a lack of matches.
    for (const char* typed : {"../outside/secret.spr", "sprites/../../outside/secret.spr", "/c:/outside/secret.spr",
                              "c:/outside/secret.spr", "sprites/link/secret.spr"}) {
        SCOPED_TRACE(typed);
        // Cleared in each pass, so that the single warning expected below belongs to this path.
        warnings.clear();
        WBrowserWindow* path = field(typed, kBrowseSprite);
        then([&] {
            ASSERT_NE(dialog(), nullptr);
            EXPECT_TRUE(items().empty());
            EXPECT_EQ(warnings.count(), 1u);
            click(dialog()->closeButton());
        });
        path->browse(nullptr);
    }
    // A start folder inside the tree but outside the kind's root is listed.
    WBrowserWindow* path = field("sound/ui/x.spr", kBrowseSprite);
    // The list is empty here for another reason: "sound/ui/" holds a .wav file and the dialog
    // looks for .spr. One level up the folder "ui" does appear, which shows that the tree is being
    // read. Up works here although the folder is not below "sprites/".
    then([&] {
        EXPECT_EQ(text(dialog()->currentFolder()), "sound/ui/");
        EXPECT_TRUE(items().empty());
        click(dialog()->upButton());
    });
    then([&] {
        EXPECT_EQ(text(dialog()->currentFolder()), "sound/");
        EXPECT_EQ(items(), (std::vector<std::string>{"ui"}));
        click(dialog()->closeButton());
    });
    path->browse(nullptr);
}

TEST_F(FolderBrowserTest, aTypedPathInTheTreeIsPostedAndOneOutOfItGivesWayToTheLastAndAPushedOneIsNot) {
    std::error_code error;
    std::filesystem::create_directory_symlink(drive.path() / "outside", drive.path() / "core/sprites/link", error);
    ASSERT_FALSE(error) << error.message();
    WBrowserWindow* path = field("sprites/hero.spr", kBrowseSprite);
    // A path set by the program is taken over without an event, and it need not exist: no
    // other.spr was written. It becomes the value that the refused paths below fall back to.
    path->setText(String("sprites/other.spr"));
    flush();
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(text(path->path()), "sprites/other.spr");
    for (const char* typed : {"../x", "/c:/outside/secret.spr", "sprites/link/secret.spr"}) {
        SCOPED_TRACE(typed);
        warnings.clear();
        // The edit box is emptied directly, so the typed text stands alone; the field still
        // remembers its last accepted path. Each refused text costs one warning and posts nothing.
        path->editBox()->setText(String());
        type(path->editBox(), typed);
        flush();
        EXPECT_TRUE(recorder.events.empty()) << "nothing reads it";
        EXPECT_EQ(text(path->path()), "sprites/other.spr");
        EXPECT_EQ(warnings.count(), 1u);
    }
    path->editBox()->setText(String());
    type(path->editBox(), "sprites/A.SPR");
    flush();
    // This is the first event of the whole test, as neither the pushed path nor the refused ones
    // posted any. A typed path keeps its case, so "A.SPR" stays as it is, unlike a picked file,
    // which gets the dialog's extension.
    const auto* posted = recorder.only<TextChangedEvent>();
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->window, path);
    EXPECT_EQ(text(posted->text), "sprites/A.SPR");
}

TEST_F(FolderBrowserTest, linksOutOfTheTreeAreNotListed) {
    std::error_code error;
    // Both links have ordinary names, and evil.spr even has the right extension, so where they
    // lead is what keeps them out of the list.
    std::filesystem::create_symlink(drive.path() / "outside/secret.spr", drive.path() / "core/sprites/evil.spr", error);
    ASSERT_FALSE(error) << error.message();
    std::filesystem::create_directory_symlink(drive.path() / "outside", drive.path() / "core/sprites/away", error);
    ASSERT_FALSE(error) << error.message();
    // A link that stays inside is an ordinary entry.
    std::filesystem::create_symlink(drive.path() / "core/sprites/hero.spr", drive.path() / "core/sprites/kin.spr",
                                    error);
    ASSERT_FALSE(error) << error.message();
    WBrowserWindow* path = field("", kBrowseSprite);
    std::vector<std::string> listed;
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        // Copied out because the dialog is closed before the checks run.
        listed = items();
        click(dialog()->closeButton());
    });
    click(path->browseButton());
    flush();
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "evil"), 0);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "away"), 0);
    // The two names that must be present keep the test from passing on an empty list, which would
    // satisfy the two checks above as well.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "kin"), 1);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "hero"), 1);
}

}  // namespace
