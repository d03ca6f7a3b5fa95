#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/layers/LayerCheck.h"
#include "tests/support/TempDir.h"

namespace {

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

// A source tree as the check sees it, written by the test.
struct CheckedTree {
    testsupport::TempDir dir;
    std::string known = "# nothing known\n";

    CheckedTree() {
        dir.write("game/gui/WorldHandler.h", "#pragma once\n");
        dir.write("game/world/Zone.h", "#pragma once\n");
        dir.write("engine/map/Map.h", "#pragma once\n");
        dir.write("game/world/World.cpp",
                  "#include \"game/world/Zone.h\"\n#include \"engine/map/Map.h\"\n#include <vector>\n"
                  "#include \"Local.h\"\n");
        dir.write("game/world/CMakeLists.txt", "qel_module(game_world SOURCES World.cpp DEPS map)\n");
        dir.write("game/gui/CMakeLists.txt", "qel_module(game_gui SOURCES G.cpp DEPS game_world)\n");
        dir.write("engine/map/CMakeLists.txt", "qel_module(map SOURCES Map.cpp)\n");
    }

    int run(std::string& output) const {
        dir.write("known.txt", known);
        std::ostringstream out;
        const int code = layers::run({dir.path().string(), (dir.path() / "known.txt").string()}, out);
        output = out.str();
        return code;
    }
};

TEST(LayerCheckTest, failsOnAScreenHeaderIncludedByTheWorldAndPassesWithout) {
    CheckedTree tree;
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;

    tree.dir.write("game/world/World.cpp",
                   "#include \"game/world/Zone.h\"\n  #  include \"game/gui/WorldHandler.h\"\n");
    EXPECT_EQ(tree.run(output), 1);
    EXPECT_NE(output.find("game/world/World.cpp:2: includes game/gui/WorldHandler.h (model below screens)"),
              std::string::npos)
        << output;

    // Tests above any layer may include what they test.
    tree.dir.write("game/world/World.cpp", "#include \"game/world/Zone.h\"\n");
    tree.dir.write("game/world/tests/WorldTest.cpp", "#include \"game/gui/WorldHandler.h\"\n");
    EXPECT_EQ(tree.run(output), 0) << output;
}

TEST(LayerCheckTest, failsOnAModuleLinkingOneAbove) {
    CheckedTree tree;
    tree.dir.write("game/world/CMakeLists.txt",
                   "# the World (game_gui named in a comment only)\n"
                   "qel_module(game_world\n  SOURCES World.cpp\n  DEPS map game_gui\n  TEST_LIBS qel_game_gui)\n");
    std::string output;
    EXPECT_EQ(tree.run(output), 1);
    EXPECT_NE(output.find("qel_game_world: links qel_game_gui (model below screens)"), std::string::npos) << output;
}

// Every way a lower layer can reach a higher one, planted in a clean tree.
TEST(LayerCheckTest, eachFormOfAnUpwardIncludeOrLinkIsFound) {
    struct Case {
        const char* name;
        const char* file;
        const char* text;
        const char* said;
    };
    const Case cases[] = {
        {"an include from the source root", "game/world/World.cpp", "#include \"game/gui/WorldHandler.h\"\n",
         "game/world/World.cpp:1: includes game/gui/WorldHandler.h (model below screens)"},
        {"an include from the file's folder", "game/world/World.cpp", "#include \"../gui/WorldHandler.h\"\n",
         "game/world/World.cpp:1: includes game/gui/WorldHandler.h (model below screens)"},
        {"an include in angle brackets", "game/world/World.cpp", "#include <game/gui/WorldHandler.h>\n",
         "game/world/World.cpp:1: includes game/gui/WorldHandler.h (model below screens)"},
        {"a link in the module call", "game/world/CMakeLists.txt",
         "qel_module(game_world SOURCES World.cpp DEPS map game_gui)\n",
         "qel_game_world: links qel_game_gui (model below screens)"},
        {"a link added by target_link_libraries", "game/world/CMakeLists.txt",
         "qel_module(game_world SOURCES World.cpp DEPS map)\ntarget_link_libraries(qel_game_world PRIVATE "
         "qel_game_gui)\n",
         "qel_game_world: links qel_game_gui (model below screens)"},
        {"a link of a library made by add_library", "engine/map/CMakeLists.txt",
         "qel_module(map SOURCES Map.cpp)\nadd_library(qel_map_draw STATIC Draw.cpp)\n"
         "target_link_libraries(qel_map_draw PUBLIC qel_game_world)\n",
         "qel_map_draw: links qel_game_world (engine below model)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedTree tree;
        tree.dir.write(c.file, c.text);
        std::string output;
        EXPECT_EQ(tree.run(output), 1) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
    }
    // A system header in angle brackets and a relative name that stays in the layer are fine.
    CheckedTree tree;
    tree.dir.write("game/world/World.cpp", "#include <vector>\n#include \"./Zone.h\"\n#include \"../world/Zone.h\"\n");
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;
}

TEST(LayerCheckTest, theKnownListHoldsOnlyBackEdgesThatStillExist) {
    CheckedTree tree;
    tree.dir.write("game/world/World.cpp", "#include \"game/gui/WorldHandler.h\"\n");
    tree.known = "# still to move\ngame/world/World.cpp game/gui/WorldHandler.h\n";
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;

    // Moved: the list must shrink with it.
    tree.dir.write("game/world/World.cpp", "#include \"game/world/Zone.h\"\n");
    EXPECT_EQ(tree.run(output), 1);
    EXPECT_NE(output.find("take it off the list: game/world/World.cpp game/gui/WorldHandler.h"), std::string::npos)
        << output;
}

TEST(LayerCheckTest, aMissingKnownListIsAnError) {
    std::ostringstream out;
    EXPECT_EQ(layers::run({"/nonexistent-root", "/nonexistent-root/known.txt"}, out), 2);
    EXPECT_EQ(layers::run({"only-one"}, out), 2);
}

}  // namespace
