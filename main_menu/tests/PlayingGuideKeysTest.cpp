// The player's guide lists every key a player meets first: each binding of the
// starter "keys.cfg" and each key of the title menu, in tables of
// docs/playing.md. A key added, moved or dropped in the program without the
// guide following, or a guide row naming a key that does nothing, fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/window/KeyState.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/tests/GuideTables.h"

namespace {

using guidetables::kBindingsHeading;
using guidetables::kTitleMenuHeading;
using guidetables::readText;
using guidetables::rowsUnder;

/// The starter bindings: each quoted key string to its quoted action.
std::map<std::string, std::string> starterBindings(const std::string& text) {
    std::map<std::string, std::string> bindings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("\"", 0) != 0) continue;
        std::vector<std::string> quoted;
        std::size_t at = 0;
        while (quoted.size() < 2) {
            const std::size_t open = line.find('"', at);
            const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
            if (close == std::string::npos) break;
            quoted.push_back(line.substr(open + 1, close - open - 1));
            at = close + 1;
        }
        if (quoted.size() == 2) bindings[quoted[0]] = quoted[1];
    }
    return bindings;
}

/// A key as the bindings write it: the held modifiers, then the key's name.
std::string bindingName(std::uint8_t code, std::uint16_t modifiers) {
    std::string name;
    if ((modifiers & WMainMenu::kAltHeld) != 0) name += "<alt>";
    if ((modifiers & WMainMenu::kControlHeld) != 0) name += "<ctrl>";
    return name + keyCodeName(code);
}

/// Every key the title menu acts on, from the menu's own key table.
std::set<std::string> titleMenuKeys() {
    std::set<std::string> names;
    for (const WMainMenu::KeyAction& action : WMainMenu::keyActions())
        names.insert(bindingName(action.key, action.modifiers));
    return names;
}

class PlayingGuideKeysTest : public ::testing::Test {
protected:
    const std::string guide = readText(std::string(QEL_SOURCE_ROOT) + "/docs/playing.md");
    const std::string keys = readText(std::string(QEL_STARTER_DATA) + "/keys.cfg");
};

TEST_F(PlayingGuideKeysTest, theMissionKeysTableListsExactlyTheStarterBindings) {
    const std::map<std::string, std::string> bindings = starterBindings(keys);
    ASSERT_GT(bindings.size(), 50u) << "the starter keys.cfg did not read";
    const auto rows = rowsUnder(guide, kBindingsHeading);
    ASSERT_FALSE(rows.empty()) << "no table under \"" << kBindingsHeading << "\" in docs/playing.md";

    std::set<std::string> listed;
    for (const auto& [key, action] : rows) {
        listed.insert(key);
        const auto bound = bindings.find(key);
        if (bound == bindings.end()) {
            ADD_FAILURE() << "docs/playing.md lists `" << key << "`, which keys.cfg does not bind";
        } else {
            EXPECT_EQ(action, bound->second) << "docs/playing.md names another action for `" << key << "`";
        }
    }
    for (const auto& [key, action] : bindings) {
        EXPECT_EQ(listed.count(key), 1u) << "keys.cfg binds `" << key << "` to " << action
                                         << ", missing from docs/playing.md";
    }
}

TEST_F(PlayingGuideKeysTest, theTitleMenuTableListsExactlyTheMenusKeys) {
    const std::set<std::string> menuKeys = titleMenuKeys();
    const auto rows = rowsUnder(guide, kTitleMenuHeading);
    ASSERT_FALSE(rows.empty()) << "no table under \"" << kTitleMenuHeading << "\" in docs/playing.md";

    std::set<std::string> listed;
    for (const auto& row : rows) {
        listed.insert(row.first);
        EXPECT_EQ(menuKeys.count(row.first), 1u)
            << "docs/playing.md lists `" << row.first << "` on the title menu, which does nothing there";
    }
    for (const std::string& key : menuKeys) {
        EXPECT_EQ(listed.count(key), 1u) << "the title menu takes `" << key << "`, missing from docs/playing.md";
    }
}

TEST(PlayingGuideRowsTest, rowsAreReadOnlyUnderTheirHeadingAndByTheirFirstCode) {
    const std::string guide =
        "## The title menu\n\n| Key | What |\n|---|---|\n| `F1` | single player |\n"
        "## Keys in a mission\n| `<ctrl>S` | `save` | saves |\n| plain | `x` |\n"
        "### Fixed keys\n| `<ctrl>F` | frames box |\n"
        "## Another table\n| `F2` | `y` |\n";
    const auto title = rowsUnder(guide, kTitleMenuHeading);
    ASSERT_EQ(title.size(), 1u);
    EXPECT_EQ(title[0].first, "F1");
    const auto mission = rowsUnder(guide, kBindingsHeading);
    ASSERT_EQ(mission.size(), 1u);
    EXPECT_EQ(mission[0], std::make_pair(std::string("<ctrl>S"), std::string("save")));
    EXPECT_EQ(bindingName(WMainMenu::kLetterL, WMainMenu::kAltHeld), "<alt>L");
    EXPECT_EQ(bindingName(WMainMenu::kEscapeKey, 0), "escape");
}

}  // namespace
