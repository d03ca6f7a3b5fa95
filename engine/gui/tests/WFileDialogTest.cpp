#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/gui/tests/ShownWindows.h"
#include "engine/image/Image.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A temporary drive C whose folder "core" is the one search folder.
class FileDialogTest : public dialogtest::DialogTest {
public:
    FileDialogTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        drive.write("core/maps/level1.mis", "1");
        drive.write("core/maps/Other.MIS", "2");
        drive.write("core/maps/notes.txt", "3");
        drive.write("core/maps/SUB/x.mis", "4");
        drive.write("core/maps/Beta/keep.txt", "5");
        fileManager().setSearchPath("core");
    }
    ~FileDialogTest() override {
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    WFileDialog* dialog() { return dynamic_cast<WFileDialog*>(manager.topModal()); }
    std::vector<std::string> items() {
        std::vector<std::string> out;
        for (WListItem* item : dialog()->listBox()->items())
            out.push_back(dialogtest::text(static_cast<WStdItem*>(item)->itemText()));
        return out;
    }
    WStdItem* item(const std::string& name) { return rowOf(dialog(), name); }
    /// The dialog's row that shows the name, or null.
    static WStdItem* rowOf(WFileDialog* shown, const std::string& name) {
        for (WListItem* item : shown->listBox()->items()) {
            auto* std = static_cast<WStdItem*>(item);
            if (dialogtest::text(std->itemText()) == name) return std;
        }
        return nullptr;
    }
    /// Types the text into the name field and presses Enter.
    void typeAndEnter(const std::string& typed) {
        dialog()->nameBox()->startEditing();
        for (const char c : typed) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
    }
    /// Sets the name field and presses the Open or Save button.
    void enter(const std::string& typed) {
        dialog()->nameBox()->setText(String(typed.c_str()));
        click(dialog()->enterButton());
    }
    /// Double-clicks the window near its top left corner.
    void doubleClickOn(WWindow* window) {
        const Point origin = window->screenOrigin();
        MouseDoubleEvent event(origin.x + 5, origin.y + 5, 1, 0, 0);
        manager.evtMouseDouble(&event);
    }
    /// Answers the message box on top with the key.
    void answer(std::uint8_t character) {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        key(character, character);
    }
    /// Closes the error box on top with its OK key.
    void closeError() {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        key('O', 'o');
    }
    /// Expects exactly `count` warnings, each of a refused name.
    void expectInvalidNameWarnings(std::size_t count) {
        EXPECT_EQ(warnings.count(), count);
        for (const std::string& line : warnings.lines())
            EXPECT_EQ(line, "gui/wstd_dialogs(194): warning: invalid filname\n");
    }

    testsupport::TempDrive drive;
    testsupport::CurrentFolderScope here{drive.path()};
    testsupport::WarningCapture warnings;
};

TEST_F(FileDialogTest, opensInTheFolderOfThePathFilteredByItsExtension) {
    String path("maps/level1.mis");
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialogtest::text(dialog()->folderLabel()->text()), "maps");
        EXPECT_EQ(dialogtest::text(dialog()->typeLabel()->text()), "mis");
        // The file's whole name, as listed: Open takes it at once.
        EXPECT_EQ(dialogtest::text(dialog()->nameBox()->text()), "level1.mis");
        // Folders first, then the files whose extension is mis in any case.
        EXPECT_EQ(items(), (std::vector<std::string>{"Beta", "SUB", "level1.mis", "Other.MIS"}));
        click(dialog()->enterButton());
    });
    EXPECT_TRUE(openFileBox(manager.root(), path, "Open Mission"));
    EXPECT_TRUE(warnings.lines().empty());
    EXPECT_EQ(dialogtest::text(path), "maps/level1.mis");

    // A row clicked takes the name box.
    path = "maps/.mis";
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->nameBox()->text()), "");
        click(item("Other.MIS"));
    });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->nameBox()->text()), "Other.MIS");
        EXPECT_TRUE(dialog()->touched());
        click(dialog()->enterButton());
    });
    EXPECT_TRUE(openFileBox(manager.root(), path, "Open Mission"));
    EXPECT_EQ(dialogtest::text(path), "maps/Other.MIS");
}

