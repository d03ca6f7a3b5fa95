// Every error key the session and the mission entry can show a user has an
// English text in the starter tables: the keys are read from the sources, so
// a key added later without a text fails here.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string wholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The quoted net_, mission_ and world_ keys in the non-test sources under the folders.
std::set<std::string> keysInSources(const std::filesystem::path& root) {
    const char* folders[] = {"game/net", "game/world", "engine/network", "engine/exception", "main_menu", "common"};
    const std::regex key("\"((net|mission|world)_[A-Za-z_]+)\"");
    std::set<std::string> keys;
    for (const char* folder : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const std::string path = entry.path().generic_string();
            if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos) continue;
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            const std::string text = wholeFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) keys.insert((*it)[1]);
        }
    }
    return keys;
}

TEST(NetworkTextsTest, everyThrownSessionAndMissionKeyHasAnEnglishText) {
    const std::filesystem::path root = QEL_SOURCE_ROOT;
    const std::set<std::string> keys = keysInSources(root);
    ASSERT_TRUE(keys.count("net_lostSession") != 0) << "the walk found the sources";
    std::string tables;
    for (const char* table : {"errors/network.txt", "errors/game.txt", "errors/generic.txt"})
        tables += wholeFile(std::filesystem::path(QEL_STARTER_DATA) / "locale" / table);
    // Not error texts: a prefix completed by a chunk's name, the briefing's
    // heading, the chat line of a departure and the quick save's file name
    // live in other tables.
    const std::set<std::string> elsewhere = {"mission_read", "mission_Brief", "net_playerLeft",
                                             "mission_quickSaveFile"};
    for (const std::string& k : keys) {
        if (elsewhere.count(k) != 0) continue;
        const std::regex line("(^|\n)" + k + " = \"[^\"]+\"");
        EXPECT_TRUE(std::regex_search(tables, line)) << k << " has no text";
    }
}

}  // namespace
