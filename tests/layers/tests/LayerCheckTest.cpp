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