TEST_F(FileDialogTest, typedPathsWalkFoldersIgnoringCase) {
    String path("maps/level1.mis");
    then([&] { typeAndEnter("sub/x.mis"); });
    EXPECT_TRUE(openFileBox(manager.root(), path, "Open"));
    EXPECT_EQ(dialogtest::text(path), "maps/SUB/x.mis");

    path = "maps/level1.mis";
    std::vector<std::string> rootItems;
    then([&] { enter(".."); });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->folderLabel()->text()), "core");
        EXPECT_EQ(items(), (std::vector<std::string>{"maps"}));
        typeAndEnter("/");
    });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->currentFolder()), "/");
        EXPECT_EQ(dialogtest::text(dialog()->folderLabel()->text()), "root");
        rootItems = items();
        click(dialog()->upButton());  // nothing above the root
    });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->currentFolder()), "/");
        enter("c:\\core\\MAPS\\other.mis");  // backslashes, names in any case
    });
    EXPECT_TRUE(openFileBox(manager.root(), path, "Open"));
    EXPECT_EQ(dialogtest::text(path), "maps/Other.MIS");
    EXPECT_NE(std::find(rootItems.begin(), rootItems.end(), "C:"), rootItems.end())
        << testing::PrintToString(rootItems);
}

TEST_F(FileDialogTest, doubleClicksOpenFoldersAndAcceptFiles) {
    String path("maps/level1.mis");
    const auto doubleClick = [&](WWindow* window) {
        const Point origin = window->screenOrigin();
        MouseDoubleEvent event(origin.x + 5, origin.y + 5, 1, 0, 0);
        manager.evtMouseDouble(&event);
    };
    then([&] { doubleClick(item("SUB")); });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->folderLabel()->text()), "SUB");
        EXPECT_EQ(items(), (std::vector<std::string>{"x.mis"}));
        click(dialog()->upButton());
    });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->folderLabel()->text()), "maps");
        doubleClick(item("Beta"));
    });
    then([&] {
        EXPECT_TRUE(items().empty());  // keep.txt is not a mis file
        click(dialog()->rootButton());
    });
    then([&] { doubleClick(item("C:")); });
    then([&] { doubleClick(item("core")); });
    then([&] { doubleClick(item("maps")); });
    then([&] { doubleClick(item("Other.MIS")); });
    EXPECT_TRUE(openFileBox(manager.root(), path, "Open"));
    EXPECT_EQ(dialogtest::text(path), "maps/Other.MIS");
}

TEST_F(FileDialogTest, saveAddsTheFilterExtensionOnlyToBareNames) {
    struct Case {
        const char* typed;
        const char* expected;
    };
    for (const Case& c : {Case{"newfile", "maps/newfile.mis"}, Case{"newfile.txt", "maps/newfile.txt"}}) {
        String path("maps/level1.mis");
        then([&] { typeAndEnter(c.typed); });
        EXPECT_TRUE(saveFileBox(manager.root(), path, "Save"));
        EXPECT_EQ(dialogtest::text(path), c.expected);
        manager.flushDeletes();
    }
}

TEST_F(FileDialogTest, openTakesAListedNameWithoutAnExtensionAsItStands) {
    drive.write("core/maps/README", "6");
    String path("maps/level1.mis");
    then([&] { typeAndEnter("readme"); });
    EXPECT_TRUE(openFileBox(manager.root(), path, "Open"));
    EXPECT_EQ(dialogtest::text(path), "maps/README");
    EXPECT_TRUE(fileManager().exists(path));
}

