/*
 * Checks the settings record: its defaults, the text it saves, how loading corrects bad or damaged
 * values, and which calls it makes on the rest of the program. The fixture puts the settings file
 * in memory and installs services that record each call as a line of text. Most tests hand a text
 * to loaded, inspect the record and often save it again through savedText to compare the whole
 * file. The command line's level offset is shared process state, reset around each test. The last
 * two tests cover GameSettings alone, its byte layout and its single player changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "common/Options.h"
#include "common/OptionsServices.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Records every call as a line of text.
class RecordingServices : public OptionsServices {
public:
    // Calls in the order they arrived. Making an Options already adds a line, so tests that
    // compare the whole list either expect that line or clear the list first.
    std::vector<std::string> calls;

    bool setDisplayMode(std::int32_t w, std::int32_t h, std::int32_t bpp) override {
        calls.push_back("mode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bpp));
        return true;
    }
    void invalidateWindows() override { calls.push_back("invalidate"); }
    void setCursorMode(const String& mode) override { calls.push_back(std::string("cursor ") + mode.c_str()); }
    // The fixed answer 7 can be followed into the next call: apply must pass it on, which shows up
    // as open 7.
    std::int32_t find3DProvider(const String& name) override {
        calls.push_back(std::string("find ") + name.c_str());
        return 7;
    }
    void open3DProvider(std::int32_t p) override { calls.push_back("open " + std::to_string(p)); }
    void setRandomMp3(bool on) override { calls.push_back(on ? "random on" : "random off"); }
    void setMp3Folder(const String& f) override { calls.push_back(std::string("folder ") + f.c_str()); }
    void setMusicVolume(std::int32_t v) override { calls.push_back("music " + std::to_string(v)); }
    void setSfxVolume(std::int32_t v) override { calls.push_back("sfx " + std::to_string(v)); }
    void setMasterVolume(std::int32_t v) override { calls.push_back("master " + std::to_string(v)); }
    void setSpeechVolume(std::int32_t v) override { calls.push_back("speech " + std::to_string(v)); }
    void loadLanguage(const String& folder) override { calls.push_back(std::string("language ") + folder.c_str()); }
    void setLanguageFilter(bool on) override { calls.push_back(on ? "filter on" : "filter off"); }
    // Notes one field of the record it is given, so a test can tell that the current state was
    // passed on and not an older one.
    void settingsChanged(const Options& options) override {
        calls.push_back(std::string("changed, shadows ") + (options.dynamicShadow ? "on" : "off"));
    }
};

class OptionsTest : public testing::Test {
protected:
    // files and services are declared ahead of the two saved pointers, so both exist by the time
    // the initializers hand them out. The start state is cleared so that a level offset set by
    // another test cannot shift the values loaded here.
    OptionsTest()
        : previousOpener_(Dictionary::setFileOpener(files.opener())), previousServices_(setOptionsServices(&services)) {
        resetStartStateForTests();
    }
    // Both globals point into this object, so they are put back before its members are destroyed.
    ~OptionsTest() override {
        resetStartStateForTests();
        setOptionsServices(previousServices_);
        Dictionary::setFileOpener(previousOpener_);
    }

    /// What saving the record writes.
    std::string savedText(Options& o) {
        EXPECT_TRUE(o.save());
        return files.get(Options::kPath);
    }

    /// A fresh record loaded from the text.
    Options loaded(const std::string& text) {
        files.set(Options::kPath, text);
        Options o;
        o.load();
        return o;
    }

    testsupport::MemoryFiles files;
    RecordingServices services;

private:
    Dictionary::FileOpener previousOpener_;
    OptionsServices* previousServices_;
};

// The key table in transfer order with the text of each default.
const std::vector<std::pair<std::string, std::string>> kDefaultTexts = {
    {"misc.playerName", "Player"},
    {"misc.lastSave", ""},
    {"misc.lastIP", ""},
    {"misc.keyBindings", "keys.cfg"},
    {"misc.currentStyle", "gui/def_style.cfg"},
    {"misc.bonusMission", "false"},
    {"misc.showMinimap", "true"},
    {"misc.playedIntro", "false"},
    {"misc.lastMap", "missions/assault/uphill battle.mis"},
    {"misc.minimapZoom", "0.13"},
    {"game.runMode", "0"},
    {"game.formationMode", "0"},
    {"game.messageFlow", "2"},
    {"game.languageFilter", "false"},
    {"game.violenceLocked", "false"},
    {"game.violenceLevel", "2"},
    {"game.ctbSpeed", "1"},
    {"game.difficulty", "1"},
    {"game.turnBasedSingle", "0"},
    {"game.turnBasedMulti", "0"},
    {"game.friendlyFire", "0.25"},
    {"game.fastTurnBased", "false"},
    {"game.opponentLevelOffset", "0"},
    {"net.bandwidth", "4"},
    {"net.numTeams", "2"},
    {"net.allowTeamChanges", "true"},
    {"net.turnTimeLimitOn", "false"},
    {"net.turnTimeLimit", "20"},
    {"net.lineOfSightType", "0"},
    {"net.spectateAlliesOnly", "false"},
    {"net.maxSquadMembers", "6"},
    {"net.gameTimeLimitOn", "true"},
    {"net.gameTimeLimit", "900"},
    {"net.timeOfDay", "0"},
    {"net.squadSelectTime", "120"},
    {"net.gamePoints", "500"},
    {"net.allowXP", "false"},
    {"net.customChars", "false"},
    {"net.numGames", "1"},
    {"net.pointsLimit", "3"},
    {"net.maxClients", "16"},
    {"editor.tintHL", "ColorVector( 0.2, 0.2, 1 )"},
    {"editor.alphaHL", "0.3"},
    {"editor.viewReveal", "false"},
    {"editor.viewRoofPopping", "true"},
    {"editor.viewGraphic", "true"},
    {"editor.viewBBox", "false"},
    {"editor.viewPoly", "false"},
    {"editor.viewFlags", "false"},
    {"editor.viewInvisibleEntities", "true"},
    {"editor.viewInvisibleTiles", "true"},
    {"editor.viewZones", "false"},
    {"editor.viewOrigin", "true"},
    {"editor.viewRegion", "true"},
    {"editor.viewCameraBoundary", "true"},
    {"editor.viewTileGrid", "true"},
    {"editor.viewPlaceHeight", "true"},
    {"editor.viewLevelGhosting", "false"},
    {"editor.viewLevelDragGhosting", "false"},
    {"editor.viewLevelHiding", "false"},
    {"editor.viewPlacementBB", "true"},
    {"editor.viewSelectedTileBB", "true"},
    {"editor.viewFloorHiding", "false"},
    {"editor.viewTileInfo", "true"},
    {"editor.viewOcclusion", "false"},
    {"display.width", "800"},
    {"display.height", "600"},
    {"display.bpp", "32"},
    {"display.deviceName", ""},
    {"display.cursorMode", "hardware"},
    {"render.aaSprites", "true"},
    {"render.aaTiles", "true"},
    {"render.smoothShade", "true"},
    {"render.dynamicLight", "true"},
    {"render.dynamicShadow", "true"},
    {"sound.randomMp3", "false"},
    {"sound.mp3Folder", "music/custom"},
    {"sound.masterVolume", "100"},
    {"sound.musicVolume", "60"},
    {"sound.sfxVolume", "100"},
    {"sound.speechVolume", "100"},
    {"sound.provider", "miles fast 2d positional audio"},
    {"sound.device", ""},
};

// The table above is in transfer order, but the file comes out sorted by key, so the editor keys
// lead and the sound keys end it. Each line has the form {display.bpp} = {32} with a CR LF. The
// dictionary used for the transfer must be empty again afterwards.
TEST_F(OptionsTest, savingTheDefaultsWritesEveryKeyInKeyOrder) {
    std::vector<std::pair<std::string, std::string>> sorted = kDefaultTexts;
    std::sort(sorted.begin(), sorted.end());
    std::string expected;
    for (const auto& [key, value] : sorted) expected += "{" + key + "} = {" + value + "}\r\n";

    Options o;
    EXPECT_EQ(savedText(o), expected);
    EXPECT_EQ(files.opened().back().second, Dictionary::kModeWrite);
    EXPECT_TRUE(o.dictionary.empty());
}

// A new record has the filter off, and it tells the services at once instead of waiting for a
// load.
TEST_F(OptionsTest, constructionSwitchesTheLanguageFilterOff) {
    Options o;
    EXPECT_EQ(services.calls, (std::vector<std::string>{"filter off"}));
}

// A missing settings file is no error. The language tables must still be loaded, since that call
// is made by the settings load.
TEST_F(OptionsTest, loadWithoutAFileKeepsTheDefaultsAndLoadsTheLanguage) {
    Options o;
    o.load();
    Options fresh;
    EXPECT_EQ(savedText(o), savedText(fresh));
    // The first entry of the log is the opening made by load, as the saves come later.
    EXPECT_EQ(files.opened().front(), (std::pair<std::string, std::int32_t>{"/c:/qel.cfg", Dictionary::kModeRead}));
    EXPECT_NE(std::find(services.calls.begin(), services.calls.end(), "language locale"), services.calls.end());
}

// 3 is not an accepted bandwidth, so the default 4 takes its place, whereas 8 and 16 load
// unchanged in other tests. The text also shows that a key and value need neither braces nor an
// equals sign.
TEST_F(OptionsTest, oneBadKeyIsReplacedAndEveryOtherKeyStaysAtItsDefault) {
    Options o = loaded("net.bandwidth 3");
    EXPECT_EQ(o.gameSettings.bandwidth, 4);
    Options fresh;
    const std::string defaults = savedText(fresh);
    EXPECT_EQ(savedText(o), defaults);
    // Saving writes the whole table.
    Dictionary written;
    // Parsing the saved text and counting its entries ties the file to the key table, so a key
    // added to only one of them fails here.
    ASSERT_TRUE(written.parse(defaults.c_str(), "x"));
    EXPECT_EQ(written.size(), kDefaultTexts.size());
}

// Damage does not throw the whole file away: keys read before the damaged spot are kept, a damaged
// value leaves its default in place, and the unchanged text is copied to a second file ending in
// .bad. Whether later keys survive depends on the damage. After a stray closing brace or a line
// without a value reading goes on, while an open brace swallows what follows, so lastIP stays
// empty.
TEST_F(OptionsTest, aDamagedSettingsFileIsKeptAsideAndWhatCouldBeReadStays) {
    struct Case {
        const char* name;
        std::string text;
        bool damaged;
        const char* lastIP;
    };
    const std::string head = "{misc.playerName} = {Ann}\r\n";
    const std::string tail = "{misc.lastIP} = {10.0.0.1}\r\n";
    const Case cases[] = {
        {"a whole file", head + tail, false, "10.0.0.1"},
        {"a NUL byte in the middle", head + std::string(1, '\0') + tail, true, ""},
        {"cut inside the last value", head + "{misc.lastIP} = {10.0", true, ""},
        {"cut inside a value, the next key's brace open", head + "{misc.lastMap} = {missions/assault/uphill", true, ""},
        {"one stray brace inside a value", head + "{misc.lastMap} = {missions/a{b}\r\n" + tail, true, ""},
        {"two stray braces inside a value", head + "{misc.lastMap} = {a{b{c}\r\n" + tail, true, ""},
        {"a stray closing brace between keys", head + "}\r\n" + tail, true, "10.0.0.1"},
        {"a stray brace closed by a stray brace lines later",
         head + "{misc.lastMap} = {missions/x\r\n" + tail + "{misc.lastCampaign} = }\r\n", true, ""},
        {"cut just after the equals sign", tail + head + "{misc.lastMap} = ", true, "10.0.0.1"},
        {"a line that lost its value mid-file", head + "{misc.lastMap} = \r\n" + tail, true, "10.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the copy left by the case before, so a whole file can be seen to write none.
        files.set("/c:/qel.cfg.bad", "");
        testsupport::WarningCapture warnings;
        const Options o = loaded(c.text);
        EXPECT_STREQ(o.playerName.c_str(), "Ann") << "what came before the damage is read";
        EXPECT_EQ(warnings.contains("qel.cfg is damaged"), c.damaged);
        EXPECT_EQ(files.get("/c:/qel.cfg.bad"), c.damaged ? c.text : std::string())
            << "the file stays whole beside the new one the exit writes";
        EXPECT_STREQ(o.lastIP.c_str(), c.lastIP);
        EXPECT_STREQ(o.lastMap.c_str(), Options().lastMap.c_str()) << "a damaged value is not taken";
    }
}

// One settings text and a test on the loaded record. A function is used instead of an expected
// value because the rows check fields of different types, and some check two at once.
struct LoadCase {
    std::string text;
    std::function<bool(const Options&)> holds;
};

// Out of range values are treated in two ways. Limits are clamped to the nearer end, so a
// turnTimeLimit of 500 becomes 120 and 1 becomes 5. Values from a fixed choice go back to the
// default, so gamePoints accepts 2000 and 150000 but turns 2001 into 500. Texts that cannot be
// read as a number or color, and empty ones where a value is needed, also give the default.
TEST_F(OptionsTest, loadClampsAndReplacesMatchSettings) {
    const std::vector<LoadCase> cases = {
        {"net.turnTimeLimit 500", [](const Options& o) { return o.gameSettings.turnTimeLimit == 120; }},
        {"net.turnTimeLimit 1", [](const Options& o) { return o.gameSettings.turnTimeLimit == 5; }},
        {"net.gameTimeLimit 10", [](const Options& o) { return o.gameSettings.gameTimeLimit == 60.0f; }},
        {"net.gameTimeLimit 5000.5", [](const Options& o) { return o.gameSettings.gameTimeLimit == 1800.0f; }},
        {"net.squadSelectTime 10", [](const Options& o) { return o.gameSettings.squadSelectTime == 60; }},
        {"net.squadSelectTime 500", [](const Options& o) { return o.gameSettings.squadSelectTime == 180; }},
        {"net.maxClients 1", [](const Options& o) { return o.maxClients == 2; }},
        {"net.maxClients 40", [](const Options& o) { return o.maxClients == 32; }},
        {"net.pointsLimit 0", [](const Options& o) { return o.gameSettings.pointsLimit == 1; }},
        {"net.pointsLimit 101", [](const Options& o) { return o.gameSettings.pointsLimit == 100; }},
        {"net.bandwidth 16", [](const Options& o) { return o.gameSettings.bandwidth == 16; }},
        {"net.gamePoints 2000", [](const Options& o) { return o.gameSettings.gamePoints == 2000; }},
        {"net.gamePoints 150000", [](const Options& o) { return o.gameSettings.gamePoints == 150000; }},
        {"net.gamePoints 2001", [](const Options& o) { return o.gameSettings.gamePoints == 500; }},
        {"game.violenceLocked true game.violenceLevel 2",
         [](const Options& o) { return o.violenceLocked && o.gameSettings.violenceLevel == 0; }},
        {"game.violenceLevel 1", [](const Options& o) { return o.gameSettings.violenceLevel == 1; }},
        {"game.opponentLevelOffset -3", [](const Options& o) { return o.gameSettings.opponentLevelOffset == 0; }},
        {"misc.keyBindings {}", [](const Options& o) { return o.keyBindings == "keys.cfg"; }},
        {"misc.keyBindings \"my keys.cfg\"", [](const Options& o) { return o.keyBindings == "my keys.cfg"; }},
        {"misc.showMinimap FALSE", [](const Options& o) { return !o.showMinimap; }},
        {"misc.showMinimap yes", [](const Options& o) { return o.showMinimap; }},
        {"misc.bonusMission True", [](const Options& o) { return o.bonusMission; }},
        {"display.width 0x400", [](const Options& o) { return o.width == 1024; }},
        {"display.width wide", [](const Options& o) { return o.width == 800; }},
        {"misc.minimapZoom 0.5", [](const Options& o) { return o.minimapZoom == 0.5f; }},
        {"misc.minimapZoom {}", [](const Options& o) { return o.minimapZoom == 0.13f; }},
        {"editor.tintHL {Color(255, 0, 0)}", [](const Options& o) { return o.tintHL == ColorVector(1, 0, 0); }},
        {"editor.tintHL red", [](const Options& o) { return o.tintHL == ColorVector(0.2f, 0.2f, 1.0f); }},
        {"sound.provider {} sound.mp3Folder x",
         [](const Options& o) { return o.provider == "miles fast 2d positional audio" && o.mp3Folder == "x"; }},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_TRUE(c.holds(loaded(c.text)));
    }
}

// The file's value is clamped first, so -3 becomes 0 and the option makes it 2; adding first would
// give -1 and then 0. The sum is not clamped to zero again, as 1 - 5 = -4 shows. At the upper end
// it stops at the largest 32-bit value instead of wrapping to a negative one.
TEST_F(OptionsTest, aiLevelOptionIsAddedAfterTheClampWithoutWrapping) {
    startState().aiLevelOffset = 2;
    EXPECT_EQ(loaded("game.opponentLevelOffset -3").gameSettings.opponentLevelOffset, 2);
    startState().aiLevelOffset = -5;
    EXPECT_EQ(loaded("game.opponentLevelOffset 1").gameSettings.opponentLevelOffset, -4);
    startState().aiLevelOffset = 10;
    EXPECT_EQ(loaded("game.opponentLevelOffset 2147483647").gameSettings.opponentLevelOffset,
              std::numeric_limits<std::int32_t>::max());
}

// Saving must write the value without the command line's shift, or the file would drift a little
// further with each run. For 1 with a shift of -5 the run plays with -4 and the file gets 1 back.
TEST_F(OptionsTest, aiLevelShiftLastsOneRunAndIsNeverSaved) {
    struct Case {
        std::string file;
        std::int32_t shift;
        std::int32_t running;  ///< the offset the run plays with
        std::string saved;     ///< the value the file gets back
    };
    const std::vector<Case> cases = {
        {"game.opponentLevelOffset 0", 2, 2, "0"},
        {"game.opponentLevelOffset 1", -5, -4, "1"},
        {"game.opponentLevelOffset -3", 2, 2, "0"},
        {"game.opponentLevelOffset 2147483647", 10, std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {"", 3, 3, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Set before the load, because the load is where the shift is added.
        startState().aiLevelOffset = c.shift;
        Options o = loaded(c.file);
        EXPECT_EQ(o.gameSettings.opponentLevelOffset, c.running);
        const std::string first = savedText(o);
        EXPECT_NE(first.find("{game.opponentLevelOffset} = {" + c.saved + "}\r\n"), std::string::npos) << first;
        EXPECT_EQ(o.gameSettings.opponentLevelOffset, c.running) << "saving leaves the run's value alone";

        // Run after run with the same option, the file stays as it is.
        for (int run = 0; run < 3; ++run) {
            Options next = loaded(first);
            EXPECT_EQ(next.gameSettings.opponentLevelOffset, c.running);
            EXPECT_EQ(savedText(next), first);
        }
        // Loading again into the same record shifts once, not twice.
        o.load();
        EXPECT_EQ(o.gameSettings.opponentLevelOffset, c.running);
    }
}

// Once the running value differs from what the load produced, the saved value is the new one less
// the shift: 5 - 2 = 3. The next run with the same option adds 2 and plays with the chosen 5.
TEST_F(OptionsTest, aChangeDuringTheRunIsSavedWithoutTheShift) {
    startState().aiLevelOffset = 2;
    Options o = loaded("game.opponentLevelOffset 1");
    ASSERT_EQ(o.gameSettings.opponentLevelOffset, 3);
    o.gameSettings.opponentLevelOffset = 5;  // the player's choice while the shift is on
    EXPECT_NE(savedText(o).find("{game.opponentLevelOffset} = {3}\r\n"), std::string::npos);
}

// changed only announces the record, while apply makes its other calls first and announces the
// record last. The shadow switch is flipped in between, so the two announcements can be told
// apart.
TEST_F(OptionsTest, applyAndChangedPassTheRecordOn) {
    Options o;
    o.dynamicShadow = false;
    o.changed();
    EXPECT_EQ(services.calls.back(), "changed, shadows off");
    o.dynamicShadow = true;
    services.calls.clear();
    o.apply();
    ASSERT_FALSE(services.calls.empty());
    EXPECT_EQ(services.calls.back(), "changed, shadows on");
}

// A key missing from the file has two meanings. The editor's view switches and tint go back to
// their defaults even if the record held something else, whereas width and lastIP keep what the
// record had. editorActive has no key in the file and is off after a load.
TEST_F(OptionsTest, missingEditorKeysTakeFixedDefaultsOthersKeepTheRecord) {
    files.set(Options::kPath, "misc.playerName Ann");
    Options o;
    o.viewRoofPopping = false;
    o.tintHL = ColorVector(1, 1, 1);
    o.width = 1024;
    o.playerName = "Bob";
    o.lastIP = "10.0.0.1";
    o.editorActive = true;
    o.load();
    EXPECT_TRUE(o.viewRoofPopping);
    EXPECT_EQ(o.tintHL, ColorVector(0.2f, 0.2f, 1.0f));
    EXPECT_EQ(o.width, 1024);
    EXPECT_EQ(o.playerName, "Ann");
    EXPECT_EQ(o.lastIP, "10.0.0.1");
    EXPECT_FALSE(o.editorActive);
    EXPECT_TRUE(o.dictionary.empty());
}

// The exact list fixes the order: the first line comes from construction, then load sets the
// filter, loads the language tables and announces the record. No display or sound call is among
// them, since those belong to apply.
TEST_F(OptionsTest, languageFilterFollowsTheLoadedSwitch) {
    loaded("game.languageFilter true");
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"filter off", "filter on", "language locale", "changed, shadows on"}));
}

// The file is rebuilt from the record's own keys on saving, so a key the record does not know is
// dropped without notice.
TEST_F(OptionsTest, unknownKeysDoNotSurviveALoadSaveCycle) {
    Options o = loaded("misc.playerName Ann\nmy.own.key 5\n");
    const std::string text = savedText(o);
    EXPECT_EQ(text.find("my.own.key"), std::string::npos);
    EXPECT_NE(text.find("{misc.playerName} = {Ann}\r\n"), std::string::npos);
}

// Every value set here must differ from its default and still pass the load's checks unchanged,
// for example 45 within the 5 to 120 of turnTimeLimit. The fractions are sums of powers of two, so
// they survive the way through text exactly. A new key needs a line here as well, or the
// comparison with the defaults below fails.
TEST_F(OptionsTest, everyKeySurvivesASaveLoadRoundTrip) {
    Options o;
    o.playerName = "Ann";
    o.lastSave = "save/q1.sav";
    o.lastIP = "10.0.0.2";
    o.keyBindings = "k2.cfg";
    o.currentStyle = "gui/other.cfg";
    o.bonusMission = true;
    o.showMinimap = false;
    o.playedIntro = true;
    o.lastMap = "missions/x.mis";
    o.minimapZoom = 0.25f;
    o.runMode = 1;
    o.formationMode = 2;
    o.messageFlow = 1;
    o.languageFilter = true;
    o.violenceLocked = true;
    GameSettings& g = o.gameSettings;
    // Has to be 0 because violenceLocked is on; the load would turn another level into 0 and the
    // round trip would fail.
    g.violenceLevel = 0;
    g.ctbSpeed = 1.5f;
    g.difficulty = 2;
    g.turnBasedSingle = 1;
    g.turnBasedMulti = 2;
    g.friendlyFire = 0.5f;
    g.fastTurnBased = true;
    g.opponentLevelOffset = 3;
    g.bandwidth = 8;
    g.numTeams = 4;
    g.allowTeamChanges = false;
    g.turnTimeLimitOn = true;
    g.turnTimeLimit = 45;
    g.lineOfSightType = 1;
    g.spectateAlliesOnly = true;
    g.maxSquadMembers = 4;
    g.gameTimeLimitOn = false;
    g.gameTimeLimit = 1200.5f;
    g.timeOfDay = 13.75f;
    g.squadSelectTime = 90;
    g.gamePoints = 1000;
    g.allowXP = true;
    g.customChars = true;
    g.numGames = 3;
    g.pointsLimit = 10;
    o.maxClients = 8;
    o.tintHL = ColorVector(0.5f, 0.25f, 0.125f);
    o.alphaHL = 0.75f;
    bool* views[] = {&o.viewReveal,
                     &o.viewRoofPopping,
                     &o.viewGraphic,
                     &o.viewBBox,
                     &o.viewPoly,
                     &o.viewFlags,
                     &o.viewInvisibleEntities,
                     &o.viewInvisibleTiles,
                     &o.viewZones,
                     &o.viewOrigin,
                     &o.viewRegion,
                     &o.viewCameraBoundary,
                     &o.viewTileGrid,
                     &o.viewPlaceHeight,
                     &o.viewLevelGhosting,
                     &o.viewLevelDragGhosting,
                     &o.viewLevelHiding,
                     &o.viewPlacementBB,
                     &o.viewSelectedTileBB,
                     &o.viewFloorHiding,
                     &o.viewTileInfo,
                     &o.viewOcclusion};
    // Flipping each switch makes it differ from its default, whichever way that default is set.
    for (bool* view : views) *view = !*view;
    o.width = 1024;
    o.height = 768;
    o.bpp = 16;
    o.deviceName = "soft";
    o.cursorMode = "software";
    o.aaSprites = false;
    o.aaTiles = false;
    o.smoothShade = false;
    o.dynamicLight = false;
    o.dynamicShadow = false;
    o.randomMp3 = true;
    o.mp3Folder = "music/mine";
    o.masterVolume = 90;
    o.musicVolume = 80;
    o.sfxVolume = 70;
    o.speechVolume = 60;
    o.provider = "software 3d";
    o.soundDevice = "USB headset";
    o.editorActive = true;

    // Saving switches editorActive off, which the next check confirms.
    const std::string text = savedText(o);
    EXPECT_FALSE(o.editorActive);
    // Every key differs from its default, so a key that failed to load would show.
    Options fresh;
    const std::string defaults = savedText(fresh);
    Dictionary a, b;
    ASSERT_TRUE(a.parse(text.c_str(), "a"));
    ASSERT_TRUE(b.parse(defaults.c_str(), "b"));
    for (const auto& [key, value] : a.entries()) EXPECT_NE(value, b.Find(key)) << key.c_str();

    Options back = loaded(text);
    // Comparing the text of a second save covers every key at once, including those without a
    // check of their own below.
    EXPECT_EQ(savedText(back), text);
    EXPECT_EQ(back.gameSettings, o.gameSettings);
    EXPECT_EQ(back.tintHL, o.tintHL);
    EXPECT_EQ(back.playerName, "Ann");
    EXPECT_FALSE(back.viewRoofPopping);
}

// These values hold the characters that mean something in the file format: backslashes, unbalanced
// braces, quotes, comment marks, an include line and line breaks. The saved text has to protect
// them so that a value cannot end early or swallow the next key. The last one ends in a backslash,
// which comes right before the closing brace.
TEST_F(OptionsTest, textsWithEscapesAndBreaksReadBackUnchanged) {
    Options o;
    o.playerName = "back\\slash \\ and {brace} }{";
    o.lastIP = "line one\nline two\r\n";
    o.lastSave = "a//b /* c */ ///";
    o.deviceName = "\"quoted\" = x; #include y";
    o.mp3Folder = "trailing\\";
    const std::string text = savedText(o);
    Options back = loaded(text);
    EXPECT_EQ(back.playerName, o.playerName);
    EXPECT_EQ(back.lastIP, o.lastIP);
    EXPECT_EQ(back.lastSave, o.lastSave);
    EXPECT_EQ(back.deviceName, o.deviceName);
    EXPECT_EQ(back.mp3Folder, o.mp3Folder);
    EXPECT_EQ(savedText(back), text);
}

