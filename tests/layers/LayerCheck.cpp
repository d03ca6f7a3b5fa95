#include "tests/layers/LayerCheck.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/support/SourceFiles.h"

namespace layers {

namespace {

using testsupport::isSourceFile;
using testsupport::readSourceFile;

// Each prefix ends in a slash, so it matches whole folder names only.
struct Place {
    std::string_view prefix;
    int layer;
};

// The longest matching prefix decides: an editor or a screen inside a
// lower layer's folder belongs to its own layer.
const Place kPlaces[] = {
    {"platform/", 0},
    {"engine/", 1},
    {"common/", 2},
    {"game/core/", 3},
    {"game/world/", 3},
    {"game/entity/", 3},
    {"game/net/", 3},
    {"game/viewer/", 3},
    {"game/save_header/", 3},
    {"script/", 4},
    {"campaign/", 5},
    {"game/gui/", 6},
    {"campaign/world_map_screen/", 6},
    {"editor/", 7},
    {"sprite/", 7},
    {"tile/", 7},
    {"script/editor/", 7},
    {"campaign/editor/", 7},
    {"main_menu/", 8},
    {"std_app/", 9},
    {"main/", 9},
};

// Indexed by the layer numbers in kPlaces, so a new layer needs its name at the matching position
// here.
const char* const kLayerNames[] = {"platform", "engine",  "common",  "model",     "triggers",
                                   "campaign", "screens", "editors", "front end", "program"};

/// The root-relative name of a project header an include names, whether
/// from the root or from the including file's folder, in quotes or angle
/// brackets; empty for a system header or a name beside the file.
std::string projectHeader(const std::string& named, const std::string& file, const std::filesystem::path& root) {
    if (named.find('/') == std::string::npos) return {};
    // A name starting with a dot skips the root lookup, since it can only be meant from the
    // including file's folder.
    if (!named.starts_with(".") && std::filesystem::exists(root / named)) return named;
    // From game/world/World.cpp, "../gui/WorldHandler.h" joins to game/world/../gui/WorldHandler.h
    // and normalizes to game/gui/WorldHandler.h, the form the prefixes match.
    const std::filesystem::path beside = (std::filesystem::path(file).parent_path() / named).lexically_normal();
    const std::string relative = beside.generic_string();
    // A leading ".." left after normalizing means the path climbs out of the root.
    if (relative.starts_with("..") || !std::filesystem::exists(root / beside)) return {};
    return relative;
}

}  // namespace

int layerOf(std::string_view relative) {
    // Must come before the table: game/world/tests/ would otherwise match game/world/ and be held
    // to the model's layer.
    if (relative.starts_with("tests/") || relative.find("/tests/") != std::string_view::npos) return -1;
    int layer = -1;
    std::size_t longest = 0;
    for (const Place& place : kPlaces) {
        // script/editor/WTriggerEditor.h matches both script/ (7 characters, layer 4) and
        // script/editor/ (14 characters, layer 7), and the longer gives 7. The order of the table
        // therefore does not matter.
        if (relative.starts_with(place.prefix) && place.prefix.size() > longest) {
            longest = place.prefix.size();
            layer = place.layer;
        }
    }
    return layer;
}

const char* layerName(int layer) {
    if (layer < 0 || layer >= static_cast<int>(std::size(kLayerNames))) return "none";
    return kLayerNames[layer];
}

std::vector<Finding> scanIncludes(std::string_view text, const std::string& file, const std::filesystem::path& root) {
    std::vector<Finding> findings;
    const int from = layerOf(file);
    if (from < 0) return findings;
    int lineNumber = 0;
    std::size_t at = 0;
    // When at equals the size, one last empty line is read and at moves past the size, which ends
    // the loop; empty text takes this path too.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        ++lineNumber;
        at = end + 1;
        const std::size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string_view::npos || line[hash] != '#') continue;
        line.remove_prefix(hash + 1);
        // A lone "#" makes the search return npos; the min turns that into removing the whole
        // line.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        if (!line.starts_with("include")) continue;
        const std::size_t open = line.find_first_of("\"<");
        if (open == std::string_view::npos) continue;
        // The closing mark has to pair with the opening one, so a quoted name does not end at a
        // ">".
        const std::size_t close = line.find(line[open] == '<' ? '>' : '"', open + 1);
        if (close == std::string_view::npos) continue;
        const std::string included = projectHeader(std::string(line.substr(open + 1, close - open - 1)), file, root);
        if (included.empty()) continue;
        const int to = layerOf(included);
        // Includes within one layer pass, and so does a header without a layer, because its -1 is
        // below any from that gets here.
        if (to > from) findings.push_back({file, lineNumber, included, from, to});
    }
    return findings;
}

