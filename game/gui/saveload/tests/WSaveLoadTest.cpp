// The save and load screen over a temporary working folder: the listing's
// order and filter, the preselection, saving (names checked, nothing lost on
// a failure, a replaced row leaving one file), deleting and the lazy headers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/Language.h"
#include "common/Options.h"
#include "common/WQELButton.h"
#include "common/tests/WidgetFixture.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/DrawContext.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/stream/BOStream.h"
#include "engine/style/Style.h"
#include "game/gui/saveload/SaveScreenDialogs.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/saveload/tests/ScriptedDialogs.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"

namespace {

/// A save file's bytes: a header with a leader's name (the rest never read by the screen).
std::string saveBytes(const std::string& leader) {
    // Goes through the real header writer, so the screen reads the same format it would find in a
    // game's save.
    SaveHeader header;
    header.leaderName = String(leader.c_str());
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    header.write(out);
    // The length is passed along because a binary header can hold zero bytes, where a copy from
    // the bare pointer would stop. The text after the header stands for the game's data.
    return std::string(file->text().c_str(), file->text().length()) + "rest of the game";
}

// Opens the screen on real files in a temporary folder, with the scripted dialogs as a base class
// so that they outlive the windows. Tests call the handlers directly, then compare the rows, the
// recorded questions and errors, and the folder's contents.
class SaveLoadScreenTest : public controltest::ControlTest, protected saveloadtest::ScriptedDialogs {
protected:
    SaveLoadScreenTest() {
        manager.setSize(Point(800, 600));
        // Makes the temporary folder the working folder: a path the screen gives as "/c:/name.sav"
        // is a file directly inside it.
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        files.set("gui/back/saveload.zar", widgettest::solidZar(Point(800, 600), Color(10, 20, 10, 255)));
        // The options are shared by the program and hold the last save's name, which would change
        // the row selected on opening.
        Options::resetForTests();
        Language::resetForTests();
        // Each text equals its key, so a test can tell by the key which message was shown.
        for (const char* key : {"saveLoad_newDescription", "save_invalidFileName", "save_noFileName", "saveFile_fail",
                                "saveLoad_noDelete"})
            Language::interfaceTexts.insert(String(key), String(key));
        // The placeholder shows which name the screen put in, as in "replace kept?".
        Language::interfaceTexts.insert(String("saveLoad_confirmOverwrite"), String("replace <name>?"));
        Language::interfaceTexts.insert(String("saveLoad_confirmDelete"), String("delete <name>?"));
    }
    // Open windows go first, before the texts and options they may read; the resets then keep this
    // test's values from reaching the next one.
    ~SaveLoadScreenTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
        Language::resetForTests();
        Options::resetForTests();
    }