// The transfer dictionary must be emptied on failure too, so that no entries are left behind for a
// later load or save.
TEST_F(OptionsTest, saveReportsAFileThatCannotBeWritten) {
    files.refuseWrites(true);
    Options o;
    EXPECT_FALSE(o.save());
    EXPECT_TRUE(o.dictionary.empty());
}

TEST_F(OptionsTest, applyPushesDisplayThenSoundInOrder) {
    Options o;
    // Drops the filter off line that construction added, so the list below holds the calls of
    // apply alone.
    services.calls.clear();
    o.width = 1024;
    o.height = 768;
    o.bpp = 16;
    o.cursorMode = "software";
    o.apply();
    // The display comes first and the provider must be found before it is opened, since its number
    // is the answer of the search. The announcement is last, so a listener sees the other settings
    // already in place.
    EXPECT_EQ(services.calls, (std::vector<std::string>{
                                  "mode 1024x768x16",
                                  "invalidate",
                                  "cursor software",
                                  "find miles fast 2d positional audio",
                                  "open 7",
                                  "random off",
                                  "folder music/custom",
                                  "music 60",
                                  "sfx 100",
                                  "master 100",
                                  "speech 100",
                                  "changed, shadows on",
                              }));
}

// The reset must bring back the defaults in the process-wide record that instance returns, so one
// test's changes cannot reach the next.
TEST_F(OptionsTest, processRecordResetsToDefaults) {
    Options::instance().playerName = "Zed";
    Options::resetForTests();
    EXPECT_EQ(Options::instance().playerName, "Player");
    EXPECT_EQ(Options::instance().keyBindings, "keys.cfg");
}

