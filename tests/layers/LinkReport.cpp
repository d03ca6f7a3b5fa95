/*
 * Turns the tab-separated link report into ReportedTarget records. readLinkReport loads the file
 * and passes its text to parseLinkReport, then puts the file name in front of any parse error.
 * Parsing stops at the first malformed line, and targets then still holds the lines before it.
 */
#include "tests/layers/LinkReport.h"

#include "tests/support/SourceFiles.h"

namespace layers {

bool parseLinkReport(std::string_view text, std::vector<ReportedTarget>& targets, std::string& error) {
    targets.clear();
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The last line may lack a newline, so the removal is capped at what is left.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        if (line.empty()) continue;
        const std::size_t first = line.find('\t');
        // Without a first tab, npos is carried over, so the test below needs to check only second
        // for missing tabs.
        const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
        // Exactly two tabs and a non-empty name are required; the folder and the links may be
        // empty.
        if (second == std::string_view::npos || first == 0 || line.find('\t', second + 1) != std::string_view::npos) {
            error = "line " + std::to_string(lineNumber) + ": not \"<target>\\t<folder>\\t<links>\"";
            return false;
        }
        ReportedTarget target;
        target.name = line.substr(0, first);
        target.folder = line.substr(first + 1, second - first - 1);
        for (std::string_view links = line.substr(second + 1); !links.empty();) {
            const std::size_t cut = std::min(links.find(';'), links.size());
            // Skips empty entries: "a;;b" gives a and b.
            if (cut > 0) target.links.emplace_back(links.substr(0, cut));
            links.remove_prefix(std::min(cut + 1, links.size()));
        }
        targets.push_back(std::move(target));
    }
    return true;
}

bool readLinkReport(const std::filesystem::path& file, std::vector<ReportedTarget>& targets, std::string& error) {
    bool ok = false;
    const std::string text = testsupport::readSourceFile(file, ok);
    if (!ok) {
        error = file.string() + ": cannot be read; configure the build again to write it";
        return false;
    }
    if (!parseLinkReport(text, targets, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

}  // namespace layers
