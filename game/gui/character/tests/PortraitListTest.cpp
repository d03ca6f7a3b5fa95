// The portrait lists' reader: one name a line, carriage returns dropped,
// empty lines skipped, long lines cut at 254 characters, at most 1,024
// names; a missing file gives none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "game/gui/character/PortraitList.h"
#include "tests/support/TempDrive.h"

namespace {

// Passes the length along with the bytes and copies the names into std::string, so whole lists can
// be compared with ==.
std::vector<std::string> portraitNames(const std::string& bytes) {
    std::vector<std::string> names;
    for (const String& name : portraitlist::parse(bytes.data(), bytes.size())) names.emplace_back(name.c_str());
    return names;
}

TEST(PortraitListTest, linesBecomeNamesAsTheListRulesSay) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> names;
    };
    // 300 characters pass the limit by 46. Those 46 must vanish rather than form a second name, so
    // "next" has to follow the cut line directly.
    const std::string longLine(300, 'x');
    const Case cases[] = {
        {"plain", "a\nb\nc\n", {"a", "b", "c"}},
        {"carriage returns and empty lines", "\r\n\na\r\n\r\nb\r\n\n", {"a", "b"}},
        {"last line without a line feed", "a\nb", {"a", "b"}},
        {"a line is cut at 254 and the rest dropped", longLine + "\nnext", {std::string(254, 'x'), "next"}},
        {"a lone carriage return stays in the name", "a\rb\n", {"a\rb"}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(portraitNames(c.bytes), c.names) << c.name;
}

TEST(PortraitListTest, aListHoldsAtMost1024Names) {
    std::string bytes;
    // Each name carries its number, so the last one kept shows which end was dropped: n0 to n1023
    // are 1,024 names, and the 76 from n1024 to n1099 are left out.
    for (int i = 0; i < 1100; ++i) bytes += "n" + std::to_string(i) + "\n";
    const std::vector<std::string> names = portraitNames(bytes);
    // Stops the test on a wrong size, since back() must not be called on an empty vector.
    ASSERT_EQ(names.size(), portraitlist::kMaxNames);
    EXPECT_EQ(names.back(), "n1023");
}

TEST(PortraitListTest, aFileIsReadThroughTheFileManagerAndAMissingOneGivesNoNames) {
    testsupport::TempDrive data;
    data.write("tables/velmar.txt", "hale\r\nbrak\r\n");
    // The file manager is shared between tests, so it is reset before the search path is pointed
    // at the temporary drive.
    fileManager().resetForTests();
    fileManager().setSearchPath(String(data.path().string().c_str()));
    const std::vector<String> names = portraitlist::load(String("tables/velmar.txt"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[1].c_str(), "brak");
    EXPECT_TRUE(portraitlist::load(String("tables/none.txt")).empty());
    fileManager().resetForTests();
}

}  // namespace