// Fields of four groups are changed, and each group's method puts back its own. The play defaults
// also report the filter again, the one call expected from them. The player name belongs to none
// of the groups and has to survive all four.
TEST_F(OptionsTest, eachGroupsDefaultsResetOnlyThatGroup) {
    const Options defaults;
    Options o;
    o.runMode = 2, o.formationMode = 1, o.messageFlow = 0, o.languageFilter = true;
    o.aaSprites = o.aaTiles = o.smoothShade = o.dynamicLight = o.dynamicShadow = false;
    o.width = 1024, o.height = 768, o.bpp = 16, o.deviceName = "card", o.cursorMode = "software";
    o.randomMp3 = true, o.mp3Folder = "mine", o.provider = "other", o.soundDevice = "headset";
    o.masterVolume = o.musicVolume = o.sfxVolume = o.speechVolume = 5;
    o.playerName = "kept";

    services.calls.clear();
    o.setPlayDefaults();
    EXPECT_EQ(services.calls, std::vector<std::string>{"filter off"});
    o.setRenderDefaults();
    o.setDisplayDefaults();
    o.setSoundDefaults();
    EXPECT_EQ(o.playerName, String("kept"));
    // Put back by hand so that the whole saved text can be compared with that of a fresh record; a
    // field missed by its group's method would show there.
    o.playerName = defaults.playerName;
    Options fresh;
    EXPECT_EQ(savedText(o), savedText(fresh));
}