    /// A save file whose last-write time is the given number of seconds after a fixed moment.
    void writeSave(const std::string& name, std::int64_t seconds, const std::string& leader = "Ada") {
        // The file is written before its time is set, because writing sets the time anew.
        drive.write(name, saveBytes(leader));
        // Taken afresh in each call, a day back so that the offsets used here stay in the past. A
        // larger number gives a newer file as the calls follow each other within far less than a
        // second: 3 and then 2 still lie almost a second apart.
        const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(drive.path() / name, base + std::chrono::seconds(seconds));
    }
    // The description is filled with the file's base name before the header is read, so this works
    // on rows that were never drawn.
    std::vector<std::string> rowNames(WSaveLoad& screen) {
        std::vector<std::string> names;
        for (WListItem* item : screen.list->items())
            names.emplace_back(static_cast<WSaveGameItem*>(item)->header.description.c_str());
        return names;
    }
    // Folders are left out, so a directory named like a save does not count as one. Sorting is
    // needed because the iteration order is not promised.
    std::vector<std::string> folderFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(drive.path()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Without a game view or a world-map view the new save's header stays a fresh one, with an
    // empty description and leader.
    WSaveLoad* saveScreen() { return new WSaveLoad(&manager, true, nullptr, nullptr, nullptr); }
    WSaveLoad* loadScreen() { return new WSaveLoad(&manager, false, nullptr, nullptr, nullptr); }

    // Declared first so that it is destroyed last, after the world.
    testsupport::TempDrive drive;
    worldtest::ScopedWorld world;
};

// The times 101, 100 and 50 order the rows; by name, X would stand before Zulu. The two newest
// files, notes.txt and x.sav.bak, would head the list if the filter let them in. X.SAV passes
// because the extension's case is ignored, and folder.sav fails because it is a directory.
TEST_F(SaveLoadScreenTest, listsSaveFilesNewestFirstWithTheirBaseNamesOnly) {
    writeSave("Zulu.sav", 100);
    writeSave("alpha.sav", 101);
    writeSave("X.SAV", 50);
    writeSave("x.sav.bak", 200);
    writeSave("notes.txt", 300);
    std::filesystem::create_directory(drive.path() / "folder.sav");
    WSaveLoad* screen = loadScreen();
    EXPECT_EQ(rowNames(*screen), (std::vector<std::string>{"alpha", "Zulu", "X"}));
    EXPECT_STREQ(screen->path.c_str(), "/c:/alpha.sav") << "the first row without a last save";
    EXPECT_EQ(screen->topLeft(), Point(0, 0)) << "centred in an 800 x 600 parent";
}

// The older file is the one to find, as the newest row is also the fallback: "older" selects row
// 1, while "OLDER" and an empty name both end on row 0.
TEST_F(SaveLoadScreenTest, loadModePreselectsTheLastSaveOnlyOnAnExactMatch) {
    writeSave("older.sav", 1);
    writeSave("newer.sav", 2);
    struct Case {
        const char* lastSave;
        const char* selected;
    };
    for (const Case& c : {Case{"older", "/c:/older.sav"}, Case{"OLDER", "/c:/newer.sav"}, Case{"", "/c:/newer.sav"}}) {
        // Set before the screen is made, since the preselection happens while it opens.
        Options::instance().lastSave = c.lastSave;
        WSaveLoad* screen = loadScreen();
        EXPECT_STREQ(screen->path.c_str(), c.selected) << c.lastSave;
        delete screen;
    }
}

TEST_F(SaveLoadScreenTest, anEmptyFolderInLoadModeHasNoRowsNoDeleteAndLoadDoesNothing) {
    WSaveLoad* screen = loadScreen();
    EXPECT_TRUE(screen->list->items().empty());
    EXPECT_FALSE(screen->deleteButton->isEnabled());
    // With no row selected there is no path to hand back, so the handler returns and leaves the
    // screen open.
    screen->onSaveOrLoad(nullptr);
    EXPECT_FALSE(screen->hasState(WWindow::kDeletePending)) << "still open";
}

// The path keeps its folder and extension for the caller, while the remembered name is the bare
// "Camp", the form in which the preselection looks for it.
TEST_F(SaveLoadScreenTest, loadingHandsBackThePathAndRemembersTheName) {
    writeSave("Camp.sav", 1);
    WSaveLoad* screen = loadScreen();
    screen->onSaveOrLoad(nullptr);
    EXPECT_EQ(screen->result(), WSaveLoad::kResultOk);
    EXPECT_STREQ(screen->path.c_str(), "/c:/Camp.sav");
    EXPECT_STREQ(Options::instance().lastSave.c_str(), "Camp");
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"Camp.sav"})) << "a load choice writes nothing";
}

TEST_F(SaveLoadScreenTest, saveModeStartsWithTheNewGameRowAndTheWorldPausedWhileOpen) {
    writeSave("old.sav", 1);
    // Compared with the count before opening, since the world may already be paused by something
    // else.
    const std::int32_t before = world->pauseCount;
    WSaveLoad* screen = saveScreen();
    EXPECT_EQ(world->pauseCount, before + 1);
    // Row 0 is the game being saved and has an empty description; files follow from row 1.
    EXPECT_EQ(rowNames(*screen), (std::vector<std::string>{"", "old"})) << "no game view: a fresh header";
    EXPECT_TRUE(screen->path.empty());
    EXPECT_FALSE(screen->deleteButton->isEnabled()) << "the new-save row has no file";
    // The pause is held by a member of the screen, so it ends when the screen is destroyed and not
    // when a result is set.
    delete screen;
    EXPECT_EQ(world->pauseCount, before);
}

