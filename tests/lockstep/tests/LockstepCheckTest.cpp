/*
 * Tests the check at two levels: scanSource directly on short texts, and the whole program through
 * run on small source trees written to a temporary folder. The scanner tests compare the reported
 * calls and line numbers. The tree tests go through CheckedTree, which writes the allow-list, runs
 * the check and hands back the exit code and the printed text. Both parts of the result are
 * compared, since one exit code can have several causes.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/lockstep/LockstepCheck.h"
#include "tests/support/TempDir.h"

namespace {

// Keeps the call texts in source order and drops file and line, so a table row can be compared
// with a plain list.
std::vector<std::string> callsIn(const std::string& text) {
    std::vector<std::string> calls;
    for (const lockstep::Finding& finding : lockstep::scanSource(text, "x.cpp")) calls.push_back(finding.call);
    return calls;
}

TEST(LockstepCheckTest, findsEveryFormOfTheLibraryCallsAndNothingElse) {
    struct Case {
        const char* text;
        std::vector<std::string> calls;
    };
    // An empty list means the text must pass. The rows with "::" depend on the tokens before it:
    // Table<int>::log(x) passes as a member, while a > ::atan2(a, b) is reported, although both
    // have a ">" there.
    const Case cases[] = {
        {"double a = std::sin(x);", {"std::sin"}},
        {"float b = sinf(x) + cosl(y);", {"sinf", "cosl"}},
        {"auto c = ::acos(x);", {"::acos"}},
        {"auto d = std :: pow (a, b);", {"std::pow"}},
        {"auto e = __builtin_expf(x);", {"__builtin_expf"}},
        {"double (*f)(double) = std::log;", {"std::log"}},
        {"using std::atan2;", {"std::atan2"}},
        {"return tan(x) * exp(y) + log10(z);", {"tan", "exp", "log10"}},
        // The global names after a keyword or a comparison, and a complex number from its angle.
        {"return ::sin(x);", {"::sin"}},
        {"if (a) return b; else return ::sinf(x);", {"::sinf"}},
        {"case 1: y = ::atan2(a, b); float z = ::sinf(x);", {"::atan2", "::sinf"}},
        {"bool up = a > ::atan2(a, b);", {"::atan2"}},
        {"auto p = std::polar(r, angle);", {"std::polar"}},
        {"using std::polar; auto q = polar(1.0f, t);", {"std::polar", "polar"}},
        // Ours, members, or not code at all.
        {"detmath::sin(x); detmath::atan2f(y, x);", {}},
        {"logger.log(message); sound->exp(2);", {}},
        {"Table<int>::log(x);", {}},
        {"return Table<int>::log(x) + Space::sin(y);", {}},
        {"// std::sin(x)\n/* std::cos(x)\n */", {}},
        {"const char* s = \"std::sin(x)\"; char q = '\"'; auto r = R\"x(cos(y))x\";", {}},
        {"int exp = 1'000; exp += 1; float sine = cosine * 0x1p-3f + 1e-5;", {}},
    };
    // EXPECT rather than ASSERT, so one failing row does not hide those after it; the text is
    // printed to tell which row failed.
    for (const Case& c : cases) EXPECT_EQ(callsIn(c.text), c.calls) << c.text;
}

TEST(LockstepCheckTest, reportsTheLineOfEachCall) {
    const std::string text = "/* a comment\n   over two lines */\nconst char* s = \"x\";\nfloat y = std::tan(x);\n";
    const std::vector<lockstep::Finding> findings = lockstep::scanSource(text, "game/Y.cpp");
    // Must stop the test on failure, as the lines below index the first finding.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].file, "game/Y.cpp");
    EXPECT_EQ(findings[0].line, 4);
}

// A source tree as the check sees it, written by the test.
struct CheckedTree {
    testsupport::TempDir dir;
    std::string allowList = "# nothing allowed\n";

    // Writes the allow-list anew each time, so a test can change allowList between runs on the
    // same tree. The output is replaced, not appended to.
    int run(std::string& output) const {
        dir.write("allowed.txt", allowList);
        std::ostringstream out;
        const int code = lockstep::run({dir.path().string(), (dir.path() / "allowed.txt").string()}, out);
        output = out.str();
        return code;
    }
};

