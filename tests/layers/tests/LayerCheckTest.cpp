/*
 * Runs the layer check on small source trees written to temporary folders and compares its exit
 * code and printed lines. CheckedTree holds one such tree: its constructor writes a clean state, a
 * test plants a change, and run writes the known list and calls layers::run. The link report comes
 * from really configuring the tree with CMake. Trees with unchanged CMake files share one
 * configured clean build, while writeCMake switches a tree to a build of its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/layers/LayerCheck.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"

namespace {

// Compares names rather than numbers, which covers the name table as well. The editor and screen
// folders nested in script/ and campaign/ depend on the longest prefix winning, and "none" stands
// for -1.
TEST(LayerCheckTest, placesEachFolderInItsLayerAndLeavesTestsOut) {
    struct Case {
        const char* path;
        const char* layer;
    };
    const Case cases[] = {
        {"platform/window/Window.h", "platform"},
        {"engine/map/Map.h", "engine"},
        {"common/Options.h", "common"},
        {"game/world/World.h", "model"},
        {"game/entity/actor/Actor.h", "model"},
        {"game/net/Client.h", "model"},
        {"game/viewer/WorldHandler.h", "model"},
        {"script/TriggerManager.h", "triggers"},
        {"script/editor/WTriggerEditor.h", "editors"},
        {"campaign/Campaign.h", "campaign"},
        {"campaign/world_map_screen/WCampaignWindow.h", "screens"},
        {"campaign/editor/WCampaignEditor.h", "editors"},
        {"game/gui/WorldHandler.h", "screens"},
        {"sprite/entity_editor/WEntityEditor.h", "editors"},
        {"main_menu/WMainMenu.h", "front end"},
        {"main/main.cpp", "program"},
        {"game/world/tests/WorldTest.cpp", "none"},
        {"tests/support/TempDir.h", "none"},
        {"bench/MapBench.cpp", "none"},
    };
    for (const Case& c : cases) EXPECT_STREQ(layers::layerName(layers::layerOf(c.path)), c.layer) << c.path;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // CMake reads it.
    std::ofstream(path, std::ios::binary) << text;
}

// A source tree as the check sees it, written by the test, its links as the
// same CMake that builds the program reports them once it configures the tree.
struct CheckedTree {
    testsupport::TempDir dir;
    // Parses to an empty set, so any upward include or link counts as new and fails the run.
    std::string known = "# nothing known\n";
    /// The tree's CMake files were changed from the clean tree's: it is configured on its own.
    bool ownBuild = false;

    CheckedTree() {
        dir.write("game/gui/WorldHandler.h", "#pragma once\n");
        dir.write("game/world/Zone.h", "#pragma once\n");
        dir.write("engine/map/Map.h", "#pragma once\n");
        // Covers includes that must pass: one in the same layer, one in a lower layer, a system
        // header and a name without a folder.
        dir.write("game/world/World.cpp",
                  "#include \"game/world/Zone.h\"\n#include \"engine/map/Map.h\"\n#include <vector>\n"
                  "#include \"Local.h\"\n");
        for (const auto& [folder, text] : cleanCMakeFiles()) dir.write(folder + "/CMakeLists.txt", text);
    }

    static std::vector<std::pair<std::string, std::string>> cleanCMakeFiles() {
        // The links run strictly downward, from game_gui to game_world to map. CheckedTree writes
        // the same files, so the shared report describes its folders too.
        return {{"engine/map", "qel_module(map SOURCES Map.cpp)\n"},
                {"game/world", "qel_module(game_world SOURCES World.cpp DEPS map)\n"},
                {"game/gui", "qel_module(game_gui SOURCES G.cpp DEPS game_world)\n"}};
    }

    /// Writes a module's CMake file (a folder of its own is added to the build).
    void writeCMake(const std::string& folder, const std::string& text) {
        dir.write(folder + "/CMakeLists.txt", text);
        // Without this, run would use the clean tree's report and miss the links just written.
        ownBuild = true;
    }

    /// Configures the tree as the program's build is: a module function like
    /// the program's, every module folder added, the links reported.
    static bool configure(const std::filesystem::path& root, std::string& output) {
        // The function links only DEPS; it parses TEST_LIBS so that those names do not end up
        // among the DEPS values. Each library is built from empty.cpp, so the files named under
        // SOURCES need not exist. The deferred call runs at the end of the top folder, after every
        // subfolder has been added, so it also sees links set by separate target_link_libraries
        // commands.
        std::string top =
            "cmake_minimum_required(VERSION 3.20)\nproject(planted CXX)\n"
            "function(qel_module name)\n"
            "  cmake_parse_arguments(M \"OBJECT\" \"\" \"SOURCES;DEPS;LIBS;TEST_LIBS\" ${ARGN})\n"
            "  add_library(qel_${name} STATIC ${PROJECT_SOURCE_DIR}/empty.cpp)\n"
            "  foreach(dep IN LISTS M_DEPS)\n    target_link_libraries(qel_${name} PUBLIC qel_${dep})\n  endforeach()\n"
            "endfunction()\n"
            "include(" QEL_LAYER_LINKS ")\n"
            "cmake_language(DEFER CALL qel_write_layer_links ${CMAKE_BINARY_DIR}/layer_links.txt)\n";
        // The folders come in no fixed order, which is fine because CMake lets a library link a
        // target that is added later.
        for (std::filesystem::recursive_directory_iterator it(root), end; it != end; ++it) {
            if (it->is_directory() && it->path().filename() == "build") it.disable_recursion_pending();
            // The root's own file is left out, or the tree would add itself as a subfolder.
            if (it->path().filename() == "CMakeLists.txt" && it->path().parent_path() != root)
                top += "add_subdirectory(" + it->path().parent_path().lexically_relative(root).generic_string() + ")\n";
        }
        writeFile(root / "CMakeLists.txt", top);
        writeFile(root / "empty.cpp", "");
        // The source of the hand-made qel_map_draw library; CMake refuses to generate when a
        // listed source is missing.
        writeFile(root / "engine/map/Draw.cpp", "");
        const std::filesystem::path build = root / "build";
        const std::string log = (root / "configure.log").string();
        // The paths are the test's own temporary folders, quoted for the shell.
        std::string command;
        // Builds 'cmake' -S 'root' -B 'root/build' >'root/configure.log' 2>&1, so errors land in
        // the log too.
        for (const std::string& part : {std::string("'"), std::string(QEL_CMAKE_COMMAND), std::string("' -S '"),
                                        root.string(), std::string("' -B '"), build.string(), std::string("' >'"), log,
                                        std::string("' 2>&1")})
            command.append(part);
        const int status = std::system(command.c_str());
        bool ok = false;
        // The log is read whether or not CMake succeeded, so that a failing test can print it.
        output = testsupport::readSourceFile(log, ok);
        return status == 0;
    }

    /// The build of a clean tree, configured once for every test that leaves the CMake files as they are.
    static const std::filesystem::path& cleanBuild() {
        // These statics are set up once, in this order, on the first call. The folder has to
        // outlive every test that reads the report, which a static does.
        static testsupport::TempDir clean;
        static const bool configured = [] {
            for (const auto& [folder, text] : cleanCMakeFiles()) clean.write(folder + "/CMakeLists.txt", text);
            std::string output;
            const bool ok = configure(clean.path(), output);
            // A failure is recorded in whichever test calls first; later tests get the same path
            // without a second attempt.
            EXPECT_TRUE(ok) << output;
            return ok;
        }();
        static const std::filesystem::path report = clean.path() / "build" / "layer_links.txt";
        (void)configured;
        return report;
    }

    // Returns the exit code of layers::run, or -1, which that function does not return, when CMake
    // fails; output then holds the configure log instead of the check's text.
    int run(std::string& output) const {
        // Written on each run, so a test may change known between two runs of the same tree.
        dir.write("known.txt", known);
        std::filesystem::path report = cleanBuild();
        if (ownBuild) {
            if (!configure(dir.path(), output)) return -1;
            report = dir.path() / "build" / "layer_links.txt";
        }
        std::ostringstream out;
        // The root is this tree even when the report belongs to the clean build. That works
        // because the report names folders relative to the source root.
        const int code = layers::run({dir.path().string(), report.string(), (dir.path() / "known.txt").string()}, out);
        output = out.str();
        return code;
    }
};

// Runs one tree three times, rewriting World.cpp in between; the CMake files stay untouched, so
// the results depend on the includes alone.
TEST(LayerCheckTest, failsOnAScreenHeaderIncludedByTheWorldAndPassesWithout) {
    CheckedTree tree;
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;

    // The spaces before and after the "#" check that the scan accepts an indented directive, and
    // its place on the second line checks the line count.
    tree.dir.write("game/world/World.cpp",
                   "#include \"game/world/Zone.h\"\n  #  include \"game/gui/WorldHandler.h\"\n");
    EXPECT_EQ(tree.run(output), 1);
    EXPECT_NE(output.find("game/world/World.cpp:2: includes game/gui/WorldHandler.h (model below screens)"),
              std::string::npos)
        << output;

    // Tests above any layer may include what they test.
    tree.dir.write("game/world/World.cpp", "#include \"game/world/Zone.h\"\n");
    // The same header that failed above now passes, because a file in a tests folder has no layer.
    tree.dir.write("game/world/tests/WorldTest.cpp", "#include \"game/gui/WorldHandler.h\"\n");
    EXPECT_EQ(tree.run(output), 0) << output;
}

// Every way a lower layer can include a higher one's header, planted in a clean tree.
TEST(LayerCheckTest, eachFormOfAnUpwardIncludeIsFound) {
    // From the root in quotes, relative to the including file, and from the root in angle
    // brackets. All three must be reported under the same root-relative name.
    const char* const forms[] = {"#include \"game/gui/WorldHandler.h\"\n", "#include \"../gui/WorldHandler.h\"\n",
                                 "#include <game/gui/WorldHandler.h>\n"};
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        // A new tree for each form, so nothing planted for one can affect the next.
        CheckedTree tree;
        tree.dir.write("game/world/World.cpp", form);
        std::string output;
        EXPECT_EQ(tree.run(output), 1) << output;
        EXPECT_NE(output.find("game/world/World.cpp:1: includes game/gui/WorldHandler.h (model below screens)"),
                  std::string::npos)
            << output;
    }
    // A system header in angle brackets and a relative name that stays in the layer are fine.
    CheckedTree tree;
    // Both relative names resolve to game/world/Zone.h, which is in World.cpp's own layer.
    tree.dir.write("game/world/World.cpp", "#include <vector>\n#include \"./Zone.h\"\n#include \"../world/Zone.h\"\n");
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;
}

// Every way a lower library can link a higher one, planted in one tree as
// CMake reads it: each lower library below links up in its own way.
TEST(LayerCheckTest, eachFormOfAnUpwardLinkIsFound) {
    // All the changed files go into a single configure. Each case uses its own lower library, so
    // each expected line can be traced to one form.
    CheckedTree tree;
    // The comment and TEST_LIBS both name game_gui, yet the module function makes only the link to
    // game_world.
    tree.writeCMake("engine/image", "# the World (game_gui named in a comment only)\n"
                                    "qel_module(image\n  SOURCES I.cpp\n  DEPS game_world\n  TEST_LIBS qel_game_gui)\n");
    // The second library is made without the module function; it is placed by its folder,
    // engine/map, like the first.
    tree.writeCMake("engine/map", "qel_module(map SOURCES Map.cpp)\nadd_library(qel_map_draw STATIC Draw.cpp)\n"
                                  "target_link_libraries(qel_map_draw PUBLIC qel_game_world)\n");
    // game_gui already links game_world, so this closes a cycle, which CMake allows between static
    // libraries.
    tree.writeCMake("game/world", "qel_module(game_world SOURCES World.cpp DEPS map)\n"
                                  "target_link_libraries(qel_game_world PUBLIC $<BUILD_INTERFACE:qel_game_gui>)\n");
    tree.writeCMake("engine/sound",
                    "qel_module(sound SOURCES S.cpp)\nset(upper qel_game_gui)\n"
                    "target_link_libraries(qel_sound PRIVATE ${upper})\n");
    tree.writeCMake("engine/time", "qel_module(time SOURCES T.cpp)\nTARGET_LINK_LIBRARIES(qel_time PRIVATE qel_game_gui)\n");
    tree.writeCMake("platform/os", "qel_module(os SOURCES O.cpp)\ntarget_link_libraries(qel_os PRIVATE qel_map)\n");
    std::string output;
    EXPECT_EQ(tree.run(output), 1) << output;
    for (const char* said : {
             "qel_image: links qel_game_world (engine below model)",             // the module call
             "qel_map_draw: links qel_game_world (engine below model)",          // a library made by hand
             "qel_game_world: links qel_game_gui (model below screens)",         // a generator expression
             "qel_sound: links qel_game_gui (engine below screens)",             // a variable
             "qel_time: links qel_game_gui (engine below screens)",              // the command in capitals
             "qel_os: links qel_map (platform below engine)",                    // a link added later
         }) {
        EXPECT_NE(output.find(said), std::string::npos) << said << "\n" << output;
    }
    // The screens library links only game_world below it, so it must not appear as the source of a
    // finding.
    EXPECT_EQ(output.find("qel_game_gui: links"), std::string::npos) << output;
}

TEST(LayerCheckTest, aMissingOrDamagedLinkReportIsAnError) {
    CheckedTree tree;
    // These cases call layers::run directly, so the known list that CheckedTree::run would write
    // is written here. It has to be readable, because it is read before the link report.
    tree.dir.write("known.txt", tree.known);
    const struct {
        const char* report;
        const char* said;
    } cases[] = {{nullptr, "cannot be read; configure the build again"},
                 {"qel_map\tengine/map\n", "line 1: not"},
                 {"qel_map\tengine/map\tqel_string\n\tgame\tx\ty\n", "line 2: not"}};
    for (const auto& c : cases) {
        if (c.report != nullptr) tree.dir.write("links.txt", c.report);
        std::ostringstream out;
        EXPECT_EQ(layers::run({tree.dir.path().string(), (tree.dir.path() / (c.report ? "links.txt" : "none.txt")).string(),
                               (tree.dir.path() / "known.txt").string()},
                              out),
                  2);
        EXPECT_NE(out.str().find(c.said), std::string::npos) << out.str();
    }
}

TEST(LayerCheckTest, theKnownListHoldsOnlyBackEdgesThatStillExist) {
    CheckedTree tree;
    tree.dir.write("game/world/World.cpp", "#include \"game/gui/WorldHandler.h\"\n");
    // The entry has to equal the finding's key, the including file and then the root-relative
    // header.
    tree.known = "# still to move\ngame/world/World.cpp game/gui/WorldHandler.h\n";
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;

    // Moved: the list must shrink with it.
    tree.dir.write("game/world/World.cpp", "#include \"game/world/Zone.h\"\n");
    // No upward include is left, but the entry no longer matches anything, and that alone gives 1.
    EXPECT_EQ(tree.run(output), 1);
    EXPECT_NE(output.find("take it off the list: game/world/World.cpp game/gui/WorldHandler.h"), std::string::npos)
        << output;
}

TEST(LayerCheckTest, aMissingKnownListIsAnError) {
    std::ostringstream out;
    // The known list is read first, so this fails before the report or the root is looked at.
    EXPECT_EQ(layers::run({"/nonexistent-root", "/nonexistent-root/links.txt", "/nonexistent-root/known.txt"}, out), 2);
    // A wrong number of arguments prints the usage line and gives the same code as an unreadable
    // file.
    EXPECT_EQ(layers::run({"only-one"}, out), 2);
}

}  // namespace