// The fields are stored one after another without padding, so numbers may start at odd offsets:
// after the three single bytes at 36 to 38 the next number starts at 39. The sizes add up to 88
// bytes. Changing the order or width of a field changes the stored form.
TEST(GameSettingsTest, storedFormLaysFieldsAtTheirOffsets) {
    GameSettings g;
    const auto expected = testsupport::ByteBuilder()
                              .i32(0)
                              .i32(4)
                              .i32(1)
                              .i32(0)
                              .i32(2)
                              .f32(1.0f)
                              .f32(0.25f)
                              .i32(0)
                              .i32(0)
                              .u8(1)
                              .u8(0)
                              .u8(0)
                              .i32(20)
                              .i32(0)
                              .i32(6)
                              .u8(1)
                              .f32(900.0f)
                              .f32(0.0f)
                              .i32(120)
                              .i32(2)
                              .i32(500)
                              .u8(0)
                              .u8(0)
                              .i32(1)
                              .u8(0)
                              .i32(60)
                              .i32(3)
                              .u8(0)
                              .data();
    ASSERT_EQ(expected.size(), GameSettings::kByteSize);
    const GameSettings::Bytes bytes = g.toBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);

    // Values whose bytes differ from each other make the byte order visible. -7 is 0xFFFFFFF9 and
    // its lowest byte F9 comes first. pointsLimit fills offsets 83 to 86, so 0x01020304 puts 04 at
    // 83 and 01 at 86, and fastTurnBased is the last byte at 87.
    g.firstField = -7;
    g.pointsLimit = 0x01020304;
    g.fastTurnBased = true;
    g.timeOfDay = 6.5f;
    const GameSettings::Bytes changed = g.toBytes();
    EXPECT_EQ(changed[0], 0xF9);
    EXPECT_EQ(changed[83], 0x04);
    EXPECT_EQ(changed[86], 0x01);
    EXPECT_EQ(changed[87], 1);
    // Reading the bytes back must give an equal record, which also covers the fields not looked at
    // byte by byte, such as timeOfDay.
    EXPECT_EQ(GameSettings::fromBytes(changed), g);
}

// difficulty and gamePoints are set to other values first, so an override that reset the whole
// record would be noticed.
TEST(GameSettingsTest, singlePlayerOverridesTouchOnlyTheirFields) {
    GameSettings g;
    g.difficulty = 3;
    g.gamePoints = 1000;
    g.applySinglePlayerOverrides();
    GameSettings expected;
    expected.difficulty = 3;
    expected.gamePoints = 1000;
    expected.bandwidth = 1;
    expected.allowTeamChanges = false;
    // Both time limits become -1, which lies below the lowest values a settings load produces for
    // them, 60 and 5. The overrides are thus applied to a record in memory and are not values to
    // expect from the settings file.
    expected.gameTimeLimit = -1.0f;
    expected.turnTimeLimit = -1;
    expected.numTeams = 32;
    EXPECT_EQ(g, expected);
}

}  // namespace
