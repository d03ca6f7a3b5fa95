#pragma once
// Finds calls of the C library's transcendental functions in the code that
// feeds game state. Those functions may differ in the last bit between
// compilers, C libraries and even CPUs, and one bit is enough to split a
// lockstep game; engine/math/DetMath is the only maths such code may use.

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace lockstep {

struct Finding {
    std::string file;
    int line = 0;
    /// The call as written, for example "std::sin" or "powf".
    std::string call;
};

/// The forbidden calls in one source text; comments and literals do not count.
std::vector<Finding> scanSource(std::string_view text, const std::string& file);

/// Files that only draw or play sound, each with the reason it may use the C library.
struct AllowList {
    std::map<std::string, std::string> reasons;
    std::vector<std::string> errors;
};

/// One "<path under the root> <reason>" a line; blank lines and "#" lines are comments.
AllowList parseAllowList(std::string_view text);

struct Report {
    std::vector<Finding> findings;
    std::vector<std::string> errors;
};

/// Scans game/, script/, campaign/ and engine/math/ under the root (tests/ folders and
/// DetMath itself excepted), leaving out the allowed files.
Report checkTree(const std::filesystem::path& root, const AllowList& allowed);

/// The program: "<root> <allow-list file>"; 0 when clean, 1 on a finding, 2 on an error.
int run(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace lockstep
