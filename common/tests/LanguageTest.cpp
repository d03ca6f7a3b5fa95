/*
 * Checks how text tables are found, loaded, filtered and looked up, and how entity texts and help
 * pages are built from them. The fixture swaps the dictionaries' file opener for one backed by
 * memory, so a test writes its files first, then calls Language, then compares lookups or the list
 * of opened paths. Language and Options hold process-wide state, which the fixture resets before
 * and after each test. Tests that replace further global hooks, such as the fatal callback or the
 * options services, put the old one back themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Language.h"
#include "common/LanguageOptionsServices.h"
#include "common/Options.h"
#include "common/OptionsServices.h"
#include "common/tests/StringText.h"
#include "engine/exception/Exception.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

using commontest::str;

// Tables the fixture writes with a sentinel entry. A checked table that is missing or holds
// another sentinel value ends in a fatal report, while stat, perk, misc and badwords under game/
// may be absent.
const char* const kCheckedTables[] = {
    "gui/gui_text.txt", "gui/help_text.txt", "game/reason.txt", "game/combat.txt", "game/characters.txt",
    "game/items.txt",   "game/ammo.txt",     "game/weapon.txt", "game/taunts.txt",
};

/// Text tables in memory, read through the dictionaries' file opener.
class LanguageTest : public testing::Test {
protected:
    // setFileOpener hands back the opener it replaces, which is kept so that the destructor can
    // restore it.
    LanguageTest() : previousOpener_(Dictionary::setFileOpener(files.opener())) {
        Language::resetForTests();
        Options::resetForTests();
    }
    // The body runs before the members are destroyed, so the memory opener is taken out while
    // files still exists.
    ~LanguageTest() override {
        Language::resetForTests();
        Options::resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

    /// Every checked table under locale/ with its sentinel, and one entry each
    /// naming the file it came from.
    void writeCheckedTables() {
        // For game/ammo.txt this stores the lines sentinel = "!" and from = "game/ammo.txt" at
        // locale/game/ammo.txt.
        for (const char* table : kCheckedTables) {
            files.set(std::string("locale/") + table, std::string("sentinel = \"!\"\nfrom = \"") + table + "\"\n");
        }
    }
    // Replaces the whole file, so a table written earlier by writeCheckedTables loses its from
    // entry. Call it after writeCheckedTables, which would otherwise overwrite the entries given
    // here.
    void writeTable(const std::string& table, const std::string& entries) {
        files.set("locale/" + table, "sentinel = \"!\"\n" + entries);
    }

    // Must stay declared before previousOpener_: members are built in declaration order, and that
    // member's initializer already calls files.opener().
    testsupport::MemoryFiles files;

private:
    Dictionary::FileOpener previousOpener_;
};

// An empty answer means the path was refused. What counts is whether the path climbs above its
// start at some point: gui/../game/x.txt goes one level down and one up and passes, with its text
// left as written, while gui/../../x.txt ends one level above and is refused. Backslashes separate
// folders just as slashes do, a leading slash is dropped, and a drive prefix is refused with or
// without that slash.
TEST_F(LanguageTest, localizePathPutsPathsUnderTheLocaleFolderAndNeverOutsideIt) {
    Language::localeFolder = "locale";
    struct Case {
        const char* relative;
        const char* localized;
    };
    const Case cases[] = {
        {"", ""},
        {"gui/gui_text.txt", "locale/gui/gui_text.txt"},
        {"/x.txt", "locale/x.txt"},
        {"gui/../game/x.txt", "locale/gui/../game/x.txt"},
        {"./x.txt", "locale/./x.txt"},
        {"../x.txt", ""},
        {"gui/../../x.txt", ""},
        {"/../x.txt", ""},
        {"gui\\..\\..\\x.txt", ""},
        {"/c:/qel.cfg", ""},
        {"c:/x.txt", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(str(Language::localizePath(c.relative)), c.localized) << c.relative;
    }
}

// Looking up from in each dictionary shows that it was filled from its own file, so two swapped
// tables would be noticed.
TEST_F(LanguageTest, loadReadsEveryTableFromTheLocaleFolder) {
    writeCheckedTables();
    Language::load("locale");

    EXPECT_EQ(str(Language::localeFolder), "locale");
    const std::pair<Dictionary*, const char*> tables[] = {
        {&Language::interfaceTexts, "gui/gui_text.txt"},
        {&Language::helpTexts, "gui/help_text.txt"},
        {&Language::reasonTexts, "game/reason.txt"},
        {&Language::combatTexts, "game/combat.txt"},
        {&Language::characterTexts, "game/characters.txt"},
        {&Language::itemTexts, "game/items.txt"},
        {&Language::ammoTexts, "game/ammo.txt"},
        {&Language::weaponTexts, "game/weapon.txt"},
        {&Language::tauntTexts, "game/taunts.txt"},
    };
    for (const auto& [table, file] : tables) EXPECT_EQ(str(table->lookup("from")), file);
    EXPECT_TRUE(files.has("locale/gui/gui_text.txt"));
    // No stat, perk, misc or badwords file was written, so these two stay empty and the load still
    // succeeds.
    EXPECT_TRUE(Language::gameTexts.empty());
    EXPECT_TRUE(Language::badWords.empty());
}

// Several files feed the single gameTexts dictionary. The key shared stands in both stat.txt and
// perk.txt, and the answer fromStat shows that stat.txt is read before perk.txt. A key found in no
// file answers with an empty text.
TEST_F(LanguageTest, loadMergesTheGameTablesAndSkipsMissingOnes) {
    writeCheckedTables();
    files.set("locale/game/stat.txt", "strength = Strength\nshared = fromStat\n");
    files.set("locale/game/perk.txt", "shared = fromPerk\nperk_x = Perk\n");
    files.set("locale/game/misc.txt", "misc_y = Misc\n");
    Language::load("locale");

    EXPECT_EQ(str(Language::gameTexts.lookup("strength")), "Strength");
    EXPECT_EQ(str(Language::gameTexts.lookup("perk_x")), "Perk");
    EXPECT_EQ(str(Language::gameTexts.lookup("misc_y")), "Misc");
    // Equal keys keep their loading order; the first answers.
    EXPECT_EQ(str(Language::gameTexts.lookup("shared")), "fromStat");
    EXPECT_EQ(str(Language::gameTexts.lookup("missing")), "");
}

// Covers both kinds of table: gameTexts loses the entry whose file was removed, and interfaceTexts
// loses the from entry because its file was rewritten without one. A load that merely added
// entries would still answer Old and the old path.
TEST_F(LanguageTest, loadClearsWhatAnEarlierLoadLeft) {
    writeCheckedTables();
    files.set("locale/game/stat.txt", "old = Old\n");
    Language::load("locale");
    files.remove("locale/game/stat.txt");
    writeTable("gui/gui_text.txt", "title = New\n");
    Language::load("locale");

    EXPECT_EQ(str(Language::gameTexts.lookup("old")), "");
    EXPECT_EQ(str(Language::interfaceTexts.lookup("from")), "");
    EXPECT_EQ(str(Language::interfaceTexts.lookup("title")), "New");
}

// The sentinel has to be exactly one exclamation mark. A longer value, an empty one, no such
// entry, a missing file and a file cut off inside the quotes are all fatal. In the cut case the
// text read so far is already !, so the missing closing quote alone must make the table fail.
TEST_F(LanguageTest, aCheckedTableWithoutItsSentinelIsFatal) {
    struct Case {
        const char* table;
        const char* content;  ///< null: the file is missing
    };
    const Case cases[] = {
        {"gui/gui_text.txt", "sentinel = \"!!\"\n"},
        {"gui/gui_text.txt", "sentinel = \"\"\n"},
        {"gui/gui_text.txt", "title = Title\n"},
        {"gui/gui_text.txt", nullptr},
        {"game/combat.txt", "hit = Hit\nsentinel = \"!"},  // cut short inside the quoted text
        {"game/taunts.txt", nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty Language and a full set of good tables, so only the one
        // table changed below can cause the failure.
        Language::resetForTests();
        writeCheckedTables();
        if (c.content != nullptr) {
            files.set(std::string("locale/") + c.table, c.content);
        } else {
            files.remove(std::string("locale/") + c.table);
        }
        // Turns the fatal report into a FatalError exception for the length of this case, which is
        // what lets the test continue after it.
        testsupport::FatalThrows fatal;
        testsupport::WarningCapture warnings;
        try {
            Language::load("locale");
            ADD_FAILURE() << c.table << " loaded without its sentinel";
        } catch (const testsupport::FatalError& error) {
            // The whole report is compared, including the source position in front and the line
            // break at the end, so a change to either shows up here.
            EXPECT_EQ(error.line(),
                      std::string("common/language(120): **fatal error**: Failed to parse: locale/") + c.table + "\n");
        }
    }
}

// Stands in as the fatal callback; with its answer of 0 the report returns to the caller, so
// loadTable goes on to its own return value.
int answerZero(const char*) { return 0; }

// The first table holds nothing but its sentinel and still counts as loaded, so a table needs no
// other entries.
TEST_F(LanguageTest, loadTableAnswersFalseWhenTheFatalReportReturns) {
    Language::localeFolder = "locale";
    writeTable("gui/gui_text.txt", "");
    files.set("locale/game/reason.txt", "sentinel = \"!!\"\n");
    const ErrorReporter::Callback previous = ErrorReporter::fatalReporter().setCallback(&answerZero);

    EXPECT_TRUE(Language::loadTable(Language::interfaceTexts, "gui/gui_text.txt"));
    EXPECT_FALSE(Language::loadTable(Language::reasonTexts, "game/reason.txt"));

    // The fatal reporter is shared by the whole process, so the old callback must go back. The
    // checks above are EXPECT rather than ASSERT so that a failure cannot skip this line.
    ErrorReporter::fatalReporter().setCallback(previous);
}

// The key shared is in both files and answers Generic, so generic.txt is asked before game.txt. A
// key that no file holds comes back unchanged, which gives the caller some text to show.
// exceptionText looks up the text the exception was made with.
TEST_F(LanguageTest, errorTextAnswersTheFirstErrorFileTextOrTheKey) {
    Language::localeFolder = "locale";
    files.set("locale/errors/generic.txt", "shared = Generic\n");
    files.set("locale/errors/game.txt", "shared = Game\nmission_load = \"The mission could not be read.\"\n");

    EXPECT_EQ(str(Language::errorText("mission_load")), "The mission could not be read.");
    EXPECT_EQ(str(Language::errorText("shared")), "Generic");
    EXPECT_EQ(str(Language::errorText("no_such_error")), "no_such_error");
    EXPECT_EQ(str(Language::exceptionText(XMission("mission_load"))), "The mission could not be read.");

    // The files are read again on every call.
    files.set("locale/errors/network.txt", "net_lostSession = \"Connection lost.\"\n");
    EXPECT_EQ(str(Language::exceptionText(XNetwork("net_lostSession"))), "Connection lost.");
}

// The same sentence goes into five tables, and only the combat and item tables answer with the
// word replaced. The setting must be switched on before the load, because the load decides from it
// whether badWords becomes the filter.
TEST_F(LanguageTest, theFilterReplacesWordsInFilteredTablesOnly) {
    writeCheckedTables();
    writeTable("game/combat.txt", "hit = \"a darn good hit\"\n");
    writeTable("game/weapon.txt", "hit = \"a darn good hit\"\n");
    writeTable("game/ammo.txt", "hit = \"a darn good hit\"\n");
    writeTable("gui/help_text.txt", "hit = \"a darn good hit\"\n");
    writeTable("game/items.txt", "hit = \"a darn good hit\"\n");
    files.set("locale/game/badwords.txt", "darn = \"****\"\n");
    Options::instance().languageFilter = true;
    Language::load("locale");

    EXPECT_EQ(Language::filter(), &Language::badWords);
    EXPECT_EQ(str(Language::combatTexts.lookup("hit")), "a **** good hit");
    EXPECT_EQ(str(Language::itemTexts.lookup("hit")), "a **** good hit");
    EXPECT_EQ(str(Language::weaponTexts.lookup("hit")), "a darn good hit");
    EXPECT_EQ(str(Language::ammoTexts.lookup("hit")), "a darn good hit");
    EXPECT_EQ(str(Language::helpTexts.lookup("hit")), "a darn good hit");
    EXPECT_EQ(str(Language::badWords.lookup("darn")), "****");

    // The replacement happens at lookup and the stored text stays as loaded, so dropping the
    // filter brings the original word back without another load.
    Language::setFilter(nullptr);
    EXPECT_EQ(str(Language::combatTexts.lookup("hit")), "a darn good hit");
}

// The setting is off by default after the fixture's reset. A badwords file alone does not switch
// the filter on.
TEST_F(LanguageTest, loadLeavesTheFilterOffWhenTheSettingIsOff) {
    writeCheckedTables();
    writeTable("game/combat.txt", "hit = \"a darn good hit\"\n");
    files.set("locale/game/badwords.txt", "darn = \"****\"\n");
    Language::load("locale");

    EXPECT_EQ(Language::filter(), nullptr);
    EXPECT_EQ(str(Language::combatTexts.lookup("hit")), "a darn good hit");
}

// The mission table is registered before the filter is set, so setFilter must reach a table that
// it does not own and that is already in use.
TEST_F(LanguageTest, theFilterReachesARegisteredMissionTable) {
    Dictionary badWords;
    badWords.insert("darn", "****");
    Dictionary mission;
    mission.insert("intro", "darn it");
    Language::setMissionTexts(&mission);

    Language::setFilter(&badWords);
    EXPECT_EQ(str(mission.lookup("intro")), "**** it");
    Language::setFilter(nullptr);
    EXPECT_EQ(str(mission.lookup("intro")), "darn it");
}

/// The settings record drives the tables through its services.
TEST_F(LanguageTest, settingsLoadLoadsTheTablesAndAppliesTheFilterSetting) {
    LanguageOptionsServices services;
    OptionsServices* previous = setOptionsServices(&services);
    writeCheckedTables();
    writeTable("game/combat.txt", "hit = \"a darn good hit\"\n");
    files.set("locale/game/badwords.txt", "darn = \"****\"\n");
    files.set(Options::kPath, "game.languageFilter = true\n");

    Options::instance().load();
    EXPECT_EQ(str(Language::localeFolder), "locale");
    EXPECT_EQ(str(Language::combatTexts.lookup("hit")), "a **** good hit");

    files.set(Options::kPath, "game.languageFilter = false\n");
    Options::instance().load();
    EXPECT_EQ(str(Language::combatTexts.lookup("hit")), "a darn good hit");

    // Has to run before services goes out of scope, or the process would keep a pointer to a dead
    // object.
    setOptionsServices(previous);
}

// The entity's own name wins over every table. After that the key is name_ plus the type key,
// looked up in the tables and then in the mission texts. For an actor of type guard3 this finds
// name_guard3 in the mission table. When nothing matches, an actor answers its type key and an
// item answers an empty text.
TEST_F(LanguageTest, entityNameFallsBackThroughTheTables) {
    Language::characterTexts.insert("name_guard2", "Guard Captain");
    Language::characterTexts.insert("name_statue", "Statue of Someone");
    Language::itemTexts.insert("name_rock2", "Big Rock");
    Dictionary mission;
    mission.insert("name_guard3", "Mission Guard");
    mission.insert("name_rock3", "Mission Rock");
    Language::setMissionTexts(&mission);

    struct Case {
        const char* ownName;
        const char* typeKey;
        bool isActor;
        const char* expected;
    };
    const Case cases[] = {
        {"", "guard", true, "guard"},  // nothing anywhere: an actor is called by its type
        {"", "rock", false, ""},       // and an item is nameless
        {"Old Joe", "guard2", true, "Old Joe"},
        {"Old Rock", "rock2", false, "Old Rock"},
        {"", "", true, ""},
        {"", "guard2", true, "Guard Captain"},
        {"", "rock2", false, "Big Rock"},
        {"", "rock2", true, "rock2"},  // an actor does not look in the item table
        {"", "guard3", true, "Mission Guard"},
        {"", "rock3", false, "Mission Rock"},
        {"", "statue", false, "Statue of Someone"},  // a thing may be named in the character table
    };
    for (const Case& c : cases) {
        const Language::EntityKeys entity{c.ownName, c.typeKey, c.isActor};
        EXPECT_EQ(str(Language::entityName(entity)), c.expected) << c.typeKey << (c.isActor ? " actor" : " item");
    }
}

// The key is desc_ plus the type key. desc_guard is in two tables, so isActor decides: an actor
// gets Watches. and an item gets the item text. Unlike a name, a missing description never falls
// back to the type key, and an entity with its own name has none.
TEST_F(LanguageTest, entityDescriptionComesFromTheTablesExceptForNamedEntities) {
    Language::characterTexts.insert("desc_guard", "Watches.");
    Language::itemTexts.insert("desc_rock", "Hard.");
    Language::itemTexts.insert("desc_guard", "Item text of guard.");
    Language::itemTexts.insert("desc_mouseDebacle", "Not this one.");
    Dictionary mission;
    mission.insert("desc_vase", "Fragile.");
    Language::setMissionTexts(&mission);
    // The mouseDebacle text is taken from this file and not from the item table, and its line
    // break arrives unchanged.
    files.set("gui/misc/mouse.txt", "The whole\r\nstory.");

    struct Case {
        const char* ownName;
        const char* typeKey;
        bool isActor;
        const char* expected;
    };
    const Case cases[] = {
        {"Old Joe", "guard", true, ""},
        {"Old Rock", "rock", false, ""},
        {"", "", false, ""},
        {"", "guard", true, "Watches."},
        {"", "guard", false, "Item text of guard."},
        {"", "rock", false, "Hard."},
        {"", "rock", true, ""},
        {"", "vase", false, "Fragile."},
        {"", "mouseDebacle", false, "The whole\r\nstory."},
    };
    for (const Case& c : cases) {
        const Language::EntityKeys entity{c.ownName, c.typeKey, c.isActor};
        EXPECT_EQ(str(Language::entityDescription(entity)), c.expected)
            << c.typeKey << (c.isActor ? " actor" : " item");
    }
}

// The file is opened at gui/misc/mouse.txt as it stands. A copy under the locale folder is not
// found, and the table entry does not step in for it.
TEST_F(LanguageTest, theMouseDescriptionIsEmptyWithoutItsFile) {
    Language::itemTexts.insert("desc_mouseDebacle", "Not this one.");
    Language::localeFolder = "locale";
    files.set("locale/gui/misc/mouse.txt", "under the locale folder");
    EXPECT_EQ(str(Language::entityDescription({"", "mouseDebacle", false})), "");
}

// A page is the name, a CR LF and the description, so vase, which has no description, still ends
// in the line break. Of the two name_rock entries the first supplies the page.
TEST_F(LanguageTest, exportHelpPagesWritesOnePagePerNamedEntry) {
    Dictionary table;
    table.insert("name_rock", "Rock");
    table.insert("desc_rock", "Hard.");
    table.insert("name_vase", "Vase");
    table.insert("name_rock", "Second rock");
    table.insert("other", "Not a page");
    testsupport::WarningCapture warnings;

    Language::exportHelpPages(table);

    EXPECT_EQ(files.get("gui/kav/rock.txt"), "Rock\r\nHard.");
    EXPECT_EQ(files.get("gui/kav/vase.txt"), "Vase\r\n");
    std::vector<std::string> written;
    // Collects the paths opened with mode 2. A second opening of rock.txt for the duplicate entry
    // would appear here as an extra element, which comparing the file contents alone might not
    // show.
    for (const auto& [path, mode] : files.opened()) {
        if (mode == 2) written.push_back(path);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"gui/kav/rock.txt", "gui/kav/vase.txt"}));
    EXPECT_EQ(warnings.count(), 0u);
}

// The part after name_ becomes a file name, so ids with separators, a drive prefix or two dots,
// and the empty id, must be skipped. Each of the seven gives one warning, and the good entry after
// them is still exported.
TEST_F(LanguageTest, exportHelpPagesNeverWritesOutsideItsFolder) {
    Dictionary table;
    for (const char* id : {"../../qel", "/c:/qel", "c:qel", "sub/page", "sub\\page", "..", ""}) {
        table.insert(String("name_") + id, "Bad");
    }
    table.insert("name_good", "Good");
    testsupport::WarningCapture warnings;

    Language::exportHelpPages(table);

    std::vector<std::string> written;
    // Counts openings in every mode, so a refused id may not even be opened for reading.
    for (const auto& [path, mode] : files.opened()) written.push_back(path);
    EXPECT_EQ(written, std::vector<std::string>{"gui/kav/good.txt"});
    EXPECT_EQ(warnings.count(), 7u);
}

}  // namespace
