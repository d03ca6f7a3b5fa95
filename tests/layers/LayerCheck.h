#pragma once
// Checks that every library includes and links only what lies below it:
// platform, engine, common, the game model, the triggers, the campaign, the
// in-game screens, the editors, the front end, the program. An interface a
// lower layer calls is declared there and implemented above.

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/layers/LinkReport.h"

namespace layers {

/// The layer of a product path from the source root, bottom first; -1 for
/// what is not product code (tests, benchmarks, fuzz targets, generators).
int layerOf(std::string_view relative);

/// The layer's name, for the report.
const char* layerName(int layer);

/// One include or link that runs up.
struct Finding {
    /// The including file, or the linking library.
    std::string from;
    int line = 0;
    /// The included header, or the library it links.
    std::string to;
    int fromLayer = -1;
    int toLayer = -1;

    /// The known-list form: "<from> <to>".
    std::string key() const { return from + " " + to; }
};

/// The root-relative "#include" lines of one source text that name a file of a higher layer.
std::vector<Finding> scanIncludes(std::string_view text, const std::string& file, const std::filesystem::path& root);

struct Report {
    std::vector<Finding> findings;
    std::vector<std::string> errors;
};

/// Every include under the root, and every link of the targets CMake
/// reports, that runs up.
Report checkTree(const std::filesystem::path& root, const std::vector<ReportedTarget>& targets);

/// "<from> <to>" a line, the back edges still to be moved; blank and "#" lines are comments.
std::set<std::string> parseKnown(std::string_view text);

/// The program: "<root> <link report> <known-list file>", the links read
/// from the report the build writes; 0 when every back edge is known and every
/// known one still exists, 1 otherwise, 2 on an error.
int run(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace layers