TEST_F(SaveLoadScreenTest, aSaveThatCannotBeReadIsToldNamedAsOnTheDiskAndTheScreenStays) {
    // The reader's refusal as the player reads it.
    drive.write("locale/errors/game.txt", "mission_readHeader = \"<file> is no saved game\"\n");
    // The locale folder is shared by the program, so its old value is kept and put back at the
    // end.
    const String previousLocale = std::exchange(Language::localeFolder, String("locale"));
    // Lets the dictionary open its files through the file manager, which finds the error text
    // written to the temporary drive.
    auto previousOpener =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    struct Case {
        const char* name;
        const char* bytes;  ///< null: a save; empty: gone once listed
        bool loads;
    };
    const Case cases[] = {{"good", nullptr, true}, {"broken", "not a saved game", false}, {"gone", "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        const std::string file = std::string(c.name) + ".sav";
        writeSave(file, 1);
        // Replaces a valid save by bytes that are no header. The "gone" case keeps its valid file
        // for now.
        if (c.bytes != nullptr && c.bytes[0] != '\0') drive.write(file, c.bytes);
        WSaveLoad* screen = loadScreen();
        // An unreadable save is still listed, because listing takes the name and not the header.
        ASSERT_EQ(rowNames(*screen), (std::vector<std::string>{c.name}));
        screen->list->selectIndex(0, false);
        screen->onSelection(nullptr);
        // Removed after the selection, when the row has already read a valid header. The refusal
        // must therefore come from looking at the file again when it is loaded, not from what the
        // row remembers.
        if (c.bytes != nullptr && c.bytes[0] == '\0') std::filesystem::remove(drive.path() / file);
        screen->onSaveOrLoad(nullptr);
        if (c.loads) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(screen->result(), WSaveLoad::kResultOk);
        } else {
            // A fatal check, as the next line reads the first error.
            ASSERT_EQ(errors.size(), 1u);
            // The message names the real path on the disk and not the "/c:/" form that the row
            // carries.
            EXPECT_EQ(errors[0], (drive.path() / file).string() + " is no saved game");
            EXPECT_FALSE(screen->hasState(WWindow::kDeletePending)) << "the screen, and what is under it, stay";
        }
        delete screen;
        std::filesystem::remove(drive.path() / file);
    }
    // Both were changed for the whole program; later tests expect the former values.
    Language::localeFolder = previousLocale;
    Dictionary::setFileOpener(std::move(previousOpener));
}

TEST_F(SaveLoadScreenTest, badNamesShowTheirErrorAndWriteNothingWhileOddButValidNamesSave) {
    struct Case {
        const char* name;
        const char* error;  ///< empty when the name passes
    };
    // The message is the text followed by the forbidden characters. This string and the long name
    // are declared before the table because its rows keep pointers into them.
    const std::string invalid = std::string("save_invalidFileName") + savescreen::kForbiddenNameCharacters;
    const std::string tooLong(300, 'n');
    // The names that pass stand last: each leaves a file behind, and the refused ones check that
    // the folder is empty. A new refused name belongs above them. Quotes and an inner dot are
    // allowed, and a name of 300 characters gets the same message as a forbidden character.
    const Case cases[] = {{"a/b", invalid.c_str()},
                          {"a\\b", invalid.c_str()},
                          {"c:", invalid.c_str()},
                          {"star*", invalid.c_str()},
                          {"why?", invalid.c_str()},
                          {"<a>", invalid.c_str()},
                          {"pipe|", invalid.c_str()},
                          {"", "save_noFileName"},
                          {tooLong.c_str(), invalid.c_str()},
                          {"say \"hi\"", ""},
                          {"v1.2", ""}};
    for (const Case& c : cases) {
        // The recorder keeps adding to its list, so each case starts it afresh.
        errors.clear();
        typedName = c.name;
        WSaveLoad* screen = saveScreen();
        screen->onSaveOrLoad(nullptr);
        if (c.error[0] != '\0') {
            EXPECT_EQ(errors, (std::vector<std::string>{c.error})) << c.name;
            EXPECT_TRUE(folderFiles().empty()) << c.name;
            EXPECT_FALSE(screen->hasState(WWindow::kDeletePending)) << "stays open: " << c.name;
        } else {
            EXPECT_TRUE(errors.empty()) << c.name;
            // The extension is added to the whole typed name: "v1.2" becomes v1.2.sav, its own dot
            // kept.
            EXPECT_TRUE(drive.exists(std::string(c.name) + ".sav")) << c.name;
            EXPECT_EQ(screen->result(), WSaveLoad::kResultOk) << c.name;
            // The remembered name has no extension.
            EXPECT_STREQ(Options::instance().lastSave.c_str(), c.name);
        }
        delete screen;
    }
}