TEST_F(FileDialogTest, theWholeDialogFitsA640By480Screen) {
    String path("maps/level1.mis");
    then([&] {
        WFileDialog* shown = dialog();
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(shown->rect().top, 0) << "the title shows";
        EXPECT_LE(shown->rect().bottom, 480);
        for (WWindow* part : {static_cast<WWindow*>(shown->cancelButton()), static_cast<WWindow*>(shown->listBox()),
                              static_cast<WWindow*>(shown->nameBox())}) {
            EXPECT_LE(part->screenOrigin().y + part->height(), 480);
            EXPECT_LE(part->rect().bottom, shown->height());
        }
        click(shown->cancelButton());
    });
    EXPECT_FALSE(openFileBox(manager.root(), path, "Open"));
}

TEST_F(FileDialogTest, overwritingAsksAndNoKeepsTheDialogOpen) {
    String path("maps/level1.mis");
    std::string question;
    then([&] { enter("level1.mis"); });
    then([&] {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        question = dialogtest::text(box->text());
        answer('n');
    });
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialogtest::text(dialog()->resultPath()), "maps/level1.mis");
        enter("level1");
    });
    then([&] { answer('y'); });
    EXPECT_TRUE(saveFileBox(manager.root(), path, "Save"));
    EXPECT_EQ(question, "Caution!");
    EXPECT_EQ(dialogtest::text(path), "maps/level1.mis");

    // Entering a typed name counts as a change: saving the starting file asks too.
    then([&] { click(dialog()->enterButton()); });
    then([&] { answer('Y'); });
    EXPECT_TRUE(saveFileBox(manager.root(), path, "Save"));
    EXPECT_EQ(dialogtest::text(path), "maps/level1.mis");
}

TEST_F(FileDialogTest, cancelLeavesThePathAlone) {
    String path("maps/level1.mis");
    then([&] { click(dialog()->cancelButton()); });
    EXPECT_FALSE(openFileBox(manager.root(), path, "Open"));
    then([&] { closeDisplay(); });
    EXPECT_FALSE(saveFileBox(manager.root(), path, "Save"));
    EXPECT_EQ(dialogtest::text(path), "maps/level1.mis");
}

TEST_F(FileDialogTest, typedNamesCannotLeaveTheTreeOrNameAFileAmongTheRoots) {
    // Far more ".." than folders stops at the root, where no file can be saved.
    String path("maps/level1.mis");
    std::vector<std::string> errors;
    then([&] { enter("../../../../../../escape"); });
    then([&] { closeError(); });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->currentFolder()), "/");
        typeAndEnter("/c:/core/maps/./x");
    });
    then([&] { closeError(); });
    then([&] { click(dialog()->cancelButton()); });
    EXPECT_FALSE(saveFileBox(manager.root(), path, "Save"));
    expectInvalidNameWarnings(2u);
    EXPECT_FALSE(drive.exists("escape"));
}

TEST_F(FileDialogTest, savingThroughALinkOutOfTheDriveOrUnderATooLongNameIsRefused) {
    testsupport::TempDir outside;
    outside.write("victim.mis", "outside");
    std::filesystem::create_symlink(outside.path() / "victim.mis", drive.path() / "core/maps/link.mis");
    const std::string tooLong(300, 'n');
    String path("maps/level1.mis");
    then([&] { enter("link.mis"); });
    then([&] { closeError(); });
    then([&] { enter(tooLong); });
    then([&] { closeError(); });
    then([&] { click(dialog()->cancelButton()); });
    EXPECT_FALSE(saveFileBox(manager.root(), path, "Save"));
    expectInvalidNameWarnings(2u);
    EXPECT_EQ(outside.read("victim.mis"), "outside");
}