// std::sqrt is not among the forbidden names, so this source passes although it calls the library.
constexpr const char* kCleanSource = "#include <cmath>\nfloat f(float x) { return std::sqrt(x); }\n";
constexpr const char* kPlantedSource = "#include <cmath>\nfloat f(float x) { return std::sin(x); }\n";

TEST(LockstepCheckTest, failsOnASineInGameCodeAndPassesWithoutIt) {
    CheckedTree tree;
    tree.dir.write("game/entity/Aim.cpp", kCleanSource);
    // The planted call sits in three places that must not count: an exempt file, a folder that is
    // not checked and a tests/ folder. The first run therefore returns 0.
    tree.dir.write("engine/math/DetMath.cpp", kPlantedSource);
    tree.dir.write("engine/render/Draw.cpp", kPlantedSource);
    tree.dir.write("game/entity/tests/AimTest.cpp", kPlantedSource);
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;

    // Overwrites the clean file, so this one change turns the result from 0 to 1.
    tree.dir.write("game/entity/Aim.cpp", kPlantedSource);
    EXPECT_EQ(tree.run(output), 1);
    EXPECT_NE(output.find("game/entity/Aim.cpp:2: std::sin"), std::string::npos) << output;
    EXPECT_EQ(output.find("DetMath.cpp"), std::string::npos) << "DetMath itself is where the maths lives";
    EXPECT_EQ(output.find("Draw.cpp"), std::string::npos) << "outside the checked folders";
    EXPECT_EQ(output.find("AimTest.cpp"), std::string::npos) << "tests may use the library as a reference";
}

TEST(LockstepCheckTest, checksScriptCampaignAndTheMathsFolder) {
    for (const char* path : {"script/Rule.h", "campaign/Map.cpp", "engine/math/Matrix3.cpp"}) {
        CheckedTree tree;
        // checkTree refuses a root without game/, so each tree needs a file there. Being clean, it
        // leaves the planted file as the sole source of findings.
        tree.dir.write("game/Keep.cpp", kCleanSource);
        tree.dir.write(path, kPlantedSource);
        std::string output;
        EXPECT_EQ(tree.run(output), 1) << path;
        EXPECT_NE(output.find(path), std::string::npos) << output;
    }
}

TEST(LockstepCheckTest, allowListSkipsDrawingFilesWithAReasonOnly) {
    CheckedTree tree;
    tree.dir.write("game/gui/Swirl.cpp", kPlantedSource);
    // Several blanks may stand between path and reason.
    tree.allowList = "# drawing only\ngame/gui/Swirl.cpp   draws the swirl; no state\n";
    std::string output;
    EXPECT_EQ(tree.run(output), 0) << output;

    struct Case {
        const char* list;
        const char* message;
    };
    // In the first list the entry is refused, so Swirl.cpp is scanned and reported as well, yet
    // the error makes the code 2 and not 1. In the second, Swirl.cpp is excused and the missing
    // Gone.cpp alone causes the 2.
    const Case refused[] = {
        {"game/gui/Swirl.cpp\n", "gives no reason"},
        {"game/gui/Swirl.cpp draws\ngame/gui/Gone.cpp was removed\n", "game/gui/Gone.cpp, which does not exist"},
    };
    for (const Case& c : refused) {
        tree.allowList = c.list;
        EXPECT_EQ(tree.run(output), 2) << c.list;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

TEST(LockstepCheckTest, aWrongRootOrAllowListIsAnErrorNotAPass) {
    testsupport::TempDir empty;
    // An empty allow-list is valid, so the first run gets as far as looking for game/.
    empty.write("allowed.txt", "");
    std::ostringstream out;
    EXPECT_EQ(lockstep::run({empty.path().string(), (empty.path() / "allowed.txt").string()}, out), 2);
    // Checked before the next calls, which append to the same stream.
    EXPECT_NE(out.str().find("no game/ folder"), std::string::npos) << out.str();
    // Fails on reading the list, before the root is looked at; the last call fails earlier still,
    // on the number of arguments.
    EXPECT_EQ(lockstep::run({empty.path().string(), (empty.path() / "missing.txt").string()}, out), 2);
    EXPECT_EQ(lockstep::run({empty.path().string()}, out), 2);
}

}  // namespace
