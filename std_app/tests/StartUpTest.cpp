/*
 * Runs the application's start-up and shutdown against a small data set and checks what becomes of
 * settings, command line and broken data. Most tests prepare files, startState() or hooks, call
 * init(), look at the managers and Options, and then call uninit(). What a test arranges has to be
 * in place before init(), which reads it. Start-up fails in two ways: init() returns false, or a
 * fatal report is made, which FatalThrows turns into an exception. Managers, Options and start
 * state are shared by the whole process, so a test with several runs resets what the next one must
 * not inherit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/CommandLine.h"
#include "common/Language.h"
#include "common/Options.h"
#include "engine/display/Cursor.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapViewOptions.h"
#include "engine/render/DirectX7_Render/DirectX7Render.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderOptions.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/sound/SoundManager.h"
#include "engine/style/StyleManager.h"
#include "engine/time/TimeManager.h"
#include "game/core/GameData.h"
#include "game/world/World.h"
#include "platform/gfx/Gfx.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

namespace {

using apptest::allDoneLines;

class StartUpTest : public apptest::AppFixture {
protected:
    /// Writes the settings file's display section.
    void configureMode(int width, int height, int bpp) {
        // Only these three keys are written. For example, configureMode(640, 480, 16) gives the
        // lines {display.width} = {640}, {display.height} = {480} and {display.bpp} = {16}.
        drive.write("qel.cfg", "{display.width} = {" + std::to_string(width) + "}\r\n{display.height} = {" +
                                   std::to_string(height) + "}\r\n{display.bpp} = {" + std::to_string(bpp) + "}\r\n");
    }
    /// Every manager shut down, the World and the campaign record gone.
    static void expectAllDown() {
        // Also used after a failed init(), where some of these managers were never created. The
        // sound manager is not covered; the sound tests check it themselves.
        EXPECT_EQ(theWorld, nullptr);
        EXPECT_EQ(theCampaign, nullptr);
        EXPECT_FALSE(fileManager().isCreated());
        EXPECT_FALSE(eventManager().isCreated());
        EXPECT_FALSE(timeManager().isCreated());
        EXPECT_FALSE(displayManager().isCreated());
        EXPECT_FALSE(imageFormatManager().isCreated());
        EXPECT_FALSE(renderManager().isCreated());
        EXPECT_FALSE(styleManager().isCreated());
    }
};

TEST_F(StartUpTest, initLogsTheFifteenStepsInOrderAndUninitTakesEverythingDown) {
    GameApplication app;
    ASSERT_TRUE(app.init());
    // The whole lists are compared, so a missing, an extra or a swapped step fails alike.
    EXPECT_EQ(doneLines(), allDoneLines());
    EXPECT_NE(theWorld, nullptr);
    EXPECT_NE(theCampaign, nullptr);
    ASSERT_NE(app.windowManager(), nullptr);
    EXPECT_EQ(app.windowManager()->display(), app.display());
    EXPECT_NE(app.render(), nullptr);
    EXPECT_STREQ(appVersion.c_str(), "v1.26");

    app.uninit();
    expectAllDown();
    // uninit() also clears the application's own pointers, so a caller can tell a shut down
    // application from a running one.
    EXPECT_EQ(app.windowManager(), nullptr);
    EXPECT_EQ(app.display(), nullptr);
    EXPECT_TRUE(drive.exists("qel.cfg"));
}

// One row holds what the file and the command line ask for, the mode the run ends with, and what
// the file holds afterwards. The last two can differ: commandLineModeIsThisRunsOwn runs at 1024 by
// 768 by 16 while the file keeps width 800 and depth 32.
struct ModeCase {
    const char* name;
    bool fullScreen;
    int configuredWidth, configuredHeight, configuredBpp;
    /// Which depths the screen offers (0: all).
    int onlyDepth;
    // A bpp of 0 stands for a window; the test derives the expected full-screen state from it.
    int width, height, bpp;  ///< the settings after init
    // Depth of the screen image itself. In the window rows it is the desktop's 32 while bpp is 0;
    // in the full-screen rows the two agree.
    int screenDepth;
    int savedWidth, savedBpp;  ///< what the file holds after the run
    /// This run's -width, -height and -bpp.
    std::vector<const char*> arguments = {};
    /// Whether a mode smaller than the screens are laid out for is told (once).
    bool raised = false;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// Inherits configureMode() from the start-up fixture and takes one ModeCase per run.
class ModeFallbackTest : public StartUpTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ModeFallbackTest, settingsEndWithTheModeThatWorkedAndAreSavedThatWay) {
    const ModeCase& c = GetParam();
    configureMode(c.configuredWidth, c.configuredHeight, c.configuredBpp);
    if (c.onlyDepth != 0) {
        // Judges by depth alone. With onlyDepth 16 and 1024 by 768 by 32 configured, the
        // configured mode is refused, then 800 by 600 by 32, and 800 by 600 by 16 is the first one
        // let through.
        platform::gfx::hooks().refuseMode = [&c](std::int32_t, std::int32_t, std::int32_t depth) {
            return depth != c.onlyDepth;
        };
    }
    if (!c.arguments.empty()) {
        // The program's name takes the first place, so the row's own words start at the second.
        std::vector<String> line{String("exeName")};
        for (const char* word : c.arguments) line.emplace_back(word);
        line.emplace_back();
        parseCommandLine(line);
    }
    // Set after the command line is parsed, so the row's flag has the last word. The row that
    // passes -window therefore carries false here as well.
    startState().fullScreen = c.fullScreen;
    testsupport::WarningCapture warnings;
    GameApplication app;
    ASSERT_TRUE(app.init());
    std::size_t raiseWarnings = 0;
    // Counted instead of merely searched for, so that a warning given twice fails too.
    for (const std::string& line : warnings.lines())
        if (line.find("smaller than the screens are laid out for") != std::string::npos) ++raiseWarnings;
    EXPECT_EQ(raiseWarnings, c.raised ? 1U : 0U);
    const Options& options = Options::instance();
    EXPECT_EQ(options.width, c.width);
    EXPECT_EQ(options.height, c.height);
    EXPECT_EQ(options.bpp, c.bpp);
    ASSERT_NE(app.display()->getScreenImage(), nullptr);
    EXPECT_EQ(app.display()->getScreenImage()->width(), c.width);
    EXPECT_EQ(app.display()->getScreenImage()->height(), c.height);
    EXPECT_EQ(app.display()->getScreenImage()->format().bitsPerPixel, c.screenDepth);
    // Full screen is expected exactly when the settings ended with a depth other than 0.
    EXPECT_EQ(app.display()->isFullscreen(), c.bpp != 0);

    app.uninit();
    // The start state outlives the application, and this row's command line must not reach the
    // next test.
    resetStartStateForTests();
    // Read after uninit(), since the settings are written back at shutdown.
    const std::string saved = drive.read("qel.cfg");
    // The closing brace is part of the text searched for, so 800 cannot match the beginning of a
    // longer number.
    EXPECT_NE(saved.find("{display.width} = {" + std::to_string(c.savedWidth) + "}"), std::string::npos) << saved;
    EXPECT_NE(saved.find("{display.bpp} = {" + std::to_string(c.savedBpp) + "}"), std::string::npos) << saved;
}

// Two rows show how raising and saving interact. A stored 640 by 480 by 16 is raised to 800 by
// 600, keeps depth 16 and is saved with width 800. With 1024 by 768 by 32 stored and 640 by 480 on
// the command line, the run is raised to 800 by 600 and takes depth 32 from the file, but the file
// keeps width 1024.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeFallbackTest,
    // A window and a mode from the command line are this run's own: the file keeps its mode.
    testing::Values(
        ModeCase{"configuredModeWorks", true, 1024, 768, 16, 0, 1024, 768, 16, 16, 1024, 16},
        ModeCase{"windowedTakesTheSettingsSizeAtDesktopDepth", false, 1024, 768, 16, 0, 1024, 768, 0, 32, 1024, 16},
        ModeCase{"unlistedSizeFallsTo800x600x32", true, 1000, 700, 32, 0, 800, 600, 32, 32, 800, 32},
        ModeCase{"only16BitGives800x600x16", true, 1024, 768, 32, 16, 800, 600, 16, 16, 800, 16},
        ModeCase{
            "storedModeBelow800x600IsRaisedAndSavedSo", true, 640, 480, 16, 0, 800, 600, 16, 16, 800, 16, {}, true},
        ModeCase{"storedWindowBelow800x600IsRaised", false, 640, 480, 32, 0, 800, 600, 0, 32, 800, 32, {}, true},
        ModeCase{"commandLineModeIsThisRunsOwn",
                 true,
                 800,
                 600,
                 32,
                 0,
                 1024,
                 768,
                 16,
                 16,
                 800,
                 32,
                 {"-width", "1024", "-height", "768", "-bpp", "16"}},
        ModeCase{"commandLineWindowSize",
                 false,
                 800,
                 600,
                 32,
                 0,
                 1024,
                 768,
                 0,
                 32,
                 800,
                 32,
                 {"-window", "-width", "1024", "-height", "768"}},
        ModeCase{"commandLineModeBelow800x600IsRaised",
                 true,
                 1024,
                 768,
                 32,
                 0,
                 800,
                 600,
                 32,
                 32,
                 1024,
                 32,
                 {"-width", "640", "-height", "480"},
                 true}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, aWindowRunLeavesTheSettingsFileAsItWasUnlessTheOptionsPickAMode) {
    // Both rounds make the same two runs and differ only in the chooseMode() call during the
    // second one.
    for (const bool picked : {false, true}) {
        SCOPED_TRACE(picked ? "a mode picked in the options" : "no mode picked");
        configureMode(1024, 768, 16);
        // Options is one object for the process. Without the reset the second round would begin
        // with values left by the first.
        Options::resetForTests();
        startState().fullScreen = false;
        {
            // In a scope of its own, so that this application is destroyed before the next one is
            // built.
            GameApplication app;
            ASSERT_TRUE(app.init());
            app.uninit();
        }
        const std::string first = drive.read("qel.cfg");
        EXPECT_NE(first.find("{display.width} = {1024}"), std::string::npos) << first;
        // A second run, the file now whole: it stays byte for byte, or takes the mode picked.
        Options::resetForTests();
        GameApplication app;
        ASSERT_TRUE(app.init());
        // Picked while the application runs, so only the save at shutdown can bring it into the
        // file. Depth 0 is stored as picked, whereas merely running in a window leaves the stored
        // depth alone.
        if (picked) Options::instance().chooseMode(800, 600, 0);
        app.uninit();
        const std::string second = drive.read("qel.cfg");
        if (picked) {
            EXPECT_NE(second.find("{display.width} = {800}"), std::string::npos) << second;
            EXPECT_NE(second.find("{display.bpp} = {0}"), std::string::npos) << second;
        } else {
            EXPECT_EQ(second, first);
        }
    }
}

TEST_F(StartUpTest, theRuleTablesAreReadFromTheDataAndAMissingOneIsFatalAndNamed) {
    {
        GameApplication app;
        ASSERT_TRUE(app.init());
        // The lookup answers with an index, which can be right only if the races table was read
        // with its rows in order.
        EXPECT_EQ(gameData().findRaceIndex(String("Dog")), 28);
        EXPECT_FALSE(gameData().natures.empty());
        EXPECT_FALSE(gameData().punchTable.empty());
        app.uninit();
    }
    for (const char* table : {"tables/aitable.txt", "tables/races.txt"}) {
        SCOPED_TRACE(table);
        // The last round left a half-started application's state and a missing table. Resetting
        // and writing the tables again means that each round lacks exactly one.
        resetApplicationStateForTests();
        writeRuleTables();
        std::filesystem::remove(drive.path() / "core" / table);
        testsupport::FatalThrows fatal;
        testsupport::WarningCapture warnings;
        GameApplication app;
        try {
            app.init();
            // ADD_FAILURE records the failure and goes on, where FAIL would return from the test;
            // this way uninit() and the next table still get their turn.
            ADD_FAILURE() << "no fatal report";
        } catch (const testsupport::FatalError& error) {
            EXPECT_NE(error.line().find(std::string("The rule table ") + table + " was not found"), std::string::npos)
                << error.line();
        }
        // The tables are loaded after the cursors are created, and a step that fails writes no
        // line of its own, so the log must end here.
        EXPECT_EQ(doneLines().back(), "Done: gameCursors.create()");
        app.uninit();
    }
}

TEST_F(StartUpTest, theMapGetsTheSoftwareRenderAndLetsItGoBeforeTheDisplay) {
    drive.write("qel.cfg", "{render.smoothShade} = {false}\r\n");
    GameApplication app;
    ASSERT_TRUE(app.init());
    ASSERT_NE(app.render(), nullptr);
    EXPECT_EQ(app.render()->device()->getName(), String("software"));
    // The link is checked from both ends: the map knows its render and the render knows its map.
    EXPECT_EQ(theWorld->map.getRender(), app.render());
    EXPECT_EQ(app.render()->map(), &theWorld->map);
    // The cast relies on the device name checked above, which tells that this is the software
    // render.
    EXPECT_NE(static_cast<SoftwareRender*>(app.render())->tileCache(), nullptr) << "purged when the map took it";
    EXPECT_FALSE(RenderOptions::current().smoothShade) << "the settings reach the render";
    app.uninit();
    EXPECT_EQ(theWorld, nullptr);
    // The render options are shared by the process too, and later tests would otherwise inherit
    // smooth shading switched off.
    RenderOptions::resetForTests();
}

TEST_F(StartUpTest, hardwareDrawsTheMapThroughTheDirect3DRender) {
    // Parsed before init(), which chooses the render from the switch. The software test above is
    // the counterpart without it.
    parseCommandLine({String("exeName"), String("-hardware")});
    GameApplication app;
    ASSERT_TRUE(app.init());
    ASSERT_NE(app.render(), nullptr);
    EXPECT_EQ(app.render()->device()->getName(), String("DirectX7_Render"));
    EXPECT_EQ(theWorld->map.getRender(), app.render());
    EXPECT_NE(static_cast<DirectX7Render*>(app.render())->tileCache(), nullptr) << "purged when the map took it";
    // The display must be drawing in 3D as well; the right render class alone would not show that.
    EXPECT_TRUE(static_cast<DirectX7Render*>(app.render())->display()->isRendering3D());
    app.uninit();
    expectAllDown();
    // Takes back the hardware switch, which would otherwise choose the render in later tests.
    resetStartStateForTests();
}

TEST_F(StartUpTest, windowedModeAsksForTheSettingsSizeAtDesktopDepthFirst) {
    configureMode(1024, 768, 32);
    startState().fullScreen = false;
    // A 16-bit desktop against 32 in the file: the depth of 16 expected at the end can then come
    // only from the desktop. The format is changed before applyDesktop() and before the
    // application opens its window.
    platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::rgb565();
    platform::gfx::applyDesktop();
    // Any full-screen mode would do; the window must come first.
    std::vector<std::int32_t> fullScreenAsked;
    // Records every request and refuses none, so an empty record means that the window was opened
    // without trying full screen first.
    platform::gfx::hooks().refuseMode = [&](std::int32_t, std::int32_t, std::int32_t depth) {
        fullScreenAsked.push_back(depth);
        return false;
    };
    GameApplication app;
    ASSERT_TRUE(app.init());
    EXPECT_TRUE(fullScreenAsked.empty());
    EXPECT_FALSE(app.display()->isFullscreen());
    EXPECT_EQ(app.display()->getScreenImage()->width(), 1024);
    EXPECT_EQ(app.display()->getScreenImage()->height(), 768);
    EXPECT_EQ(app.display()->getScreenImage()->format().bitsPerPixel, 16);
    app.uninit();
}

TEST_F(StartUpTest, noModeAtAllIsFatalAfterTryingEveryFallback) {
    std::vector<std::int32_t> asked;
    // Refuses every full-screen mode and notes its depth. A window does not pass through this
    // hook, as the test before this one shows, so the record holds full-screen attempts only.
    platform::gfx::hooks().refuseMode = [&](std::int32_t, std::int32_t, std::int32_t depth) {
        asked.push_back(depth);
        return true;
    };
    // The desktop's depth is no use to a window either.
    platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::rgb888();
    platform::gfx::applyDesktop();
    testsupport::WarningCapture warnings;
    testsupport::FatalThrows fatal;
    GameApplication app;
    try {
        app.init();
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_EQ(error.line(), "std_app(328): **fatal error**: Failed mode\n");
    }
    EXPECT_TRUE(warnings.contains("std_app(327): warning: Failed initial mode"));
    // 32 (the settings), 32, 16, then the refused window's fall-back to full screen at 32.
    const std::vector<std::int32_t> depths = {32, 32, 16, 32};
    // Comparing the vectors checks the number of attempts as well as their order, so a fallback
    // that is dropped or tried twice is noticed.
    EXPECT_EQ(asked, depths);
    // Creating the display still succeeds and is logged; it is setting a mode on it that fails.
    EXPECT_EQ(doneLines().back(), "Done: displayManager.createDisplay()");
    app.uninit();
    expectAllDown();
}

// A way to make one start-up step fail without a fatal report, so that init() returns false.
struct FailureCase {
    const char* name;
    // Run before the application is built; it changes a hook or a manager that init() will use.
    std::function<void()> arrange;
    // The last step logged before init() gives up. In the noRender row that is createRender()
    // itself: its line is written before the missing render stops the start-up.
    const char* lastDoneLine;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PartialInitTest : public StartUpTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(PartialInitTest, initStopsAtTheFailingStepAndUninitCopes) {
    GetParam().arrange();
    GameApplication app;
    {
        // The failing step may warn, and these warnings are not checked. The capture ends with the
        // scope, before uninit() runs.
        testsupport::WarningCapture quiet;
        EXPECT_FALSE(app.init());
    }
    const std::vector<std::string> done = doneLines();
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), GetParam().lastDoneLine);
    // The window manager comes after every step that these cases break, so it must not exist in
    // any of them.
    EXPECT_EQ(app.windowManager(), nullptr);

    // A failed init() does not clean up after itself as far as the caller is concerned: uninit()
    // is still called, and must take down the managers made so far and skip the others.
    app.uninit();
    expectAllDown();
    EXPECT_EQ(app.display(), nullptr);
    EXPECT_EQ(app.render(), nullptr);
    // A second uninit finds nothing left to do.
    app.uninit();
}

// The ruleTables row ends at the same log line as a missing table file does, but there the report
// is fatal, while here init() returns false.
INSTANTIATE_TEST_SUITE_P(
    Failures, PartialInitTest,
    testing::Values(
        FailureCase{"noDisplayDevice", [] { platform::gfx::hooks().libraryMissing = true; }, "Done: gameData.create()"},
        FailureCase{"ruleTables", [] { gameData().setLoadFailsForTests(true); }, "Done: gameCursors.create()"},
        FailureCase{"noRender", [] { renderManager().setSoftwareRenderAvailableForTests(false); },
                    "Done: renderManager.createRender()"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Nothing tells the sound manager to start here, so init() finds no sound, clears both switches
// and still succeeds.
TEST_F(StartUpTest, soundThatCannotStartSwitchesSoundAndMusicOff) {
    GameApplication app;
    ASSERT_TRUE(app.init());
    EXPECT_FALSE(startState().soundEnabled);
    EXPECT_FALSE(startState().musicEnabled);
    EXPECT_FALSE(soundManager().isStarted());
    // Menu music is noted as wanted even though no sound runs, and uninit() takes the wish back.
    EXPECT_TRUE(soundManager().menuMusic());
    app.uninit();
    EXPECT_FALSE(soundManager().menuMusic());
}

TEST_F(StartUpTest, soundThatStartsTakesTheSoundSettings) {
    // One value within the range and one above it: 37 is taken as it is, while 140 is cut to 100.
    drive.write("qel.cfg", "{sound.musicVolume} = {37}\r\n{sound.speechVolume} = {140}\r\n");
    soundManager().setStartsForTests(true);
    GameApplication app;
    ASSERT_TRUE(app.init());
    EXPECT_TRUE(startState().soundEnabled);
    EXPECT_TRUE(soundManager().isStarted());
    EXPECT_EQ(soundManager().musicVolume(), 37);
    EXPECT_EQ(soundManager().speechVolume(), 100);
    EXPECT_TRUE(soundManager().menuMusic());
    app.uninit();
    EXPECT_FALSE(soundManager().isStarted());
}

TEST_F(StartUpTest, nosoundLeavesTheSoundManagerAlone) {
    startState().soundEnabled = false;
    // Sound could start in this test, so if it stays off, only the switch above can be the reason.
    soundManager().setStartsForTests(true);
    GameApplication app;
    ASSERT_TRUE(app.init());
    EXPECT_FALSE(soundManager().isStarted());
    app.uninit();
}

// uninit() writes the settings back only when init() has read them. Otherwise an application that
// never started would replace the player's file with what Options happens to hold.
TEST_F(StartUpTest, settingsNeverReadAreNotWrittenBack) {
    drive.write("qel.cfg", "{display.width} = {1024}\r\n");
    GameApplication app;
    // Shut down without a start-up: the file must keep the player's settings.
    app.uninit();
    EXPECT_EQ(drive.read("qel.cfg"), "{display.width} = {1024}\r\n");
}

TEST_F(StartUpTest, searchPathPutsThePathOptionBeforeCore) {
    // The option is set before init(), which builds the search path from it: the given folder
    // first, then a semicolon, then core.
    startState().searchPathOption = "extra";
    GameApplication app;
    ASSERT_TRUE(app.init());
    EXPECT_STREQ(fileManager().searchPath().c_str(), "extra;core");
    app.uninit();
}

// The title and the sentinel entry both come from the text tables in the test's data, so these
// values show that the tables were read from the locale folder.
TEST_F(StartUpTest, startUpLoadsTheTextTablesAndTakesTheTitleFromThem) {
    GameApplication app;
    ASSERT_TRUE(app.init());
    EXPECT_STREQ(Language::localeFolder.c_str(), "locale");
    EXPECT_STREQ(appTitle.c_str(), "Test Title");
    EXPECT_STREQ(Language::interfaceTexts.Find(String("sentinel")).c_str(), "!");
    app.uninit();
}

TEST_F(StartUpTest, theLanguageFilterSettingFiltersTheTexts) {
    // The rule replaces Test by Fine, so the title Test Title from the test above becomes Fine
    // Title. Both files have to be written before init(), because the title is fetched during
    // start-up.
    drive.write("core/locale/game/badwords.txt", "Test = Fine\r\n");
    drive.write("qel.cfg", "{game.languageFilter} = {true}\r\n");
    GameApplication app;
    ASSERT_TRUE(app.init());
    // Compares addresses: the filter in use is the bad words table itself.
    EXPECT_EQ(Language::filter(), &Language::badWords);
    EXPECT_STREQ(appTitle.c_str(), "Fine Title");
    app.uninit();
}

TEST_F(StartUpTest, startUpWithoutTextTablesIsFatal) {
    // Data whose other text tables are gone: the first one missing is named.
    for (const char* table : Language::kCheckedTableFiles) {
        // gui/gui_text.txt stays, so start-up gets past it, and the first table it misses is
        // gui/help_text.txt, the one named in the report.
        if (std::string(table) != "gui/gui_text.txt") std::filesystem::remove(drive.path() / "core/locale" / table);
    }
    testsupport::FatalThrows fatal;
    GameApplication app;
    try {
        app.init();
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_EQ(error.line(), "common/language(120): **fatal error**: Failed to parse: locale/gui/help_text.txt\n");
    }
    app.uninit();
}

TEST_F(StartUpTest, startUpWithoutAnyDataFolderSaysWhereItLookedAndHowToGiveData) {
    std::filesystem::create_directories(drive.path() / "loop");
    // The two links point at each other, so following loop/a leads to loop/b and back again.
    // Looking such a path up ends in an error, which must be reported like any missing folder.
    std::filesystem::create_symlink("b", drive.path() / "loop" / "a");
    std::filesystem::create_symlink("a", drive.path() / "loop" / "b");
    struct Case {
        const char* name;
        const char* pathOption;  // "" : none
        const char* searched;
    };
    const Case cases[] = {
        {"no -path and no core folder", "", "core/"},
        {"-path at a missing folder", "nowhere", "nowhere/"},
        {"-path at a link loop", "loop/a", "loop/a/"},
        {"-path at a folder that holds no data", "empty", "empty/"},
    };
    // Has the folders of a data set but no files in them, so the mere existence of a folder must
    // not pass for data.
    std::filesystem::create_directories(drive.path() / "empty/locale/gui");
    // With core renamed, no case can fall back on the default data. The files are kept for the two
    // runs after the loop.
    std::filesystem::rename(drive.path() / "core", drive.path() / "data");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the path option and whatever else the previous case left in the start state.
        resetStartStateForTests();
        startState().searchPathOption = c.pathOption;
        testsupport::FatalThrows fatal;
        testsupport::WarningCapture warnings;
        GameApplication app;
        try {
            app.init();
            ADD_FAILURE() << "no fatal report";
        } catch (const testsupport::FatalError& error) {
            const std::string line = error.line();
            EXPECT_NE(line.find("No game data found"), std::string::npos) << line;
            EXPECT_NE(line.find(c.searched), std::string::npos) << line;
            EXPECT_NE(line.find("-path <folder>"), std::string::npos) << line;
            EXPECT_NE(line.find("a core folder in the working folder"), std::string::npos) << line;
            EXPECT_NE(line.find("./scripts/run"), std::string::npos) << line;
            // The single line break is the one that ends the report.
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << "one line";
        }
        EXPECT_FALSE(warnings.contains("was not found")) << "the fatal line says it all";
        // The search for data comes before the first logged step, so the list must still be empty.
        EXPECT_TRUE(doneLines().empty()) << "nothing said before it";
        app.uninit();
    }
    // Data given by -path alone: the default core folder after it is not missed aloud.
    resetStartStateForTests();
    startState().searchPathOption = (drive.path() / "data").string().c_str();
    {
        testsupport::WarningCapture warnings;
        GameApplication app;
        EXPECT_TRUE(app.init());
        EXPECT_FALSE(warnings.contains("was not found"));
        app.uninit();
    }
    // A missing -path folder beside data that is there is named, and the run goes on.
    std::filesystem::rename(drive.path() / "data", drive.path() / "core");
    resetStartStateForTests();
    startState().searchPathOption = "nowhere";
    testsupport::WarningCapture warnings;
    GameApplication app;
    EXPECT_TRUE(app.init());
    // Unlike in the loop above, core is there again, so the missing folder costs a warning and not
    // the start-up.
    EXPECT_TRUE(warnings.contains("nowhere/ was not found"));
    app.uninit();
}

TEST_F(StartUpTest, theDefaultStyleFromTheStyleFileBecomesTheRootsStyleFontAndCursor) {
    GameApplication app;
    ASSERT_TRUE(app.init());
    // The style is looked up by name and then compared by address with what the window manager
    // uses: its style, font and cursor must be the style's own objects, not equal ones.
    Style* style = styleManager().findStyle(String("defaultStyle"));
    ASSERT_NE(style, nullptr);
    WWindowManager* manager = app.windowManager();
    EXPECT_EQ(manager->style(), style);
    ASSERT_NE(style->font_normal, nullptr);
    EXPECT_EQ(manager->font(), style->font_normal);
    ASSERT_NE(style->cursor_normal, nullptr);
    // The cursor's hot spot is compared as x 1 and y 2; the assertion above has made sure that
    // there is a cursor to ask.
    EXPECT_EQ(style->cursor_normal->hotSpot(), Point(1, 2));
    EXPECT_EQ(manager->activeCursor(), style->cursor_normal);
    app.uninit();
    expectAllDown();
}

TEST_F(StartUpTest, startUpWithoutTheFontsIsFatal) {
    // Only the font's file is removed. The style still names it, so the report can give both the
    // font's name in the style and the file that could not be read.
    std::filesystem::remove(drive.path() / "core" / "gui" / "font" / "test.zar");
    testsupport::FatalThrows fatal;
    testsupport::WarningCapture warnings;
    GameApplication app;
    try {
        app.init();
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_NE(error.line().find("failed creation of font: font_normal"), std::string::npos) << error.line();
        EXPECT_NE(error.line().find("gui/font/test.zar could not be read"), std::string::npos) << error.line();
    }
    app.uninit();
}

TEST_F(StartUpTest, startUpWithoutTheStyleFileNamesIt) {
    std::filesystem::remove(drive.path() / "core" / "gui" / "def_style.cfg");
    testsupport::FatalThrows fatal;
    testsupport::WarningCapture warnings;
    GameApplication app;
    try {
        app.init();
        FAIL() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        // Without the style file the default style has no entries, so the fatal report is about
        // the first thing missing from it, the normal font. The file behind the trouble is named
        // only by the warning checked below.
        EXPECT_NE(error.line().find("font_normal: the style names no picture for it"), std::string::npos)
            << error.line();
    }
    EXPECT_TRUE(warnings.contains("The style file gui/def_style.cfg could not be read"));
    app.uninit();
}

/// A settings key the map reads, a value other than its default, and whether
/// the map's options hold that value.
struct MapSwitch {
    const char* key;
    const char* value;
    // Must be true for the value above and false for the default, because the test relies on both
    // answers.
    std::function<bool(const MapDrawOptions&, const MapViewOptions&)> copied;
};

const std::vector<MapSwitch>& mapSwitches() {
    using D = const MapDrawOptions&;
    using V = const MapViewOptions&;
    // Built at the first call and then shared, so the settings file and both checks work from the
    // same rows. The colour row shows a conversion: channels of 0 to 255 become 0 to 1, so 255 is
    // compared with 1. The alpha row can compare exactly, because 0.5 has an exact binary form.
    static const std::vector<MapSwitch> switches = {
        {"render.dynamicLight", "false", [](D d, V) { return !d.dynamicLight; }},
        {"render.dynamicShadow", "false", [](D d, V) { return !d.dynamicShadow; }},
        {"editor.viewGraphic", "false", [](D d, V) { return !d.viewGraphic; }},
        {"editor.viewBBox", "true", [](D d, V) { return d.viewBBox; }},
        {"editor.viewPoly", "true", [](D d, V) { return d.viewPoly; }},
        {"editor.viewFlags", "true", [](D d, V) { return d.viewFlags; }},
        {"editor.viewRoofPopping", "false", [](D d, V) { return !d.viewRoofPopping; }},
        {"editor.viewReveal", "true", [](D d, V) { return d.viewReveal; }},
        {"editor.viewLevelGhosting", "true", [](D d, V) { return d.viewLevelGhosting; }},
        {"editor.viewLevelHiding", "true", [](D d, V) { return d.viewLevelHiding; }},
        {"editor.viewInvisibleTiles", "false", [](D d, V) { return !d.viewInvisibleTiles; }},
        {"editor.viewOcclusion", "true", [](D d, V) { return d.viewOcclusion; }},
        {"editor.tintHL", "Color(255, 0, 0)", [](D d, V) { return d.tintHL == ColorVector(1, 0, 0); }},
        {"editor.alphaHL", "0.5", [](D d, V) { return d.alphaHL == 0.5f; }},
        {"editor.viewFloorHiding", "true", [](D, V v) { return v.viewFloorHiding; }},
        {"editor.viewInvisibleEntities", "false", [](D, V v) { return !v.viewInvisibleEntities; }},
    };
    return switches;
}

TEST_F(StartUpTest, theMapTakesItsSwitchesFromTheSettingsAtStartUpAndOnEveryChange) {
    std::string config;
    // Each row becomes one settings line, such as {render.dynamicLight} = {false}.
    for (const MapSwitch& s : mapSwitches()) config += std::string("{") + s.key + "} = {" + s.value + "}\r\n";
    drive.write("qel.cfg", config);
    GameApplication app;
    ASSERT_TRUE(app.init());
    for (const MapSwitch& s : mapSwitches()) {
        EXPECT_TRUE(s.copied(MapDrawOptions::current(), MapViewOptions::current())) << s.key << " at start-up";
    }

    // Back to the defaults, as the options screen or the editor would change them.
    Options& options = Options::instance();
    // A freshly made Options holds the defaults, untouched by the file that was read into the
    // shared instance. Every row of mapSwitches() needs its assignment below; for a row without
    // one, the check after the change would still find the old value and fail.
    const Options defaults;
    options.dynamicLight = defaults.dynamicLight;
    options.dynamicShadow = defaults.dynamicShadow;
    options.viewGraphic = defaults.viewGraphic;
    options.viewBBox = defaults.viewBBox;
    options.viewPoly = defaults.viewPoly;
    options.viewFlags = defaults.viewFlags;
    options.viewRoofPopping = defaults.viewRoofPopping;
    options.viewReveal = defaults.viewReveal;
    options.viewLevelGhosting = defaults.viewLevelGhosting;
    options.viewLevelHiding = defaults.viewLevelHiding;
    options.viewInvisibleTiles = defaults.viewInvisibleTiles;
    options.viewOcclusion = defaults.viewOcclusion;
    options.tintHL = defaults.tintHL;
    options.alphaHL = defaults.alphaHL;
    options.viewFloorHiding = defaults.viewFloorHiding;
    options.viewInvisibleEntities = defaults.viewInvisibleEntities;
    // Called once after all the fields are set; the map's options are expected to have followed by
    // the time it returns.
    options.changed();
    for (const MapSwitch& s : mapSwitches()) {
        EXPECT_FALSE(s.copied(MapDrawOptions::current(), MapViewOptions::current())) << s.key << " after a change";
    }

    options.dynamicShadow = false;
    // The second way to the map: changed() is not called this time, so apply() has to carry the
    // new value over on its own.
    options.apply();
    EXPECT_FALSE(MapDrawOptions::current().dynamicShadow) << "the options screen closing";
    app.uninit();
}

// The input has the layout of the __DATE__ macro, which fills a one-digit day with a space. That
// gives two spaces before the 2, one of which must go, while a two-digit day stays as it is.
TEST(BuildDateTest, dayLosesItsPadding) {
    EXPECT_STREQ(buildDateText("Dec  2 2024").c_str(), "Dec 2 2024");
    EXPECT_STREQ(buildDateText("Jan 21 2025").c_str(), "Jan 21 2025");
}

TEST_F(StartUpTest, aHeadlessGdiRunSaysWhyNothingIsShown) {
    startState().useGdi = true;
    // Starts before the application is built, so the warning is kept whichever step gives it and
    // can still be checked after uninit().
    testsupport::WarningCapture warnings;
    GameApplication app;
    // A display that cannot open its window makes init() return false; no fatal report is
    // expected, hence no FatalThrows here.
    EXPECT_FALSE(app.init());
    app.uninit();
    EXPECT_TRUE(warnings.contains(
        "No display could be opened, so nothing is shown: the GDI display draws into a window, and this run has "
        "none (Running headless: no window (QEL_BACKEND=headless))"));
}

}  // namespace
