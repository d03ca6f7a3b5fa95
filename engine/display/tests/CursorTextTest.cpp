/*
 * Runs Cursor::parse over a table of texts and checks whether each is accepted. Accepted rows must
 * yield the listed image name and hot spot, while refused rows must leave the name set beforehand
 * in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/display/Cursor.h"
#include "engine/string/String.h"

namespace {

struct CursorTextCase {
    const char* name;
    const char* text;
    // When false, the two fields after it are fillers that no check reads.
    bool parses;
    const char* imageName;
    Point hotSpot;
};

void PrintTo(const CursorTextCase& c, std::ostream* os) { *os << c.name; }

class CursorTextTest : public testing::TestWithParam<CursorTextCase> {};

TEST_P(CursorTextTest, readsTheImageNameAndHotSpotOrRefuses) {
    const CursorTextCase& c = GetParam();
    Cursor::Text parsed;
    parsed.imageName = "untouched";
    ASSERT_EQ(Cursor::parse(String(c.text), parsed), c.parses);
    if (!c.parses) {
        EXPECT_EQ(parsed.imageName, "untouched");  // a refusal leaves the output alone
        return;
    }
    EXPECT_EQ(parsed.imageName, c.imageName);
    EXPECT_EQ(parsed.hotSpot, c.hotSpot);
}

// The bare name ends at a space, so a comma directly after it joins the name and the text is
// refused. An empty quoted name is accepted, and the leading word is case-sensitive. The lambda
// makes each row's name part of the test name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, CursorTextTest,
    testing::Values(
        CursorTextCase{"quoted", "Cursor(\"gui/cursor/a.zar\", Point(3, 4))", true, "gui/cursor/a.zar", Point(3, 4)},
        CursorTextCase{"quotedWithSpace", "Cursor(\"gui/my cursor\",Point(0,0))", true, "gui/my cursor", Point(0, 0)},
        CursorTextCase{"bareWord", " Cursor ( gui/a.zar , Point ( -2 , 15 ) ) ", true, "gui/a.zar", Point(-2, 15)},
        CursorTextCase{"bareWordTakesTheComma", "Cursor(gui/a.zar, Point(3, 4))", false, "", Point()},
        CursorTextCase{"unclosedQuote", "Cursor(\"gui/a.zar, Point(3, 4))", false, "", Point()},
        CursorTextCase{"emptyQuotedName", "Cursor(\"\", Point(1, 1))", true, "", Point(1, 1)},
        CursorTextCase{"oneCoordinate", "Cursor(\"a\", Point(3))", false, "", Point()},
        CursorTextCase{"noDigits", "Cursor(\"a\", Point(-, 3))", false, "", Point()},
        CursorTextCase{"missingCloser", "Cursor(\"a\", Point(3, 4)", false, "", Point()},
        CursorTextCase{"wrongWord", "cursor(\"a\", Point(3, 4))", false, "", Point()},
        CursorTextCase{"empty", "", false, "", Point()}),
    [](const testing::TestParamInfo<CursorTextCase>& info) { return std::string(info.param.name); });

}  // namespace