TEST_F(FileDialogTest, theIconsComeFromTheStarterData) {
    fileManager().setSearchPath(String("core;") + QEL_STARTER_DATA);
    String path("maps/level1.mis");
    then([&] {
        ASSERT_NE(item("SUB"), nullptr);
        ASSERT_NE(item("SUB")->image(), nullptr);
        EXPECT_EQ(item("SUB")->image()->size(), Point(16, 13));
        ASSERT_NE(item("level1.mis")->image(), nullptr);
        EXPECT_EQ(item("level1.mis")->image()->size(), Point(12, 16));
        EXPECT_EQ(item("SUB")->height(), 20);
        click(dialog()->cancelButton());
    });
    EXPECT_FALSE(openFileBox(manager.root(), path, "Open"));
    EXPECT_TRUE(warnings.lines().empty());
    const Ref<Image> up = imageFormatManager().getImage("gui/misc/folder_up", true);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->size(), Point(16, 13));
}

TEST_F(FileDialogTest, aMissingStartingFolderStartsAtTheRootWithAWarning) {
    String path("nowhere/at/all.mis");
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->currentFolder()), "/");
        EXPECT_EQ(dialogtest::text(dialog()->nameBox()->text()), "all.mis");
        click(dialog()->cancelButton());
    });
    EXPECT_FALSE(openFileBox(manager.root(), path, "Open"));
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "gui/wfile_dialog(68): warning: Invalid path\n");
}

TEST_F(FileDialogTest, aDataFolderOutsideEveryDriveOpensInTheFolderOfThePath) {
    // The data lives outside drive C (and every other drive): no drive path reaches it.
    testsupport::TempDir data;
    data.write("campaigns/first.cam", "1");
    data.write("campaigns/notes.txt", "2");
    data.write("campaigns/older/second.cam", "3");
    fileManager().setSearchPath(String(data.path().string().c_str()));
    String path("campaigns/.cam");
    then([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialogtest::text(dialog()->folderLabel()->text()), "campaigns");
        EXPECT_EQ(items(), (std::vector<std::string>{"older", "first.cam"}));
        ASSERT_NE(item("older"), nullptr);
        doubleClickOn(item("older"));
    });
    then([&] {
        EXPECT_EQ(dialogtest::text(dialog()->folderLabel()->text()), "older");
        EXPECT_EQ(items(), (std::vector<std::string>{"second.cam"}));
        doubleClickOn(item("second.cam"));
    });
    EXPECT_TRUE(openFileBox(manager.root(), path, "Open"));
    EXPECT_EQ(dialogtest::text(path), "campaigns/older/second.cam");
    EXPECT_TRUE(warnings.lines().empty());
}

}  // namespace