Report checkTree(const std::filesystem::path& root, const std::vector<ReportedTarget>& targets) {
    Report report;
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // A failed step ends the walk, and the error is reported after the loop along with whatever
    // was gathered before it.
    for (std::filesystem::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // These names are skipped at any depth, not just directly under the root.
        if (it->is_directory() && (name.starts_with(".") || name == "build" || name == "data" || name == "docs")) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file()) files.push_back(it->path());
    }
    if (error) report.errors.push_back(root.string() + ": " + error.message());
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& path : files) {
        if (!isSourceFile(path)) continue;
        const std::string relative = path.lexically_relative(root).generic_string();
        bool ok = false;
        const std::string text = readSourceFile(path, ok);
        if (!ok) {
            report.errors.push_back(relative + ": cannot be read");
            continue;
        }
        for (Finding& finding : scanIncludes(text, relative, root)) report.findings.push_back(std::move(finding));
    }
    // The links as CMake resolved them: each product library's folder places it.
    std::map<std::string, int> layerOfTarget;
    // All targets are placed before any link is judged, because a library may link one that comes
    // later in the report. The added slash lets a target directly in "engine" match "engine/"; the
    // root's empty folder becomes "/", which matches nothing and gives -1.
    for (const ReportedTarget& target : targets) {
        if (target.name.starts_with("qel_")) layerOfTarget[target.name] = layerOf(target.folder + "/");
    }
    for (const ReportedTarget& target : targets) {
        const auto from = layerOfTarget.find(target.name);
        if (from == layerOfTarget.end() || from->second < 0) continue;
        for (const std::string& dep : target.links) {
            const auto to = layerOfTarget.find(dep);
            // Flags and libraries from outside the project are not in the map and are passed over.
            if (to != layerOfTarget.end() && to->second > from->second)
                report.findings.push_back({target.name, 0, dep, from->second, to->second});
        }
    }
    return report;
}

std::set<std::string> parseKnown(std::string_view text) {
    std::set<std::string> known;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // Counting "\r" as blank lets empty lines with Windows endings be skipped.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line);
        std::string from, to;
        words >> from >> to;
        // Rejoining with one space gives the same form as Finding::key, however the columns were
        // spaced.
        known.insert(from + " " + to);
    }
    return known;
}

int run(const std::vector<std::string>& arguments, std::ostream& out) {
    if (arguments.size() != 3) {
        out << "usage: layer_check <source root> <link report> <known-list file>\n";
        return 2;
    }
    bool ok = false;
    const std::string knownText = readSourceFile(arguments[2], ok);
    if (!ok) {
        out << arguments[2] << ": cannot be read\n";
        return 2;
    }
    const std::set<std::string> known = parseKnown(knownText);
    std::vector<ReportedTarget> targets;
    std::string error;
    if (!readLinkReport(arguments[1], targets, error)) {
        out << error << "\n";
        return 2;
    }
    const Report report = checkTree(arguments[0], targets);
    for (const std::string& error : report.errors) out << error << "\n";
    // Stops before the comparison: after an incomplete scan, known entries could wrongly be called
    // gone.
    if (!report.errors.empty()) return 2;
    std::set<std::string> found;
    int upward = 0;
    for (const Finding& finding : report.findings) {
        // The key carries no line number, so a known entry survives edits that shift the include.
        // Two includes of one header in the same file print twice if unknown but count once in
        // found.
        found.insert(finding.key());
        if (known.contains(finding.key())) continue;
        ++upward;
        if (finding.line > 0) {
            out << finding.from << ":" << finding.line << ": includes " << finding.to;
        } else {
            out << finding.from << ": links " << finding.to;
        }
        out << " (" << layerName(finding.fromLayer) << " below " << layerName(finding.toLayer) << ")\n";
    }
    int moved = 0;
    for (const std::string& key : known) {
        if (found.contains(key)) continue;
        ++moved;
        out << "no longer found, take it off the list: " << key << "\n";
    }
    out << found.size() << " upward includes and links, " << known.size() << " on the list\n";
    // A stale list entry fails the run just as a new back edge does.
    return upward == 0 && moved == 0 ? 0 : 1;
}

}  // namespace layers