TEST_F(SaveLoadScreenTest, savingOverARowUnderANewNameLeavesOneFileWithTheNewGamesHeader) {
    writeSave("old.sav", 1, "Bob");
    WSaveLoad* screen = saveScreen();
    // Row 0 is the new-save row, so the folder's one file is row 1.
    screen->list->selectIndex(1, false);
    screen->onSelection(nullptr);
    typedName = "fresh";
    screen->onSaveOrLoad(nullptr);
    EXPECT_EQ(startTexts, (std::vector<std::string>{"old"})) << "the row's name is offered";
    EXPECT_TRUE(questions.empty()) << "no file of the new name existed";
    // The selected row was the save to replace, so its file goes once the new one is written.
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"fresh.sav"}));
    SaveHeader written;
    ASSERT_TRUE(written.readFromFile(String("/c:/fresh.sav")));
    // The row's header names Bob as leader; an empty leader proves that the screen wrote its new
    // header and not the one read from the replaced file.
    EXPECT_TRUE(written.leaderName.empty()) << "the new game's header, not Bob's";
    screen = saveScreen();
    screen->onSaveOrLoad(nullptr);
    // The new-save row has no description to offer, so the default text stands in. The last entry
    // is checked because the first save's "old" is still in the list.
    EXPECT_EQ(startTexts.back(), "saveLoad_newDescription") << "the new-save row offers the new name";
}

TEST_F(SaveLoadScreenTest, savingOverASelectedRowLeavesExactlyTheNewSave) {
    struct Case {
        const char* typed;
        bool asked;  ///< whether a file of the typed name already existed
        const char* remaining;
    };
    // The file manager finds names without regard to case: a name differing
    // from the row's only in case is the row's own file, written in place.
    const Case cases[] = {{"fresh", false, "fresh.sav"},
                          {"mygame", true, "mygame.sav"},
                          {"MyGame", true, "mygame.sav"},
                          {"MYGAME", true, "mygame.sav"}};
    // For "fresh" the old file is removed after the write. For the other three the written file
    // and the row's file are one, so a removal would destroy the new save; the exact listing and
    // the header read back both check this.
    for (const Case& c : cases) {
        // The folder is recreated under the same path, so the search path set by the fixture still
        // holds.
        std::filesystem::remove_all(drive.path());
        std::filesystem::create_directories(drive.path());
        // Questions are counted per case. Errors are not cleared, since no case may add one.
        questions.clear();
        writeSave("mygame.sav", 1, "Bob");
        WSaveLoad* screen = saveScreen();
        screen->list->selectIndex(1, false);
        screen->onSelection(nullptr);
        typedName = c.typed;
        screen->onSaveOrLoad(nullptr);
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u) << c.typed;
        EXPECT_TRUE(errors.empty()) << c.typed;
        EXPECT_EQ(screen->result(), WSaveLoad::kResultOk) << c.typed;
        // The file keeps its lower-case name whatever case was typed, because it is written in
        // place.
        EXPECT_EQ(folderFiles(), (std::vector<std::string>{c.remaining})) << c.typed;
        SaveHeader written;
        ASSERT_TRUE(written.readFromFile(String((std::string("/c:/") + c.remaining).c_str()))) << c.typed;
        EXPECT_TRUE(written.leaderName.empty()) << "the new game's header, not Bob's: " << c.typed;
        delete screen;
    }
}

TEST_F(SaveLoadScreenTest, overwritingAsksFirstAndNoKeepsTheFile) {
    writeSave("kept.sav", 1, "Bob");
    const std::string before = drive.read("kept.sav");
    typedName = "kept";
    answerYes = false;
    WSaveLoad* screen = saveScreen();
    // Nothing was selected by hand, so this saves from the new-save row; the question comes from
    // the typed name matching a file.
    screen->onSaveOrLoad(nullptr);
    EXPECT_EQ(questions, (std::vector<std::string>{"replace kept?"}));
    EXPECT_EQ(drive.read("kept.sav"), before);
    EXPECT_FALSE(screen->hasState(WWindow::kDeletePending));
    answerYes = true;
    // The same screen is used again, as the refusal left it open.
    screen->onSaveOrLoad(nullptr);
    // The new header has no leader, so the bytes must differ from those of Bob's save.
    EXPECT_NE(drive.read("kept.sav"), before);
    EXPECT_EQ(folderFiles(), (std::vector<std::string>{"kept.sav"}));
}

