// Which windows the screen sweep opens: every class of the source tree that
// derives from the toolkit's window is named here, as swept (the sweep checks
// a screen showing it, or a class deriving from it), as one a person cannot
// reach (with the reason), or as one not swept yet (with where it is
// declared, printed on every run until the sweep opens it). A new window class
// named nowhere fails, and so does a name here that no class bears any more.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/screens/coverage/SweptWindows.h"

namespace {

namespace fs = std::filesystem;

/// Each class of the tree's sources outside tests, with the classes it derives from.
std::map<std::string, std::set<std::string>> classesOfTheTree(const fs::path& root) {
    static const std::regex declaration(R"(\n\s*class\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{)");
    static const std::regex base(R"((?:public|protected|private)\s+(?:virtual\s+)?(?:\w+::)*(\w+))");
    std::map<std::string, std::set<std::string>> bases;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            if (name == "tests" || name == "build" || name == "bench" || name == "fuzz" || name == "data" ||
                name[0] == '.')
                it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (extension != ".h" && extension != ".cpp") continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << "\n" << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator m(source.begin(), source.end(), declaration), end; m != end; ++m) {
            std::set<std::string>& of = bases[(*m)[1]];
            const std::string list = (*m)[2];
            for (std::sregex_iterator b(list.begin(), list.end(), base); b != end; ++b) of.insert((*b)[1]);
        }
    }
    return bases;
}

/// The classes deriving, directly or not, from the named one.
std::set<std::string> derivedFrom(const std::map<std::string, std::set<std::string>>& bases, const std::string& root) {
    std::set<std::string> derived{root};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, of] : bases) {
            if (derived.count(name) != 0) continue;
            for (const std::string& b : of) {
                if (derived.count(b) != 0) {
                    derived.insert(name);
                    grew = true;
                    break;
                }
            }
        }
    }
    derived.erase(root);
    return derived;
}

TEST(SweepCoverage, everyWindowClassIsSweptOrNamedWithTheReasonTheSweepDoesNotOpenIt) {
    const auto bases = classesOfTheTree(QEL_SOURCE_ROOT);
    const std::set<std::string> windows = derivedFrom(bases, "WWindow");
    ASSERT_GT(windows.size(), 200u) << "the tree's window classes were found";

    // A class the sweep shows counts its bases as swept: their code ran.
    std::set<std::string> swept(std::begin(sweepcoverage::kSwept), std::end(sweepcoverage::kSwept));
    for (bool grew = true; grew;) {
        grew = false;
        for (const std::string& name : std::set<std::string>(swept)) {
            auto found = bases.find(name);
            if (found == bases.end()) continue;
            for (const std::string& b : found->second)
                if (windows.count(b) != 0 && swept.insert(b).second) grew = true;
        }
    }
    std::set<std::string> named = swept;
    for (const auto& entry : sweepcoverage::kUnreachable) named.insert(entry.name);
    std::string notYet, alsoSwept;
    for (const auto& entry : sweepcoverage::kNotYetSwept) {
        named.insert(entry.name);
        notYet += std::string("  ") + entry.name + " (" + entry.where + ")\n";
        if (swept.count(entry.name) != 0) alsoSwept += std::string("  ") + entry.name + "\n";
    }
    EXPECT_EQ(alsoSwept, "") << "classes the sweep shows, still listed as not swept yet";
    std::printf("Window classes not swept yet:\n%s", notYet.c_str());

    std::string unnamed;
    for (const std::string& name : windows)
        if (named.count(name) == 0) unnamed += "  " + name + "\n";
    EXPECT_EQ(unnamed, "") << "window classes neither swept nor named with a reason";

    std::string stale;
    for (const std::string& name : named)
        if (windows.count(name) == 0) stale += "  " + name + "\n";
    EXPECT_EQ(stale, "") << "names of no window class of the tree";
}

}  // namespace