namespace {

// The folder chooser: a folder reached by a double click, by a typed name
// with Enter, or by the up button is taken by Open; a file opened takes its folder.
TEST_F(FileDialogTest, theFolderChooserTakesTheFolderShownWhenOpenIsPressed) {
    struct Case {
        const char* label;
        std::function<void(FileDialogTest&)> walk;
        const char* folder;
    };
    const Case cases[] = {
        {"a double-clicked folder", [](FileDialogTest& t) { t.doubleClickOn(t.item("SUB")); }, "maps/SUB"},
        {"a typed folder and Enter", [](FileDialogTest& t) { t.typeAndEnter("SUB"); }, "maps/SUB"},
        {"the folder above, the data's top", [](FileDialogTest& t) { t.click(t.dialog()->upButton()); }, ""},
        {"a file opened", [](FileDialogTest& t) { t.doubleClickOn(t.item("level1.mis")); }, "maps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        String folder("maps");
        then([&] { c.walk(*this); });
        then([&] {
            if (dialog() != nullptr) click(dialog()->enterButton());
        });
        then([&] {
            // An error box or the chooser still there: closed so the run ends.
            if (dynamic_cast<WMessageBox*>(manager.topModal()) != nullptr) closeError();
        });
        then([&] {
            if (dialog() != nullptr) click(dialog()->cancelButton());
        });
        const bool chosen = chooseFolderBox(manager.root(), folder, "Open", "mis");
        EXPECT_TRUE(chosen);
        EXPECT_EQ(dialogtest::text(folder), c.folder);
        loop.script.clear();
    }
}

}  // namespace

namespace {

/// Two search folders as an author keeps them: an empty writable folder of
/// their own first, the data second, so that every file listed lives in the
/// second folder only.
class OwnFolderFileDialogTest : public FileDialogTest {
public:
    OwnFolderFileDialogTest() {
        std::filesystem::create_directories(drive.path() / "own");
        fileManager().setSearchPath("own;core");
    }
    template <class T>
    T* topmost(WWindow& under) {
        return dialogtest::topmostShown<T>(under);
    }
    WFileDialog* shown() { return topmost<WFileDialog>(*manager.root()); }
    WStdItem* row(const std::string& name) { return rowOf(shown(), name); }
    /// Clicks the name box at its place and types the text, key by key.
    void typeName(const std::string& typed) {
        click(shown()->nameBox());
        for (int i = 0; i < 20; ++i) key(8);
        for (const char c : typed) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
    }
};

// A file the dialog lists opens whichever way it is chosen, though it lies in
// the second folder only; a wrong name still answers that it is not there.
TEST_F(OwnFolderFileDialogTest, aFileListedFromTheSecondFolderOpensByEveryWayOfChoosingIt) {
    struct Case {
        const char* way;
        std::function<void(OwnFolderFileDialogTest&)> choose;
        const char* opened;
    };
    const Case cases[] = {
        {"typed, Open pressed",
         [](OwnFolderFileDialogTest& t) {
             t.typeName("other.mis");
             t.click(t.shown()->enterButton());
         },
         "maps/Other.MIS"},
        {"typed, Return pressed",
         [](OwnFolderFileDialogTest& t) {
             t.typeName("level1.mis");
             t.key(dialogtest::kEnter);
         },
         "maps/level1.mis"},
        {"its row clicked, Open pressed",
         [](OwnFolderFileDialogTest& t) {
             t.click(t.row("level1.mis"));
             t.click(t.shown()->enterButton());
         },
         "maps/level1.mis"},
        {"its row double-clicked", [](OwnFolderFileDialogTest& t) { t.doubleClickOn(t.row("Other.MIS")); },
         "maps/Other.MIS"},
        {"a typed path through a folder",
         [](OwnFolderFileDialogTest& t) {
             t.typeName("sub/x.mis");
             t.click(t.shown()->enterButton());
         },
         "maps/SUB/x.mis"},
    };
    for (const Case& c : cases) {
        String path("maps/.mis");
        std::vector<std::string> rows;
        then([&] {
            ASSERT_NE(shown(), nullptr) << c.way;
            for (WListItem* item : shown()->listBox()->items())
                rows.push_back(dialogtest::text(static_cast<WStdItem*>(item)->itemText()));
            c.choose(*this);
        });
        EXPECT_TRUE(openFileBox(manager.root(), path, "Open")) << c.way;
        EXPECT_EQ(dialogtest::text(path), c.opened) << c.way;
        EXPECT_EQ(rows, (std::vector<std::string>{"Beta", "SUB", "level1.mis", "Other.MIS"})) << c.way;
        EXPECT_TRUE(warnings.lines().empty()) << c.way;
        warnings.clear();
    }

    String path("maps/.mis");
    then([&] {
        typeName("missing.mis");
        click(shown()->enterButton());
    });
    then([&] {
        auto* box = topmost<WMessageBox>(*manager.root());
        ASSERT_NE(box, nullptr);
        click(box->buttons().front());
    });
    then([&] { click(shown()->cancelButton()); });
    EXPECT_FALSE(openFileBox(manager.root(), path, "Open"));
    EXPECT_EQ(warnings.lines(), (std::vector<std::string>{"gui/wstd_dialogs(194): warning: Could not locate file!\n"}));
}

}  // namespace