// The replaced row's file may go after the new file is in place and not before, or a failed write
// would cost the player both saves.
TEST_F(SaveLoadScreenTest, aFailedSaveKeepsEveryFileShowsTheFailureAndStillCloses) {
    writeSave("old.sav", 1, "Bob");
    const std::string before = drive.read("old.sav");
    // A folder where the new file would go: the write cannot take its place.
    std::filesystem::create_directory(drive.path() / "blocked.sav");
    WSaveLoad* screen = saveScreen();
    // Selects old.sav, the row that the failed save was to replace.
    screen->list->selectIndex(1, false);
    screen->onSelection(nullptr);
    typedName = "blocked";
    screen->onSaveOrLoad(nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"saveFile_fail"}));
    EXPECT_EQ(drive.read("old.sav"), before) << "the replaced row's file stays";
    EXPECT_TRUE(std::filesystem::is_directory(drive.path() / "blocked.sav"));
    // Unlike a refused name, a failed write still closes the screen with the ok result, so that
    // result alone does not prove that a save exists.
    EXPECT_EQ(screen->result(), WSaveLoad::kResultOk);
    // The remembered name stays as the fixture left it, so the next opening does not look for a
    // file that was not written.
    EXPECT_STREQ(Options::instance().lastSave.c_str(), "");
}

TEST_F(SaveLoadScreenTest, deletingAsksAndTheLastRowsDeletionSelectsTheNewLastRow) {
    writeSave("a.sav", 3);
    writeSave("b.sav", 2);
    writeSave("c.sav", 1);
    WSaveLoad* screen = loadScreen();
    // The times 3, 2 and 1 put a, b and c in rows 0 to 2, so this is the last row.
    screen->list->selectIndex(2, false);
    screen->onSelection(nullptr);
    answerYes = false;
    screen->onDelete(nullptr);
    EXPECT_EQ(questions, (std::vector<std::string>{"delete c?"}));
    EXPECT_TRUE(drive.exists("c.sav"));
    answerYes = true;
    // The refusal kept the selection, so the same row is asked about again.
    screen->onDelete(nullptr);
    EXPECT_FALSE(drive.exists("c.sav"));
    EXPECT_EQ(rowNames(*screen), (std::vector<std::string>{"a", "b"}));
    // Index 2 no longer exists after the deletion, so the selection moves to the new last row, 1,
    // and path follows it.
    EXPECT_EQ(screen->list->getSelectedIndex(), 1);
    EXPECT_STREQ(screen->path.c_str(), "/c:/b.sav");
    // These two remove b and then a with no selection between them, which works because each
    // deletion selects a remaining row. The last one leaves nothing to select.
    screen->onDelete(nullptr);
    screen->onDelete(nullptr);
    EXPECT_TRUE(screen->list->items().empty());
    EXPECT_FALSE(screen->deleteButton->isEnabled());
    EXPECT_TRUE(folderFiles().empty());
}

TEST_F(SaveLoadScreenTest, eachRowReadsItsHeaderOnceAndABadFileShowsOnlyItsName) {
    writeSave("game.sav", 2, "Ada");
    writeSave("broken.sav", 1);
    drive.write("broken.sav", "not a saved game");
    // Overwriting the file gave it the current time, which would make it the newest. One second
    // before game.sav puts it back in row 1.
    std::filesystem::last_write_time(
        drive.path() / "broken.sav",
        std::filesystem::last_write_time(drive.path() / "game.sav") - std::chrono::seconds(1));
    WSaveLoad* screen = loadScreen();
    // The pointers stay good through the test because nothing here refills the list, which would
    // replace the rows.
    auto* row = static_cast<WSaveGameItem*>(screen->list->itemAt(0));
    auto* broken = static_cast<WSaveGameItem*>(screen->list->itemAt(1));
    ASSERT_STREQ(row->header.description.c_str(), "game");
    // Row 0 was preselected on opening, so its header has already been read.
    EXPECT_STREQ(row->header.leaderName.c_str(), "Ada");
    EXPECT_FALSE(broken->headerLoaded) << "not read before it is drawn or selected";
    // Changes the file after its header was read; a second read would show the new leader.
    writeSave("game.sav", 2, "Changed");
    screen->list->selectIndex(1, false);
    screen->onSelection(nullptr);
    // The failed read leaves the base name as description and the leader empty, so the row can
    // still be shown and deleted.
    EXPECT_STREQ(broken->header.description.c_str(), "broken");
    EXPECT_TRUE(broken->header.leaderName.empty());
    screen->list->selectIndex(0, false);
    screen->onSelection(nullptr);
    EXPECT_STREQ(row->header.leaderName.c_str(), "Ada") << "read once";
}

TEST_F(SaveLoadScreenTest, aRowsSmallPictureShowsInItsColoursOnlyWhileSelected) {
    writeSave("a.sav", 2);
    writeSave("b.sav", 1);
    WSaveLoad* screen = loadScreen();
    Image32 red(Point(128, 76));
    red.rect(Rect(0, 0, 128, 76), Color(30, 30, 220, 255), true, nullptr);  // blue, green, red
    for (std::int32_t i = 0; i < 2; ++i) {
        auto* row = static_cast<WSaveGameItem*>(screen->list->itemAt(i));
        // Read first, so that the header counts as loaded and drawing does not read the file again
        // over the picture set below.
        row->loadHeader();
        row->header.smallThumbnail = makeRef<ImageZAR>();
        ASSERT_TRUE(row->header.smallThumbnail->encode(red, false));
    }
    // Draws one row by itself into an image of its size and samples (43, 44), which is 40 right
    // and 30 down from (3, 14), well inside a 128 x 76 picture placed there.
    const auto pictureColour = [&](std::int32_t index) {
        WListItem* row = screen->list->itemAt(index);
        Image32 target(Point(row->width(), row->height()));
        DrawContext context(&target, Rect(0, 0, row->width(), row->height()));
        row->draw(context);
        return target.getPixel(Point(3 + 40, 14 + 30));
    };
    // Row 0 is selected on opening. The picture's red is 220 and its green 30; the limits of 200
    // and 60 leave room for changes in encoding and drawing.
    const Color selected = pictureColour(0);
    EXPECT_GT(selected.r, 200);
    EXPECT_LT(selected.g, 60);
    // Equal channels mean grey, whatever the brightness.
    const Color greyed = pictureColour(1);
    EXPECT_EQ(greyed.r, greyed.g) << "unselected: grey";
    EXPECT_EQ(greyed.g, greyed.b);
    // Drawn once more after the grey row, to catch a grey setting left behind by the earlier
    // drawing.
    EXPECT_GT(pictureColour(0).r, 200) << "the grey does not stay on the picture";
}

// The fake font records each text with its pen position, so the test can add the text's width to
// the pen and compare the right end with the row's edge.
TEST_F(SaveLoadScreenTest, aRowCutsALongSaveNameAndLeaderAtItsEdgeWithDots) {
    const std::string name(62, 'n');
    const std::string leader = "Maximilian Wolfgang Hargreaves-Montgomery the Third";
    writeSave(name + ".sav", 2, leader);
    WSaveLoad* screen = loadScreen();
    auto* row = static_cast<WSaveGameItem*>(screen->list->itemAt(0));
    ASSERT_NE(row, nullptr);
    row->loadHeader();
    Ref<Style> look = makeRef<Style>();
    auto* font = new controltest::FakeFont();
    look->font_normal = font;  // the style owns it
    row->setStyle(look.get());
    Image32 target(Point(row->width(), row->height()));
    DrawContext context(&target, Rect(0, 0, row->width(), row->height()));
    row->draw(context);
    std::vector<std::string> cut;
    for (const controltest::FakeFont::Drawn& drawn : font->drawn) {
        SCOPED_TRACE(drawn.text);
        EXPECT_LE(drawn.pen.x + font->textSize(String(drawn.text.c_str())).x, row->width()) << "inside the row";
        // Collects the shortened texts; the length check leaves out a text that is nothing but the
        // dots.
        if (drawn.text.size() > 3 && drawn.text.compare(drawn.text.size() - 3, 3, "...") == 0)
            cut.push_back(drawn.text);
    }
    ASSERT_EQ(cut.size(), 2u) << "the name and the leader";
    // The name is drawn before the leader. Ten characters are enough to show that the start of
    // each is kept and the end cut.
    EXPECT_EQ(cut[0].substr(0, 10), name.substr(0, 10));
    EXPECT_EQ(cut[1].substr(0, 10), leader.substr(0, 10));
    // The style is local to this test while the row lives until the fixture deletes the windows,
    // so the row must let go of it here.
    row->setStyle(nullptr);
}

TEST_F(SaveLoadScreenTest, escapeCancelsAndEveryKeyIsTaken) {
    WSaveLoad* screen = loadScreen();
    // Key 10 is Enter, whose action this screen leaves empty; the key is still reported as taken,
    // so it does not go on to another window. The character argument plays no part in the choice.
    EXPECT_TRUE(screen->onKeyPress(10, 13, 0));
    EXPECT_FALSE(screen->hasState(WWindow::kDeletePending)) << "Enter does nothing";
    EXPECT_TRUE(screen->onKeyPress(WSaveLoad::kEscapeKey, 27, 0));
    EXPECT_EQ(screen->result(), WSaveLoad::kResultCancel);
}

}  // namespace
